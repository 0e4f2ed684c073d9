#!/usr/bin/env bash
# Builds the release packages into build/dist:
#   Vorlask5-VERSION-windows.zip          README.txt, the guide, LICENSE, CHANGELOG,
#                                         SHA256SUMS, include/Vorlask5.h, bindings/, and
#                                         in x86/ and x64/ the stripped DLL, its MSVC and
#                                         MinGW import libraries, the .def files, the
#                                         stripped vorlask5.exe (scripts/package-windows.sh)
#   vorlask5-VERSION-linux-ARCH.tar.gz    README.txt and the installed tree: libraries,
#                                         headers, CMake and pkg-config files, the command,
#                                         its manual, the SQLite and DuckDB extensions, the
#                                         Python sdist
#   vorlask5-VERSION-linux-aarch64.tar.gz its twin for 64-bit ARM, cross-built with
#                                         cmake/aarch64-linux-gnu.cmake, without the SQLite
#                                         and DuckDB extensions (built for this machine's
#                                         SQLite and DuckDB)
#   vorlask5.duckdb_extension             the DuckDB extension (DuckDB takes the entry point's
#                                         name from the file's, which therefore has no version)
#   vorlask5-VERSION.tar.gz, vorlask5-VERSION-*.whl   the Python sdist and the wheel for
#                                         /usr/bin/python3 (python/dist.sh)
#   *_VERSION_ARCH.deb                    the Debian packages, built with debhelper from
#                                         debian/ in a copy of the sources: libvorlask5-1,
#                                         libvorlask5-dev, vorlask5, python3-vorlask5,
#                                         postgresql-NN-vorlask5 (one a PostgreSQL
#                                         major installed), sqlite3-vorlask5, and for
#                                         all architectures libreoffice-vorlask5 and
#                                         gnumeric-plugin-vorlask5
#   vorlask5-VERSION.tgz                  the npm package (npm pack), over the WebAssembly module
#   vorlask5-VERSION-web.html             the web page, one file
#   vorlask5-VERSION.oxt                  the LibreOffice Calc extension, with the Python
#                                         package for /usr/bin/python3 inside
# and checks that each holds what it must. The version comes from version.h.
#
# usage: VORLASK5_MAKER_ADDRESS=https://... scripts/package.sh    a release
#        scripts/package.sh --maker-address https://...          the same
#        scripts/package.sh --dev                                a development build
# A release states the maker's web address in the DLL's version resource, so
# it is refused with the placeholder address; a development build may keep it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLASK5_BUILD:-$root/build}
dist=$out/dist
placeholder=https://vorlask5.invalid/

dev=0
address=${VORLASK5_MAKER_ADDRESS:-}
while [ $# -gt 0 ]; do
  case $1 in
  --dev) dev=1 ;;
  --maker-address) address=${2:?--maker-address needs a URL}; shift ;;
  --maker-address=*) address=${1#*=} ;;
  -h | --help) sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "package.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$address" ]; then
  address=$placeholder
fi
case $address in # with or without the last slash, or any path under it
*://vorlask5.invalid | *://vorlask5.invalid/*) address_is_placeholder=1 ;;
*) address_is_placeholder=0 ;;
esac
if [ "$address_is_placeholder" = 1 ] && [ "$dev" = 0 ]; then
  echo "package.sh: a release states the maker's web address: set VORLASK5_MAKER_ADDRESS" >&2
  echo "(or --maker-address URL); --dev builds a development package with $placeholder" >&2
  exit 2
fi

# shellcheck source=scripts/package-lib.sh
. "$root/scripts/package-lib.sh"
note=""
dev_flag=""
if [ "$dev" = 1 ]; then
  note=$'\nA development build, not a release.\n'
  dev_flag=--dev
fi

package_build "$out/release" release all -DVORLASK5_TESTS=OFF -DVORLASK5_BENCH=OFF \
  -DVORLASK5_MAKER_ADDRESS="$address" # the npm package's homepage
rm -rf "$dist"
mkdir -p "$dist"

win=Vorlask5-$version-windows
"$root/scripts/package-windows.sh" "$out" "$dist" "$address" $dev_flag

linux=vorlask5-$version-linux-$arch
cmake --install "$out/release" --prefix "$dist/$linux" >/dev/null
readme "$root/docs/package/README-linux.txt.in" "$dist/$linux/README.txt" "$address" "$note"
# The SQLite extension has the library linked in; SQLite loads it by path.
install -D -m 644 "$out/release/sqlite/vorlask5.so" "$dist/$linux/lib/sqlite3/vorlask5.so"
# So has the DuckDB extension, with its metadata footer; DuckDB loads it by path.
install -D -m 644 "$out/release/duckdb/vorlask5.duckdb_extension" \
  "$dist/$linux/lib/duckdb/vorlask5.duckdb_extension"
