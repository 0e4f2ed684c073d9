#!/usr/bin/env bash
# Builds the Python package's sdist and, from that sdist, a wheel for
# /usr/bin/python3, offline (Debian's python3-build, no index, no isolated
# environment): vorlask5-VERSION.tar.gz and vorlask5-VERSION-*.whl in OUTDIR.
#
# usage: python/dist.sh [OUTDIR]        OUTDIR defaults to build/dist
# The project's web address in the metadata is VORLASK5_MAKER_ADDRESS (as
# for scripts/package.sh), or the placeholder of a development build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/dist}" && cd "${1:-$root/build/dist}" && pwd)
# A copy of the sources, so that nothing is written into the source
# tree and no stray file gets into the sdist.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # What git tracks and new files it does not ignore, if they exist.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done)
else # an unpacked source tree: all of it but the build folders
  (cd "$root" && find . -path './build*' -prune -o -path ./.git -prune -o -type f -print0)
fi | (cd "$root" && xargs -0 cp --parents -t "$work")
# python -m build makes the sdist, then the wheel from the unpacked sdist.
(cd "$work" && /usr/bin/python3 -m build --no-isolation --outdir "$out" . >"$work/build.log" 2>&1) ||
  { tail -30 "$work/build.log" >&2; exit 1; }
version=$(cmake -P "$root/cmake/version.cmake")
ls "$out/vorlask5-$version.tar.gz" "$out"/vorlask5-"$version"-*.whl
