#!/bin/sh
# Builds the Pascal unit of bindings/ and the guide's program that uses it for
# Windows with Debian's fpc, and runs the program under Wine beside the DLL. Debian ships fpc for Linux only: the Windows
# units (and, for 32-bit, the i386 compiler) are built here from fpc-source,
# once per WORK-DIR. Exits 77 (skipped) when fpc or its sources are missing.
# usage: pascal_test.sh x86|x64 WORK-DIR BIN-DIR WINE-RUN SOURCE-DIR
set -eu
arch=$1 work=$2 bin=$3 wine_run=$4 source=$5

ppcx64=$(command -v ppcx64 || ls /usr/lib/x86_64-linux-gnu/fpc/*/ppcx64 2>/dev/null | tail -1 || true)
[ -n "$ppcx64" ] || { echo "no ppcx64 (Debian package fp-compiler): skipped"; exit 77; }
version=$("$ppcx64" -iV)
src=/usr/share/fpcsrc/$version
msg=$(dirname "$(readlink -f "$ppcx64")")/msg/errore.msg
[ -d "$src/rtl" ] || { echo "no $src (Debian package fpc-source): skipped"; exit 77; }
mkdir -p "$work"

case $arch in
x86)
  compiler=$work/ppcross386
  if [ ! -x "$compiler" ]; then
    # The compiler's message texts are generated from the message file.
    mkdir -p "$work/compiler"
    "$ppcx64" -n -Fu"$(dirname "$(readlink -f "$ppcx64")")/units/x86_64-linux/*" \
      -FE"$work/compiler" -FU"$work/compiler" "$src/compiler/utils/msg2inc.pp" >"$work/compiler.log" 2>&1
    (cd "$work/compiler" && ./msg2inc "$msg" msg msg) >>"$work/compiler.log" 2>&1
    (cd "$src/compiler" && "$ppcx64" -O2 -dI386 -Sg -FE"$work/compiler" -FU"$work/compiler" \
      -Fi"$work/compiler" -Fui386 -Fux86 -Fusystems -Fii386 -Fix86 -Fi. -Fu. -oppcross386 pp.pas) \
      >>"$work/compiler.log" 2>&1 || { tail -20 "$work/compiler.log"; exit 1; }
    mv "$work/compiler/ppcross386" "$compiler"
  fi
  set -- "$compiler" -Twin32
  cpu=i386 os=win32 sysinit=sysinitpas
  ;;
x64)
  set -- "$ppcx64" -Twin64 -Px86_64
  cpu=x86_64 os=win64 sysinit=sysinit
  ;;
*) echo "usage: pascal_test.sh x86|x64 WORK-DIR BIN-DIR WINE-RUN SOURCE-DIR" >&2; exit 2 ;;
esac

units=$work/units-$os
r=$src/rtl
# -n: no fpc.cfg, whose unit paths are the Linux units.
set -- "$@" -n -O2 -FU"$units" -Fu"$units"
if [ ! -f "$units/sysutils.ppu" ]; then
  mkdir -p "$units"
  inc="-Fi$r/inc -Fi$r/$cpu -Fi$r/win -Fi$r/$os -Fi$r/objpas -Fi$r/objpas/sysutils -Fi$r/win/wininc"
  dirs="-Fu$r/inc -Fu$r/$cpu -Fu$r/win -Fu$r/$os -Fu$r/objpas -Fu$r/win/wininc"
  {
    # shellcheck disable=SC2086
    "$@" $inc -Us -Sg "$r/$os/system.pp" &&
      "$@" $inc "$r/objpas/objpas.pp" &&
      "$@" $inc "$r/$os/$sysinit.pp" &&
      "$@" $inc "$r/inc/fpintres.pp" &&
      "$@" $inc $dirs "$r/win/sysutils.pp"
  } >"$work/units-$os.log" 2>&1 || { tail -20 "$work/units-$os.log"; exit 1; }
fi

# The unit of bindings/ compiled afresh for each run, beside the program.
rm -rf "$work/example-$os" && mkdir -p "$work/example-$os"
"$@" -FU"$work/example-$os" -Fu"$source/dll/bindings" -FE"$bin" -o"pascal_example_$arch.exe" \
  "$source/docs/examples/demo.pas" >"$work/example-$os.log" 2>&1 ||
  { cat "$work/example-$os.log"; exit 1; }

expected='number5 12345 = 49050051052053
desnumber5 = 12345
number3 ABC = 650006600067
desnumber3 of the euro: 1 unit, U+20AC'
actual=$(cd "$bin" && sh "$wine_run" "pascal_example_$arch.exe" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
  printf 'FAIL: the Pascal example printed\n%s\ninstead of\n%s\n' "$actual" "$expected"
  exit 1
fi
echo "pascal example ($arch): all good"
