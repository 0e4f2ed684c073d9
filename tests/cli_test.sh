#!/usr/bin/env bash
# The vorlask5 command end to end: operands, streams, the text forms, errors,
# I/O errors and bounded memory.
# usage: cli_test.sh PATH-TO-vorlask5 VERSION
set -u
tool=$1
version=$2
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
test_frame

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
    fail "$name: got status $status, stdout [$out], stderr [$err]" \
      "     wanted status $want_status, stdout [$want_out], stderr matching [$want_err]"
  else
    pass
  fi
}

stdin=""
check "number5 text" "49050051052053" 0 "" -- number5 12345
check "desnumber5 back" "12345" 0 "" -- desnumber5 49050051052053
check "number5 empty operand" "-1" 0 "" -- number5 ""
# A text too long for a code, by --errors: raise (the default) is a bad line
# giving its length and the limit; zero the code 0; null an empty line; the
# two say nothing.
check "number5 too long is an error" "" 1 "^vorlask5: 6 bytes, longer than the 5 a code holds" -- number5 123456
check "bytes, not characters" "" 1 "^vorlask5: 6 bytes, longer than the 5 a code holds" -- number5 "Zoëab"
check "number3 too long is an error" "" 1 "^vorlask5: 4 UTF-16 units, longer than the 3 a code holds" -- number3 "AB😀"
check "--errors=raise" "" 1 "6 bytes, longer than the 5" -- number5 --errors=raise 123456
check "--errors=zero" "0" 0 "" -- number5 --errors=zero 123456
check "--errors zero" "0" 0 "" -- number3 --errors zero ABCD
check "--errors=null" "" 0 "" -- number5 --errors=null 123456
check "--errors=null, a text that fits" "65" 0 "" -- number5 --errors=null A
check "--errors=zero keeps other errors" "" 1 "invalid UTF-8" -- number3 --errors=zero $'\xc3'
check "--errors, a bad word" "" 2 "--errors is raise, zero or null.*: Zero" -- number5 --errors=Zero A
check "--errors, no word" "" 2 "--errors is raise, zero or null" -- number5 --errors
check "--errors is for the encoders" "" 2 "--errors is for number5 and number3" -- desnumber5 --errors=zero 65
check "--opt=value: --max-errors" "A" 0 "" -- desnumber5 --max-errors=3 65
check "--opt=value: an empty value" "" 2 "needs a count" -- desnumber5 --max-errors= 65
check "a flag takes no value" "" 2 "this option takes no value: --codes=1" -- number5 --codes=1 65
check "--help takes no value" "" 2 "this option takes no value: --help=x" -- --help=x
check "an operand after --, with =" "45061097" 0 "" -- number5 -- -=a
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
check "two signs" "" 1 "not a 64-bit integer" -- desnumber5 ++5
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
check "-V is --version" "vorlask5 $version" 0 "" -- -V
check "-V after a command" "vorlask5 $version" 0 "" -- number5 -V
check "text -h after --" "45104" 0 "" -- number5 -- -h
check "a dash alone is a text" "45" 0 "" -- number5 -
check "a long option is taken whole" "" 2 "unknown option" -- desnumber5 --hh

stdin='12345\nAB\n\n123456\nlast'
check "stream of texts" $'49050051052053\n65066\n-1\n\n108097115116' 1 "line 4: 6 bytes, longer than the 5 a code holds" -- number5
check "stream of texts, --errors=zero" $'49050051052053\n65066\n-1\n0\n108097115116' 0 "" -- number5 --errors=zero
check "stream of texts, --errors=null" $'49050051052053\n65066\n-1\n\n108097115116' 0 "" -- number5 --errors=null
stdin='49\nx\n65066\n99999999999999999999\n65'
check "stream keeps going and aligned" $'1\n\nAB\n\nA' 1 "line 2: not a 64-bit integer" -- desnumber5
stdin='1\nx\n-1\n99999999999999999999\n65'
check "stream reports each bad line" $'1\n\n0,1\n\n65' 1 "line 4: not a 64-bit integer" -- desnumber5 --codes
stdin='65,66\n\n300\n'
check "stream of codes" $'65066\n-1\n' 1 "line 3: code out of range" -- number5 --codes

