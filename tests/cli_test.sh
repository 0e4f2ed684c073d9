#!/usr/bin/env bash
# The vorlask5 command end to end: operands, streams, --codes and errors.
# usage: cli_test.sh PATH-TO-vorlask5 VERSION
set -u
tool=$1
version=$2
failed=0
passed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# check NAME EXPECTED-STDOUT EXPECTED-STATUS STDERR-PATTERN -- ARGS... [< input via $stdin]
check() {
  local name=$1 want_out=$2 want_status=$3 want_err=$4
  shift 5
  local out status
  out=$(printf '%b' "${stdin-}" | "$tool" "$@" 2>"$tmp/err"; echo "status=$?")
  status=${out##*status=}
  out=${out%status=*}
  out=${out%$'\n'}
  local err
  err=$(cat "$tmp/err")
  if [ "$out" != "$want_out" ] || [ "$status" != "$want_status" ] ||
     { [ -n "$want_err" ] && ! grep -qE -- "$want_err" <<<"$err"; } ||
     { [ -z "$want_err" ] && [ -n "$err" ]; }; then
    echo "FAIL $name: got status $status, stdout [$out], stderr [$err]"
    echo "     wanted status $want_status, stdout [$want_out], stderr matching [$want_err]"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

stdin=""
check "number5 text" "49050051052053" 0 "" -- number5 12345
check "desnumber5 back" "12345" 0 "" -- desnumber5 49050051052053
check "number5 empty operand" "-1" 0 "" -- number5 ""
check "number5 over-long warns" "0" 0 "longer than 5" -- number5 123456
check "number5 --codes with zero" "65000065" 0 "" -- number5 --codes 65,0,65
check "number5 --codes empty" "-1" 0 "" -- number5 --codes ""
check "number3 UTF-8 euro" "8364" 0 "" -- number3 "€"
check "number3 astral is a pair" "5535756832" 0 "" -- number3 "😀"
check "number3 --codes" "650006600067" 0 "" -- number3 --codes 65,66,67
check "desnumber3 UTF-8" "€" 0 "" -- desnumber3 8364
check "desnumber3 pair" "😀" 0 "" -- desnumber3 5535756832
check "desnumber3 lone surrogate" "�" 0 "U\\+FFFD" -- desnumber3 55357
check "desnumber5 --codes" "0,1" 0 "" -- desnumber5 --codes -1
check "desnumber3 --codes" "65530,5" 0 "" -- desnumber3 --codes -65
check "negative operand" "250,5" 0 "" -- desnumber5 -65 --codes
check "most negative" "0,154,81,203,173,221,69,0" 0 "" -- desnumber5 --codes -9223372036854775808
check "text after --" "-1" 0 "" -- number5 -- ""
check "dashes after --" "45045099" 0 "" -- number5 -- --c

check "not an integer" "" 1 "not a 64-bit integer" -- desnumber5 12x
check "integer overflow" "" 1 "not a 64-bit integer" -- desnumber3 9223372036854775808
check "20 digits" "" 1 "not a 64-bit integer" -- desnumber3 18446744073709551616
check "largest" "9,223,116,36,86,7,42" 0 "" -- desnumber5 --codes 9223372036854775807
check "zeros in front" "65" 0 "" -- desnumber5 --codes -- 0000000000000000000000065
check "minus zero" "0" 0 "" -- desnumber5 --codes -0
check "sign alone" "" 1 "not a 64-bit integer" -- desnumber5 -
check "plus sign" "" 1 "not a 64-bit integer" -- desnumber5 +5
check "blank" "" 1 "not a 64-bit integer" -- desnumber5 " 5"
check "byte code out of range" "" 1 "out of range" -- number5 --codes 65,256
check "unit code out of range" "" 1 "out of range" -- number3 --codes 65536
check "bad code list" "" 1 "comma-separated" -- number5 --codes 65,,66
check "invalid UTF-8" "" 1 "invalid UTF-8" -- number3 $'\xc3'
check "surrogate in UTF-8" "" 1 "invalid UTF-8" -- number3 $'\xed\xa0\x80'
check "missing command" "" 2 "missing command" --
check "unknown command" "" 2 "unknown command" -- frobnicate
check "unknown option" "" 2 "unknown option" -- number5 --fast 1
check "two operands" "" 2 "more than one operand" -- number5 a b
check "version" "vorlask5 $version" 0 "" -- --version

stdin='12345\nAB\n\n123456\nlast'
check "stream of texts" $'49050051052053\n65066\n-1\n0\n108097115116' 0 "line 4: warning" -- number5
stdin='49\nx\n65066\n99999999999999999999\n65'
check "stream keeps going and aligned" $'1\n\nAB\n\nA' 1 "line 2: not a 64-bit integer" -- desnumber5
stdin='1\nx\n-1\n99999999999999999999\n65'
check "stream reports each bad line" $'1\n\n0,1\n\n65' 1 "line 4: not a 64-bit integer" -- desnumber5 --codes
stdin='65,66\n\n300\n'
check "stream of codes" $'65066\n-1\n' 1 "line 3: code out of range" -- number5 --codes

if "$tool" --help | grep -q '^usage: vorlask5'; then passed=$((passed + 1)); else
  echo "FAIL --help"; failed=$((failed + 1)); fi

# A large stream converts line for line, including lines across read blocks.
{ seq 1 99999; seq 1 99999; seq 1 99999; } >"$tmp/in"
"$tool" number5 <"$tmp/in" >"$tmp/codes" || { echo "FAIL large stream status"; failed=$((failed + 1)); }
"$tool" desnumber5 <"$tmp/codes" >"$tmp/back"
if cmp -s "$tmp/in" "$tmp/back" && [ "$(sed -n 12345p "$tmp/codes")" = 49050051052053 ]; then
  passed=$((passed + 1)); else echo "FAIL large stream round trip"; failed=$((failed + 1)); fi

# A line longer than the read buffer.
head -c 3000000 /dev/zero | tr '\0' 'a' >"$tmp/long"
printf '\nA\n' >>"$tmp/long"
out=$("$tool" number5 <"$tmp/long" 2>/dev/null | tr '\n' ' ')
if [ "$out" = "0 65 " ]; then passed=$((passed + 1)); else
  echo "FAIL long line: [$out]"; failed=$((failed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
