#!/usr/bin/env bash
# The command's --csv mode end to end: the four conversions, the options,
# messages with row and column, --max-errors, the summary and the exit
# status, usage errors, byte-for-byte output through cmp, and a round trip.
# usage: csv_cli_test.sh PATH-TO-vorlask5
set -u
tool=$1
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
test_frame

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
    fail "$name: status $status (wanted $want_status)" \
      "  stdout: $(od -c "$tmp/out" | head -5)" \
      "  wanted: $(od -c "$tmp/want" | head -5)" \
      "  stderr: [$(cat "$tmp/err")] wanted [$want_err]"
  else
    pass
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
check "bad cells written empty, counted" 'c,d\n65,1\nx,2\n255,3\n1.5,4\n' 'c,d\nA,1\n,2\n,3\n,4\n' 1 \
  "vorlask5: row 3, column 1 (c): not a 64-bit integer: \"x\"
vorlask5: row 4, column 1 (c): the text is not valid UTF-8: use --escape for the escape form: \"255\"
vorlask5: row 5, column 1 (c): not a 64-bit integer: the number has a fractional part: \"1.5\"
vorlask5: 3 of 4 rows were bad" -- desnumber5 --csv --column c
check "--keep-bad keeps them as they were" 'c,d\n65,1\nx,2\n255,3\n1.5,4\n' 'c,d\nA,1\nx,2\n255,3\n1.5,4\n' 1 \
  "vorlask5: row 3, column 1 (c): not a 64-bit integer: \"x\"
vorlask5: row 4, column 1 (c): the text is not valid UTF-8: use --escape for the escape form: \"255\"
vorlask5: row 5, column 1 (c): not a 64-bit integer: the number has a fractional part: \"1.5\"
vorlask5: 3 of 4 rows were bad" -- desnumber5 --csv --column c --keep-bad
check "--max-errors" 'c\nx\ny\nz\n' 'c\n\n\n\n' 1 \
  "vorlask5: row 2, column 1 (c): not a 64-bit integer: \"x\"
vorlask5: more row messages are not shown (--max-errors 1)
vorlask5: 3 of 3 rows were bad" -- desnumber5 --csv --column c --max-errors 1
check "unterminated quote" 'c,d\n65,"x\n66,y\n' 'c,d\n65,"x\n66,y\n' 1 \
  "vorlask5: row 2, column 2: a quote opened in this field is never closed (malformed CSV)
vorlask5: 1 of 1 row was bad" -- desnumber5 --csv --column c
check "not a text file" 'c\n\x00\x01\n' 'c\n\x00\x01\n' 1 \
  "vorlask5: row 2, column 1 (c): a byte 0: this is not a text file
vorlask5: 1 of 1 row was bad" -- desnumber5 --csv --column c
check "no such column: nothing written, the header's names listed" '\xef\xbb\xbf\na,"b,c",\n1,2\n' '' 1 \
  "vorlask5: row 2 (code): no column of that name in the header; the header's columns: \"a\", \"b,c\", \"\"" \
  -- desnumber5 --csv --column code
check "no such column in a file of another delimiter: the option named" 'id;code\n1;65\n' '' 1 \
  "vorlask5: row 1 (code): no column of that name in the header; the header's columns: \"id;code\"; if a ';' separates its fields, give --delimiter ';'" \
  -- desnumber5 --csv --column code
# A header too long for the unit to hold is held by the command: still nothing.
long_names=$(awk 'BEGIN { for (i = 1; i <= 300; i++) printf "%scolumn%d", (i > 1 ? "," : ""), i }')
check "no such column in a long header: nothing written" "$long_names\n1,65\n" '' 1 \
  "vorlask5: row 1 (code): no column of that name in the header" -- desnumber5 --csv --column code
check "a long header that has the column goes out whole" "$long_names,code\n$(printf '1,%.0s' $(seq 300))65\n" \
  "$long_names,code\n$(printf '1,%.0s' $(seq 300))A\n" 0 "" -- desnumber5 --csv --column code
check "a column named twice" 'c,c\n65,66\n' '' 1 \
  "vorlask5: row 1 (c): the header names that column more than once: choose it with --column-index; the header's columns: \"c\", \"c\"" \
  -- desnumber5 --csv --column c
check "a header without the column's number" 'a,b\n1,2\n' '' 1 \
  "vorlask5: row 1, column 3: the header row has fewer columns" -- desnumber5 --csv --column-index 3

