#!/usr/bin/env bash
# The PostgreSQL extension against a real server: a throwaway cluster in a
# temporary folder, listening only on a Unix socket there, and pg_regress
# over sql/*.sql against expected/*.out. The server is stopped and the folder
# removed however the test ends. As root (CI), the server runs as the
# unprivileged user postgres. The built extension is installed into the
# server's directories first unless it is there already (as root, or with
# sudo that asks no password; otherwise the test says how).
#   run.sh PG_CONFIG MODULE SQL_EXPECTED
set -euo pipefail
pg_config=$1
module=$2
expected=$3
src=$(cd "$(dirname "$0")/.." && pwd)
bindir=$("$pg_config" --bindir)
libdir=$("$pg_config" --pkglibdir)
extdir=$("$pg_config" --sharedir)/extension
regress=$(dirname "$("$pg_config" --pgxs)")/../test/regress/pg_regress
tests=(cases values roundtrip parallel encoding upgrade)

# The server's extension folders are one per machine, shared by every build
# tree on it: one run at a time installs and tests.
exec 9>"${TMPDIR:-/tmp}/vorlask5-postgresql.lock"
flock 9

installed() { # whether the server's copy is this build
  cmp -s "$module" "$libdir/vorlask5.so" || return 1
  for f in "$src/vorlask5.control" "$src"/vorlask5--*.sql; do
    cmp -s "$f" "$extdir/$(basename "$f")" || return 1
  done
}
if ! installed; then
  if [ -w "$libdir" ] && [ -w "$extdir" ]; then
    "$src/install.sh" "$pg_config" "$module"
  elif sudo -n true 2>/dev/null; then
    sudo -n "$src/install.sh" "$pg_config" "$module"
  else
    echo "the server's copy of the extension is not this build; install it (as root):"
    echo "  $src/install.sh $pg_config $module"
    exit 1
  fi
fi

as=()
if [ "$(id -u)" = 0 ]; then
  as=(runuser -u postgres --)
fi
tmp=$(mktemp -d /tmp/vorlask5-pg.XXXXXX)
chmod 755 "$tmp"
[ ${#as[@]} -eq 0 ] || chown postgres: "$tmp"
cleanup() {
  # VORLASK5_PG_RESULTS=DIR keeps what the tests printed, to update expected/.
  if [ -n "${VORLASK5_PG_RESULTS:-}" ] && [ -d "$tmp/out/results" ]; then
    mkdir -p "$VORLASK5_PG_RESULTS" && cp "$tmp"/out/results/*.out "$VORLASK5_PG_RESULTS/"
  fi
  if [ -f "$tmp/data/postmaster.pid" ]; then
    "${as[@]}" "$bindir/pg_ctl" -D "$tmp/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

"${as[@]}" "$bindir/initdb" -D "$tmp/data" -E UTF8 --locale=C -A trust >"$tmp/initdb.log" 2>&1 ||
  { cat "$tmp/initdb.log"; exit 1; }
# No TCP at all; enough worker processes for a 4-worker parallel query.
"${as[@]}" "$bindir/pg_ctl" -D "$tmp/data" -w -l "$tmp/server.log" -o "-c listen_addresses='' \
  -c unix_socket_directories='$tmp' -c port=5432 -c fsync=off -c max_worker_processes=8 \
  -c max_parallel_workers=8" start >/dev/null || { cat "$tmp/server.log"; exit 1; }

"$expected" codes 100000 8 tsv >"$tmp/codes.tsv"
"$expected" texts 100000 9 tsv >"$tmp/texts.tsv"
chmod 644 "$tmp"/*.tsv

# The server's user may not see into the source tree: the inputs go along.
mkdir "$tmp/out" "$tmp/in"
cp -r "$src/sql" "$src/expected" "$tmp/in/"
chmod -R a+rX "$tmp/in"
[ ${#as[@]} -eq 0 ] || chown postgres: "$tmp/out"
if ! "${as[@]}" env VORLASK5_DATA="$tmp" "$regress" --host="$tmp" --port=5432 \
  --bindir="$bindir" --inputdir="$tmp/in" --outputdir="$tmp/out" --dbname=vorlask5_regress \
  "${tests[@]}"; then
  cat "$tmp/out/regression.diffs" 2>/dev/null || true
  echo "(in/expected/ is postgresql/expected/ of the source tree)"
  exit 1
fi
