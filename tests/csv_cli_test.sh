#!/usr/bin/env bash
# The command's --csv mode end to end: the four conversions, the options,
# messages with row and column, --max-errors, the summary and the exit
# status, usage errors, byte-for-byte output through cmp, and a round trip.
# usage: csv_cli_test.sh PATH-TO-vorlask5
set -u
tool=$1
failed=0
passed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# check NAME INPUT EXPECTED-OUTPUT STATUS STDERR -- ARGS...: INPUT and
# EXPECTED-OUTPUT in printf %b form, STDERR exactly (empty: none).
check() {
  local name=$1 input=$2 want=$3 want_status=$4 want_err=$5
  shift 6
  printf '%b' "$input" >"$tmp/in"
  printf '%b' "$want" >"$tmp/want"
  "$tool" "$@" <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
  local status=$?
  if ! cmp -s "$tmp/out" "$tmp/want" || [ "$status" != "$want_status" ] ||
     [ "$(cat "$tmp/err")" != "$want_err" ]; then
    echo "FAIL $name: status $status (wanted $want_status)"
    echo "  stdout: $(od -c "$tmp/out" | head -5)"
    echo "  wanted: $(od -c "$tmp/want" | head -5)"
    echo "  stderr: [$(cat "$tmp/err")] wanted [$want_err]"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

check "desnumber5 by name" 'id,code\r\n1,49050051052053\r\n2,"65066067"\r\n' \
  'id,code\r\n1,12345\r\n2,ABC\r\n' 0 "" -- desnumber5 --csv --column code
check "desnumber3 by index, no header" '650006600067,x\n8364,"y\n"\n' 'ABC,x\n\xe2\x82\xac,"y\n"\n' 0 "" \
  -- desnumber3 --csv --column-index 1 --no-header
check "number5" '\xef\xbb\xbftext;n\n12345;1\n"A;B";2\n' '\xef\xbb\xbftext;n\n49050051052053;1\n65059066;2\n' 0 "" \
  -- number5 --csv --column text --delimiter ';'
check "number3" 'a\tt\n1\t\xe2\x82\xac\n' 'a\tt\n1\t8364\n' 0 "" -- number3 --csv --column-index 2 --delimiter '\t'
check "desnumber5 --escape" 'c\n255\n92\n' 'c\n\\xFF\n\\\\\n' 0 "" -- desnumber5 --csv --column c --escape
check "number5 --escape" 'c\n\\xFF\n"A\\n"\n' 'c\n255\n65010\n' 0 "" -- number5 --csv --column c --escape
check "bad cells kept, counted" 'c,d\n65,1\nx,2\n255,3\n1.5,4\n' 'c,d\nA,1\nx,2\n255,3\n1.5,4\n' 1 \
  "vorlask5: row 3, column 1 (c): not a 64-bit integer: \"x\"
vorlask5: row 4, column 1 (c): the text is not valid UTF-8: use --escape for the escape form: \"255\"
vorlask5: row 5, column 1 (c): not a 64-bit integer: the number has a fractional part: \"1.5\"
vorlask5: 3 of 4 rows were bad" -- desnumber5 --csv --column c
check "--max-errors" 'c\nx\ny\nz\n' 'c\nx\ny\nz\n' 1 \
  "vorlask5: row 2, column 1 (c): not a 64-bit integer: \"x\"
vorlask5: more row messages are not shown (--max-errors 1)
vorlask5: 3 of 3 rows were bad" -- desnumber5 --csv --column c --max-errors 1
check "unterminated quote" 'c,d\n65,"x\n66,y\n' 'c,d\n65,"x\n66,y\n' 1 \
  "vorlask5: row 2, column 2: a quote opened in this field is never closed (malformed CSV)
vorlask5: 1 of 1 row was bad" -- desnumber5 --csv --column c
check "not a text file" 'c\n\x00\x01\n' 'c\n\x00\x01\n' 1 \
  "vorlask5: row 2, column 1 (c): a byte 0: this is not a text file
vorlask5: 1 of 1 row was bad" -- desnumber5 --csv --column c
check "no such column" 'a,b\n1,2\n' 'a,b\n' 1 \
  "vorlask5: row 1 (code): no column of that name in the header" -- desnumber5 --csv --column code

usage() { # NAME ARGS...: a usage error, status 2, nothing written
  local name=$1
  shift
  check "$name" 'c\n65\n' '' 2 "$(printf '%s\n' "$expect" "Try 'vorlask5 --help'.")" -- "$@"
}
expect="vorlask5: --csv needs one of --column NAME and --column-index N"
usage "no column" desnumber5 --csv
usage "both columns" desnumber5 --csv --column c --column-index 1
expect="vorlask5: --column, --column-index, --no-header and --delimiter need --csv"
usage "column without --csv" desnumber5 --column c
expect="vorlask5: --column names a column of the header: with --no-header use --column-index"
usage "name without header" desnumber5 --csv --column c --no-header
expect="vorlask5: --csv reads standard input and takes no operand"
usage "operand" desnumber5 --csv --column c 65
expect="vorlask5: --csv takes --escape for texts, not --codes"
usage "codes" desnumber5 --csv --column c --codes
expect="vorlask5: --column-index needs a column number, counted from 1: 0"
usage "index 0" desnumber5 --csv --column-index 0
expect="vorlask5: --delimiter needs one character (not a quote or a line break; \\t for a tab): \""
usage "quote delimiter" desnumber5 --csv --column c --delimiter '"'

# A round trip over many rows through all four conversions, in blocks that
# cut rows and quoted fields anywhere: every byte comes back.
awk 'BEGIN {
  printf "id,\"te,xt\",wide\r\n"
  split("A|\"|C|,|E|\n|G| |H|I", map, "|")
  for (i = 1; i <= 3000; i++) {
    d = sprintf("%05d", (i * 7919) % 100000)
    t = ""
    for (k = 1; k <= 5; k++) t = t map[substr(d, k, 1) + 1]
    if (t ~ /[",\n]/) { gsub(/"/, "\"\"", t); t = "\"" t "\"" } # quoted only when it must be
    printf "%d,%s,w%d\r\n", i, t, i % 100
  }
}' >"$tmp/texts.csv"
"$tool" number5 --csv --column 'te,xt' <"$tmp/texts.csv" >"$tmp/codes.csv" &&
  "$tool" desnumber5 --csv --column 'te,xt' <"$tmp/codes.csv" >"$tmp/back.csv"
