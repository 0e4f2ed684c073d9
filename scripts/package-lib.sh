# What scripts/package.sh and scripts/package-windows.sh share; sourced, with
# root set to the source tree.
version=$(cmake -P "$root/cmake/version.cmake")
arch=$(uname -m)

package_build() { # DIR PRESET TARGETS ARGS...: a configure preset of CMakePresets.json, in DIR
  local dir=$1 preset=$2 targets=$3
  shift 3
  cmake -S "$root" --preset "$preset" -B "$dir" "$@" >/dev/null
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
