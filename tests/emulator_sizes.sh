# Sourced by the command's end-to-end tests. Under an emulator (a cross
# build's tests set VORLASK5_EMULATED=1) the process holds the emulator as
# well as the command, so the memory limits count from the emulator's own
# sizes: the peak resident and virtual sizes of the command waiting on a
# one-line input. Natively both are 0.
# usage: emulator_sizes PATH-TO-vorlask5; sets emulator_rss_kb, emulator_vm_kb
emulator_sizes() {
  emulator_rss_kb=0 emulator_vm_kb=0
  [ "${VORLASK5_EMULATED:-0}" = 1 ] || return 0
  local dir pid prod i
  dir=$(mktemp -d)
  mkfifo "$dir/in"
  (echo A; exec sleep 30) >"$dir/in" 2>/dev/null &
  prod=$!
  "$1" number5 <"$dir/in" >"$dir/out" 2>/dev/null &
  pid=$!
  for ((i = 0; i < 100; i++)); do
    [ "$(cat "$dir/out")" = 65 ] && break
    sleep 0.1
  done
  emulator_rss_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  emulator_vm_kb=$(awk '/^VmPeak:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  kill "$pid" "$prod" 2>/dev/null
  wait "$pid" "$prod" 2>/dev/null
  rm -rf "$dir"
  if [ -z "$emulator_rss_kb" ] || [ -z "$emulator_vm_kb" ]; then
    echo "the command under the emulator did not answer a one-line input" >&2
    exit 1
  fi
}
