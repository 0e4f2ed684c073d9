#!/usr/bin/env bash
# Installs the extension into the server's directories, so that CREATE
# EXTENSION vorlask5 works in every cluster of that server. Needs write access
# there (root).
#   install.sh PG_CONFIG MODULE
set -euo pipefail
pg_config=$1
module=$2
here=$(cd "$(dirname "$0")" && pwd)
libdir=$("$pg_config" --pkglibdir)
extdir=$("$pg_config" --sharedir)/extension
install -m 755 "$module" "$libdir/vorlask5.so"
install -m 644 "$here/vorlask5.control" "$here"/vorlask5--*.sql "$extdir/"
echo "installed vorlask5 into $libdir and $extdir"