cp "$out/release/duckdb/vorlask5.duckdb_extension" "$dist/"
# The Python package's sdist (and the wheel for this machine's /usr/bin/python3)
# into build/dist; the sdist goes into the tree too, for pip to build anywhere.
VORLASK5_MAKER_ADDRESS=$address "$root/python/dist.sh" "$dist" >/dev/null
install -D -m 644 "$dist/vorlask5-$version.tar.gz" "$dist/$linux/python/vorlask5-$version.tar.gz"
# The Calc extension, made by the release build.
oxt=vorlask5-$version.oxt
install -D -m 644 "$out/release/spreadsheets/$oxt" "$dist/$oxt"
install -D -m 644 "$out/release/spreadsheets/$oxt" "$dist/$linux/share/vorlask5/$oxt"
(cd "$dist" && tar czf "$linux.tar.gz" "$linux")

# The aarch64 twin: the same tree from the cross build, and the same sdist.
arm=vorlask5-$version-linux-aarch64
if [ "$arch" != aarch64 ]; then
  package_build "$out/release-aarch64" aarch64 all -DVORLASK5_TESTS=OFF
  cmake --install "$out/release-aarch64" --prefix "$dist/$arm" >/dev/null
  arch=aarch64 readme "$root/docs/package/README-linux.txt.in" "$dist/$arm/README.txt" "$address" "$note"
  # Its README leaves out the SQLite, DuckDB and Calc extensions that it lacks.
  sed -i -e 's/, the SQLite and DuckDB extensions and$/ and/' \
    -e '/^The SQLite extension$/,/^The Python package$/{/^The Python package$/!d}' \
    -e '/^LibreOffice Calc$/,$d' "$dist/$arm/README.txt"
  install -D -m 644 "$dist/vorlask5-$version.tar.gz" "$dist/$arm/python/vorlask5-$version.tar.gz"
  (cd "$dist" && tar czf "$arm.tar.gz" "$arm")
fi

# The Debian packages. dpkg-buildpackage builds in the tree it is given and
# writes beside it, so it gets a copy of the sources (what git tracks, and
# new files it does not ignore), and Debian's own tools first on the PATH:
# pybuild builds for the python3 of /usr/bin.
deb=$out/deb
changelog_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
if [ "$changelog_version" != "$version" ]; then
  echo "package.sh: debian/changelog is at $changelog_version, version.h at $version" >&2
  exit 1
fi
rm -rf "$deb"
mkdir -p "$deb/vorlask5-$version"
checkout_state() { git -C "$root" status --porcelain --ignored=no 2>/dev/null || true; }
before=$(checkout_state)
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -C "$deb/vorlask5-$version" -xf -
else
  (cd "$root" && tar --exclude='./build*' -cf - .) | tar -C "$deb/vorlask5-$version" -xf -
fi
# A release names the maker's address as the packages' home page.
if [ "$address_is_placeholder" = 0 ]; then
  sed -i "/^Standards-Version:/a Homepage: $address" "$deb/vorlask5-$version/debian/control"
fi
if ! (cd "$deb/vorlask5-$version" && env -u PYTHONPATH -u PYTHONHOME -u VIRTUAL_ENV \
  VORLASK5_MAKER_ADDRESS="$address" PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -b -us -uc >"$deb/build.log" 2>&1); then
  tail -40 "$deb/build.log"
  echo "package.sh: dpkg-buildpackage failed; the whole log is $deb/build.log" >&2
  if grep -q 'dpkg-gensymbols: error' "$deb/build.log"; then
    echo "The library's exports and debian/libvorlask5-1.symbols differ (above): a new" >&2
    echo "function goes into that file, sorted, with the version that brings it." >&2
  fi
  exit 1
fi
[ "$(checkout_state)" = "$before" ] || {
  echo "package.sh: building the Debian packages changed the checkout" >&2
  exit 1
}
# The -dbgsym packages (debug information) stay in build/deb with the
# .changes file.
deb_arch=$(dpkg --print-architecture)
# The PostgreSQL extension's packages: one a major it was built for.
pg_debs=$(cd "$deb" && ls postgresql-*-vorlask5_"${version}_$deb_arch.deb" | sed 's/_.*//')
# shellcheck disable=SC2206
debs=(libvorlask5-1 libvorlask5-dev vorlask5 python3-vorlask5 $pg_debs sqlite3-vorlask5)
for p in "${debs[@]}"; do
  cp "$deb/${p}_${version}_$deb_arch.deb" "$dist/"
done
debs_all=(libreoffice-vorlask5 gnumeric-plugin-vorlask5)
for p in "${debs_all[@]}"; do
  cp "$deb/${p}_${version}_all.deb" "$dist/"
done