# A text too long for a code, by --errors.
check "too long: raise" 'n,t\n1,Zo\xc3\xab''ab\n2,AB\n' 'n,t\n1,\n2,65066\n' 1 \
  "vorlask5: row 2, column 2 (t): 6 bytes, longer than the 5 a code holds: \"Zoëab\"
vorlask5: 1 of 2 rows was bad" -- number5 --csv --column t
check "too long: zero" 'n,t\n1,123456\n2,AB\n' 'n,t\n1,0\n2,65066\n' 0 "" -- number5 --csv --column t --errors=zero
check "too long: null" 't\n123456\nAB\n' 't\n\n65066\n' 0 "" -- number5 --csv --column=t --errors null
check "too long in units: --keep-bad keeps it" 't\nABCD\n' 't\nABCD\n' 1 \
  "vorlask5: row 2, column 1 (t): 4 UTF-16 units, longer than the 3 a code holds: \"ABCD\"
vorlask5: 1 of 1 row was bad" -- number3 --csv --column t --keep-bad
# A bad cell written empty is never read back as a value of the other kind.
check "a too-long text is not read later as a code" 't\n12345\n' 't\n\n' 1 \
  "vorlask5: row 2, column 1 (t): 5 UTF-16 units, longer than the 3 a code holds: \"12345\"
vorlask5: 1 of 1 row was bad" -- number3 --csv --column t

# A row malformed elsewhere goes out as it came, its chosen cell unconverted.
check "a malformed row, its cell unconverted" 'a,b\n6"5,66\n67,68\n' 'a,b\n6"5,66\n67,D\n' 1 \
  "vorlask5: row 2, column 1: a quote inside a field that does not start with one (malformed CSV)
vorlask5: 1 of 2 rows was bad" -- desnumber5 --csv --column b
# What the command writes, it reads back.
check "a decoded byte 0 is a bad cell naming --escape" 'code\n-1\n65000\n65\n' 'code\n\n\nA\n' 1 \
  "vorlask5: row 2, column 1 (code): the text holds a byte 0, which a CSV file cannot carry: use --escape for the escape form: \"-1\"
vorlask5: row 3, column 1 (code): the text holds a byte 0, which a CSV file cannot carry: use --escape for the escape form: \"65000\"
vorlask5: 2 of 3 rows were bad" -- desnumber5 --csv --column code
check "--escape carries it" 'code\n-1\n' 'code\n\\x00\\x01\n' 0 "" -- desnumber5 --csv --column code --escape

# The file as an operand, "-" for standard input, --opt=value.
printf 'id,code\n1,65\n' >"$tmp/people.csv"
check "a file operand" '' 'id,code\n1,A\n' 0 "" -- desnumber5 --csv --column code "$tmp/people.csv"
check "- is standard input" 'id,code\n1,66\n' 'id,code\n1,B\n' 0 "" -- desnumber5 --csv --column=code -
check "--opt=value for each" 'x;c\n1;"65"\n' 'x;c\n1;A\n' 0 "" -- desnumber5 --csv --column-index=2 --delimiter=';' --max-errors=5
check "a file that is not there" '' '' 2 "vorlask5: $tmp/none.csv: No such file or directory" \
  -- desnumber5 --csv --column code "$tmp/none.csv"

usage() { # NAME ARGS...: a usage error, status 2, nothing written
  local name=$1
  shift
  check "$name" 'c\n65\n' '' 2 "$(printf '%s\n' "$expect" "Try 'vorlask5 --help'.")" -- "$@"
}
expect="vorlask5: --csv needs the column: --column NAME or --column-index N"
usage "no column" desnumber5 --csv
expect="vorlask5: choose the column by its name or by its number, not both: --column text --column-index 2"
usage "both columns" desnumber5 --csv --column text --column-index 2
expect="vorlask5: --column given twice, c and d: one column is converted at a time"
usage "two columns by name" desnumber5 --csv --column c --column=d
expect="vorlask5: --column-index given twice, 1 and 2: one column is converted at a time"
usage "two columns by number" desnumber5 --csv --column-index 1 --column-index 2
check "the same column twice is one column" 'c\n65\n' 'c\nA\n' 0 "" -- desnumber5 --csv --column c --column c
expect="vorlask5: --column needs --csv"
usage "column without --csv" desnumber5 --column c
expect="vorlask5: --column-index needs --csv"
usage "column index without --csv, as --opt=value" desnumber5 --column-index=2
expect="vorlask5: --keep-bad needs --csv"
usage "--keep-bad without --csv" desnumber5 --keep-bad
expect="vorlask5: --bad-rows needs --csv"
usage "--bad-rows without --csv" desnumber5 --bad-rows "$tmp/bad.csv"
expect="vorlask5: --column c names a column of the header, and --no-header says there is none: use --column-index"
usage "name without header" desnumber5 --csv --column c --no-header
expect="vorlask5: more than one operand: b.csv"
usage "two files" desnumber5 --csv --column c a.csv b.csv
expect="vorlask5: this option takes no value: --keep-bad=yes"
usage "a flag with a value" desnumber5 --csv --column c --keep-bad=yes
expect="vorlask5: --errors is for number5 and number3, whose texts can be too long for a code"
usage "--errors with a decoder" desnumber5 --csv --column c --errors=zero
expect="vorlask5: --csv takes --escape for texts, not --codes"
usage "codes" desnumber5 --csv --column c --codes
expect="vorlask5: --column-index needs a column number, counted from 1: 0"
usage "index 0" desnumber5 --csv --column-index 0
expect="vorlask5: --delimiter needs one character (not a quote or a line break; \\t for a tab): \""
usage "quote delimiter" desnumber5 --csv --column c --delimiter '"'