# check_stderr NAME EXPECTED-STDERR -- ARGS... [< input via $stdin]: the whole of standard error.
check_stderr() {
  local name=$1 want_err=$2
  shift 3
  local err
  err=$(printf '%b' "${stdin-}" | "$tool" "$@" 2>&1 >/dev/null)
  if [ "$err" != "$want_err" ]; then
    fail "$name: stderr [$err]" \
      "     wanted [$want_err]"
  else
    pass
  fi
}

stdin=""
check "decimal form" "12345" 0 "" -- desnumber5 49050051052053.0
check "exponent form" "12345" 0 "" -- desnumber5 4.9050051052053E13
check "exponent form with sign" "12345" 0 "" -- desnumber5 4.9050051052053e+13
check "exact, not through a double" "9,223,116,36,86,7,42" 0 "" -- desnumber5 --codes 9.223372036854775807e18
check "negative decimal form" "250,5" 0 "" -- desnumber5 --codes -6.5e1
check "fraction" "" 1 "fractional part" -- desnumber5 1.5
check "exponent out of range" "" 1 "out of range" -- desnumber5 1e19
check "nan" "" 1 "not a 64-bit integer" -- desnumber3 nan
# The code grammar: a plus sign, a point with digits on one side only.
check "plus sign" "5" 0 "" -- desnumber5 --codes +5
check "plus sign, text" "A" 0 "" -- desnumber5 +65
check "point after the digits" "A" 0 "" -- desnumber5 65.
check "point before the digits" "A" 0 "" -- desnumber5 .65e2
check "point, no digits" "" 1 "not a 64-bit integer" -- desnumber5 .
check "point before the digits, not whole" "" 1 "fractional part" -- desnumber5 .65
check "sign and point alone" "" 1 "not a 64-bit integer" -- desnumber3 -.
check "hex" "" 1 "not a 64-bit integer" -- desnumber3 0x41
check "largest with plus" "9,223,116,36,86,7,42" 0 "" -- desnumber5 --codes +9223372036854775807.
check "operand keeps its CR" "65066013" 0 "" -- number5 $'AB\r'
check "desnumber5 --escape" 'A\n' 0 "" -- desnumber5 --escape 65010
check "desnumber5 --escape bytes" '\x00\x01' 0 "" -- desnumber5 --escape -1
check "desnumber5 --escape backslash, high byte" '\\\xFF' 0 "" -- desnumber5 --escape 92255
check "desnumber3 --escape lone surrogate" '\uD83D' 0 "" -- desnumber3 --escape 55357
check "desnumber3 --escape character" "€" 0 "" -- desnumber3 --escape 8364
check "desnumber3 --escape controls" '\u0000\u0001' 0 "" -- desnumber3 --escape -1
check "number5 --escape" "65010" 0 "" -- number5 --escape 'A\n'
check "number5 --escape hex" "92255" 0 "" -- number5 --escape '\\\xff'
check "number3 --escape" "55357" 0 "" -- number3 --escape '\uD83D'
check "number3 --escape UTF-8" "8364" 0 "" -- number3 --escape "€"
check "malformed escape" "" 1 "malformed escape" -- number5 --escape '\q'
check "cut-off escape" "" 1 "malformed escape" -- number3 --escape '\u12'
check "\\x in a UTF-16 text" "" 1 "uXXXX" -- number3 --escape '\x41'
check "--codes with --escape" "" 2 "exclude each other" -- number5 --codes --escape A
check "--max-errors needs a count" "" 2 "needs a count" -- desnumber5 --max-errors x
check "--max-errors at the end" "" 2 "needs a count" -- desnumber5 --max-errors
check "--max-errors is plain digits" "" 2 "needs a count" -- desnumber5 --max-errors 1.0
check "--max-errors is not negative" "" 2 "needs a count" -- desnumber5 --max-errors -1
check "--max-errors too large" "" 2 "count is too large" -- desnumber5 --max-errors 9223372036854775808
check "--max-errors largest" "A" 0 "" -- desnumber5 --max-errors 9223372036854775807 65

