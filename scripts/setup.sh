#!/usr/bin/env bash
# Sets up a fresh machine: installs what is missing (Debian packages), builds
# the native library, the command, the Python package, the SQL and DuckDB
# extensions and the 32-bit DLL, and shows them at work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLASK5_BUILD:-$root/build}

"$root/scripts/install-deps.sh"

# The configure lines are CMakePresets.json's.
cmake -S "$root" --preset release -B "$out/native" >/dev/null
cmake --build "$out/native"
# The SQL extensions: SQLite loads sqlite/vorlask5.so from the build itself;
# PostgreSQL's CREATE EXTENSION needs it in the server's directories: the
# PGXS Makefile's install, one at a time on the machine, as the tests do.
pg_sudo=()
if [ "$(id -u)" != 0 ]; then pg_sudo=(sudo); fi
flock /tmp/vorlask5-postgresql.lock "${pg_sudo[@]}" cmake --build "$out/native" \
  --target postgresql_install
cmake -S "$root" --preset win32 -B "$out/win32" -DVORLASK5_WINEPREFIX="$out/wine" >/dev/null
cmake --build "$out/win32"

# The Python package is built into the native tree; build/python names it
# where a user looks for it.
ln -sfn native/python "$out/python"
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$out/native/CMakeCache.txt")

tool="$out/native/tools/vorlask5"
code=$("$tool" number5 12345)
echo "vorlask5 number5 12345     -> $code"
echo "vorlask5 desnumber5 $code -> $("$tool" desnumber5 "$code")"
echo "vorlask5 number3 €         -> $("$tool" number3 €)"
echo "vorlask5 desnumber5 --codes -1 -> $("$tool" desnumber5 --codes -1)"
echo "python vorlask5.desnumber3([65, 6500066]) -> $(PYTHONPATH="$out/python" "$python" -c \
  'import vorlask5; print(list(vorlask5.desnumber3([65, 6500066])))')"
echo "sqlite3 vorlask5_desnumber5 -> $(sqlite3 :memory: -cmd ".load $out/native/sqlite/vorlask5" \
  "SELECT CAST(vorlask5_desnumber5(49050051052053) AS TEXT)")"
echo
echo "command:    $tool"
echo "libraries:  $out/native/libvorlask5.a, $out/native/libvorlask5.so"
echo "32-bit DLL: $out/win32/bin/Vorlask5.dll"
echo "Python:     PYTHONPATH=$out/python $python -c 'import vorlask5'"
echo "SQLite:     .load $out/native/sqlite/vorlask5   PostgreSQL: CREATE EXTENSION vorlask5;"
echo "DuckDB:     LOAD '$out/native/duckdb/vorlask5.duckdb_extension';   (duckdb -unsigned)"
