#!/usr/bin/env bash
# Builds the Windows zip again from a copy of the sources in another folder,
# into a build folder of its own, and checks that it is byte for byte the zip
# that scripts/package.sh made: nothing in it may depend on where the
# sources or the builds lie. On a difference, names the entries that differ.
# usage: repro_test.sh ZIP WORK-DIR [--dev]
set -euo pipefail
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2 dev=${3:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/elsewhere/sources" "$work/dist"
work=$(cd "$work" && pwd)

# The same date as the first build: the commit's.
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# The sources as git sees them (tracked files and new ones it does not ignore).
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -C "$work/elsewhere/sources" -xf -
# The maker's address the first zip's README states.
address=$(unzip -p "$zip" '*/README.txt' | sed -n 's/^Maker: \(.*\)\r$/\1/p')
"$work/elsewhere/sources/scripts/package-windows.sh" "$work/build.2" "$work/dist" "$address" $dev

again=$work/dist/$(basename "$zip")
if cmp -s "$zip" "$again"; then
  echo "repro test: the zip built in $work is the same, $(stat -c %s "$zip") bytes"
  exit 0
fi
echo "FAIL: $zip and $again differ"
mkdir -p "$work/1" "$work/2"
unzip -q "$zip" -d "$work/1"
unzip -q "$again" -d "$work/2"
diff -rq "$work/1" "$work/2" || true
zipinfo -l "$zip" >"$work/1.list"
zipinfo -l "$again" >"$work/2.list"
diff "$work/1.list" "$work/2.list" | head -20 || true
exit 1