stdin='AB\r\nA\r\n'
check "CRLF lines" $'65066\n65' 0 "" -- number5
stdin='AB\r\n'
check "--keep-cr keeps the CR" "65066013" 0 "" -- number5 --keep-cr
stdin='65\r\n66\r\n'
check "CRLF codes" $'A\nB' 0 "" -- desnumber5
stdin='65,66\r\n\r\n'
check "CRLF code lists" $'65066\n-1' 0 "" -- number5 --codes
stdin='A\rB\nA\r'
check "a CR not before LF is data, a final CR ends the line" $'65013066\n65' 0 "" -- number5
check "--keep-cr keeps a final CR" $'65013066\n65013' 0 "" -- number5 --keep-cr
stdin='65\r'
check "a final CR ends a code's line" "A" 0 "" -- desnumber5
stdin='\r'
check "a final CR alone is an empty line" "-1" 0 "" -- number5
stdin='+65\n65.\n.65e2\n.\n'
check "the code grammar in a stream" $'A\nA\nA\n' 1 "line 4: not a 64-bit integer" -- desnumber5
stdin='4.9050051052053E13\r\n1.5\r\n'
check "decimal forms in a stream" $'12345\n' 1 "line 2: .*fractional" -- desnumber5
stdin='10\n65\n'
check "desnumber3 LF is a bad line" $'\nA' 1 "line 1: .*--escape or --codes" -- desnumber3
stdin='65013\n65\n'
check "desnumber5 CR is a bad line" $'\nA' 1 "line 1: .*line break" -- desnumber5
stdin='65010\n13\n'
check "--escape shows line breaks" $'A\\n\n\\r' 0 "" -- desnumber5 --escape
stdin='65010\n'
check "--codes shows line breaks" "65,10" 0 "" -- desnumber5 --codes
stdin='x\ny\nz\n65'
check "--max-errors goes on converting" $'\n\n\nA' 1 "3 of 4 lines were bad" -- desnumber5 --max-errors 1

stdin='x\n65\ny\n'
check_stderr "summary" $'vorlask5: line 1: not a 64-bit integer\nvorlask5: line 3: not a 64-bit integer\nvorlask5: 2 of 3 lines were bad' -- desnumber5
stdin='x\ny\nz\n65'
check_stderr "--max-errors 1" $'vorlask5: line 1: not a 64-bit integer\nvorlask5: more line messages are not shown (--max-errors 1)\nvorlask5: 3 of 4 lines were bad' -- desnumber5 --max-errors 1
stdin='x\ny\n'
check_stderr "--max-errors 0" $'vorlask5: more line messages are not shown (--max-errors 0)\nvorlask5: 2 of 2 lines were bad' -- desnumber5 --max-errors 0
stdin='x\n'
check_stderr "one of one line" $'vorlask5: line 1: not a 64-bit integer\nvorlask5: 1 of 1 line was bad' -- desnumber5
stdin='x\n65\n'
check_stderr "one of two lines" $'vorlask5: line 1: not a 64-bit integer\nvorlask5: 1 of 2 lines was bad' -- desnumber5
stdin='123456\nABC\n'
check_stderr "a too-long line in the summary" $'vorlask5: line 1: 6 bytes, longer than the 5 a code holds (--errors=zero gives the code 0)\nvorlask5: 1 of 2 lines was bad' -- number5
stdin='65\n'
check_stderr "no summary when all is well" "" -- desnumber5

