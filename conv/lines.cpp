// The line forms of textforms.h ("Lines"), next to the batch conversions:
// the entry points over the chosen table, and the portable forms, which
// every other path gives exactly and falls back to.
#include <atomic>
#include <cstring>

#include "conv/kernels.h"
#include "conv/lines.h"
#include "vorlask5/textforms.h"

namespace vorlask5::conv::portable {
namespace {

// A null status array means that all texts count as good. Otherwise a text with any other status
// is left out by the writers below, and its row stays as an empty line.
bool ok(const vorlask5_status *status, std::size_t i) {
  return status == nullptr || status[i] == VORLASK5_OK;
}

// Whether data[from, to) holds a unit that would split a raw line: a line
// break, or (in UTF-16) a lone surrogate.
template <typename Unit> bool splits_a_line(const Unit *data, std::int64_t from, std::int64_t to) {
  bool lead = false; // the unit before is a high surrogate still waiting for its low one
  for (std::int64_t k = from; k < to; ++k) {
    const unsigned u = data[k];
    // A line break ends the scan at once, even inside a surrogate pair, since a high surrogate
    // followed by a break would split the line in any case.
    if (u == '\n' || u == '\r') {
      return true;
    }
    // Bytes are checked for line breaks alone; the pairing of surrogates applies to two-byte
    // units.
    if constexpr (sizeof(Unit) == 2) {
      const bool high = u >= 0xD800 && u <= 0xDBFF;
      const bool low = u >= 0xDC00 && u <= 0xDFFF;
      // A unit is lone when a high one is not followed by a low one, or a low one has no high one
      // before it. D83D DE00 passes: the first sets lead, the second finds it set and clears it.
      // D83D D83D fails at the second unit, and DE00 alone fails at once.
      if ((lead && !low) || (!lead && low)) {
        return true;
      }
      lead = high;
    }
  }
  // A high surrogate at the end of the range is lone too, because the next text starts a line of
  // its own and cannot complete the pair.
  return sizeof(Unit) == 2 && lead;
}

template <typename Unit>
std::size_t write_lines(vorlask5_form form, const Unit *data, const std::int64_t *offsets,
                        const vorlask5_status *status, std::size_t n, char *out) {
  // The whole column is checked before the first byte is written, so out is untouched when
  // VORLASK5_LINES_APART is returned. Texts that status leaves out are not checked, since none of
  // their units reach the output.
  if (form == VORLASK5_FORM_RAW) {
    for (std::size_t i = 0; i < n; ++i) {
      if (ok(status, i) && splits_a_line(data, offsets[i], offsets[i + 1])) {
        return VORLASK5_LINES_APART;
      }
    }
  }
  char *p = out;
  // The line break is written for left-out texts too, so line i always belongs to text i. Raw
  // texts "ab", a failed one and "c" give "ab\n\nc\n", and the result is 6.
  for (std::size_t i = 0; i < n; ++i) {
    if (ok(status, i)) {
      const Unit *text = data + offsets[i];
      const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
      if constexpr (sizeof(Unit) == 1) {
        // Each arm yields the number of characters it put at p, which moves p to where the line
        // break goes. The raw arm copies the bytes first and then yields their length through the
        // comma operator.
        p += form == VORLASK5_FORM_CODES    ? vorlask5_write_byte_codes(text, length, p)
             : form == VORLASK5_FORM_ESCAPE ? vorlask5_write_byte_escapes(text, length, p)
                                            : (std::memcpy(p, text, length), length);
      } else if (form == VORLASK5_FORM_RAW) {
        std::size_t count = 0;
        vorlask5_utf16_to_utf8(text, length, p, &count); // no lone surrogate: checked above
        p += count;
      } else {
        p += form == VORLASK5_FORM_CODES ? vorlask5_write_unit_codes(text, length, p)
                                         : vorlask5_write_unit_escapes(text, length, p);
      }
    }
    *p++ = '\n';
  }
  return static_cast<std::size_t>(p - out);
}

} // namespace

std::size_t write_byte_lines(vorlask5_form form, const unsigned char *data,
                             const std::int64_t *offsets, const vorlask5_status *status,
                             std::size_t n, char *out) {
  return write_lines(form, data, offsets, status, n, out);
}

std::size_t write_unit_lines(vorlask5_form form, const std::uint16_t *data,
                             const std::int64_t *offsets, const vorlask5_status *status,
                             std::size_t n, char *out) {
  return write_lines(form, data, offsets, status, n, out);
}

// Converts the texts one after another, packed without gaps: texts that take 2 and 3 bytes give
// out_offsets 0, 2, 5. The first text that does not convert ends the run, and its index is
// returned; the offsets up to its start are then filled in and the later ones are not. A result of
// n means that every text converted, and lone is left unwritten.
std::size_t utf16_to_utf8_batch(const std::uint16_t *data, const std::int64_t *offsets,
                                std::size_t n, char *out, std::int64_t *out_offsets,
                                std::size_t *lone) {
  out_offsets[0] = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t count = 0;
    if (vorlask5_utf16_to_utf8(data + offsets[i],
                               static_cast<std::size_t>(offsets[i + 1] - offsets[i]), out + at,
                               &count) != VORLASK5_OK) {
      if (lone != nullptr) {
        *lone = count;
      }
      return i;
    }
    at += count;
    out_offsets[i + 1] = static_cast<std::int64_t>(at);
  }
  return n;
}

