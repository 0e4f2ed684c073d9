#!/usr/bin/env bash
# Speed of the SQL functions beside built-in functions of the same size, over
# the same 1,000,000-row table: SQLite (sqlite3 shell, in memory) and
# PostgreSQL (a throwaway cluster on a Unix socket, serial plans). Each query
# is run three times and the best time is kept; the ratio is against the
# built-in query on its line. VORLASK5_SQL_BENCH_ROWS sets the row count;
# VORLASK5_PG_CONFIG the server (by default the build's, the newest one).
# PostgreSQL needs the extension in the server's folders: it is installed
# there for the run and what was there is put back after it
# (postgresql/tests/with-extension.sh; as root, or with sudo -n).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLASK5_BUILD:-$root/build}/bench-sql
rows=${VORLASK5_SQL_BENCH_ROWS:-1000000}

if [ "${1:-}" != --installed ]; then
  cmake -S "$root" --preset release -B "$out" -DVORLASK5_TESTS=OFF \
    -DVORLASK5_BENCH=OFF ${VORLASK5_PG_CONFIG:+-DVORLASK5_PG_CONFIG="$VORLASK5_PG_CONFIG"} >/dev/null
  cmake --build "$out" --target vorlask5_sqlite vorlask5_postgresql >/dev/null
  pg_config=$(sed -n 's/^VORLASK5_PG_CONFIG:[A-Z]*=//p' "$out/CMakeCache.txt")
  exec "$root/postgresql/tests/with-extension.sh" "$pg_config" "$out/postgresql" "$0" --installed \
    "$pg_config"
fi
pg_config=$2

# shellcheck source=tests/lib.sh
. "$root/tests/lib.sh"
tmp=$(mktemp -d /tmp/vorlask5-bench.XXXXXX)
pg_own "$tmp"
bindir=$("$pg_config" --bindir)
cleanup() {
  pg_stop "$bindir" "$tmp"
  rm -rf "$tmp"
}
trap cleanup EXIT

