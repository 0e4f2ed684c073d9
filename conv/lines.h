// The readers of a block's lines over a one-line reader, for every table:
// the one-line reader is a template argument, so that each table's own is
// inlined into its loop; and the UTF-8 column over a path's vector steps.
#ifndef VORLASK5_CONV_LINES_H
#define VORLASK5_CONV_LINES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vorlask5/textforms.h"

namespace vorlask5::conv::portable {

// The portable line forms (conv/lines.cpp), for the tables of paths that
// keep some of them.
std::size_t line_ends(const char *text, std::size_t from, std::size_t to, std::size_t *ends,
                      std::size_t room);
std::size_t write_byte_lines(vorlask5_form form, const unsigned char *data,
                             const std::int64_t *offsets, const vorlask5_status *status,
                             std::size_t n, char *out);
std::size_t write_unit_lines(vorlask5_form form, const std::uint16_t *data,
                             const std::int64_t *offsets, const vorlask5_status *status,
                             std::size_t n, char *out);
std::size_t utf16_to_utf8_batch(const std::uint16_t *data, const std::int64_t *offsets,
                                std::size_t n, char *out, std::int64_t *out_offsets,
                                std::size_t *lone);

} // namespace vorlask5::conv::portable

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

// A column of UTF-16 texts as a column of UTF-8 texts (textforms.h's
// vorlask5_utf16_to_utf8_batch) over a path's two vector steps, 256 texts
// at a time. A group's units are one run in data and its bytes one run in
// out, so the unit words go end to end over the run, each text starting
// where its first unit's word went.
//   AsciiBytes(units, total, out): whether units[0, total) is ASCII alone,
//     having written them as bytes to out (at most 7 bytes past them);
//   Words(units, total, words): whether a surrogate is among units[0,
//     total), having written each unit's UTF-8 as a word of four bytes,
//     its length in the top byte (whole vectors: at most 7 words past).
// Both may read up to 7 units past total. A group they do not take goes,
// with the whole column, to the portable writer, which decides the result.
template <bool (*AsciiBytes)(const std::uint16_t *, std::size_t, char *),
          bool (*Words)(const std::uint16_t *, std::size_t, std::uint32_t *)>
std::size_t utf16_to_utf8_groups(const std::uint16_t *data, const std::int64_t *offsets,
                                 std::size_t n, char *out, std::int64_t *out_offsets,
                                 std::size_t *lone) {
  constexpr std::size_t kGroup = 256;
  constexpr std::size_t kGroupUnits = 8 * kGroup;
  std::uint32_t words[kGroupUnits + 8];
  std::uint32_t at[kGroupUnits + 1];
  char *p = out;
  out_offsets[0] = 0;
  for (std::size_t i = 0; i < n; i += kGroup) {
    const std::size_t j = n - i < kGroup ? n : i + kGroup;
    const std::int64_t first = offsets[i];
    const auto total = static_cast<std::size_t>(offsets[j] - first);
    if (AsciiBytes(data + first, total, p)) { // a byte a unit
      const std::int64_t shift = (p - out) - first;
      for (std::size_t t = i; t < j; ++t) {
        out_offsets[t + 1] = offsets[t + 1] + shift;
      }
      p += total;
      continue;
    }
    if (total > kGroupUnits || Words(data + first, total, words)) {
      return portable::utf16_to_utf8_batch(data, offsets, n, out, out_offsets, lone);
    }
    char *const base = p;
    for (std::size_t k = 0; k < total; ++k) {
      at[k] = static_cast<std::uint32_t>(p - base);
      std::memcpy(p, &words[k], 4); // the length byte too, which the next word covers
      p += words[k] >> 24;
    }
    at[total] = static_cast<std::uint32_t>(p - base);
    const std::int64_t start = base - out;
    for (std::size_t t = i; t < j; ++t) {
      out_offsets[t + 1] = start + at[offsets[t + 1] - first];
    }
  }
  return n;
}

} // namespace vorlask5::conv::line_blocks

#endif
