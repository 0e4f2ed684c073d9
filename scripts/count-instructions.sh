#!/usr/bin/env bash
# Instructions per call of each operation, counted by valgrind's callgrind:
# the difference between runs of 200000 and 100000 calls, over 100000.
set -euo pipefail
bin=${1:-build/native/bench/bench_calls}
count() { # ARGS...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
per_call() { # OP [FIRST-CODE]
  local op=$1
  shift
  local a b
  a=$(count "$op" 100000 "$@")
  b=$(count "$op" 200000 "$@")
  echo "$(( (b - a) / 100000 ))"
}
printf '%-34s %s\n' "operation" "instructions per call"
printf '%-34s %s\n' "number5 (5 bytes)" "$(per_call number5)"
printf '%-34s %s\n' "number3 (3 units)" "$(per_call number3)"
printf '%-34s %s\n' "desnumber5 (15 digits)" "$(per_call desnumber5)"
printf '%-34s %s\n' "desnumber3 (15 digits)" "$(per_call desnumber3)"
printf '%-34s %s\n' "desnumber5 (negative, 15 digits)" "$(per_call desnumber5 -123456789012345)"
printf '%-34s %s\n' "desnumber3 (negative, 15 digits)" "$(per_call desnumber3 -123456789012345)"
printf '%-34s %s\n' "desnumber5 (19 digits)" "$(per_call desnumber5 9123456789012345678)"
printf '%-34s %s\n' "desnumber3 (19 digits)" "$(per_call desnumber3 9123456789012345678)"
per_code() { # OP MIX: a batch form over 65,536 inputs, run 3 and 6 times
  local a b
  a=$(count "$1" 3 "$2")
  b=$(count "$1" 6 "$2")
  echo "$(( (b - a) / (3 * 65536) ))"
}
printf '%-34s %s\n' "batch form or per-call loop (mix)" "instructions per code"
for op in desnumber5_batch desnumber3_batch number5_batch number3_batch \
  desnumber5_calls desnumber3_calls number5_calls number3_calls; do
  printf '%-34s %s\n' "$op (mix 0)" "$(per_code "$op" 0)"
  printf '%-34s %s\n' "$op (mix 1)" "$(per_code "$op" 1)"
done
