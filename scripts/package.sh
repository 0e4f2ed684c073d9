#!/usr/bin/env bash
# Builds the release packages into build/dist:
#   Vorlask5-VERSION-windows.zip   x86/ and x64/ DLLs and import libraries,
#                                  the header, the .def files, the guide, LICENSE
#   vorlask5-VERSION-linux-ARCH.tar.gz   the installed tree: libraries, header,
#                                  CMake and pkg-config files, the command, its manual
# and checks that each holds what it must. The version comes from version.h.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLASK5_BUILD:-$root/build}
dist=$out/dist
version=$(sed -n 's/^#define VORLASK5_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root/include/vorlask5/version.h" | paste -sd.)
arch=$(uname -m)

build() { # DIR ARGS...
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}
build "$out/release" -DVORLASK5_TESTS=OFF -DVORLASK5_BENCH=OFF
build "$out/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DVORLASK5_WINEPREFIX="$out/wine"
build "$out/win64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DVORLASK5_WINEPREFIX="$out/wine"

rm -rf "$dist"
mkdir -p "$dist"

win=Vorlask5-$version-windows
stage=$dist/$win
mkdir -p "$stage/x86" "$stage/x64" "$stage/include"
cp "$out/win32/bin/Vorlask5.dll" "$out/win32/lib/libVorlask5.dll.a" "$stage/x86/"
cp "$out/win64/bin/Vorlask5.dll" "$out/win64/lib/libVorlask5.dll.a" "$stage/x64/"
cp "$root/dll/include/Vorlask5.h" "$stage/include/"
cp "$root/dll/Vorlask5.def" "$out/win32/lib/Vorlask5-x86-stdcall.def" "$stage/"
cp "$root/docs/callers.md" "$root/LICENSE" "$root/CHANGELOG.md" "$stage/"
(cd "$dist" && cmake -E tar cf "$win.zip" --format=zip "$win")

linux=vorlask5-$version-linux-$arch
cmake --install "$out/release" --prefix "$dist/$linux" >/dev/null
(cd "$dist" && tar czf "$linux.tar.gz" "$linux")

# What each package must hold.
check() { # ARCHIVE ENTRY...
  local archive=$1 listing
  shift
  listing=$(cd "$dist" && cmake -E tar tf "$archive")
  for entry in "$@"; do
    grep -qx -- "$entry" <<<"$listing" || { echo "$archive lacks $entry"; exit 1; }
  done
}
check "$win.zip" "$win/x86/Vorlask5.dll" "$win/x64/Vorlask5.dll" "$win/x86/libVorlask5.dll.a" \
  "$win/x64/libVorlask5.dll.a" "$win/include/Vorlask5.h" "$win/Vorlask5.def" \
  "$win/Vorlask5-x86-stdcall.def" "$win/callers.md" "$win/LICENSE" "$win/CHANGELOG.md"
check "$linux.tar.gz" "$linux/bin/vorlask5" "$linux/include/vorlask5/vorlask5.h" \
  "$linux/lib/libvorlask5.a" "$linux/lib/libvorlask5.so.1" "$linux/lib/pkgconfig/vorlask5.pc" \
  "$linux/lib/cmake/Vorlask5/Vorlask5Config.cmake" "$linux/share/man/man1/vorlask5.1" \
  "$linux/share/doc/Vorlask5/LICENSE"
echo "packages in $dist:"
(cd "$dist" && ls -l ./*.zip ./*.tar.gz)
echo "package: 2 passed, 0 failed"
