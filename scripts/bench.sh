#!/usr/bin/env bash
# Speed figures: the core beside the literal model (Google Benchmark, one
# run), instructions per call (callgrind), and lines per second of the
# command's stream mode on 15-digit code numbers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLASK5_BUILD:-$root/build}/bench
lines=${VORLASK5_BENCH_LINES:-5000000}

cmake -S "$root" --preset bench -B "$out" >/dev/null
cmake --build "$out" --target bench_core bench_calls vorlask5 >/dev/null

echo "== core and model, side by side"
taskset -c "$(($(nproc) - 1))" "$out/bench/bench_core" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^(BM_.*_median|Benchmark|-)'

echo
echo "== instructions per call (valgrind --tool=callgrind)"
"$root/scripts/count-instructions.sh" "$out/bench/bench_calls"

echo
echo "== stream mode, $lines lines, one core"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Five letters a line, so every code number has 15 digits.
awk -v n="$lines" 'BEGIN { srand(1); for (i = 0; i < n; i++) {
  s = ""; for (j = 0; j < 5; j++) s = s sprintf("%c", 97 + int(rand() * 26)); print s } }' >"$tmp/texts"
tool="$out/tools/vorlask5"
"$tool" number5 <"$tmp/texts" >"$tmp/codes"
cmp -s <("$tool" desnumber5 <"$tmp/codes") "$tmp/texts" || { echo "stream round trip failed"; exit 1; }
rate() { # LABEL INPUT ARGS...: the best of three runs, on a shared machine
  local label=$1 input=$2
  shift 2
  local start end best=0
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$tool" "$@" <"$input" >/dev/null 2>/dev/null # lone surrogates only warn
    end=$(date +%s%N)
    if [ "$best" = 0 ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  awk -v l="$label" -v n="$lines" -v ns="$best" \
    'BEGIN { printf "%-28s %6.1f million lines/s\n", l, n / (ns / 1e9) / 1e6 }'
}
rate "number5 (5 letters)" "$tmp/texts" number5
rate "desnumber5 (15 digits)" "$tmp/codes" desnumber5
rate "desnumber5 --codes" "$tmp/codes" desnumber5 --codes
rate "desnumber3 (15 digits)" "$tmp/codes" desnumber3
rate "desnumber3 --codes" "$tmp/codes" desnumber3 --codes

echo
echo "== batch forms against the simplest loop (bench_batch, one pinned core)"
cmake --build "$out" --target bench_batch >/dev/null
"$root/scripts/batch-ratios.sh" "$out/bench/bench_batch"

echo
echo "== the npm package against a pure-JS BigInt implementation"
cmake --build "$out" --target vorlask5_npm >/dev/null
node "$root/bench/npm_bench.mjs" "$out/npm/vorlask5" || echo "(a goal missed in this run)"
