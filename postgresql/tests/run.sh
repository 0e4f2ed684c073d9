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

# shellcheck source=tests/lib.sh
. "$src/../tests/lib.sh"
user=()
[ ${#pg_as[@]} -eq 0 ] || user=(env PGUSER=postgres)
tmp=$(mktemp -d /tmp/vorlask5-pg.XXXXXX)
pg_own "$tmp"
cleanup() {
  # VORLASK5_PG_RESULTS=DIR keeps what the tests printed, to update expected/.
  if [ -n "${VORLASK5_PG_RESULTS:-}" ] && [ -d "$build/results" ]; then
    mkdir -p "$VORLASK5_PG_RESULTS" && cp "$build"/results/*.out "$VORLASK5_PG_RESULTS/"
  fi
  pg_stop "$bindir" "$tmp"
  rm -rf "$tmp"
}
trap cleanup EXIT

# Enough worker processes for a 4-worker parallel query.
pg_start "$bindir" "$tmp" port=5432 max_worker_processes=8 max_parallel_workers=8 || exit 1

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