// Finds line breaks in text[from, to) and stores their positions counted from text, not from
// `from`. "a\n\nb" over 0 to 4 stores 1 and 2 and returns 2; the tail "b" has no break and is not
// reported. When the result equals room, more breaks may follow the last one stored.
std::size_t line_ends(const char *text, std::size_t from, std::size_t to, std::size_t *ends,
                      std::size_t room) {
  std::size_t found = 0;
  // Testing found before the search means that a room of zero writes nothing to ends.
  for (std::size_t at = from; found < room && at < to; ++at) {
    const auto *nl = static_cast<const char *>(std::memchr(text + at, '\n', to - at));
    if (nl == nullptr) {
      break;
    }
    // Moving at onto the break lets the loop's own step carry the search to the character just
    // past it.
    at = static_cast<std::size_t>(nl - text);
    ends[found++] = at;
  }
  return found;
}

// The entries are positional and must follow the member order of LineKernels. The three block
// readers are templates instantiated here with the portable one-line readers.
constinit const LineKernels kLines = {
    vorlask5_read_code,
    vorlask5_read_bytes,
    vorlask5_read_units,
    line_ends,
    line_blocks::read_code_lines<vorlask5_read_code>,
    line_blocks::read_text_lines<unsigned char, vorlask5_read_bytes>,
    line_blocks::read_text_lines<std::uint16_t, vorlask5_read_units>,
    write_byte_lines,
    write_unit_lines,
    utf16_to_utf8_batch};

} // namespace vorlask5::conv::portable

namespace {

// The active table's line forms, looked up once: a line reader is called
// once a line, where the lookup would cost as much as the reading.
constinit std::atomic<const vorlask5::conv::LineKernels *> g_lines{nullptr};

// g_lines is null from constant initialization, so a call made by another file's initializer,
// before g_lines_at_load has run, still finds the table. Two threads that both see null look up
// the same table and store the same pointer.
const vorlask5::conv::LineKernels &lines() {
  const auto *k = g_lines.load(std::memory_order_relaxed);
  if (k == nullptr) [[unlikely]] {
    k = &vorlask5::conv::lines_of(vorlask5::conv::active_kernels());
    g_lines.store(k, std::memory_order_relaxed);
  }
  return *k;
}

#if !defined(__wasm__)
// Looked up when the library is loaded, as the table is chosen.
[[maybe_unused]] const vorlask5::conv::LineKernels &g_lines_at_load = lines();
#endif

} // namespace

extern "C" {

vorlask5_status vorlask5_read_code_line(const char *text, size_t length, int64_t *code) {
  return lines().read_code(text, length, code);
}

vorlask5_status vorlask5_read_bytes_line(vorlask5_form form, const char *text, size_t length,
                                         unsigned char *out, size_t room, size_t *count) {
  return lines().read_bytes(form, text, length, out, room, count);
}

vorlask5_status vorlask5_read_units_line(vorlask5_form form, const char *text, size_t length,
                                         uint16_t *out, size_t room, size_t *count) {
  return lines().read_units(form, text, length, out, room, count);
}

// Line i is the length[i] characters at text + start[i], and its outcome goes to status[i]; a line
// that fails does not stop the ones after it.
void vorlask5_read_code_lines(const char *text, const uint32_t *start, const uint32_t *length,
                              size_t n, int64_t *codes, vorlask5_status *status) {
  lines().read_code_lines(text, start, length, n, codes, status);
}

// Lines are packed in data, with n + 1 offsets. At most keep bytes of each line are kept, while
// counts has the full count: a raw line of 6 bytes with keep 4 gives a count of 6 and moves the
// offset by 4. A failed line moves it by 0.
void vorlask5_read_byte_lines(vorlask5_form form, const char *text, const uint32_t *start,
                              const uint32_t *length, size_t n, size_t keep, unsigned char *data,
                              int64_t *offsets, size_t *counts, vorlask5_status *status) {
  lines().read_byte_lines(form, text, start, length, n, keep, data, offsets, counts, status);
}

void vorlask5_read_unit_lines(vorlask5_form form, const char *text, const uint32_t *start,
                              const uint32_t *length, size_t n, size_t keep, uint16_t *data,
                              int64_t *offsets, size_t *counts, vorlask5_status *status) {
  lines().read_unit_lines(form, text, start, length, n, keep, data, offsets, counts, status);
}

size_t vorlask5_line_ends(const char *text, size_t from, size_t to, size_t *ends, size_t room) {
  return lines().line_ends(text, from, to, ends, room);
}

// The size of out is not passed, so the caller must give room for every text in the chosen form
// plus one line break for each of the n texts.
size_t vorlask5_write_byte_lines(vorlask5_form form, const unsigned char *data,
                                 const int64_t *offsets, const vorlask5_status *status, size_t n,
                                 char *out) {
  return lines().write_byte_lines(form, data, offsets, status, n, out);
}

size_t vorlask5_write_unit_lines(vorlask5_form form, const uint16_t *data, const int64_t *offsets,
                                 const vorlask5_status *status, size_t n, char *out) {
  return lines().write_unit_lines(form, data, offsets, status, n, out);
}

size_t vorlask5_utf16_to_utf8_batch(const uint16_t *data, const int64_t *offsets, size_t n,
                                    char *out, int64_t *out_offsets, size_t *lone) {
  return lines().utf16_to_utf8_batch(data, offsets, n, out, out_offsets, lone);
}

} // extern "C"
