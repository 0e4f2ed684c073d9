// The module's own helpers for its JavaScript callers: the library's bounds on
// a decoded text, and offsets held as Int32Array (Arrow's layout in
// JavaScript) where the C API takes int64_t, narrowed and widened here, in
// place, at memory speed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vorlask5/vorlask5.h"

extern "C" {

// The most a decoded text holds (VORLASK5_DESNUMBER5_MAX bytes,
// VORLASK5_DESNUMBER3_MAX units), read by the JavaScript face from here
// instead of stated there again.
std::size_t vorlask5_wasm_desnumber5_max() {
  return VORLASK5_DESNUMBER5_MAX;
}
std::size_t vorlask5_wasm_desnumber3_max() {
  return VORLASK5_DESNUMBER3_MAX;
}

// Narrows the n int64 values at p to int32 at the same address; requires
// each to fit. Value i is read before anything at or past it is written.
void vorlask5_wasm_narrow(unsigned char *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::int64_t wide;
    std::memcpy(&wide, p + 8 * i, 8);
    const auto narrow = static_cast<std::int32_t>(wide);
    std::memcpy(p + 4 * i, &narrow, 4);
  }
}

// Widens the n int32 values at p to int64 at the same address, from the last
// one down, so that none is overwritten before it is read.
void vorlask5_wasm_widen(unsigned char *p, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    std::int32_t narrow;
    std::memcpy(&narrow, p + 4 * i, 4);
    const std::int64_t wide = narrow;
    std::memcpy(p + 8 * i, &wide, 8);
  }
}

} // extern "C"
