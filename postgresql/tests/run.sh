#!/usr/bin/env bash
# The PostgreSQL extension against a real server: the PGXS Makefile's
# installcheck (pg_regress over sql/*.sql against expected/*.out) in a
# throwaway cluster in a temporary folder, listening only on a Unix socket
# there, and server-bound untyped parameters from psycopg 3. The extension
# built in BUILD_DIR is installed into the server's folders for the run, and
# what was there before is put back after it (with-extension.sh); the server
# is stopped and the folder removed however the test ends. As root (CI), the
# server runs as the unprivileged user postgres.
#   run.sh PG_CONFIG BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
if [ "${1:-}" != --installed ]; then
  exec "$here/with-extension.sh" "$1" "$2" "$0" --installed "$1" "$2"
fi
pg_config=$2
build=$(realpath "$3")
bindir=$("$pg_config" --bindir)

as=()
user=()
if [ "$(id -u)" = 0 ]; then
  as=(runuser -u postgres --)
  user=(env PGUSER=postgres)
fi
tmp=$(mktemp -d /tmp/vorlask5-pg.XXXXXX)
chmod 755 "$tmp"
[ ${#as[@]} -eq 0 ] || chown postgres: "$tmp"
cleanup() {
  # VORLASK5_PG_RESULTS=DIR keeps what the tests printed, to update expected/.
  if [ -n "${VORLASK5_PG_RESULTS:-}" ] && [ -d "$build/results" ]; then
    mkdir -p "$VORLASK5_PG_RESULTS" && cp "$build"/results/*.out "$VORLASK5_PG_RESULTS/"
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

failed=0
rm -rf "$build/results" "$build/regression.diffs"
if ! "${user[@]}" make -s -C "$build" -f "$src/Makefile" PG_CONFIG="$pg_config" \
  EXTRA_REGRESS_OPTS="--host=$tmp --port=5432" installcheck; then
  cat "$build/regression.diffs" 2>/dev/null || true
  failed=1
fi

# Untyped parameters bound by the server, as client libraries send text.
if "${user[@]}" /usr/bin/python3 "$here/untyped.py" "host=$tmp port=5432 dbname=postgres"; then
  echo "ok: untyped parameters (psycopg 3)"
else
  echo "FAILED: untyped parameters (psycopg 3)"
  failed=1
fi
exit $failed