# io NAME EXPECTED-STATUS EXPECTED-STDERR SHELL-COMMAND: I/O errors, with the
# command as $V; a command that hangs is stopped after 20 seconds (status 124).
io() {
  local name=$1 want_status=$2 want_err=$3 status
  V=$tool PY=$py T=$tmp timeout 20 bash -c "$4" 2>"$tmp/err"
  status=$?
  if [ "$status" != "$want_status" ] || [ "$(cat "$tmp/err")" != "$want_err" ]; then
    fail "$name: got status $status, stderr [$(cat "$tmp/err")]" \
      "     wanted status $want_status, stderr [$want_err]"
  else
    pass
  fi
}
py=$(command -v /usr/bin/python3 python3 | head -1)
# Standard input is a socket whose peer goes away with data unread, which
# makes the read after one full block fail with ECONNRESET while that
# block's results still wait to be written.
cat >"$tmp/reset.py" <<'PY'
import fcntl, socket, struct, subprocess, sys, termios, time
ours, theirs = socket.socketpair()
theirs.sendall(b"000000000000065\n" * 4096)
with open("/dev/full", "wb") as full:
    p = subprocess.Popen(sys.argv[1:], stdin=ours.fileno(), stdout=full)
while struct.unpack("i", fcntl.ioctl(ours.fileno(), termios.FIONREAD, b"\0" * 4))[0]:
    time.sleep(0.01)
ours.send(b"x")
theirs.close()
sys.exit(p.wait())
PY

io "SIGPIPE ignored: a failed write stops at once" 1 "vorlask5: writing standard output: Broken pipe" \
  'yes 65 | env --ignore-signal=PIPE "$V" desnumber5 --codes | head -1 >/dev/null; exit ${PIPESTATUS[1]}'
io "SIGPIPE default: dies quietly" 141 "" \
  'yes 65 | env --default-signal=PIPE "$V" desnumber5 | head -1 >/dev/null; exit ${PIPESTATUS[1]}'
io "a full disk stops an endless stream" 1 "vorlask5: writing standard output: No space left on device" \
  'yes 65 | "$V" desnumber5 >/dev/full; exit ${PIPESTATUS[1]}'
io "an operand to a full disk" 1 "vorlask5: writing standard output: No space left on device" \
  '"$V" number5 A >/dev/full'
io "--help to a full disk" 1 "vorlask5: writing standard output: No space left on device" \
  '"$V" --help >/dev/full'
io "--version to a full disk" 1 "vorlask5: writing standard output: No space left on device" \
  '"$V" --version >/dev/full'
io "a read error" 1 "vorlask5: reading standard input: Is a directory" '"$V" number5 </'
# A message that cannot be written: the news it carried is not lost silently.
io "a bad line's message to a full disk" 1 "" 'printf "x\n" | "$V" desnumber5 2>/dev/full >/dev/null'
io "a warning to a full disk" 1 "" '"$V" desnumber3 55357 2>/dev/full >/dev/null'
io "no message, a full disk for them: status 0" 0 "" '"$V" number5 --errors=zero 123456 2>/dev/full >/dev/null'
io "a usage error to a full disk keeps status 2" 2 "" '"$V" number5 --fast 2>/dev/full'
io "a read error and then a write error" 1 \
  $'vorlask5: reading standard input: Connection reset by peer\nvorlask5: writing standard output: No space left on device' \
  '"$PY" "$T/reset.py" "$V" desnumber5'
io "--help names the new options" 0 "" \
  '"$V" --help | grep -q -- --escape && "$V" --help | grep -q -- --keep-cr && "$V" --help | grep -q -- --max-errors'

# Every byte text of one or two bytes, and wide texts with every kind of
# unit, round-trip through the escape form in a stream.
awk 'BEGIN { for (a = 0; a < 256; a++) { print a; for (b = 0; b < 256; b++) print a "," b } }' \
  >"$tmp/lists"
