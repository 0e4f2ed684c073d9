#!/usr/bin/env bash
# Each batch form's time over the simplest loop's and the per-call loop's,
# from one bench_batch run pinned to one core (medians of five repetitions):
# batch-ratios.sh [BENCH_BATCH [CPU]]. VORLASK5_FORCE_IMPLEMENTATION=avx2 (or
# portable) runs the batch forms on that path; the path that ran is printed
# after the table.
set -euo pipefail
bin=${1:-build/native/bench/bench_batch}
cpu=${2:-$(($(nproc) - 1))}
context=$(mktemp)
trap 'rm -f "$context"' EXIT
taskset -c "$cpu" "$bin" --benchmark_min_time=0.1 --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>"$context" |
  awk -F, '$1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    split(name, p, "/"); split(p[1], f, "_")
    key = f[1] "/" p[2] "/" p[3]; t[key, f[2]] = $4 / substr(p[3], 3); keys[key] = 1
  }
  END {
    printf "%-34s %9s %9s %9s %9s %9s\n", "form/mix/n", "batch ns", "floor ns", "x floor", "loop ns", "x loop"
    for (k in keys) order[++m] = k
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (order[j] < order[i]) { s = order[i]; order[i] = order[j]; order[j] = s }
    for (i = 1; i <= m; i++) { k = order[i]
      printf "%-34s %9.3f %9.3f %8.2fx %9.3f %8.2fx\n", k, t[k, "batch"], t[k, "floor"], t[k, "batch"] / t[k, "floor"], t[k, "loop"], t[k, "batch"] / t[k, "loop"] }
  }'
grep -m1 '^implementation' "$context" >&2 || true
