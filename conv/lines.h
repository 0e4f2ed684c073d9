// The readers of a block's lines over a one-line reader, for every table:
// the one-line reader is a template argument, so that each table's own is
// inlined into its loop.
#ifndef VORLASK5_CONV_LINES_H
#define VORLASK5_CONV_LINES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vorlask5/textforms.h"

namespace vorlask5::conv::line_blocks {

template <vorlask5_status (*Read)(const char *, std::size_t, std::int64_t *)>
void read_code_lines(const char *text, const std::uint32_t *start, const std::uint32_t *length,
                     std::size_t n, std::int64_t *codes, vorlask5_status *status) {
  for (std::size_t i = 0; i < n; ++i) {
    status[i] = Read(text + start[i], length[i], &codes[i]);
  }
}

template <typename Unit, vorlask5_status (*Read)(vorlask5_form, const char *, std::size_t, Unit *,
                                                 std::size_t, std::size_t *)>
void read_text_lines(vorlask5_form form, const char *text, const std::uint32_t *start,
                     const std::uint32_t *length, std::size_t n, std::size_t keep, Unit *data,
                     std::int64_t *offsets, std::size_t *counts, vorlask5_status *status) {
  offsets[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(offsets[i]);
    std::size_t count = 0;
    vorlask5_status s = VORLASK5_OK;
    if (sizeof(Unit) == 1 && form == VORLASK5_FORM_RAW) {
      // The bytes themselves: one word for a short line (the line has
      // VORLASK5_LINE_AFTER bytes past it, data 8 past its room).
      count = length[i];
      const std::size_t kept = count < keep ? count : keep;
      if (kept <= 8) [[likely]] {
        std::memcpy(data + at, text + start[i], 8); // one move, not a call
      } else {
        std::memcpy(data + at, text + start[i], kept);
      }
    } else {
      s = Read(form, text + start[i], length[i], data + at, keep, &count);
    }
    status[i] = s;
    counts[i] = count;
    const std::size_t kept = s != VORLASK5_OK ? 0 : count < keep ? count : keep;
    offsets[i + 1] = static_cast<std::int64_t>(at + kept);
  }
}

} // namespace vorlask5::conv::line_blocks

#endif
