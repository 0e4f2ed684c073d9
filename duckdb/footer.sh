#!/bin/sh
# Makes a DuckDB extension of a shared library: a copy with the metadata
# footer DuckDB reads at the end of the file, 512 bytes after a 22-byte
# header that makes it a WebAssembly custom section (DuckDB's own build
# writes it on every platform): eight fields of 32 bytes, zero-padded and in
# reverse order (three unused, the ABI type, the extension's version, the C
# API version it needs, the platform, the magic "4"), then 256 zero bytes
# where a signed extension has its signature.
#
# usage: footer.sh LIBRARY OUT PLATFORM C_API_VERSION EXTENSION_VERSION
set -eu
[ $# -eq 5 ] || { echo "usage: footer.sh LIBRARY OUT PLATFORM C_API_VERSION EXTENSION_VERSION" >&2; exit 2; }
library=$1 out=$2 platform=$3 api=$4 version=$5

field() { # TEXT: 32 bytes
  [ ${#1} -le 32 ] || { echo "footer.sh: '$1' is longer than a field" >&2; exit 1; }
  printf '%s' "$1"
  head -c $((32 - ${#1})) /dev/zero
}
{
  cat "$library"
  printf '\000\223\004\020duckdb_signature\200\004'
  field ""
  field ""
  field ""
  field C_STRUCT
  field "$version"
  field "$api"
  field "$platform"
  field 4
  head -c 256 /dev/zero
} >"$out.tmp"
mv "$out.tmp" "$out"
