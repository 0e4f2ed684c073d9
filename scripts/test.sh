#!/usr/bin/env bash
# Runs every test: the native build (warnings as errors), the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing
# run, the 32- and 64-bit DLLs' tests under Wine, the aarch64 build's tests
# under qemu-user, every face against the same answers, and the release
# packages (the Debian ones installed on this machine and purged). Expects
# the packages of scripts/install-deps.sh. VORLASK5_FUZZ_SECONDS sets the
# fuzzing time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VORLASK5_BUILD:-$root/build}
jobs=$(nproc)
fuzz_seconds=${VORLASK5_FUZZ_SECONDS:-30}

step() { printf '\n=== %s\n' "$*"; }

configure() { # PRESET DIR ARGS...: a configure preset of CMakePresets.json, in DIR
  local preset=$1 dir=$2
  shift 2
  cmake -S "$root" --preset "$preset" -B "$dir" -DVORLASK5_WERROR=ON "$@" >/dev/null
}

step "paths that differ only by case"
# A Windows or macOS checkout keeps only one of them.
twins=$(cd "$root" && git ls-files |
  awk -F/ '{ p = $1; print p; for (i = 2; i <= NF; i++) { p = p "/" $i; print p } }' |
  sort -u | sort -f | uniq -di)
[ -z "$twins" ] || { echo "paths that differ only by case: $twins"; exit 1; }

step "formatting (clang-format)"
(cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror)
# One header-guard style, #ifndef, as the public C headers need (DuckDB's
# own headers are theirs).
pragma=$(cd "$root" && git grep -l '^#pragma once' -- '*.h' ':!duckdb/include' || true)
[ -z "$pragma" ] || { echo "#pragma once instead of an #ifndef guard: $pragma"; exit 1; }

step "native build and tests"
configure native "$out/native"
cmake --build "$out/native" -j "$jobs"
# These include the SQL extensions against the sqlite3 shell and a throwaway
# PostgreSQL cluster; that test first installs the built extension into the
# server's directories (as root, as in CI, or with sudo -n).
ctest --test-dir "$out/native" -j "$jobs" --output-on-failure

step "sanitizers (ASan, UBSan), with assertions"
# Optimised a little so the sweeps stay quick, but with assertions on.
configure sanitize "$out/sanitize"
cmake --build "$out/sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$out/sanitize" -j "$jobs" --output-on-failure

step "fuzzing the core and the text forms, ${fuzz_seconds}s in all, the CSV unit and the command's vector lines"
configure fuzz "$out/fuzz"
cmake --build "$out/fuzz" -j "$jobs" --target fuzz_core fuzz_textforms fuzz_csv fuzz_vector_lines
# Half the time each, and a third more each for the CSV unit and the
# command's vector lines. A finding (a nonzero exit, a crash file) fails the
# step; the harness alone reaches 130 edges, so more shows the library is
# seen too.
for target in fuzz_core fuzz_textforms fuzz_csv fuzz_vector_lines; do
  dir=$out/fuzz/$target.run
  rm -rf "$dir/findings" && mkdir -p "$dir/corpus" "$dir/findings"
  share=2
  [ "$target" = fuzz_csv ] || [ "$target" = fuzz_vector_lines ] && share=3
  "$out/fuzz/fuzz/$target" -max_total_time=$((fuzz_seconds > share ? fuzz_seconds / share : 1)) \
    -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" 2>"$dir/fuzz.log" ||
    { tail -40 "$dir/fuzz.log"; exit 1; }
  [ -z "$(ls -A "$dir/findings")" ] || { echo "$target findings: $(ls "$dir/findings")"; exit 1; }
  cov=$(grep -oE 'cov: [0-9]+' "$dir/fuzz.log" | tail -1 | grep -oE '[0-9]+$')
  echo "$target: $(grep -oE 'number_of_executed_units: *[0-9]+' "$dir/fuzz.log"), edge coverage ${cov:-?}"
  [ "${cov:-0}" -gt 130 ] || { echo "$target: edge coverage no more than the harness alone"; exit 1; }
done

step "32-bit Windows build under Wine: the DLL, the command, the core's tests and sweeps"
configure win32 "$out/win32" -DVORLASK5_WINEPREFIX="$out/wine"
cmake --build "$out/win32" -j "$jobs"
ctest --test-dir "$out/win32" -j "$jobs" --output-on-failure

step "every face against the same answers: C API, command, Python, SQLite, PostgreSQL, npm, DuckDB, 32-bit DLL"
/usr/bin/python3 "$root/tests/crossface/crossface.py" "$out/native" "$out/win32"

step "the model sweeps and every face again, on the portable and the AVX2 paths forced"
for path in portable avx2; do
  VORLASK5_FORCE_IMPLEMENTATION=$path ctest --test-dir "$out/native" -j "$jobs" -L sweeps \
    --output-on-failure | grep -vE '^ *(Start|[0-9]+/[0-9]+ Test)'
  VORLASK5_FORCE_IMPLEMENTATION=$path /usr/bin/python3 "$root/tests/crossface/crossface.py" \
    "$out/native" "$out/win32" | tail -1
done

step "64-bit Windows build under Wine: the DLL, the command, the core's tests and sweeps"
configure win64 "$out/win64" -DVORLASK5_WINEPREFIX="$out/wine"
cmake --build "$out/win64" -j "$jobs"
ctest --test-dir "$out/win64" -j "$jobs" --output-on-failure

step "aarch64 Linux build under qemu-user: the library, the command, the core's tests, sweeps and batch tests, the fuzzers' corpora"
# The corpora that the fuzzing step above grew, replayed on this target's paths.
configure aarch64 "$out/aarch64" -DVORLASK5_FUZZ_CORPORA="$out/fuzz"
cmake --build "$out/aarch64" -j "$jobs"
ctest --test-dir "$out/aarch64" -j "$jobs" --output-on-failure

step "release packages (a development build), unpacked and used"
"$root/scripts/package.sh" --dev
"$root/tests/package/package_test.sh" "$out/dist" "$out/wine"

step "the Windows zip again, from a copy of the sources elsewhere: byte for byte the same"
"$root/tests/package/repro_test.sh" "$out/dist/Vorlask5-$(cmake -P "$root/cmake/version.cmake")-windows.zip" \
  "$out/repro" --dev

step "Debian packages: lintian, installed with apt, used, purged"
"$root/tests/package/deb_test.sh" "$out/dist"

step "all tests passed"
