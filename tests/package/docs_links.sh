#!/usr/bin/env bash
# Each Debian package ships the guides its debian/*.docs names, flat, in
# /usr/share/doc/PACKAGE/: a guide's link to another guide must land on one
# that the same package ships, or the reader meets a missing file.
set -euo pipefail
root=$1
bad=0
for list in "$root"/debian/*.docs; do
  shipped=$(sed 's|.*/||' "$list")
  while read -r doc; do
    [ -n "$doc" ] || continue
    for target in $(grep -o '](\([^)#:]*\)[)#]' "$root/$doc" | sed 's/^](//; s/[)#]$//' | sort -u); do
      [ -n "$target" ] || continue
      if ! grep -qxF "${target##*/}" <<<"$shipped"; then
        echo "$(basename "$list" .docs): $doc links to $target, which the package does not ship" >&2
        bad=1
      fi
    done
  done <"$list"
done
exit $bad
