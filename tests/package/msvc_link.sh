#!/bin/sh
# Builds msvc_caller.c as MSVC would (clang for *-pc-windows-msvc, lld-link),
# linked against the Vorlask5.lib in LIB-DIR. The system import libraries it
# needs are made here from small .def files, since no Windows SDK is installed.
# usage: msvc_link.sh x86|x64 LIB-DIR OUT.exe
set -eu
arch=$1 libdir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
dlltool=${VORLASK5_LLVM_DLLTOOL:-llvm-dlltool}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case $arch in
x86) target=i686-pc-windows-msvc machine=i386 ;;
x64) target=x86_64-pc-windows-msvc machine=i386:x86-64 ;;
*) echo "usage: msvc_link.sh x86|x64 LIB-DIR OUT.exe" >&2; exit 2 ;;
esac
# NAME@BYTES: the stdcall decoration 32-bit callers refer to; dlltool -k
# imports the plain name.
{
  printf 'LIBRARY kernel32.dll\nEXPORTS\n'
  printf '%s\n' GetStdHandle@4 WriteFile@20 ExitProcess@4 GetModuleHandleA@4 GetModuleFileNameA@12
} >"$tmp/kernel32.def"
{
  printf 'LIBRARY oleaut32.dll\nEXPORTS\n'
  printf '%s\n' SysAllocStringByteLen@8 SysStringByteLen@4 SysFreeString@4
} >"$tmp/oleaut32.def"
for lib in kernel32 oleaut32; do
  if [ "$arch" = x64 ]; then
    sed -i 's/@[0-9]*$//' "$tmp/$lib.def"
  fi
  "$dlltool" -m "$machine" -k -d "$tmp/$lib.def" -l "$tmp/$lib.lib"
done
clang --target="$target" -O1 -ffreestanding -fno-builtin -Wall -Wextra -Werror \
  -c "$here/msvc_caller.c" -o "$tmp/msvc_caller.obj"
lld-link /nologo /subsystem:console /entry:start /nodefaultlib /out:"$out" \
  "$tmp/msvc_caller.obj" "$libdir/Vorlask5.lib" "$tmp/kernel32.lib" "$tmp/oleaut32.lib"