# --bad-rows: every bad row exactly as it came, after the header, as the
# page's "Download the bad rows" gives: the header's bytes, then each bad
# row's bytes. Fixed, the file goes through the same command again, and
# nothing is converted twice.
bad_rows() { # NAME INPUT EXPECTED-BAD-ROWS ARGS...
  local name=$1 input=$2 want=$3
  shift 3
  printf '%b' "$input" >"$tmp/in"
  printf '%b' "$want" >"$tmp/want"
  rm -f "$tmp/bad.csv"
  "$tool" "$@" --bad-rows "$tmp/bad.csv" <"$tmp/in" >"$tmp/out" 2>/dev/null
  "$tool" "$@" <"$tmp/in" >"$tmp/out2" 2>/dev/null
  if cmp -s "$tmp/bad.csv" "$tmp/want" && cmp -s "$tmp/out" "$tmp/out2"; then
    pass
  else
    fail "--bad-rows $name: $(od -c "$tmp/bad.csv" | head -5)" \
      "  wanted: $(od -c "$tmp/want" | head -5)"
  fi
}
bad_rows "under the header" '\xef\xbb\xbfid,code,note\r\n1,49050051052053,"a, b"\r\n2,abc,x\r\n3,65,"q\r\nq"\r\n4,6"5,y\r\n5,255\r\n' \
  '\xef\xbb\xbfid,code,note\r\n2,abc,x\r\n4,6"5,y\r\n5,255\r\n' desnumber5 --csv --column code
bad_rows "no header" '1,x\n2,65\n3,y' '1,x\n3,y' desnumber5 --csv --column-index 2 --no-header
bad_rows "none bad: the header alone" 'code\n65\n' 'code\n' desnumber5 --csv --column code
bad_rows "a bad row spanning lines, a last one without a line end" 'c,t\n1,"AB\nCDEF"\n2,"ok\n' \
  'c,t\n1,"AB\nCDEF"\n2,"ok\n' number5 --csv --column t
printf 'id,text\n1,A\n2,123456\n3,"a""b"\n4,"x\n' >"$tmp/texts-bad.csv"
"$tool" number5 --csv --column text --bad-rows "$tmp/fix.csv" "$tmp/texts-bad.csv" >"$tmp/first.csv" 2>/dev/null
sed -i 's/123456/12345/; s/"x$/"x"/' "$tmp/fix.csv"
printf 'id,text\n2,12345\n4,"x"\n' >"$tmp/fix-want.csv"
if [ "$("$tool" number5 --csv --column text "$tmp/fix.csv" 2>&1)" = $'id,text\n2,49050051052053\n4,120' ] &&
   cmp -s "$tmp/fix.csv" "$tmp/fix-want.csv" &&
   [ "$(cat "$tmp/first.csv")" = $'id,text\n1,65\n2,\n3,97034098\n4,"x' ]; then
  pass
else
  fail "--bad-rows fixed and run again: $(cat "$tmp/fix.csv") / $(cat "$tmp/first.csv")"
fi
io_status=$(printf 'c\n65\n' | "$tool" desnumber5 --csv --column c --bad-rows /dev/full 2>&1 >/dev/null; echo "status=$?")
if [ "$io_status" = $'vorlask5: writing /dev/full: No space left on device\nstatus=1' ]; then
  pass; else fail "--bad-rows to a full disk: [$io_status]"; fi