if cmp -s "$tmp/texts.csv" "$tmp/back.csv" && ! cmp -s "$tmp/texts.csv" "$tmp/codes.csv"; then
  passed=$((passed + 1))
else
  echo "FAIL round trip number5 / desnumber5 over 3000 rows"
  failed=$((failed + 1))
fi
"$tool" number3 --csv --column-index 3 <"$tmp/texts.csv" >"$tmp/codes3.csv" &&
  "$tool" desnumber3 --csv --column wide <"$tmp/codes3.csv" >"$tmp/back3.csv"
if cmp -s "$tmp/texts.csv" "$tmp/back3.csv"; then
  passed=$((passed + 1))
else
  echo "FAIL round trip number3 / desnumber3"
  failed=$((failed + 1))
fi

# Long fields stream through in bounded memory: 50 MB in one quoted field of
# another column, and in one cell of the chosen column (too long, so kept as
# it came), are all read within a few seconds while the peak resident size
# stays small; the command waits for more input after them.
asan=0
if grep -q __asan_init "$tool"; then asan=1; fi
# shellcheck source=tests/emulator_sizes.sh
. "$(dirname "$0")/emulator_sizes.sh"
emulator_sizes "$tool"
limit_kb=$(((asan ? 32768 : 8192) + emulator_rss_kb)) # sanitizers keep shadow memory
streams() { # NAME PRODUCER ARGS...
  local name=$1 producer=$2 pid hwm read_bytes i
  shift 2
  "$tool" "$@" < <(bash -c "$producer; exec sleep 30" 2>/dev/null) >/dev/null 2>&1 &
  pid=$!
  for ((i = 0; i < 100; i++)); do
    read_bytes=$(awk '/^rchar:/ { print $2 }' "/proc/$pid/io" 2>/dev/null)
    [ "${read_bytes:-0}" -ge 50000000 ] && break
    sleep 0.1
  done
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ "${read_bytes:-0}" -ge 50000000 ] && [ -n "$hwm" ] && [ "$hwm" -le "$limit_kb" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL $name: read ${read_bytes:-?} bytes, peak resident ${hwm:-?} kB (at most $limit_kb)"
    failed=$((failed + 1))
  fi
}
streams "a 50 MB field of another column" \
  "printf 'c,x\\n65,\"'; head -c 50000000 /dev/zero | tr '\\0' a" desnumber5 --csv --column c
streams "a 50 MB cell of the chosen column" \
  "printf 'x,c\\n1,'; head -c 50000000 /dev/zero | tr '\\0' 7" desnumber5 --csv --column c

echo "csv cli: $passed passed, $failed failed"
[ "$failed" = 0 ]
