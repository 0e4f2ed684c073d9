#!/usr/bin/env bash
# Unpacks the packages that scripts/package.sh made and uses them as a
# stranger would: the zip's files are all there and no others, the DLLs are
# stripped, and under Wine, for both architectures, the DLL works from the
# unpacked tree through each import library (a MinGW build of the guide's C
# example, an lld-link build against Vorlask5.lib) and the command runs; the
# Linux tree, moved after unpacking, links through its pkg-config file (with
# an rpath, with LD_LIBRARY_PATH, statically) and its CMake package, and its
# command runs; the aarch64 twin holds 64-bit ARM programs that, under
# qemu-user, run and link the same ways.
# usage: package_test.sh DIST-DIR WINEPREFIX
set -euo pipefail
dist=$(cd "$1" && pwd)
mkdir -p "$(dirname "$2")"
WINEPREFIX=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
export WINEPREFIX
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

zips=("$dist"/Vorlask5-*-windows.zip)
tars=("$dist"/vorlask5-*-linux-"$(uname -m)".tar.gz)
[ -f "${zips[0]}" ] && [ -f "${tars[0]}" ] || { echo "FAIL: no packages in $dist"; exit 1; }
zip=${zips[0]} tarball=${tars[0]}
win=$(basename "$zip" .zip)
version=${win#Vorlask5-}
version=${version%-windows}

# --- The zip: exactly these files.
unzip -q "$zip" -d "$tmp/zip"
tree=$tmp/zip/$win
expected=$(
  printf '%s\n' README.txt callers.md LICENSE CHANGELOG.md SHA256SUMS include/Vorlask5.h \
    x86/Vorlask5-x86-stdcall.def
  printf 'bindings/%s\n' Vorlask5.bas Vorlask5.cs Vorlask5.pas vorlask5_win.py
  for arch in x86 x64; do
    printf "$arch/%s\n" Vorlask5.dll Vorlask5.lib libVorlask5.dll.a Vorlask5.def vorlask5.exe
  done
)
actual=$(cd "$tree" && find . -type f | sed 's|^\./||')
missing=$(comm -23 <(sort <<<"$expected") <(sort <<<"$actual"))
extra=$(comm -13 <(sort <<<"$expected") <(sort <<<"$actual"))
[ -z "$missing" ] || fail "the zip lacks: $missing"
[ -z "$extra" ] || fail "the zip has files nobody asked for: $extra"
[ "$(ls "$tmp/zip")" = "$win" ] || fail "the zip holds more than its one folder $win"

# README.txt names every file, states the version, has CRLF line ends.
for f in $expected; do
  [ "$f" = README.txt ] && continue
  grep -qF "$(basename "$f")" "$tree/README.txt" || fail "README.txt does not mention $f"
done
grep -q "Vorlask5 $version for Windows" "$tree/README.txt" || fail "README.txt states no version"
# Every text file has CRLF line ends and is, apart from them, the source's.
texts="README.txt callers.md LICENSE CHANGELOG.md SHA256SUMS include/Vorlask5.h x86/Vorlask5.def
  x64/Vorlask5.def x86/Vorlask5-x86-stdcall.def bindings/Vorlask5.bas bindings/Vorlask5.cs
  bindings/Vorlask5.pas bindings/vorlask5_win.py"
for f in $texts; do
  [ "$(grep -c $'\r$' "$tree/$f")" = "$(wc -l <"$tree/$f")" ] && [ -z "$(tail -c1 "$tree/$f" | tr -d '\n')" ] ||
    fail "$f has lines without CRLF"
done
for pair in callers.md:docs/callers.md LICENSE:LICENSE CHANGELOG.md:CHANGELOG.md \
  include/Vorlask5.h:dll/include/Vorlask5.h x86/Vorlask5.def:dll/Vorlask5.def \
  bindings/Vorlask5.bas:dll/bindings/Vorlask5.bas bindings/Vorlask5.cs:dll/bindings/Vorlask5.cs \
  bindings/Vorlask5.pas:dll/bindings/Vorlask5.pas \
  bindings/vorlask5_win.py:dll/bindings/vorlask5_win.py; do
  tr -d '\r' <"$tree/${pair%%:*}" | cmp -s - "$root/${pair#*:}" || fail "${pair%%:*} differs from ${pair#*:}"
done
# SHA256SUMS: every other file, each sum right.
(cd "$tree" && tr -d '\r' <SHA256SUMS | sha256sum --quiet -c -) || fail "SHA256SUMS does not match"
[ "$(tr -d '\r' <"$tree/SHA256SUMS" | sed 's/^[0-9a-f]*  //' | sort)" = \
  "$(grep -vx SHA256SUMS <<<"$expected" | sort)" ] || fail "SHA256SUMS does not list every other file"
# The maker's address the README states is the one in both DLLs' version
# resources; the placeholder only in a build that says it is no release.
maker=$(sed -n 's/^Maker: \(.*\)\r$/\1/p' "$tree/README.txt")
[ -n "$maker" ] || fail "README.txt names no maker"
for arch in x86 x64; do
  python3 -c 'import sys; sys.exit(sys.argv[1].encode("utf-16-le") not in open(sys.argv[2], "rb").read())' \
    "$maker" "$tree/$arch/Vorlask5.dll" || fail "$arch/Vorlask5.dll does not name the maker $maker"
done
if [ "$maker" = https://vorlask5.invalid/ ]; then
  grep -q 'A development build, not a release' "$tree/README.txt" ||
    fail "a package with the placeholder address does not say it is a development build"
fi

# No release with the placeholder address: refused before anything is built.
for address in "" https://vorlask5.invalid/ https://vorlask5.invalid; do
  status=0
  VORLASK5_BUILD=$tmp/refused VORLASK5_MAKER_ADDRESS=$address "$root/scripts/package.sh" \
    >/dev/null 2>"$tmp/refused.err" || status=$?
  [ "$status" = 2 ] && grep -q VORLASK5_MAKER_ADDRESS "$tmp/refused.err" && [ ! -e "$tmp/refused" ] ||
    fail "package.sh made a release with the address '$address' (status $status)"
done

# --- The DLLs and the command, under Wine.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (flock 9 && { [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true; } &&
    wineserver -w) 9>"$WINEPREFIX.lock"
fi
cp "$root/docs/examples/windows.c" "$tmp/example.c"
example_out='number5 12345 = 49050051052053
desnumber5 = 12345
number3 euro = 8364, back as 1 units, U+20AC'

# ARCH PROGRAM ARGS...: runs PROGRAM with only the unpacked ARCH folder on the
# DLL search path, from a directory that holds no DLL.
run() {
  local arch=$1
  shift
  (cd "$tmp/$arch" && WINEPATH=$(winepath -w "$tree/$arch") wine "$@" | tr -d '\r')
}

for arch in x86 x64; do
  dir=$tree/$arch
  mkdir -p "$tmp/$arch"
  prefix=x86_64-w64-mingw32 pe=pei-x86-64
  [ "$arch" = x86 ] && prefix=i686-w64-mingw32 pe=pei-i386
  for f in Vorlask5.dll vorlask5.exe; do
    sections=$("$prefix-objdump" -h "$dir/$f")
    grep -q "file format $pe" <<<"$sections" || fail "$arch/$f is not $pe"
    ! grep -q '\.debug_' <<<"$sections" || fail "$arch/$f has debug sections"
    # No link time: the same sources give the same file.
    headers=$(TZ=UTC "$prefix-objdump" -p "$dir/$f")
    grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' <<<"$headers" ||
      fail "$arch/$f has a PE timestamp"
  done

  # MinGW: the guide's C example against include/ and libVorlask5.dll.a.
  if "$prefix-gcc" -O1 -I"$tree/include" -o "$tmp/$arch/example_c.exe" "$tmp/example.c" \
    "$dir/libVorlask5.dll.a" -loleaut32 -static; then
    got=$(run "$arch" example_c.exe) || fail "$arch: the MinGW-linked example exits $?"
    [ "$got" = "$example_out" ] || fail "$arch: the MinGW-linked example printed: $got"
  else
    fail "$arch: the guide's C example does not build against the zip"
  fi

  # MSVC format: lld-link against Vorlask5.lib.
  if sh "$here/msvc_link.sh" "$arch" "$dir" "$tmp/$arch/msvc_caller.exe"; then
    got=$(run "$arch" msvc_caller.exe) || fail "$arch: the lld-linked caller exits $?: $got"
    want="msvc caller: all good
loaded $(winepath -w "$dir/Vorlask5.dll")"
    [ "${got,,}" = "${want,,}" ] || fail "$arch: the lld-linked caller printed: $got"
  else
    fail "$arch: nothing links against $arch/Vorlask5.lib"
  fi

  # The command, as it lies in the tree.
  got=$(run "$arch" "$(winepath -w "$dir/vorlask5.exe")" number5 12345) || true
  [ "$got" = 49050051052053 ] || fail "$arch: vorlask5.exe number5 12345 printed: $got"
  got=$(run "$arch" "$(winepath -w "$dir/vorlask5.exe")" desnumber5 --codes -1) || true
  [ "$got" = 0,1 ] || fail "$arch: vorlask5.exe desnumber5 --codes -1 printed: $got"
done

# --- The Linux tarball, unpacked and then moved: nothing in it may depend on
# where it was made or first unpacked.
linux=$(basename "$tarball" .tar.gz)
mkdir -p "$tmp/tar"
tar xzf "$tarball" -C "$tmp/tar"
mv "$tmp/tar/$linux" "$tmp/tar/moved"
prefix=$tmp/tar/moved
[ -f "$prefix/README.txt" ] || fail "the tarball has no README.txt"
grep -q 'Wl,-rpath' "$prefix/README.txt" || fail "README.txt does not say how to link"
got=$(cd / && env -u LD_LIBRARY_PATH "$prefix/bin/vorlask5" number5 12345) || true
[ "$got" = 49050051052053 ] || fail "the tarball's command printed: $got"

cp "$root/docs/examples/native.c" "$tmp/native.c"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
if flags=$(pkg-config --cflags --libs vorlask5); then
  # shellcheck disable=SC2086
  cc -o "$tmp/rpath" "$tmp/native.c" $flags -Wl,-rpath,"$prefix/lib" &&
    (cd / && env -u LD_LIBRARY_PATH "$tmp/rpath" >/dev/null) ||
    fail "the guide's C example with an rpath to the tree"
  ldd "$tmp/rpath" | grep -q "$prefix/lib/libvorlask5.so.1" ||
    fail "the rpath build does not load the tree's library"
  # shellcheck disable=SC2086
  cc -o "$tmp/plain" "$tmp/native.c" $flags &&
    LD_LIBRARY_PATH=$prefix/lib "$tmp/plain" >/dev/null ||
    fail "the guide's C example with LD_LIBRARY_PATH"
else
  fail "pkg-config does not find vorlask5 in the tree"
fi
cc -o "$tmp/static" "$tmp/native.c" -I"$prefix/include" "$prefix/lib/libvorlask5.a" &&
  "$tmp/static" >/dev/null || fail "the guide's C example linked statically"

if cmake -S "$root/tests/consumer" -B "$tmp/consumer" -G Ninja -DSOURCE="$tmp/native.c" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null && cmake --build "$tmp/consumer" >/dev/null; then
  (cd / && env -u LD_LIBRARY_PATH "$tmp/consumer/consumer_shared" >/dev/null) ||
    fail "the CMake consumer (shared) of the tree"
  "$tmp/consumer/consumer_static" >/dev/null || fail "the CMake consumer (static) of the tree"
else
  fail "find_package(Vorlask5) in the tree"
fi

# The SQLite extension, by its path in the moved tree, with no library path.
got=$(cd / && env -u LD_LIBRARY_PATH sqlite3 :memory: -cmd ".load $prefix/lib/sqlite3/vorlask5" \
  "SELECT vorlask5_desnumber3(650006600067);") || true
[ "$got" = ABC ] || fail "the tarball's SQLite extension: $got"
grep -qF '.load $PREFIX/lib/sqlite3/vorlask5' "$prefix/README.txt" ||
  fail "README.txt does not say how to load the SQLite extension"

# The DuckDB extension, by its path in the moved tree, as README.txt loads it,
# in the DuckDB from npm that the native build's tests installed.
duckdb_node=${VORLASK5_DUCKDB_NODE:-$dist/../native/duckdb/node}
if [ -d "$duckdb_node/node_modules/@duckdb/node-api" ]; then
  got=$(cd / && node -e '
    const [dir, extension] = process.argv.slice(1);
    const { DuckDBInstance } = require(require.resolve("@duckdb/node-api", { paths: [dir] }));
    (async () => {
      const db = await DuckDBInstance.create(":memory:", { allow_unsigned_extensions: "true" });
      const c = await db.connect();
      await c.run(`LOAD '"'"'${extension}'"'"'`);
      const r = await c.runAndReadAll("SELECT vorlask5_desnumber3(650006600067)");
      console.log(r.getRowsJS()[0][0]);
    })();' "$duckdb_node" "$prefix/lib/duckdb/vorlask5.duckdb_extension" 2>&1) || true
  [ "$got" = ABC ] || fail "the tarball's DuckDB extension: $got"
else
  fail "no DuckDB from npm in $duckdb_node (the native build's tests install it there)"
fi
grep -qF "LOAD '\$PREFIX/lib/duckdb/vorlask5.duckdb_extension'" "$prefix/README.txt" ||
  fail "README.txt does not say how to load the DuckDB extension"
cmp -s "$dist/vorlask5.duckdb_extension" "$prefix/lib/duckdb/vorlask5.duckdb_extension" ||
  fail "build/dist's vorlask5.duckdb_extension is not the tarball's"

# The Python sdist, as its README says: pip builds it offline into a venv
# that uses the system's numpy, and the package works from there.
sdist=$(cd "$prefix" && ls python/vorlask5-*.tar.gz 2>/dev/null) || true
if [ -n "$sdist" ] && grep -qF "pip install --no-index --no-build-isolation \$PREFIX/$sdist" \
  "$prefix/README.txt"; then
  env -i PATH=/usr/bin:/bin HOME="$tmp" /usr/bin/python3 -m venv --system-site-packages "$tmp/venv" &&
    (cd "$tmp" && env -i PATH=/usr/bin:/bin HOME="$tmp" "$tmp/venv/bin/pip" install -q --no-index \
      --no-build-isolation "$prefix/$sdist") &&
    got=$(cd / && env -i PATH=/usr/bin:/bin "$tmp/venv/bin/python" -c \
      'import vorlask5; print(vorlask5.desnumber5(49050051052053))') && [ "$got" = "b'12345'" ] ||
    fail "the tarball's Python sdist in a fresh venv: ${got:-}"
else
  fail "the tarball has no Python sdist, or README.txt does not say how to install it"
fi

# The Calc extension, as README.txt says, into a throwaway place: every case
# of the spreadsheet workbook.
oxt=share/vorlask5/vorlask5-$version.oxt
if [ -f "$prefix/$oxt" ] && grep -qF "unopkg add \$PREFIX/$oxt" "$prefix/README.txt"; then
  if command -v soffice >/dev/null; then
    /usr/bin/python3 -B "$root/spreadsheets/tests/recalc_test.py" calc "$prefix/$oxt" \
      "$root/spreadsheets/tests/cases.fods" || fail "the tarball's Calc extension"
  else
    echo "the tarball's Calc extension is not tried: no soffice (Debian: libreoffice-calc)"
  fi
else
  fail "the tarball has no $oxt, or README.txt does not say how to add it"
fi

# --- The aarch64 twin, unpacked and moved: 64-bit ARM programs and
# libraries, which run under qemu-user and link as the native tree does
# (the guide's C example built with the cross compiler).
if [ "$(uname -m)" != aarch64 ]; then
  arm=vorlask5-$version-linux-aarch64
  mkdir -p "$tmp/arm"
  if tar xzf "$dist/$arm.tar.gz" -C "$tmp/arm" 2>/dev/null; then
    mv "$tmp/arm/$arm" "$tmp/arm/moved"
    prefix=$tmp/arm/moved
    triple=aarch64-linux-gnu
    emulate() { qemu-aarch64 -L "/usr/$triple" "$@"; }
    for f in bin/vorlask5 lib/libvorlask5.so.1; do
      file -L "$prefix/$f" | grep -q 'ELF 64-bit LSB .*ARM aarch64' ||
        fail "the aarch64 tree's $f is: $(file -bL "$prefix/$f")"
    done
    "$triple-objdump" -f "$prefix/lib/libvorlask5.a" | grep -q 'file format elf64-littleaarch64' &&
      ! "$triple-objdump" -f "$prefix/lib/libvorlask5.a" | grep 'file format' |
        grep -vq elf64-littleaarch64 || fail "the aarch64 tree's libvorlask5.a holds other objects"
    # The same C API as the native tree's library, under the same soname.
    exports() { "$1" -D --defined-only "$2" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' '; }
    [ "$(exports "$triple-nm" "$prefix/lib/libvorlask5.so.1")" = \
      "$(exports nm "$tmp/tar/moved/lib/libvorlask5.so.1")" ] ||
      fail "the aarch64 library's exports differ from the native one's"
    readelf -d "$prefix/lib/libvorlask5.so.1" | grep -q 'SONAME.*\[libvorlask5.so.1\]' ||
      fail "the aarch64 library's SONAME"
    got=$(cd / && emulate "$prefix/bin/vorlask5" number5 12345) || true
    [ "$got" = 49050051052053 ] || fail "the aarch64 command printed: $got"
    got=$(cd / && printf '650006600067\n-1\n' | emulate "$prefix/bin/vorlask5" desnumber3 --codes) ||
      true
    [ "$got" = $'65,66,67\n0,1' ] || fail "the aarch64 command's stream printed: $got"
    grep -q 'Linux (aarch64)' "$prefix/README.txt" || fail "the aarch64 README does not name aarch64"
    ! grep -qi sqlite "$prefix/README.txt" || fail "the aarch64 README names the SQLite extension"
    export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
    if flags=$(pkg-config --cflags --libs vorlask5); then
      # shellcheck disable=SC2086
      "$triple-gcc" -o "$tmp/arm_rpath" "$tmp/native.c" $flags -Wl,-rpath,"$prefix/lib" &&
        (cd / && env -u LD_LIBRARY_PATH qemu-aarch64 -L "/usr/$triple" "$tmp/arm_rpath" >/dev/null) ||
        fail "the guide's C example with an rpath to the aarch64 tree"
    else
      fail "pkg-config does not find vorlask5 in the aarch64 tree"
    fi
    "$triple-gcc" -o "$tmp/arm_static" "$tmp/native.c" -I"$prefix/include" \
      "$prefix/lib/libvorlask5.a" && emulate "$tmp/arm_static" >/dev/null ||
      fail "the guide's C example linked statically to the aarch64 tree"
    if cmake -S "$root/tests/consumer" -B "$tmp/arm_consumer" -G Ninja -DSOURCE="$tmp/native.c" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
      -DVorlask5_DIR="$prefix/lib/cmake/Vorlask5" >/dev/null &&
      cmake --build "$tmp/arm_consumer" >/dev/null; then
      (cd / && emulate "$tmp/arm_consumer/consumer_shared" >/dev/null) ||
        fail "the CMake consumer (shared) of the aarch64 tree"
      emulate "$tmp/arm_consumer/consumer_static" >/dev/null ||
        fail "the CMake consumer (static) of the aarch64 tree"
    else
      fail "find_package(Vorlask5) in the aarch64 tree"
    fi
  else
    fail "no $arm.tar.gz in $dist"
  fi
fi

if [ "$failed" != 0 ]; then
  echo "package test: $failed failed"
  exit 1
fi
echo "package test: all good"
