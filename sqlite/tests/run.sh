#!/usr/bin/env bash
# The SQLite extension in the sqlite3 shell: the documented cases, values and
# errors, UTF-16 databases (outputs against the checked-in .out files),
# loading by load_extension(), TEXT codes against a model, and round trips
# over generated tables.
#   run.sh SQLITE3 MODULE SQL_EXPECTED CASES
# CASES is the folder of cases.sql and cases.out, made from the table of
# documented cases (tests/cases/) in the build folder.
set -euo pipefail
shell=$1
module=$(realpath "${2%.so}") # .load adds the suffix itself
expected=$3
cases=$4
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# The shell exits with 1 after a statement fails; the outputs say what failed.
run() { "$shell" -batch :memory: -cmd ".load $module" "$@" 2>&1 || true; }

check() { # NAME [DIR]: the output against NAME.out in DIR, by default sqlite/tests
  if diff -u "${2:-$here}/$1.out" "$tmp/$1.out"; then
    echo "ok: $1"
  else
    echo "FAILED: $1 (output above, as a diff against ${2:-sqlite/tests}/$1.out)"
    failed=1
  fi
}

run <"$cases/cases.sql" >"$tmp/cases.out"
check cases "$cases"
run <"$here/values.sql" >"$tmp/values.out"
check values
for encoding in UTF-16le UTF-16be; do
  run -cmd "PRAGMA encoding = '$encoding'" <"$here/utf16.sql"
done >"$tmp/utf16.out"
check utf16

# From SQL, and with the entry point given by name.
load() { # ARGS: of load_extension
  "$shell" -batch :memory: "SELECT load_extension($1);" "SELECT vorlask5_number5('12345');" 2>&1 ||
    true
}
out="$(load "'$module'") $(load "'$module', 'sqlite3_vorlask_init'")"
if [ "$out" = $'\n49050051052053 \n49050051052053' ]; then
  echo "ok: load_extension"
else
  echo "FAILED: load_extension gave: $out"
  failed=1
fi

# Through the C API's sqlite3_load_extension, from Python's sqlite3 module.
if /usr/bin/python3 -c 'import sqlite3; sqlite3.connect(":memory:").enable_load_extension' \
  2>/dev/null; then
  out=$(/usr/bin/python3 - "$module" <<'PY' 2>&1 || true
import sqlite3, sys
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(sys.argv[1])
print(db.execute("SELECT vorlask5_desnumber3(650006600067), hex(vorlask5_desnumber5(-1))").fetchone())
PY
  )
  if [ "$out" = "('ABC', '0001')" ]; then
    echo "ok: Python's load_extension"
  else
    echo "FAILED: Python's load_extension gave: $out"
    failed=1
  fi
fi

# TEXT codes: random near-decimal texts against a slow model of exact
# decimal reading.
"$expected" decimals 20000 3 "$tmp/decimals.expected" >"$tmp/decimals.sql"
run <"$tmp/decimals.sql" >"$tmp/decimals.out"
if diff "$tmp/decimals.expected" "$tmp/decimals.out" | head -20; [ "${PIPESTATUS[0]}" = 0 ]; then
  echo "ok: decimals"
else
  echo "FAILED: decimals (expected < > got; the statements are numbered by line)"
  failed=1
fi

"$expected" codes 100000 8 sqlite >"$tmp/codes.sql"
"$expected" texts 100000 9 sqlite >"$tmp/texts.sql"
for encoding in UTF-8 UTF-16le UTF-16be; do
  (cd "$tmp" && run -cmd "PRAGMA encoding = '$encoding'" <"$here/roundtrip.sql")
done >"$tmp/roundtrip.out"
check roundtrip

exit $failed