"$tool" number5 --codes <"$tmp/lists" >"$tmp/c5"
"$tool" desnumber5 --escape <"$tmp/c5" >"$tmp/e5"
"$tool" number5 --escape <"$tmp/e5" >"$tmp/c5b"
awk 'BEGIN { n = split("0 9 10 13 31 92 127 159 160 8364 55357 56832 57343 65535", u, " ");
  for (i = 1; i <= n; i++) for (j = 1; j <= n; j++) for (k = 1; k <= n; k++) print u[i] "," u[j] "," u[k] }' \
  >"$tmp/wlists"
"$tool" number3 --codes <"$tmp/wlists" >"$tmp/c3"
"$tool" desnumber3 --escape <"$tmp/c3" >"$tmp/e3"
"$tool" number3 --escape <"$tmp/e3" >"$tmp/c3b"
if cmp -s "$tmp/c5" "$tmp/c5b" && cmp -s "$tmp/c3" "$tmp/c3b" &&
   [ "$(wc -l <"$tmp/e5")" = 65792 ] && [ "$(wc -l <"$tmp/e3")" = 2744 ]; then
  pass; else fail "escape round trip"; fi

# bounded NAME EXPECTED-STDOUT PRODUCER ARGS...: the command reads what the
# shell command PRODUCER writes; once its output is EXPECTED-STDOUT (or after
# a second, for an endless line, with EXPECTED-STDOUT "endless") it must
# still be running, within the memory limits, and is stopped.
asan=0
if grep -q __asan_init "$tool"; then asan=1; fi
# shellcheck source=tests/emulator_sizes.sh
. "$(dirname "$0")/emulator_sizes.sh"
emulator_sizes "$tool"
rss_max_kb=$(((asan ? 32768 : 8192) + emulator_rss_kb)) # sanitizers keep shadow memory
bounded() {
  local name=$1 want_out=$2 producer=$3
  shift 3
  rm -f "$tmp/fifo" && mkfifo "$tmp/fifo"
  PY=$py bash -c "$producer; exec sleep 120" >"$tmp/fifo" 2>/dev/null &
  local prod=$!
  ( [ "$asan" = 1 ] || ulimit -v $((65536 + emulator_vm_kb)); exec "$tool" "$@" ) <"$tmp/fifo" >"$tmp/bout" 2>/dev/null &
  local pid=$! i hwm=""
  for ((i = 0; i < 600; i++)); do
    if [ "$want_out" = endless ]; then
      [ "$i" -ge 10 ] && break
    elif [ "$(cat "$tmp/bout" 2>/dev/null)" = "$want_out" ]; then
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  kill "$pid" "$prod" 2>/dev/null
  wait "$pid" "$prod" 2>/dev/null
  local out
  out=$(cat "$tmp/bout")
  if [ -z "$hwm" ] || [ "$hwm" -gt "$rss_max_kb" ] ||
     { [ "$want_out" != endless ] && [ "$out" != "$want_out" ]; }; then
    fail "$name: stdout [${out:0:40}], peak resident ${hwm:-?} kB (at most $rss_max_kb)"
  else
    pass
  fi
}
gib=1073741824
bounded "1 GB line of bytes, then a short one" $'0\n65' "head -c $gib /dev/zero; printf '\\nA\\n'" number5 --errors=zero
bounded "1 GB line of zeros before a code" "A" \
  "\"\$PY\" -c 'import sys; b = b\"0\" * (1 << 20); [sys.stdout.buffer.write(b) for _ in range(1024)]'; echo 65" \
  desnumber5
bounded "endless line of bytes" endless "cat /dev/zero" number5
bounded "endless line of digits" endless "tr '\\0' 7 </dev/zero" desnumber5
bounded "endless line of UTF-8 in the escape form" endless "yes '\\u20AC€' | tr -d '\\n'" number3 --escape