# What each package must hold; tests/package/package_test.sh unpacks them and
# uses every part.
check() { # ARCHIVE ENTRY...
  local archive=$1 listing
  shift
  listing=$(cd "$dist" && cmake -E tar tf "$archive")
  for entry in "$@"; do
    grep -qx -- "$entry" <<<"$listing" || { echo "$archive lacks $entry"; exit 1; }
  done
}
each_arch() { # FILE...: the files in x86/ and in x64/
  for dir in x86 x64; do
    for f in "$@"; do echo "$win/$dir/$f"; done
  done
}
mapfile -t per_arch < <(each_arch Vorlask5.dll Vorlask5.lib libVorlask5.dll.a Vorlask5.def \
  vorlask5.exe)
check "$win.zip" "${per_arch[@]}" "$win/x86/Vorlask5-x86-stdcall.def" "$win/include/Vorlask5.h" \
  "$win/README.txt" "$win/callers.md" "$win/LICENSE" "$win/CHANGELOG.md" "$win/SHA256SUMS" \
  "$win/bindings/Vorlask5.bas" "$win/bindings/Vorlask5.cs" "$win/bindings/Vorlask5.pas" \
  "$win/bindings/vorlask5_win.py"
linux_tree() { # NAME: what a Linux tree holds, the SQLite extension aside
  local t=$1
  printf '%s\n' "$t/README.txt" "$t/bin/vorlask5" "$t/include/vorlask5/vorlask5.h" \
    "$t/lib/libvorlask5.a" "$t/lib/libvorlask5.so.1" "$t/lib/pkgconfig/vorlask5.pc" \
    "$t/lib/cmake/Vorlask5/Vorlask5Config.cmake" "$t/share/man/man1/vorlask5.1" \
    "$t/share/doc/Vorlask5/LICENSE" "$t/python/vorlask5-$version.tar.gz"
  (cd "$root" && for h in include/vorlask5/*.h; do echo "$t/$h"; done)
}
mapfile -t tree < <(linux_tree "$linux")
check "$linux.tar.gz" "${tree[@]}" "$linux/lib/sqlite3/vorlask5.so" \
  "$linux/share/vorlask5/vorlask5-$version.oxt" "$linux/lib/duckdb/vorlask5.duckdb_extension"
[ -f "$dist/vorlask5.duckdb_extension" ] || { echo "no vorlask5.duckdb_extension"; exit 1; }
if [ "$arch" != aarch64 ]; then
  mapfile -t tree < <(linux_tree "$arm")
  check "$arm.tar.gz" "${tree[@]}"
fi
for p in "${debs[@]}"; do
  [ -f "$dist/${p}_${version}_$deb_arch.deb" ] || { echo "no ${p}_${version}_$deb_arch.deb"; exit 1; }
done
check_deb() { # PACKAGE PATH...: the paths are in the package
  local listing
  listing=$(dpkg-deb -c "$dist/${1}_${version}_all.deb" | awk '{ print $6 }')
  shift
  for entry in "$@"; do
    grep -qx -- "$entry" <<<"$listing" || { echo "the package lacks $entry"; exit 1; }
  done
}
check_deb libreoffice-vorlask5 ./usr/lib/libreoffice/share/extensions/vorlask5/vorlask5_calc.py \
  ./usr/lib/libreoffice/share/extensions/vorlask5/Vorlask5.rdb
check_deb gnumeric-plugin-vorlask5 ./usr/lib/gnumeric/$(cd /usr/lib/gnumeric && ls -d 1.* | head -1)/plugins/vorlask5/plugin.xml
# The npm package, staged over the WebAssembly module by the release build.
npm_tgz=vorlask5-$version.tgz
(cd "$out/release/npm/vorlask5" && npm pack --silent --pack-destination "$dist" >/dev/null)
# The web page: one HTML file, for any static host or to open from disk.
cp "$out/release/web/vorlask5.html" "$dist/vorlask5-$version-web.html"
suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
check "$oxt" META-INF/manifest.xml description.xml description-en.txt Vorlask5.rdb Vorlask5.xcu \
  vorlask5_calc.py pythonpath/vorlask5/__init__.py pythonpath/vorlask5/_sheets.py \
  "pythonpath/vorlask5/_vorlask5$suffix"
check "$npm_tgz" package/package.json package/index.d.ts package/src/index.js \
  package/src/api.js package/src/wasm.js package/src/csv.js package/src/full.js \
  package/src/wasm-full.js package/csv.d.ts package/README.md package/LICENSE \
  package/src/index.cjs package/src/api.cjs package/src/wasm.cjs package/src/csv.cjs \
  package/src/full.cjs package/src/wasm-full.cjs package/index.d.cts package/csv.d.cts
tar -xOzf "$dist/$npm_tgz" package/package.json | grep -qF "\"homepage\": \"$address\"" ||
  { echo "$npm_tgz: its package.json does not name $address as its homepage"; exit 1; }

if [ "$dev" = 1 ]; then
  echo "development packages (maker's address $address) in $dist:"
else
  echo "release packages (maker's address $address) in $dist:"
fi
(cd "$dist" && ls -l ./*.zip ./*.tar.gz ./*.whl ./*.tgz ./*.deb ./*.oxt ./*.duckdb_extension)
echo "package: 4 passed, 0 failed"
