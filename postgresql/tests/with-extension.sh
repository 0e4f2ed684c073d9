#!/usr/bin/env bash
# Runs COMMAND with this build of the extension installed into the server's
# folders (`make install` of the PGXS Makefile in BUILD_DIR), and puts back
# afterwards exactly what was there before, however COMMAND ends. The
# folders are one per machine, shared by every build tree on it: a lock
# lets one run at a time install and use them. Needs write access there: as
# root, or with sudo that asks no password.
#   with-extension.sh PG_CONFIG BUILD_DIR COMMAND...
set -euo pipefail
pg_config=$1
build=$2
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
libdir=$("$pg_config" --pkglibdir)
extdir=$("$pg_config" --sharedir)/extension

priv=()
if ! { [ -w "$libdir" ] && [ -w "$extdir" ]; }; then
  if sudo -n true 2>/dev/null; then
    priv=(sudo -n)
  else
    echo "installing the extension into $libdir and $extdir needs root (or sudo without a password)"
    exit 1
  fi
fi

exec 9>/tmp/vorlask5-postgresql.lock
flock 9

saved=$(mktemp -d /tmp/vorlask5-pg-saved.XXXXXX)
mkdir "$saved/lib" "$saved/ext"
ours() { # DIR: the extension's files in the server's folder DIR
  if [ "$1" = "$libdir" ]; then compgen -G "$1/vorlask5.so" || true; else
    compgen -G "$1/vorlask5.control" || true
    compgen -G "$1/vorlask5--*.sql" || true
  fi
}
for d in lib ext; do
  dir=$libdir
  [ $d = lib ] || dir=$extdir
  mapfile -t files < <(ours "$dir")
  [ ${#files[@]} -eq 0 ] || cp -p "${files[@]}" "$saved/$d/"
done
restore() {
  local status=$? d dir files
  for d in lib ext; do
    dir=$libdir
    [ $d = lib ] || dir=$extdir
    mapfile -t files < <(ours "$dir")
    [ ${#files[@]} -eq 0 ] || "${priv[@]}" rm -f "${files[@]}"
    mapfile -t files < <(compgen -G "$saved/$d/*" || true)
    [ ${#files[@]} -eq 0 ] || "${priv[@]}" cp -p "${files[@]}" "$dir/"
  done
  rm -rf "$saved"
  exit $status
}
trap restore EXIT

"${priv[@]}" make -s -C "$build" -f "$src/Makefile" PG_CONFIG="$pg_config" install >/dev/null
"$@"