if "$tool" --help | grep -q '^usage: vorlask5' && cmp -s <("$tool" -h) <("$tool" --help); then
  pass; else fail "--help, -h"; fi

# A line break is found at every place of a decoded text, and only a line
# break: codes 9 to 14 and 138 to 141 at each position of a full text.
awk 'BEGIN { split("9 10 11 12 13 14 138 141", c, " ");
  for (p = 1; p <= 5; p++) for (k = 1; k <= 8; k++) {
    s = ""; for (i = 1; i <= 5; i++) s = s (i > 1 ? "," : "") (i == p ? c[k] : 65); print s } }' >"$tmp/brk5"
awk 'BEGIN { split("9 10 11 12 13 14 138 141 2570 3338", c, " ");
  for (p = 1; p <= 3; p++) for (k = 1; k <= 10; k++) {
    s = ""; for (i = 1; i <= 3; i++) s = s (i > 1 ? "," : "") (i == p ? c[k] : 65); print s } }' >"$tmp/brk3"
bad5=$("$tool" number5 --codes <"$tmp/brk5" | "$tool" desnumber5 2>&1 >/dev/null | grep -c 'line break')
bad3=$("$tool" number3 --codes <"$tmp/brk3" | "$tool" desnumber3 2>&1 >/dev/null | grep -c 'line break')
empty5=$("$tool" number5 --codes <"$tmp/brk5" | "$tool" desnumber5 2>/dev/null | grep -c '^$')
lines5=$("$tool" number5 --codes <"$tmp/brk5" | "$tool" desnumber5 2>/dev/null | wc -l)
if [ "$bad5" = 10 ] && [ "$bad3" = 6 ] && [ "$empty5" = 10 ] && [ "$lines5" = 40 ]; then
  pass; else
  fail "line breaks in decoded texts: $bad5 of bytes, $bad3 of units, $empty5 of $lines5 empty"; fi

# A large stream converts line for line, including lines across read blocks.
{ seq 1 99999; seq 1 99999; seq 1 99999; } >"$tmp/in"
"$tool" number5 <"$tmp/in" >"$tmp/codes" || { fail "large stream status"; }
"$tool" desnumber5 <"$tmp/codes" >"$tmp/back"
if cmp -s "$tmp/in" "$tmp/back" && [ "$(sed -n 12345p "$tmp/codes")" = 49050051052053 ]; then
  pass; else fail "large stream round trip"; fi

# Chunks of decoded texts that the vector writers take, with texts they
# leave to the library at the chunk's edges (lines 1024 and 1025) and a bad
# line: every line still gives its own output line.
lines() { # OTHER SPECIAL BAD: 3000 lines of OTHER, SPECIAL at 1024 and 1025, BAD at 2049
  A=$1 S=$2 B=$3 awk 'BEGIN { for (i = 1; i <= 3000; i++)
    print (i == 1024 || i == 1025) ? ENVIRON["S"] : i == 2049 ? ENVIRON["B"] : ENVIRON["A"] }'
}
for form in "desnumber5 --escape|92|\\\\|a" "desnumber3 --escape|55296|\\uD800|a" \
  "desnumber3 --escape|127|\\u007F|a" "desnumber3|55296|$(printf '\357\277\275')|a" \
  "desnumber3|1097|$(printf '\321\211')|a" "desnumber3 --codes|65535|65535|97"; do
  IFS='|' read -r args special shown plain <<<"$form"
  lines 97 "$special" x | "$tool" $args >"$tmp/edge" 2>"$tmp/edgeerr"
  status=$?
  if [ "$status" = 1 ] && cmp -s "$tmp/edge" <(lines "$plain" "$shown" "") &&
     grep -q '^vorlask5: line 2049: not a 64-bit integer' "$tmp/edgeerr"; then
    pass; else
    fail "chunk edges, $args with $special: status $status"; fi
