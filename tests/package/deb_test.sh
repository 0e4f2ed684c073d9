#!/usr/bin/env bash
# The Debian packages that scripts/package.sh made, as an administrator
# meets them: lintian finds nothing to report; apt installs them on this
# machine; the installed files alone, with no build tree on any path, work
# (the command and its manual, a C program through pkg-config and through
# find_package, the library from ctypes, `import vorlask5` in
# /usr/bin/python3, `.load vorlask5` in sqlite3, CREATE EXTENSION vorlask5
# in a throwaway PostgreSQL cluster, the spreadsheet functions in headless
# Calc and Gnumeric); apt purges them and no file of theirs
# is left. The machine is left as it was found, however the test ends: files
# the packages would replace (scripts/setup.sh puts the PostgreSQL extension
# into the server's folders) are kept and put back, and the list of
# installed packages is the same before and after.
# Needs root, or sudo that asks no password.
# usage: deb_test.sh DIST-DIR
set -euo pipefail
dist=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

sudo=()
if [ "$(id -u)" != 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "deb test: skipped, it installs packages: run it as root or with sudo -n"
    exit 0
  fi
  sudo=(sudo -n)
fi

# The machine-wide lock, for the whole test, keeps the PostgreSQL tests of
# other build trees (and other runs of this one) out of the server's folders.
exec 9>/tmp/vorlask5-postgresql.lock
flock 9

version=$(cmake -P "$root/cmake/version.cmake")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The PostgreSQL extension's packages, one a major it was built for; the
# newest is the one tested in a cluster.
pg_packages=$(cd "$dist" && ls postgresql-*-vorlask5_"${version}_$arch".deb 2>/dev/null |
  sed 's/_.*//' | sort -V)
[ -n "$pg_packages" ] || { echo "FAIL: no postgresql-NN-vorlask5 package in $dist"; exit 1; }
pg_package=$(tail -1 <<<"$pg_packages")
pg_major=${pg_package#postgresql-}
pg_major=${pg_major%-vorlask5}
# shellcheck disable=SC2206
packages=(libvorlask5-1 libvorlask5-dev vorlask5 python3-vorlask5 $pg_packages
  sqlite3-vorlask5 libreoffice-vorlask5 gnumeric-plugin-vorlask5)
deb_name() { # PACKAGE: its file name; the spreadsheet ones are for all architectures
  case $1 in
  libreoffice-vorlask5 | gnumeric-plugin-vorlask5) echo "${1}_${version}_all.deb" ;;
  *) echo "${1}_${version}_$arch.deb" ;;
  esac
}
debs=()
for p in "${packages[@]}"; do
  debs+=("$dist/$(deb_name "$p")")
  [ -f "${debs[-1]}" ] || { echo "FAIL: no ${debs[-1]}"; exit 1; }
done

# --- lintian: no error and no warning that is not overridden; every
# override says why in a comment above it.
if ! said=$(lintian -I --fail-on error,warning "${debs[@]}" 2>&1); then
  grep -v 'running with root privileges' <<<"$said"
  fail "lintian reports errors or warnings (above)"
