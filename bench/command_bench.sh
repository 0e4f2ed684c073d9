#!/usr/bin/env bash
# Lines per second of the command's stream mode in every form, beside `cat`
# on the same input, and beside a second build of the command when one is
# given (to compare two versions in one run). Best of three runs each, as the
# machine is shared.
# usage: command_bench.sh VORLASK5 [OTHER-VORLASK5]   (VORLASK5_BENCH_LINES, default 5000000)
set -euo pipefail
tool=$1
other=${2:-}
lines=${VORLASK5_BENCH_LINES:-5000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Five random letters a line (15-digit codes), and three random Latin and
# Cyrillic characters a line for the UTF-16 forms (15-digit codes too).
/usr/bin/python3 - "$lines" "$tmp" <<'EOF'
import random, sys
n, tmp = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
letters = [chr(c) for c in range(0x61, 0x7B)]
wide = [chr(c) for c in range(0x410, 0x450)] + letters
with open(tmp + "/t5", "w", encoding="ascii", newline="\n") as f:
    f.write("".join("".join(rng.choices(letters, k=5)) + "\n" for _ in range(n)))
with open(tmp + "/t3", "w", encoding="utf-8", newline="\n") as f:
    f.write("".join("".join(rng.choices(wide, k=3)) + "\n" for _ in range(n)))
EOF
"$tool" number5 <"$tmp/t5" >"$tmp/c5"
"$tool" number3 <"$tmp/t3" >"$tmp/c3"
"$tool" desnumber5 --codes <"$tmp/c5" >"$tmp/l5"
"$tool" desnumber3 --codes <"$tmp/c3" >"$tmp/l3"
cmp -s <("$tool" desnumber5 <"$tmp/c5") "$tmp/t5" || { echo "number5 round trip failed"; exit 1; }
cmp -s <("$tool" desnumber3 <"$tmp/c3") "$tmp/t3" || { echo "number3 round trip failed"; exit 1; }

# Prints the best of three times in nanoseconds of COMMAND... <INPUT >/dev/null.
best() {
  local input=$1
  shift
  local start end t b=0
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" <"$input" >/dev/null 2>/dev/null
    end=$(date +%s%N)
    t=$((end - start))
    if [ "$b" = 0 ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

printf '%-24s %14s %10s' "form ($lines lines)" "M lines/s" "x cat"
[ -n "$other" ] && printf ' %14s %8s' "other M/s" "speed-up"
echo
row() { # LABEL INPUT ARGS...
  local label=$1 input=$2
  shift 2
  local cat_ns ns other_ns
  cat_ns=$(best "$input" cat)
  ns=$(best "$input" "$tool" "$@")
  printf '%-24s %14.1f %9.1fx' "$label" "$(echo "$lines / $ns * 1000" | bc -l)" \
    "$(echo "$ns / $cat_ns" | bc -l)"
  if [ -n "$other" ]; then
    other_ns=$(best "$input" "$other" "$@")
    printf ' %14.1f %7.2fx' "$(echo "$lines / $other_ns * 1000" | bc -l)" \
      "$(echo "$other_ns / $ns" | bc -l)"
  fi
  echo
}
row "number5" "$tmp/t5" number5
row "number5 --codes" "$tmp/l5" number5 --codes
row "number3" "$tmp/t3" number3
row "number3 --codes" "$tmp/l3" number3 --codes
row "desnumber5" "$tmp/c5" desnumber5
row "desnumber5 --codes" "$tmp/c5" desnumber5 --codes
row "desnumber5 --escape" "$tmp/c5" desnumber5 --escape
row "desnumber3" "$tmp/c3" desnumber3
row "desnumber3 --codes" "$tmp/c3" desnumber3 --codes
row "desnumber3 --escape" "$tmp/c3" desnumber3 --escape