# report LABEL BASELINE_MS MS...: the best of the runs and the ratio
best() { printf '%s\n' "$@" | sort -g | head -1; }
report() {
  local label=$1 base=$2
  shift 2
  local b
  b=$(best "$@")
  awk -v l="$label" -v ms="$b" -v base="$base" \
    'BEGIN { if (base == "") printf "  %-58s %8.1f ms\n", l, ms;
             else printf "  %-58s %8.1f ms  %5.2fx\n", l, ms, ms / base }'
}
# QUERY...: built-in and ours in turn, with the best of their three runs in
# `times` in the same order; each of ours as a ratio to the built-in before it.
report_pairs() {
  local -a q=("$@")
  local i base
  for ((i = 0; i < ${#q[@]}; i += 2)); do
    base=$(best "${times[@]:$((3 * i)):3}")
    report "SELECT ${q[$i]}" "" "$base"
    report "SELECT ${q[$((i + 1))]}" "$base" "${times[@]:$((3 * i + 3)):3}"
  done
}

# The table: five random letters (15-digit number5 codes) and three random
# units, Latin and Cyrillic (number3 codes), as their texts and codes.
queries=(
  "sum(length(CAST(c5 AS TEXT)))"
  "sum(length(vorlask5_desnumber5(c5)))"
  "sum(length(CAST(c3 AS TEXT)))"
  "sum(length(vorlask5_desnumber3(c3)))"
  "total(length(s5))"
  "total(vorlask5_number5(s5))" # sum() would overflow
  "total(length(s3))"
  "total(vorlask5_number3(s3))"
  "total(length(s5))"
  "total(vorlask5_number5(s5, 'zero'))" # the errors word, read on every row
  "total(length(s3))"
  "total(vorlask5_number3(s3, 'zero'))"
)

echo "== SQLite $(sqlite3 --version | cut -d' ' -f1), $rows rows, one core"
{
  echo ".load $out/sqlite/vorlask5"
  echo "CREATE TABLE t(s5 TEXT, s3 TEXT, c5 INTEGER, c3 INTEGER);"
  echo "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)"
  echo "INSERT INTO t(s5, s3) SELECT"
  echo "  char(97 + abs(random() % 26), 97 + abs(random() % 26), 97 + abs(random() % 26),"
  echo "       97 + abs(random() % 26), 97 + abs(random() % 26)),"
  echo "  char(1040 + abs(random() % 64), 97 + abs(random() % 26), 1040 + abs(random() % 64)) FROM n;"
  echo "UPDATE t SET c5 = vorlask5_number5(s5), c3 = vorlask5_number3(s3);"
  echo ".timer on"
  for q in "${queries[@]}"; do
    for _ in 1 2 3; do echo "SELECT $q FROM t;"; done
  done
} | sqlite3 -batch -bail :memory: >"$tmp/sqlite.out" 2>&1 || { cat "$tmp/sqlite.out"; exit 1; }
# Lines: result, "Run Time: real R user U sys S", in query order.
runs=$((3 * ${#queries[@]}))
mapfile -t times < <(awk '/^Run Time:/ { printf "%.1f\n", $4 * 1000 }' "$tmp/sqlite.out" | tail -n $runs)
[ ${#times[@]} -eq $runs ] || { cat "$tmp/sqlite.out"; exit 1; }
report_pairs "${queries[@]}"

echo
echo "== PostgreSQL $("$pg_config" --version | cut -d' ' -f2), $rows rows, serial plans"
pg_start "$bindir" "$tmp" shared_buffers=256MB || exit 1
pg_queries=(
  "sum(length(c5::text))"
  "sum(length(vorlask5_desnumber5(c5)))"
  "sum(length(c3::text))"
  "sum(length(vorlask5_desnumber3(c3)))"
  "sum(length(s5))"
  "sum(vorlask5_number5(b5))"
  "sum(length(s3))"
  "sum(vorlask5_number3(s3))"
  "sum(length(s5))"
  "sum(vorlask5_number5(b5, 'zero'))"
  "sum(length(s3))"
  "sum(vorlask5_number3(s3, 'zero'))"
)
{
  echo "SET max_parallel_workers_per_gather = 0;"
  echo "CREATE EXTENSION vorlask5;"
  echo "CREATE TABLE t AS SELECT s5, convert_to(s5, 'UTF8') AS b5, s3 FROM"
  echo "  (SELECT (SELECT string_agg(chr(97 + (random() * 25)::int), '') FROM generate_series(1, 5)"
  echo "          WHERE i > 0) AS s5,"
  echo "          chr(1040 + (random() * 63)::int) || chr(97 + (random() * 25)::int) ||"
  echo "          chr(1040 + (random() * 63)::int) AS s3"
  echo "   FROM generate_series(1, $rows) AS i) AS g;"
  echo "ALTER TABLE t ADD c5 bigint, ADD c3 bigint;"
  echo "UPDATE t SET c5 = vorlask5_number5(b5), c3 = vorlask5_number3(s3);"
  echo "VACUUM ANALYZE t;"
  echo "SELECT count(*) FROM t;" # warm the cache
  echo "\\timing on"
  for q in "${pg_queries[@]}"; do
    for _ in 1 2 3; do echo "SELECT $q FROM t;"; done
  done
} | "${pg_as[@]}" "$bindir/psql" -X -q -h "$tmp" -d postgres -v ON_ERROR_STOP=1 >"$tmp/pg.out" 2>&1 ||
  { cat "$tmp/pg.out"; exit 1; }
runs=$((3 * ${#pg_queries[@]}))
mapfile -t times < <(awk '/^Time:/ { print $2 }' "$tmp/pg.out" | tail -n $runs)
[ ${#times[@]} -eq $runs ] || { cat "$tmp/pg.out"; exit 1; }
report_pairs "${pg_queries[@]}"
