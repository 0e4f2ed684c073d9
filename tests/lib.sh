# What the shell tests and scripts share; sourced (". tests/lib.sh"), not run.

# A throwaway PostgreSQL cluster. As root the server runs as the
# unprivileged user postgres: pg_as is the prefix that runs its programs so,
# and pg_own DIR lets that user write DIR.
pg_as=()
[ "$(id -u)" != 0 ] || pg_as=(/usr/sbin/runuser -u postgres --)
pg_own() {
  chmod 755 "$1"
  [ ${#pg_as[@]} -eq 0 ] || chown postgres: "$1"
}

# pg_start BINDIR DIR [NAME=VALUE...]: a cluster in DIR/data that listens
# only on a Unix socket in DIR (no TCP), with fsync off and the settings
# given; its logs in DIR. False, with the log shown, when it does not start.
pg_start() {
  local bindir=$1 dir=$2 setting
  local options="-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off"
  shift 2
  for setting in "$@"; do options+=" -c $setting"; done
  "${pg_as[@]}" "$bindir/initdb" -D "$dir/data" -E UTF8 --locale=C -A trust >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log"; return 1; }
  "${pg_as[@]}" "$bindir/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" -o "$options" start \
    >/dev/null || { cat "$dir/server.log"; return 1; }
}

# pg_stop BINDIR DIR: stops the cluster in DIR/data at once, if it runs.
pg_stop() {
  [ ! -f "$2/data/postmaster.pid" ] ||
    "${pg_as[@]}" "$1/pg_ctl" -D "$2/data" -m immediate -w stop >/dev/null 2>&1 || true
}

# A shell test's frame (test_frame): $tmp, a temporary folder removed at
# exit, and the counts of checks, which `pass` and `fail WHAT [LINE...]`
# (printing "FAIL WHAT" and the lines after it) keep; `summary [NAME]`
# prints them and fails when a check did.
test_frame() {
  passed=0
  failed=0
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
}
pass() { passed=$((passed + 1)); }
fail() {
  echo "FAIL $1"
  shift
  [ $# -eq 0 ] || printf '%s\n' "$@"
  failed=$((failed + 1))
}
summary() {
  echo "${1:+$1: }$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
