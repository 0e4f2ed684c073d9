// The line forms' slow model, for the tests and the fuzzer: each line by
// the library's writer of one text, a column apart by its definition, the
// line ends by a look at every byte.
#ifndef VORLASK5_TESTS_LINES_MODEL_H
#define VORLASK5_TESTS_LINES_MODEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vorlask5/textforms.h"

namespace lines_model {

// The lines of a column in form, or "apart" when the raw form cannot write
// it: a text (whose status is OK) holding "\n" or "\r", or in UTF-16 a lone
// surrogate.
template <typename Unit>
std::string lines(vorlask5_form form, const Unit *data, const std::int64_t *offsets,
                  const vorlask5_status *status, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (status != nullptr && status[i] != VORLASK5_OK) {
      out += '\n';
      continue;
    }
    const Unit *text = data + offsets[i];
    const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
    std::vector<char> line(VORLASK5_FORM_MAX(length) + 8);
    std::size_t written = 0;
    if (form == VORLASK5_FORM_RAW) {
      for (std::size_t k = 0; k < length; ++k) {
        if (text[k] == '\n' || text[k] == '\r') {
          return "apart";
        }
      }
      if constexpr (sizeof(Unit) == 1) {
        out.append(reinterpret_cast<const char *>(text), length);
      } else if (vorlask5_utf16_to_utf8(text, length, line.data(), &written) != VORLASK5_OK) {
        return "apart";
      }
    } else if constexpr (sizeof(Unit) == 1) {
      written = form == VORLASK5_FORM_CODES
                    ? vorlask5_write_byte_codes(text, length, line.data())
                    : vorlask5_write_byte_escapes(text, length, line.data());
    } else {
      written = form == VORLASK5_FORM_CODES
                    ? vorlask5_write_unit_codes(text, length, line.data())
                    : vorlask5_write_unit_escapes(text, length, line.data());
    }
    out.append(line.data(), written);
    out += '\n';
  }
  return out;
}

// The offsets of the first `room` "\n" of text[from, to).
inline std::vector<std::size_t> line_ends(const char *text, std::size_t from, std::size_t to,
                                          std::size_t room) {
  std::vector<std::size_t> ends;
  for (std::size_t k = from; k < to && ends.size() < room; ++k) {
    if (text[k] == '\n') {
      ends.push_back(k);
    }
  }
  return ends;
}

} // namespace lines_model

#endif
