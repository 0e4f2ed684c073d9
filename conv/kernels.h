// The vector layer's one interface: a table of batch kernels for each
// instruction set (conv/x86/, conv/arm/), the portable table beside the
// dispatcher, and the dispatcher (conv/dispatch.cpp), which picks one table
// per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "conv/codec.h"

namespace vorlask5::conv {

// Each kernel converts a whole batch with the contract of conv/batch.h, and
// every table gives the same results.
struct Kernels {
  const char *name;    // as vorlask5_implementation() says it
  bool (*runs_here)(); // whether this CPU runs every kernel of the table
  void (*encode5)(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
                  std::int64_t *codes);
  void (*encode3)(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
                  std::int64_t *codes);
  std::int64_t (*decode5)(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                          unsigned char *data);
  std::int64_t (*decode3)(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                          std::uint16_t *data);
};

// The kernels of a table for one kind of text.
template <typename Kind> constexpr auto encoder(const Kernels &k) {
  if constexpr (Kind::kGroupWidth == ByteText::kGroupWidth) {
    return k.encode5;
  } else {
    return k.encode3;
  }
}
template <typename Kind> constexpr auto decoder(const Kernels &k) {
  if constexpr (Kind::kGroupWidth == ByteText::kGroupWidth) {
    return k.decode5;
  } else {
    return k.decode3;
  }
}

// The table the batch forms use: the best this CPU runs, or the one
// VORLASK5_FORCE_IMPLEMENTATION names where the CPU runs it; chosen once,
// when the library is loaded.
const Kernels &active_kernels();

// Every table built in, best first; the portable one last.
std::span<const Kernels *const> built_kernels();

// The table of that name if it is built in and this CPU runs it, else null.
const Kernels *kernels_named(std::string_view name);

// The tables, each defined in its own folder. A new instruction set gets a
// folder, a table declared here and a line in conv/dispatch.cpp's list.
namespace portable {
extern const Kernels kKernels;
} // namespace portable

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLASK5_X86_KERNELS 1
namespace x86 {
extern const Kernels kAvx2;
extern const Kernels kAvx512;
} // namespace x86
#endif

#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLASK5_ARM_KERNELS 1
namespace arm {
extern const Kernels kNeon;
} // namespace arm
#endif

} // namespace vorlask5::conv
