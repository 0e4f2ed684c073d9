#!/usr/bin/env bash
# Builds the Windows zip, Vorlask5-VERSION-windows.zip, into DIST-DIR from the
# 32- and 64-bit cross builds in BUILD-DIR/win32 and BUILD-DIR/win64 (the
# ones scripts/test.sh tests): README.txt, the guide, LICENSE, CHANGELOG,
# SHA256SUMS, include/Vorlask5.h, the bindings, and in x86/ and x64/ the
# stripped DLL, its MSVC and MinGW import libraries, the .def files and the
# stripped vorlask5.exe. Text files have CRLF line ends.
#
# The zip depends on the sources alone, not on where they or the builds lie:
# entries sorted, every timestamp the commit's date (or SOURCE_DATE_EPOCH),
# PE timestamps fixed, no build path in any file. Called by package.sh;
# tests/package/repro_test.sh builds it from two folders and compares.
# usage: package-windows.sh BUILD-DIR DIST-DIR MAKER-ADDRESS [--dev]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1 dist=$2 address=$3 dev=${4:-}
# shellcheck source=scripts/package-lib.sh
. "$root/scripts/package-lib.sh"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  # Outside a git checkout, 1980-01-01: a zip's dates start there.
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH

# The address is given every time, so that none lingers in CMake's cache
# from an earlier package.
for bits in 32 64; do
  package_build "$out/win$bits" "win$bits" "Vorlask5 Vorlask5_implib vorlask5" \
    -DVORLASK5_WINEPREFIX="$out/wine" \
    -DVORLASK5_MAKER_ADDRESS="$address"
done

win=Vorlask5-$version-windows
stage=$dist/$win
rm -rf "$stage" "$dist/$win.zip"
mkdir -p "$stage/include" "$stage/bindings"
for bits in 32 64; do
  dir=x64
  [ "$bits" = 32 ] && dir=x86
  mkdir -p "$stage/$dir"
  cp "$out/win$bits/bin/Vorlask5.dll" "$out/win$bits/bin/vorlask5.exe" \
    "$out/win$bits/lib/Vorlask5.lib" "$out/win$bits/lib/libVorlask5.dll.a" \
    "$root/dll/Vorlask5.def" "$stage/$dir/"
  # The command ships without debug sections too (the DLL is stripped when built).
  objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$out/win$bits/CMakeCache.txt")
  # objcopy stamps the PE header with SOURCE_DATE_EPOCH: 0, as the linker does.
  SOURCE_DATE_EPOCH=0 "$objcopy" --strip-all "$stage/$dir/vorlask5.exe"
done
cp "$out/win32/lib/Vorlask5-x86-stdcall.def" "$stage/x86/"
cp "$root/dll/include/Vorlask5.h" "$stage/include/"
cp "$root"/dll/bindings/* "$stage/bindings/"
cp "$root/docs/callers.md" "$root/LICENSE" "$root/CHANGELOG.md" "$stage/"
note=""
if [ "$dev" = --dev ]; then
  note=$'\nA development build, not a release.\n'
fi
readme "$root/docs/package/README-windows.txt.in" "$stage/README.txt" "$address" "$note"

# Notepad of older Windows, and VBA's import of a .bas, need CRLF line ends.
crlf() { sed -i 's/\r*$/\r/' "$@"; }
(cd "$stage" && crlf README.txt callers.md LICENSE CHANGELOG.md include/* bindings/* ./*/*.def)
(cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS &&
  crlf SHA256SUMS)

find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# -X: no owner or extra timestamps; -D: no folder entries; names sorted.
(cd "$dist" && find "$win" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$win.zip" -@)
