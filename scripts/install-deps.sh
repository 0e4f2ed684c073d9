#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing for
# packages already present. Needs root (or sudo) and Debian's package lists.
set -euo pipefail

native=(build-essential cmake ninja-build pkg-config python3 clang-format libgtest-dev libgmock-dev
        libbenchmark-dev valgrind clang libclang-rt-dev
        python3-dev python3-numpy python3-pandas python3-pytest python3-setuptools python3-venv
        python3-pip python3-dask python3-distributed
        python3-hypothesis python3-psycopg python3-mypy python3-build python3-wheel
        libsqlite3-dev sqlite3 postgresql postgresql-server-dev-all
        debhelper lintian dpkg-dev fakeroot dh-python pybuild-plugin-pyproject
        wasi-libc libc++-14-dev-wasm32 libclang-rt-14-dev-wasm32 lld-14
        chromium chromium-driver python3-selenium
        libreoffice-calc libreoffice-script-provider-python python3-uno libreoffice-dev
        gnumeric gnumeric-plugins-extra)
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 lld llvm zip unzip
         fp-compiler fpc-source mono-mcs)
# The aarch64 Linux build, its tests under user-mode emulation, and the check
# of the binaries' type in its tarball.
arm=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user file)

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

missing=()
for p in "${native[@]}" "${windows[@]}" "${arm[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
# wine32 lives in the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