done

# Code lists of every length around the vector widths (16 and 32 bytes),
# past them and across read blocks (the units: 1.4 MB), both directions.
awk 'BEGIN { srand(3); for (i = 0; i < 130000; i++) { n = 1 + int(rand() * 3); s = "";
  for (k = 0; k < n; k++) { r = rand(); v = r < 0.3 ? 65535 - int(rand() * 3) : r < 0.5 ? int(rand() * 10) : int(rand() * 65536);
    if (k == 0 && v == 0) v = 1; # a first unit 0 is lost in the code
    z = rand() < 0.1 ? "00" : ""; s = s (k ? "," : "") z v }
  print s } }' >"$tmp/lists3"
round_trip() { # NAME ENCODE DECODE FILE: the lists back, each code without its zeros in front
  "$tool" "$2" --codes <"$4" | "$tool" "$3" --codes >"$4.back" 2>/dev/null
  if cmp -s "$4.back" <(awk -F, '{ s = ""; for (k = 1; k <= NF; k++) s = s (k > 1 ? "," : "") ($k + 0)
      print s }' "$4"); then pass; else
    fail "code lists of $1 round trip"; fi
}
round_trip units number3 desnumber3 "$tmp/lists3"
awk 'BEGIN { srand(4); for (i = 0; i < 20000; i++) { n = 1 + int(rand() * 5); s = "";
  for (k = 0; k < n; k++) { r = rand(); v = r < 0.3 ? 255 - int(rand() * 2) : int(rand() * 256);
    if (v == 10 || v == 13 || (k == 0 && v == 0)) v = 65; s = s (k ? "," : "") (rand() < 0.1 ? "0" : "") v }
  print s } }' >"$tmp/lists5"
round_trip bytes number5 desnumber5 "$tmp/lists5"

# Over-long texts in the forms the vector unit reads, beside short ones:
# 0 and a warning, and the lines after them as ever.
stdin='65,66,67,68\n1097,1097,1097\n'
check "over-long unit code list in a stream" $'\n10970109701097' 1 "line 1: 4 UTF-16 units, longer than the 3" -- number3 --codes
check "over-long unit code list, zero" $'0\n10970109701097' 0 "" -- number3 --codes --errors=zero
stdin='1,2,3,4,5,6\n255,0,7\n'
check "over-long byte code list in a stream" $'\n255000007' 1 "line 1: 6 bytes, longer than the 5" -- number5 --codes
check "over-long byte code list, null" $'\n255000007' 0 "" -- number5 --codes --errors=null
stdin='\321\211\321\211\321\211\321\211\n\321\211\321\211\321\211\nabcdefghijklmnopq\n'
check "over-long UTF-8 in a stream" $'\n10970109701097\n' 1 "line 3: 17 UTF-16 units, longer than the 3" -- number3
check "over-long UTF-8, zero" $'0\n10970109701097\n0' 0 "" -- number3 --errors=zero
stdin='\\x41\\x41\\x41\\x41\\x41\\x41\\x41\n'
check "over-long in the escape form counts the bytes" "" 1 "line 1: 7 bytes, longer than the 5" -- number5 --escape
stdin=""

# A line longer than the read buffer.
head -c 3000000 /dev/zero | tr '\0' 'a' >"$tmp/long"
printf '\nA\n' >>"$tmp/long"
out=$("$tool" number5 --errors=zero <"$tmp/long" 2>/dev/null | tr '\n' ' ')
if [ "$out" = "0 65 " ]; then pass; else
  fail "long line: [$out]"; fi
err=$("$tool" number5 <"$tmp/long" 2>&1 >/dev/null | head -1)
if [ "$err" = "vorlask5: line 1: 3000000 bytes, longer than the 5 a code holds (--errors=zero gives the code 0)" ]; then
  pass; else fail "long line's length: [$err]"; fi

summary
