// Fuzz target: the text forms of textforms.h. The first byte picks what to
// check, the second how to cut the rest into pieces and how much room to
// give; every reading must equal the slow model's, the whole-text readers
// the streaming ones, and every text written must read back as itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "textforms_model.h"
#include "textforms_pieces.h"
#include "vorlask5/textforms.h"

namespace {

using textforms_model::Units;

enum class Op : unsigned {
  code,        // the code grammar
  bytes,       // a byte text in a form
  units,       // a UTF-16 text in a form
  write_bytes, // any bytes through the writers and back
  write_units, // any units through the writers and back
  from_double, // eight bytes as a double, by the float rule
  count
};

constexpr char kGuard = '\x5A';

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

void check_code(const std::string &s, std::size_t piece) {
  vorlask5_code_reader reader;
  vorlask5_code_reader_init(&reader);
  feed_in_pieces(s, piece,
                 [&](const char *p, std::size_t n) { vorlask5_code_reader_feed(&reader, p, n); });
  std::int64_t got = 0;
  vorlask5_status status = vorlask5_code_reader_finish(&reader, &got);
  std::int64_t want = 0;
  check(status == textforms_model::code(s, want));
  std::int64_t whole = 0;
  check(vorlask5_read_code(s.data(), s.size(), &whole) == status);
  if (status == VORLASK5_OK) {
    check(got == want && whole == want);
    char out[VORLASK5_INT64_TEXT_MAX];
    std::int64_t back = 0;
    check(vorlask5_read_code(out, vorlask5_write_int64(got, out), &back) == VORLASK5_OK &&
          back == got);
  }
}

// Reads s as a text in form, in pieces, into a room with guards after it;
// the whole-text reader must agree. Returns the status; units and count as
// the reader gave them.
vorlask5_status read(bool wide, vorlask5_form form, const std::string &s, std::size_t piece,
                     std::size_t room, Units &kept, std::size_t &count) {
  PieceReading r = read_in_pieces(wide, form, s, piece, room);
  check(r.guards_kept);
  check(r.whole_status == r.status && r.whole_count == r.count);
  if (wide && form == VORLASK5_FORM_RAW) {
    std::vector<std::uint16_t> units(room + 1);
    std::size_t utf16_count = 0;
    check(vorlask5_utf8_to_utf16(s.data(), s.size(), units.data(), room, &utf16_count) ==
              r.status &&
          utf16_count == r.count);
  }
  kept = std::move(r.kept);
  count = r.count;
  return r.status;
}

// The writers' output for units read back by a reader of the same form.
template <typename Unit> void check_written(vorlask5_form form, const Unit *text, std::size_t n) {
  constexpr bool kWide = sizeof(Unit) == 2;
  std::vector<char> out(VORLASK5_FORM_MAX(n) + 1, kGuard);
  std::size_t len = 0;
  Units all(text, text + n);
  if (form == VORLASK5_FORM_CODES) {
    if constexpr (kWide) {
      len = vorlask5_write_unit_codes(text, n, out.data());
    } else {
      len = vorlask5_write_byte_codes(text, n, out.data());
    }
  } else if (form == VORLASK5_FORM_ESCAPE) {
    if constexpr (kWide) {
      len = vorlask5_write_unit_escapes(text, n, out.data());
    } else {
      len = vorlask5_write_byte_escapes(text, n, out.data());
    }
  } else if constexpr (kWide) {
    std::size_t replaced = 0;
    len = vorlask5_utf16_to_utf8_replacing(text, n, out.data(), &replaced);
    check(len <= VORLASK5_UTF8_MAX(n) && out[VORLASK5_UTF8_MAX(n)] == kGuard);
    check(std::string(out.data(), len) == *textforms_model::utf16_to_utf8(all, true));
    std::size_t count = 0;
    vorlask5_status strict = vorlask5_utf16_to_utf8(text, n, out.data(), &count);
    std::optional<std::string> model = textforms_model::utf16_to_utf8(all, false);
    check((strict == VORLASK5_OK) == model.has_value() && (replaced == 0) == model.has_value());
    if (!model) {
      check(count < n && text[count] >= 0xD800 && text[count] <= 0xDFFF);
      return; // U+FFFD stands in for a lone surrogate
    }
    check(std::string(out.data(), count) == *model);
    len = count;
  } else {
    return; // raw bytes are themselves
  }
  check(len <= VORLASK5_FORM_MAX(n) && out[VORLASK5_FORM_MAX(n)] == kGuard);
  Units kept;
  std::size_t count = 0;
  std::size_t room = n < 3 ? n : 3; // fewer than the units: the rest are counted
  check(read(kWide, form, std::string(out.data(), len), 0, room, kept, count) == VORLASK5_OK);
  check(count == n && kept == Units(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(room)));
}

void check_text(bool wide, vorlask5_form form, const std::string &s, std::size_t piece,
                std::size_t room) {
  Units kept;
  std::size_t count = 0;
  vorlask5_status status = read(wide, form, s, piece, room, kept, count);
  std::optional<Units> model = textforms_model::text(wide, form, s);
  check((status == VORLASK5_OK) == model.has_value());
  if (!model) {
    check(count <= s.size());
    return;
  }
  check(count == model->size());
  check(kept ==
        Units(model->begin(), model->begin() + static_cast<std::ptrdiff_t>(std::min(room, count))));
  if (wide) {
    std::vector<std::uint16_t> units(kept.begin(), kept.end());
    check_written(form, units.data(), std::min(units.size(), std::size_t{6}));
  } else {
    std::vector<unsigned char> bytes(kept.begin(), kept.end());
    check_written(form, bytes.data(), std::min(bytes.size(), std::size_t{8}));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const auto op = static_cast<Op>(data[0] % static_cast<unsigned>(Op::count));
  const auto form = static_cast<vorlask5_form>(data[0] / static_cast<unsigned>(Op::count) % 3);
  const std::size_t piece = data[1] % 9; // 0: the whole text at once
  const std::size_t room = data[1] / 9 % 8;
  const std::string s(reinterpret_cast<const char *>(data) + 2, size - 2);
  switch (op) {
  case Op::code:
    check_code(s, piece);
    break;
  case Op::bytes:
    check_text(false, form, s, piece, room);
    break;
  case Op::units:
    check_text(true, form, s, piece, room);
    break;
  case Op::write_bytes: {
    std::vector<unsigned char> bytes(
        s.begin(), s.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(s.size()), 8));
    check_written(form, bytes.data(), bytes.size());
    break;
  }
  case Op::write_units: {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i + 1 < s.size() && units.size() < 6; i += 2) {
      units.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) |
                                                 static_cast<unsigned char>(s[i + 1]) << 8));
    }
    check_written(form, units.data(), units.size());
    break;
  }
  case Op::from_double: {
    if (s.size() >= sizeof(double)) {
      double v;
      std::memcpy(&v, s.data(), sizeof v);
      std::int64_t got = 0;
      std::int64_t want = 0;
      vorlask5_status status = textforms_model::code_from_double(v, want);
      check(vorlask5_code_from_double(v, &got) == status && (status != VORLASK5_OK || got == want));
    }
    break;
  }
  case Op::count:
    std::abort(); // never picked: the modulo above keeps op below it
  }
  return 0;
}
