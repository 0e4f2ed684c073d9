#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a stranger
# would: find_package (shared and static), pkg-config, the command and its
# manual, and the Python example through ctypes.
# usage: install_test.sh BUILD-DIR SOURCE-DIR C-EXAMPLE PYTHON-EXAMPLE
set -euo pipefail
build=$1 source=$2 example_c=$3 example_py=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libvorlask5.so.1' | head -1)")
fail() { echo "FAIL: $*"; exit 1; }

readelf -d "$libdir/libvorlask5.so" | grep -q 'SONAME.*\[libvorlask5.so.1\]' || fail "SONAME"
exported=$(nm -D --defined-only "$libdir/libvorlask5.so" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')
[ "$exported" = "vorlask5_code_from_double vorlask5_code_reader_feed vorlask5_code_reader_finish vorlask5_code_reader_init vorlask5_copy_offsets vorlask5_csv_convert vorlask5_csv_counts vorlask5_csv_field vorlask5_csv_init vorlask5_csv_message vorlask5_csv_positions vorlask5_csv_problem_get vorlask5_csv_set vorlask5_csv_summary vorlask5_desnumber3 vorlask5_desnumber3_batch vorlask5_desnumber5 vorlask5_desnumber5_batch vorlask5_errors_word vorlask5_implementation vorlask5_line_ends vorlask5_number3 vorlask5_number3_batch vorlask5_number3_batch_checked vorlask5_number3_checked vorlask5_number5 vorlask5_number5_batch vorlask5_number5_batch_checked vorlask5_number5_checked vorlask5_read_byte_lines vorlask5_read_bytes vorlask5_read_bytes_line vorlask5_read_code vorlask5_read_code_line vorlask5_read_code_lines vorlask5_read_errors vorlask5_read_unit_lines vorlask5_read_units vorlask5_read_units_line vorlask5_status_text vorlask5_text_reader_feed vorlask5_text_reader_finish vorlask5_text_reader_init_bytes vorlask5_text_reader_init_units vorlask5_utf16_to_utf8 vorlask5_utf16_to_utf8_batch vorlask5_utf16_to_utf8_replacing vorlask5_utf8_to_utf16 vorlask5_version vorlask5_write_byte_codes vorlask5_write_byte_escapes vorlask5_write_byte_lines vorlask5_write_int64 vorlask5_write_shown vorlask5_write_unit_codes vorlask5_write_unit_escapes vorlask5_write_unit_lines " ] ||
  fail "the shared library exports exactly the C API, not: $exported"
# The Debian symbols file lists every export, with the version that brought it.
listed=$(awk '/^ / { sub(/@.*/, "", $1); print $1 }' "$source/debian/libvorlask5-1.symbols" | sort |
  tr '\n' ' ')
[ "$exported" = "$listed" ] ||
  fail "debian/libvorlask5-1.symbols lists: $listed; the library exports: $exported (a new function goes into that file with the version that brings it)"
[ "$("$prefix/bin/vorlask5" number5 12345)" = 49050051052053 ] || fail "installed command"
[ -f "$prefix/share/man/man1/vorlask5.1" ] || fail "manual page"
# The installed guides link only to guides installed beside them.
for doc in "$prefix"/share/doc/Vorlask5/*.md; do
  for target in $(grep -o '](\([^)#:]*\)[)#]' "$doc" | sed 's/^](//; s/[)#]$//' | sort -u); do
    [ -z "$target" ] || [ -f "$prefix/share/doc/Vorlask5/$target" ] ||
      fail "$(basename "$doc") links to $target, which is not installed"
  done
done
[ -f "$prefix/share/doc/Vorlask5/command.md" ] || fail "the command's guide"

cmake -S "$source/tests/consumer" -B "$tmp/consumer" -DSOURCE="$example_c" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || fail "find_package(Vorlask5)"
cmake --build "$tmp/consumer" >/dev/null || fail "building against the package"
"$tmp/consumer/consumer_shared" || fail "consumer (shared)"
"$tmp/consumer/consumer_static" || fail "consumer (static)"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
cc -o "$tmp/pc_consumer" "$example_c" $(pkg-config --cflags --libs vorlask5) || fail "pkg-config build"
LD_LIBRARY_PATH=$libdir "$tmp/pc_consumer" || fail "pkg-config consumer"
# The text forms' header is installed and is plain C.
# shellcheck disable=SC2046
cc -std=c99 -pedantic -Wall -Wextra -Werror -o "$tmp/textforms_c" "$source/tests/textforms_c_test.c" \
  $(pkg-config --cflags --libs vorlask5) || fail "textforms.h from C"
LD_LIBRARY_PATH=$libdir "$tmp/textforms_c" >/dev/null || fail "textforms.h from C, run"

VORLASK5_LIBRARY=$libdir/libvorlask5.so.1 python3 "$example_py" || fail "python example"
echo "install: 1 passed, 0 failed"