fi
# Nor a binary that the loader leaves writable (relro, bind-now) or that is
# not position-independent.
! grep -E 'hardening-no-(relro|bindnow|pie)' <<<"$said" || fail "hardening flags missing (above)"
for f in "$root"/debian/*.lintian-overrides; do
  awk -v file="$f" '/^#/ { said = 1; next } /^$/ { said = 0; next }
    !said { print "FAIL: " file ": no reason given for " $0; bad = 1 } END { exit bad }' "$f" ||
    failed=$((failed + 1))
done

present() { # PACKAGE: whether dpkg knows it as anything but not installed
  local status
  status=$(dpkg-query -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
  [ "${status:1:1}" != n ]
}
installed_list() {
  dpkg-query -W -f '${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' | sort
}
pg_bin=/usr/lib/postgresql/$pg_major/bin
# shellcheck source=tests/lib.sh
. "$root/tests/lib.sh"
# The server's programs run with nothing of this environment.
as=(clean "${pg_as[@]}")
pg_as=("${as[@]}")
clean() { env -i PATH=/usr/bin:/bin HOME="$tmp/work" LANG=C.UTF-8 "$@"; }
purge() {
  local on=()
  for p in "${packages[@]}"; do present "$p" && on+=("$p"); done
  [ ${#on[@]} -eq 0 ] ||
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq \
      -o DPkg::Lock::Timeout=300 "${on[@]}" >"$tmp/purge.log" 2>&1
}
restore() { # the files that were here before, as they were
  (cd "$tmp/kept" && find . ! -type d -print0) | while IFS= read -r -d '' f; do
    "${sudo[@]}" mkdir -p "$(dirname "${f#.}")"
    "${sudo[@]}" cp -a "$tmp/kept/$f" "${f#.}"
  done
}
cleanup() {
  pg_stop "$pg_bin" "$tmp/pg"
  if [ -e "$tmp/installing" ]; then
    purge || { echo "FAIL: the purge after the test failed:"; cat "$tmp/purge.log"; }
  fi
  restore
  rm -rf "$tmp"
}
tmp=$(mktemp -d /tmp/vorlask5-deb.XXXXXX)
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
chmod 755 "$tmp"
mkdir -m 755 "$tmp/kept" "$tmp/work"

# The packages' own paths: what must be gone after the purge.
for deb in "${debs[@]}"; do
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$'
done | sort -u >"$tmp/paths"

for p in "${packages[@]}"; do
  if present "$p"; then
    echo "FAIL: $p is on this machine already; the test installs and purges it"
    echo "(remove it first: apt-get purge ${packages[*]})"
    exit 1
  fi
done
installed_list >"$tmp/before"
# Copies put there by hand (scripts/setup.sh, cmake --install) that the
# packages would replace are kept, to be put back after the purge.
touch "$tmp/existed"
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "$path" >>"$tmp/existed"
    if [ ! -d "$path" ] || [ -L "$path" ]; then
      mkdir -p "$tmp/kept$(dirname "$path")"
      cp -a "$path" "$tmp/kept$path"
    fi
  fi
done <"$tmp/paths"

# apt installs nothing but these packages: everything they depend on is
# here already (scripts/install-deps.sh), so that the purge undoes it all.
cp "${debs[@]}" "$tmp/"
chmod 644 "$tmp"/*.deb
local_debs=()
for p in "${packages[@]}"; do local_debs+=("$tmp/$(deb_name "$p")"); done
others=$(apt-get install -s --no-install-recommends "${local_debs[@]}" 2>/dev/null |
  awk '$1 == "Inst" { print $2 }' | grep -vxF -f <(printf '%s\n' "${packages[@]}") || true)
if [ -n "$others" ]; then
  echo "FAIL: apt would install other packages too: $others (scripts/install-deps.sh installs them)"
  exit 1
fi
# The command, the Python package and the SQL extensions each install on
# their own: they have the library inside.
for p in vorlask5 python3-vorlask5 $pg_packages sqlite3-vorlask5; do
  alone=$(apt-get install -s --no-install-recommends "$tmp/${p}_${version}_$arch.deb" 2>/dev/null |
    awk '$1 == "Inst" { print $2 }')
  [ "$alone" = "$p" ] || fail "apt install of $p alone would install: $alone"
done
touch "$tmp/installing"
if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends -o DPkg::Lock::Timeout=300 "${local_debs[@]}" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: apt-get install of the packages"
  exit 1
fi

# --- The installed files alone: a clean environment, from an empty folder.
cd "$tmp/work"

[ "$(clean sh -c 'command -v vorlask5')" = /usr/bin/vorlask5 ] || fail "vorlask5 is not /usr/bin/vorlask5"
[ "$(clean vorlask5 number5 12345)" = 49050051052053 ] || fail "vorlask5 number5 12345"
[ "$(clean vorlask5 desnumber5 --codes -1)" = 0,1 ] || fail "vorlask5 desnumber5 --codes -1"
clean vorlask5 --version | grep -qF "$version" || fail "vorlask5 --version does not say $version"
clean man -w vorlask5 2>/dev/null | grep -qx /usr/share/man/man1/vorlask5.1.gz ||
  fail "man does not find the manual page"
clean sh -c 'zcat /usr/share/man/man1/vorlask5.1.gz | grep -q "^\.TH VORLASK5 1"' ||
  fail "the manual page is not the command's"

# Every public header is installed, and each one compiles on its own in C
# and in C++.
for h in "$root"/include/vorlask5/*.h; do
  name=vorlask5/$(basename "$h")
  cmp -s "$h" "/usr/include/$name" || fail "/usr/include/$name is missing or differs"
  printf '#include <%s>\nint main(void) { return 0; }\n' "$name" >header.c
  clean cc -Wall -Werror -c -o header.o header.c || fail "$name alone in C"
  clean c++ -Wall -Werror -x c++ -c -o header.o header.c || fail "$name alone in C++"
done

# The shared library exports exactly what its symbols file lists.
lib=/usr/lib/$multiarch/libvorlask5.so.1
exported=$(nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | sort)
listed=$(awk '/^ / { sub(/@.*/, "", $1); print $1 }' "$root/debian/libvorlask5-1.symbols" | sort)
[ -n "$exported" ] && [ "$exported" = "$listed" ] ||
  fail "the library's exports and debian/libvorlask5-1.symbols differ:
$(diff <(echo "$listed") <(echo "$exported") || true)"
[ -f "/var/lib/dpkg/info/libvorlask5-1:$arch.symbols" ] || fail "libvorlask5-1 has no symbols file"

cp "$root/docs/examples/native.c" "$root/docs/examples/native.py" "$tmp/work/"
# pkg-config finds the package without PKG_CONFIG_PATH; the program needs
# no rpath or LD_LIBRARY_PATH.
if flags=$(clean pkg-config --cflags --libs vorlask5); then
  # shellcheck disable=SC2086
  clean cc -o pc native.c $flags && clean ./pc >/dev/null || fail "the C example through pkg-config"
  clean ldd ./pc | grep -q "libvorlask5.so.1 => /\(usr/\)\?lib/$multiarch/libvorlask5.so.1" ||
    fail "the pkg-config build does not load the installed library"
  [ "$(clean pkg-config --modversion vorlask5)" = "$version" ] || fail "pkg-config --modversion"
  [ "$(echo $flags)" = -lvorlask5 ] || fail "pkg-config gives more than -lvorlask5: $flags"
  [ "$(clean pkg-config --variable=pcfiledir vorlask5)" = "/usr/lib/$multiarch/pkgconfig" ] ||
    fail "pkg-config finds another vorlask5.pc than the installed one"
else
  fail "pkg-config does not find vorlask5"
fi
mkdir consumer
cp "$root/tests/consumer/CMakeLists.txt" consumer/
if clean cmake -S consumer -B consumer/build -DSOURCE="$tmp/work/native.c" >consumer.log 2>&1 &&
  clean cmake --build consumer/build >>consumer.log 2>&1; then
  clean consumer/build/consumer_shared >/dev/null || fail "find_package: the shared consumer"
  clean consumer/build/consumer_static >/dev/null || fail "find_package: the static consumer"
  grep -q "Vorlask5_DIR:PATH=/usr/lib/$multiarch/cmake/Vorlask5" consumer/build/CMakeCache.txt ||
    fail "find_package found another Vorlask5 than the installed one"
else
  cat consumer.log
  fail "find_package(Vorlask5) of the installed package"
fi
clean /usr/bin/python3 native.py >/dev/null || fail "the library from ctypes by its soname"

# Python: Debian's interpreter, no PYTHONPATH, isolated mode.
clean /usr/bin/python3 -I -c '
import importlib.metadata, sys, vorlask5
assert vorlask5.__file__.startswith("/usr/lib/python3/dist-packages/vorlask5/"), vorlask5.__file__
assert vorlask5.number5(b"12345") == 49050051052053
assert vorlask5.desnumber3([5535756832]).tolist() == ["\U0001F600"]
assert importlib.metadata.version("vorlask5") == sys.argv[1], importlib.metadata.version("vorlask5")
' "$version" || fail "import vorlask5 in /usr/bin/python3"