io_status=$(printf 'c\n65\n' | "$tool" desnumber5 --csv --column c --bad-rows "$tmp/no/such/dir" 2>&1 >/dev/null; echo "status=$?")
if [ "$io_status" = "vorlask5: $tmp/no/such/dir: No such file or directory"$'\nstatus=2' ]; then
  pass; else fail "--bad-rows where it cannot be made: [$io_status]"; fi
# The file being read is never written over: as --bad-rows, or as the output.
printf 'c\n65\nx\n' >"$tmp/self.csv"
io_status=$("$tool" desnumber5 --csv --column c --bad-rows "$tmp/self.csv" "$tmp/self.csv" 2>&1 >/dev/null; echo "status=$?")
if [ "$io_status" = "vorlask5: --bad-rows $tmp/self.csv is also the input ($tmp/self.csv): name another file for the bad rows"$'\nstatus=2' ] &&
  [ "$(cat "$tmp/self.csv")" = $'c\n65\nx' ]; then
  pass; else fail "--bad-rows naming the input: [$io_status] [$(cat "$tmp/self.csv")]"; fi
io_status=$("$tool" desnumber5 --csv --column c --bad-rows "$tmp/self.csv" - <"$tmp/self.csv" 2>&1 >/dev/null; echo "status=$?")
if [ "$io_status" = "vorlask5: --bad-rows $tmp/self.csv is also the input (standard input): name another file for the bad rows"$'\nstatus=2' ]; then
  pass; else fail "--bad-rows naming standard input's file: [$io_status]"; fi
io_status=$("$tool" desnumber5 --csv --column c "$tmp/self.csv" 2>&1 >>"$tmp/self.csv"; echo "status=$?")
if [ "$io_status" = "vorlask5: the output is also the input ($tmp/self.csv): write the output to another file"$'\nstatus=2' ] &&
  [ "$(cat "$tmp/self.csv")" = $'c\n65\nx' ]; then
  pass; else fail "the output appended to the input: [$io_status] [$(cat "$tmp/self.csv")]"; fi
# A bad row longer than what is kept for the copy is named, not lost silently.
{ printf 'c,x\ny,'; head -c 5000000 /dev/zero | tr '\0' a; printf '\n65,b\nz,c\n'; } >"$tmp/long.csv"
err=$("$tool" desnumber5 --csv --column c --bad-rows "$tmp/bad.csv" "$tmp/long.csv" 2>&1 >/dev/null; echo "status=$?")
if [ "$err" = 'vorlask5: row 2, column 1 (c): not a 64-bit integer: "y"
vorlask5: row 2 is longer than 4 MiB: it is not in --bad-rows
vorlask5: row 4, column 1 (c): not a 64-bit integer: "z"
vorlask5: 2 of 3 rows were bad
status=1' ] && [ "$(cat "$tmp/bad.csv")" = $'c,x\nz,c' ]; then
  pass; else fail "--bad-rows, a row too long to copy: [$err]"; fi
# A message that cannot be written makes the status 1 in CSV mode too.
if ! printf 'c\nx\n' | "$tool" desnumber5 --csv --column c 2>/dev/full >/dev/null &&
   printf 'c\n65\n' | "$tool" desnumber5 --csv --column c 2>/dev/full >/dev/null; then
  pass; else fail "messages to a full disk"; fi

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
  pass
else
  fail "round trip number5 / desnumber5 over 3000 rows"
fi
"$tool" number3 --csv --column-index 3 <"$tmp/texts.csv" >"$tmp/codes3.csv" &&
  "$tool" desnumber3 --csv --column wide <"$tmp/codes3.csv" >"$tmp/back3.csv"
if cmp -s "$tmp/texts.csv" "$tmp/back3.csv"; then
  pass
else
  fail "round trip number3 / desnumber3"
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
    pass
  else
    fail "$name: read ${read_bytes:-?} bytes, peak resident ${hwm:-?} kB (at most $limit_kb)"
  fi
}
streams "a 50 MB field of another column" \
  "printf 'c,x\\n65,\"'; head -c 50000000 /dev/zero | tr '\\0' a" desnumber5 --csv --column c
streams "a 50 MB cell of the chosen column" \
  "printf 'x,c\\n1,'; head -c 50000000 /dev/zero | tr '\\0' 7" desnumber5 --csv --column c

summary "csv cli"
