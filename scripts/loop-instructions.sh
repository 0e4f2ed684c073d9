#!/usr/bin/env bash
# Instructions per code of the batch kernels' vector loops, counted from the
# disassembly, for each path: where timings mean nothing (an emulator) or
# differ by machine, what the loop executes for each code is the figure to
# compare. A kernel's loop is the first innermost loop of its function with
# eight vector instructions or more (a backward branch, taken or not, with
# no other such loop inside it): for the AVX-512 decoders the one whose stores need
# no mask (a masked one follows it for the last 64 bytes' worth); the codes
# (or texts) per trip are the loop's width. Codes off the plain path, and
# the last few of an array, go through the portable steps and are not
# counted.
# usage: scripts/loop-instructions.sh [X86-BUILD [AARCH64-BUILD]]
#   (Release builds of this tree, by default build/loops-x86_64 and
#   build/loops-aarch64, made here if absent)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
x86=${1:-$root/build/loops-x86_64}
arm=${2:-$root/build/loops-aarch64}

core() { # PRESET DIR: the core's objects, built as the release is (a
  # configure preset of CMakePresets.json, without the faces)
  local preset=$1 dir=$2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" --preset "$preset" -B "$dir" --no-warn-unused-cli -DVORLASK5_TESTS=OFF \
      -DVORLASK5_BENCH=OFF -DVORLASK5_PYTHON=OFF -DVORLASK5_SQLITE=OFF -DVORLASK5_POSTGRESQL=OFF \
      -DVORLASK5_WASM=OFF -DVORLASK5_DUCKDB=OFF >/dev/null
  fi
  cmake --build "$dir" --target vorlask5_core >/dev/null
}
core release "$x86"
core aarch64 "$arm"

# loop OBJDUMP OBJECT FUNCTION: the number of instructions of FUNCTION's
# vector loop (FUNCTION may be several names, parted by "|").
loop() {
  "$1" -d --no-show-raw-insn -C "$2" | /usr/bin/python3 -c '
import re, sys
fn = sys.argv[1]
code, inside = [], False
for line in sys.stdin:
    if re.match(r"^[0-9a-f]+ <.*>:$", line):
        inside = any("<" + f + "(" in line for f in fn.split("|"))
        continue
    m = re.match(r"^ *([0-9a-f]+):\t([^\t]*)\t?(.*)$", line.rstrip("\n"))
    if inside and m:
        # objdump parts an x86 mnemonic from its operands by spaces.
        op, _, rest = (m.group(2) + " " + m.group(3)).strip().partition(" ")
        code.append((int(m.group(1), 16), op, rest.strip()))
vector = re.compile(r"(^|[^a-z0-9])v[0-9]+\.|(^|[ ,{\[])[qds][0-9]+($|[ ,\]}])|%[xyz]mm")
def target(op, args):
    if not re.fullmatch(r"b\.[a-z]+|cbn?z|tbn?z|b|j[a-z]+", op):
        return None
    t = re.search(r"\b([0-9a-f]+) <", args)
    return int(t.group(1), 16) if t else None
loops = []
for at, op, args in code:
    t = target(op, args)
    if t is not None and t <= at:
        loops.append((t, at))
# The first innermost loop with eight vector instructions or more (a loop
# with fewer inside it, such as a step that leaves the loop, does not
# count as one).
def vectors(start, end):
    return sum(1 for c in code if start <= c[0] <= end and vector.search(c[2]))
wide = [(s, e) for s, e in loops if vectors(s, e) >= 8]
for start, end in sorted(wide):
    inner = not any(s > start and e <= end or s >= start and e < end for s, e in wide if (s, e) != (start, end))
    body = [c for c in code if start <= c[0] <= end]
    if inner:
        print(len(body), "%x-%x" % (start, end))
        break
else:
    print("0 none")
' "$3"
}

per_code() { # INSTRUCTIONS WIDTH
  awk -v i="$1" -v w="$2" 'BEGIN { printf "%.2f", i / w }'
}

o86=$x86/CMakeFiles/vorlask5_core.dir/conv/x86
oarm=$arm/CMakeFiles/vorlask5_core.dir/conv/arm
ns86='vorlask5::conv::x86::(anonymous namespace)::'
nsarm='vorlask5::conv::arm::(anonymous namespace)::'
printf '%-8s %-24s %6s %6s %8s   %s\n' path kernel loop width per-code "object, loop addresses"
row() { # PATH KERNEL OBJDUMP OBJECT FUNCTION WIDTH
  local n where
  read -r n where < <(loop "$3" "$4" "$5")
  printf '%-8s %-24s %6s %6s %8s   %s\n' "$1" "$2" "$n" "$6" "$(per_code "$n" "$6")" \
    "$(basename "$4") $where"
}
for kind in ByteKind UnitKind; do
  case $kind in ByteKind) form=5 ;; *) form=3 ;; esac
  # The AVX-512 table takes the AVX2 encoders; its decoders' plain loop
  # takes sixteen codes a trip.
  row avx512 "desnumber${form}_batch" objdump "$o86/avx512.cpp.o" \
    "unsigned long ${ns86}decode_run_avx512<vorlask5::$kind>" 16
  # The AVX2 decoders' loop, or the function it is inlined into.
  row avx2 "desnumber${form}_batch" objdump "$o86/avx2.cpp.o" \
    "long ${ns86}decode_avx2<vorlask5::$kind>|long ${ns86}decode_all<vorlask5::$kind>" 4
  row avx2 "number${form}_batch" objdump "$o86/avx2.cpp.o" \
    "void ${ns86}encode_all<vorlask5::$kind>" 4
  row neon "desnumber${form}_batch" aarch64-linux-gnu-objdump "$oarm/neon.cpp.o" \
    "unsigned long ${nsarm}decode_run<vorlask5::$kind>" 4
  row neon "number${form}_batch" aarch64-linux-gnu-objdump "$oarm/neon.cpp.o" \
    "void ${nsarm}encode_all<vorlask5::$kind>" 4
done