# SQLite: by the short name and by the installed path; the library is inside.
for name in vorlask5 "/usr/lib/$multiarch/vorlask5"; do
  got=$(clean sqlite3 :memory: -cmd ".load $name" \
    "SELECT vorlask5_desnumber3(650006600067) || '|' || hex(vorlask5_desnumber5(-1));") || true
  [ "$got" = 'ABC|0001' ] || fail "sqlite3 .load $name: $got"
done
for module in "/usr/lib/$multiarch/vorlask5.so" /usr/lib/postgresql/*/lib/vorlask5.so; do
  ! readelf -d "$module" | grep -q 'NEEDED.*libvorlask5' || fail "$module needs libvorlask5.so"
done

# PostgreSQL: a throwaway cluster, its socket in the temporary folder, run as
# the unprivileged user postgres when this is root.
mkdir "$tmp/pg"
pg_own "$tmp/pg"
if pg_start "$pg_bin" "$tmp/pg"; then
  # The default version, then the oldest one packaged brought up to date
  # through every update script.
  default=$(sed -n "s/^default_version = '\(.*\)'$/\1/p" "$root/postgresql/vorlask5.control")
  psql=("${as[@]}" "$pg_bin/psql" -h "$tmp/pg" -d postgres -X -q -A -t -v ON_ERROR_STOP=1)
  got=$("${psql[@]}" -c 'CREATE EXTENSION vorlask5' -c \
    "SELECT vorlask5_desnumber3(650006600067) || '|' || vorlask5_number5('\x3132333435'::bytea)
       || '|' || extversion FROM pg_extension WHERE extname = 'vorlask5'" 2>&1) || true
  [ "$(tail -1 <<<"$got")" = "ABC|49050051052053|$default" ] || fail "CREATE EXTENSION vorlask5: $got"
  got=$("${psql[@]}" -c 'DROP EXTENSION vorlask5' -c "CREATE EXTENSION vorlask5 VERSION '0.9'" \
    -c 'ALTER EXTENSION vorlask5 UPDATE' -c \
    "SELECT vorlask5_desnumber3(650006600067) || '|' || extversion FROM pg_extension
       WHERE extname = 'vorlask5'" 2>&1) || true
  [ "$(tail -1 <<<"$got")" = "ABC|$default" ] || fail "vorlask5 0.9 updated to $default: $got"
  "${as[@]}" "$pg_bin/pg_ctl" -D "$tmp/pg/data" -m fast -w stop >/dev/null
else
  fail "the throwaway PostgreSQL cluster did not start"
fi
# The spreadsheets: the bundled Calc extension in a fresh profile, and the
# Gnumeric plugin where Gnumeric finds it, each on every case of the
# workbooks, over the installed Python package alone.
clean /usr/bin/python3 -B "$root/spreadsheets/tests/recalc_test.py" calc --installed \
  "$root/spreadsheets/tests/cases.fods" || fail "libreoffice-vorlask5 in headless Calc"
clean /usr/bin/python3 -B "$root/spreadsheets/tests/recalc_test.py" gnumeric --installed \
  "$root/spreadsheets/tests/cases.gnumeric" || fail "gnumeric-plugin-vorlask5 in ssconvert"
cd /

# --- The purge leaves nothing of the packages, and what was here before is
# back as it was.
if purge; then
  rm "$tmp/installing"
else
  cat "$tmp/purge.log"
  fail "apt-get purge"
fi
restore
while IFS= read -r path; do
  if grep -qxF "$path" "$tmp/existed"; then
    if [ ! -d "$path" ] && ! cmp -s "$path" "$tmp/kept$path"; then
      fail "$path, which was here before the test, is not back as it was"
    fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path is left after the purge"
  fi
done <"$tmp/paths"
installed_list >"$tmp/after"
diff "$tmp/before" "$tmp/after" || fail "the installed packages differ from before the test"

if [ "$failed" != 0 ]; then
  echo "deb test: $failed failed"
  exit 1
fi
echo "deb test: all good"
