// The vector layer's one interface: a table of batch kernels for each
// instruction set (conv/x86/, conv/arm/), the portable table beside the
// dispatcher, and the dispatcher (conv/dispatch.cpp), which picks one table
// per process.
#ifndef VORLASK5_CONV_KERNELS_H
#define VORLASK5_CONV_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "conv/codec.h"
#include "vorlask5/textforms.h"

namespace vorlask5::conv {

// The line forms of textforms.h's "Lines" section, with its contracts, and
// its column of UTF-16 texts as UTF-8.
struct LineKernels {
  vorlask5_status (*read_code)(const char *text, std::size_t length, std::int64_t *code);
  vorlask5_status (*read_bytes)(vorlask5_form form, const char *text, std::size_t length,
                                unsigned char *out, std::size_t room, std::size_t *count);
  vorlask5_status (*read_units)(vorlask5_form form, const char *text, std::size_t length,
                                std::uint16_t *out, std::size_t room, std::size_t *count);
  std::size_t (*line_ends)(const char *text, std::size_t from, std::size_t to, std::size_t *ends,
                           std::size_t room);
  void (*read_code_lines)(const char *text, const std::uint32_t *start, const std::uint32_t *length,
                          std::size_t n, std::int64_t *codes, vorlask5_status *status);
  void (*read_byte_lines)(vorlask5_form form, const char *text, const std::uint32_t *start,
                          const std::uint32_t *length, std::size_t n, std::size_t keep,
                          unsigned char *data, std::int64_t *offsets, std::size_t *counts,
                          vorlask5_status *status);
  void (*read_unit_lines)(vorlask5_form form, const char *text, const std::uint32_t *start,
                          const std::uint32_t *length, std::size_t n, std::size_t keep,
                          std::uint16_t *data, std::int64_t *offsets, std::size_t *counts,
                          vorlask5_status *status);
  std::size_t (*write_byte_lines)(vorlask5_form form, const unsigned char *data,
                                  const std::int64_t *offsets, const vorlask5_status *status,
                                  std::size_t n, char *out);
  std::size_t (*write_unit_lines)(vorlask5_form form, const std::uint16_t *data,
                                  const std::int64_t *offsets, const vorlask5_status *status,
                                  std::size_t n, char *out);
  std::size_t (*utf16_to_utf8_batch)(const std::uint16_t *data, const std::int64_t *offsets,
                                     std::size_t n, char *out, std::int64_t *out_offsets,
                                     std::size_t *lone);
};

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
  const LineKernels *lines; // null: the portable ones
  // As vorlask5_copy_offsets; null: the portable one.
  bool (*copy_offsets)(const std::int64_t *from, std::size_t n, std::int64_t *to);
  // As encode5 and encode3, and in the same pass: each return the index of
  // the first text too long for a code (n when none) and, where marks is
  // not null, write marks[i] = 1 for each such text and 0 for the others.
  std::size_t (*encode5_checked)(const std::int64_t *offsets, const unsigned char *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks);
  std::size_t (*encode3_checked)(const std::int64_t *offsets, const std::uint16_t *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks);
};

// The kernels of a table for one kind of text.
template <typename Kind> constexpr auto encoder(const Kernels &k) {
  if constexpr (Kind::kGroupWidth == ByteKind::kGroupWidth) {
    return k.encode5;
  } else {
    return k.encode3;
  }
}
template <typename Kind> constexpr auto checked_encoder(const Kernels &k) {
  if constexpr (Kind::kGroupWidth == ByteKind::kGroupWidth) {
    return k.encode5_checked;
  } else {
    return k.encode3_checked;
  }
}
template <typename Kind> constexpr auto decoder(const Kernels &k) {
  if constexpr (Kind::kGroupWidth == ByteKind::kGroupWidth) {
    return k.decode5;
  } else {
    return k.decode3;
  }
}

// The table the batch forms use: the best this CPU runs, or the one
// VORLASK5_FORCE_IMPLEMENTATION names where the CPU runs it; chosen once,
// when the library is loaded.
const Kernels &active_kernels();

// The line forms and the copy of offsets of a table.
const LineKernels &lines_of(const Kernels &k);
using CopyOffsets = bool (*)(const std::int64_t *from, std::size_t n, std::int64_t *to);
CopyOffsets copy_offsets_of(const Kernels &k);

// Every table built in, best first; the portable one last.
std::span<const Kernels *const> built_kernels();

// The table of that name if it is built in and this CPU runs it, else null.
const Kernels *kernels_named(std::string_view name);

// The tables, each defined in its own folder. A new instruction set gets a
// folder, a table declared here and a line in conv/dispatch.cpp's list.
namespace portable {
extern const Kernels kKernels;
extern const LineKernels kLines;
} // namespace portable

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLASK5_X86_KERNELS 1
namespace x86 {
extern const Kernels kAvx512;
extern const Kernels kAvx2;
extern const Kernels kSse2; // the portable batch forms, the line forms in SSE2
} // namespace x86
#endif

#if defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLASK5_ARM_KERNELS 1
namespace arm {
extern const Kernels kNeon;
} // namespace arm
#endif

} // namespace vorlask5::conv

#endif
