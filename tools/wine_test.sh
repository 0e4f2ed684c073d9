#!/bin/sh
# vorlask5.exe under Wine: operands, a stream with CRLF lines, the forms,
# and errors; bytes must come out unchanged (no CR added to a line end).
# usage: wine_test.sh WINE-RUNNER PATH-TO-vorlask5.exe
runner=$1
exe=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
passed=0
# Wine hands a program its arguments from the Unix locale's encoding.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# check NAME EXPECTED-STDOUT-AS-OD EXPECTED-STATUS STDERR-PATTERN STDIN ARGS...:
# stdout compared byte for byte (as od -An -c prints it, blanks squeezed).
check() {
  name=$1 want_out=$2 want_status=$3 want_err=$4 input=$5
  shift 5
  printf '%b' "$input" | sh "$runner" "$exe" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  # Wine's server now and then drops a client ("wine client error:
  # ... Connection reset by peer"), whatever the program did: one more
  # try, for that alone.
  if grep -q '^wine client error' "$tmp/err"; then
    printf '%b' "$input" | sh "$runner" "$exe" "$@" >"$tmp/out" 2>"$tmp/err"
    status=$?
  fi
  out=$(od -An -c "$tmp/out" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
  if [ "$out" != "$want_out" ] || [ "$status" != "$want_status" ] ||
     { [ -n "$want_err" ] && ! grep -q -- "$want_err" "$tmp/err"; }; then
    printf 'FAIL %s: status %s, stdout [%s], stderr [%s]\n' "$name" "$status" "$out" "$(cat "$tmp/err")"
    printf '     wanted status %s, stdout [%s], stderr with [%s]\n' "$want_status" "$want_out" "$want_err"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

check "number5 operand" '4 9 0 5 0 0 5 1 0 5 2 0 5 3 \n' 0 "" "" number5 12345
check "number3 operand in UTF-8" '8 3 6 4 \n' 0 "" "" number3 "€"
check "number5 operand as UTF-8 bytes" '1 9 5 1 6 9 \n' 0 "" "" number5 "é"
check "desnumber5 operand" '1 2 3 4 5 \n' 0 "" "" desnumber5 49050051052053
check "desnumber3 --codes" '6 5 5 3 0 , 5 \n' 0 "" "" desnumber3 --codes -65
check "decimal form" 'A B \n' 0 "" "" desnumber5 6.5066E4
check "escape form" 'A \ n \n' 0 "" "" desnumber5 --escape 65010
check "bytes unchanged, raw" '001 377 \n' 0 "" "" desnumber5 1255
check "CRLF stream" '6 5 0 6 6 \n 6 5 \n' 0 "" 'AB\r\nA\r\n' number5
check "stream with a bad line" 'A \n \n B \n' 1 "1 of 3 lines was bad" '65\nx\n66\n' desnumber5
check "line break in a stream" '\n A \n' 1 "line 1: the text holds a line break" '10\n65\n' desnumber5
check "too long an operand" '\n' 1 "6 bytes, longer than the 5 a code holds" "" number5 123456
check "too long, --errors=zero" '0 \n' 0 "" "" number5 --errors=zero 123456
check "a final CR ends the line" '6 5 \n' 0 "" 'A\r' number5
# A CSV file by its name (through the UTF-16 path), and its bad rows to a file.
name=$(printf 'caf\303\251.csv')
printf 'id,c\r\n1,65\r\n2,x\r\n' >"$tmp/$name"
here=$(pwd)
cd "$tmp" || exit 1
check "CSV file operand, --bad-rows" 'i d , c \r \n 1 , A \r \n 2 , \r \n' 1 "1 of 2 rows was bad" "" \
  desnumber5 --csv --column=c --bad-rows bad.csv "$name"
cd "$here" || exit 1
if [ "$(od -An -c "$tmp/bad.csv" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')" = 'i d , c \r \n 2 , x \r \n' ]; then
  passed=$((passed + 1))
else
  echo "FAIL the bad rows file: [$(od -An -c "$tmp/bad.csv")]"
  failed=$((failed + 1))
fi
check "unknown option" '' 2 "unknown option" "" number5 --fast

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
