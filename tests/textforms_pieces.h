// The text readers of textforms.h run in pieces, with guards after their
// room, beside the whole-text readers: for the tests and the fuzzer alike.
#ifndef VORLASK5_TESTS_TEXTFORMS_PIECES_H
#define VORLASK5_TESTS_TEXTFORMS_PIECES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "code_families.h"
#include "textforms_model.h"
#include "vorlask5/textforms.h"

// Calls feed(data, size) for s in pieces of the given size (0: all at once).
template <typename Feed> void feed_in_pieces(const std::string &s, std::size_t size, Feed feed) {
  if (size == 0) {
    feed(s.data(), s.size());
    return;
  }
  for (std::size_t i = 0; i < s.size(); i += size) {
    feed(s.data() + i, std::min(size, s.size() - i));
  }
}

// What reading a text in pieces gave: the streaming reader's status and
// count (the units of the whole text, or where the error lies), the units
// it kept in its room, whether the guards after the room are untouched,
// and what the whole-text reader said of the same text.
struct PieceReading {
  vorlask5_status status;
  textforms_model::Units kept;
  std::size_t count;
  bool guards_kept;
  vorlask5_status whole_status;
  std::size_t whole_count;
};

// Reads s as a byte text (wide false) or a UTF-16 text in form, fed in
// pieces, into a room of `room` units.
inline PieceReading read_in_pieces(bool wide, vorlask5_form form, const std::string &s,
                                   std::size_t piece, std::size_t room) {
  code_families::Guarded<unsigned char> bytes(room, 0xA5);
  code_families::Guarded<std::uint16_t> units(room, 0xA5A5);
  vorlask5_text_reader reader;
  if (wide) {
    vorlask5_text_reader_init_units(&reader, form, units.data(), room);
  } else {
    vorlask5_text_reader_init_bytes(&reader, form, bytes.data(), room);
  }
  feed_in_pieces(s, piece,
                 [&](const char *p, std::size_t n) { vorlask5_text_reader_feed(&reader, p, n); });
  PieceReading r{};
  r.status = vorlask5_text_reader_finish(&reader, &r.count);
  r.guards_kept =
      bytes.first_changed(room) == bytes.size() && units.first_changed(room) == units.size();
  for (std::size_t i = 0; r.status == VORLASK5_OK && i < std::min(room, r.count); ++i) {
    r.kept.push_back(wide ? units[i] : bytes[i]);
  }
  std::vector<unsigned char> whole_bytes(room + 1);
  std::vector<std::uint16_t> whole_units(room + 1);
  r.whole_status =
      wide
          ? vorlask5_read_units(form, s.data(), s.size(), whole_units.data(), room, &r.whole_count)
          : vorlask5_read_bytes(form, s.data(), s.size(), whole_bytes.data(), room, &r.whole_count);
  return r;
}

#endif
