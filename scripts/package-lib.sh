# What scripts/package.sh and scripts/package-windows.sh share; sourced, with
# root set to the source tree.
version=$(cmake -P "$root/cmake/version.cmake")
arch=$(uname -m)

package_build() { # DIR TARGETS ARGS...
  local dir=$1 targets=$2
  shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" --target $targets >/dev/null
}

# TEMPLATE OUT ADDRESS NOTE: the README with this package's facts filled in.
readme() {
  local text
  text=$(<"$1")
  shopt -u patsub_replacement 2>/dev/null || true
  text=${text//@VERSION@/$version}
  text=${text//@ARCH@/$arch}
  text=${text//@MAKER_ADDRESS@/$3}
  text=${text//@BUILD_NOTE@/$4}
  printf '%s\n' "$text" >"$2"
}
