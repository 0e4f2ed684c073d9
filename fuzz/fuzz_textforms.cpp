// Fuzz target: the command's text forms. The first byte picks what to check,
// the second how to cut the rest into pieces; every reading must equal the
// slow model's, and every text written must read back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/textforms_model.h"
#include "textforms.h"

namespace {

using textforms::Form;
using textforms_model::Units;

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

template <typename Reader> void feed(Reader &reader, const std::string &s, std::size_t piece) {
  if (piece == 0) {
    reader.feed(s);
    return;
  }
  for (std::size_t i = 0; i < s.size(); i += piece) {
    reader.feed(std::string_view(s).substr(i, piece));
  }
}

template <typename TextT> Units units_of(const TextT &t) {
  return Units(t.data(), t.data() + t.size());
}

void check_code(const std::string &s, std::size_t piece) {
  textforms::CodeReader reader;
  feed(reader, s, piece);
  std::int64_t got = 0;
  textforms::CodeStatus status = reader.finish(got);
  std::int64_t want = 0;
  check(status == textforms_model::code(s, want));
  std::int64_t whole = 0;
  check(textforms::read_code(s, whole) == status);
  if (status == textforms::CodeStatus::ok) {
    check(got == want && whole == want);
    char out[textforms::kInt64TextMax];
    std::int64_t back = 0;
    check(textforms::read_code(std::string_view(out, textforms::write_int64(got, out)), back) ==
              textforms::CodeStatus::ok &&
          back == got);
  }
}

// The writers' output for units read back by a reader of the same form.
template <typename Reader, typename Unit>
void check_written(Form form, const Unit *units, std::size_t n, std::size_t capacity) {
  std::vector<char> out(textforms::kFormPerUnitMax * n + 1, '\x5A');
  std::size_t len = 0;
  bool clean = true;
  if (form == Form::codes) {
    len = textforms::write_codes(units, n, out.data());
  } else if (form == Form::escape) {
    len = textforms::write_escaped(units, n, out.data());
  } else if constexpr (sizeof(Unit) == 2) {
    len = textforms::write_utf8(units, n, out.data(), clean);
  } else {
    return; // raw bytes are themselves
  }
  check(len <= textforms::kFormPerUnitMax * n && out[textforms::kFormPerUnitMax * n] == '\x5A');
  if (!clean) {
    return; // U+FFFD stands in for a lone surrogate
  }
  Reader reader(form);
  reader.reset();
  reader.feed(std::string_view(out.data(), len));
  check(reader.finish() == nullptr);
  check(units_of(reader.text()) == textforms_model::kept(Units(units, units + n), capacity));
}

void check_bytes(const std::string &s, Form form, std::size_t piece) {
  textforms::ByteTextReader reader(form);
  reader.reset();
  feed(reader, s, piece);
  bool ok = reader.finish() == nullptr;
  std::optional<Units> model;
  if (form == Form::raw) {
    model = Units(s.begin(), s.end());
    for (unsigned &u : *model) {
      u &= 0xFF;
    }
  } else {
    model =
        form == Form::codes ? textforms_model::codes(s, 255) : textforms_model::escaped(s, false);
  }
  check(ok == model.has_value());
  if (ok) {
    check(units_of(reader.text()) == textforms_model::kept(*model, VORLASK5_NUMBER5_CAPACITY));
    const textforms::ByteText &t = reader.text();
    check_written<textforms::ByteTextReader>(form, t.data(), t.size(), VORLASK5_NUMBER5_CAPACITY);
  }
}

void check_units(const std::string &s, Form form, std::size_t piece) {
  textforms::WideTextReader reader(form);
  reader.reset();
  feed(reader, s, piece);
  bool ok = reader.finish() == nullptr;
  std::optional<Units> model = form == Form::raw     ? textforms_model::utf8(s)
                               : form == Form::codes ? textforms_model::codes(s, 65535)
                                                     : textforms_model::escaped(s, true);
  check(ok == model.has_value());
  if (ok) {
    check(units_of(reader.text()) == textforms_model::kept(*model, VORLASK5_NUMBER3_CAPACITY));
    const textforms::WideText &t = reader.text();
    check_written<textforms::WideTextReader>(form, t.data(), t.size(), VORLASK5_NUMBER3_CAPACITY);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const unsigned op = data[0] % 5;
  const std::size_t piece = data[1] % 9; // 0: the whole text at once
  const std::string s(reinterpret_cast<const char *>(data) + 2, size - 2);
  switch (op) {
  case 0:
    check_code(s, piece);
    break;
  case 1:
  case 2: {
    auto form = static_cast<Form>(data[0] / 5 % 3);
    if (op == 1) {
      check_bytes(s, form, piece);
    } else {
      check_units(s, form, piece);
    }
    break;
  }
  default: { // any units at all through the writers and back
    auto form = static_cast<Form>(data[0] / 5 % 3);
    if (op == 3) {
      std::vector<unsigned char> bytes(
          s.begin(),
          s.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(s.size()), 8));
      check_written<textforms::ByteTextReader>(form, bytes.data(), bytes.size(),
                                               VORLASK5_NUMBER5_CAPACITY);
    } else {
      std::vector<std::uint16_t> units;
      for (std::size_t i = 0; i + 1 < s.size() && units.size() < 6; i += 2) {
        units.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]) |
                                                   static_cast<unsigned char>(s[i + 1]) << 8));
      }
      check_written<textforms::WideTextReader>(form, units.data(), units.size(),
                                               VORLASK5_NUMBER3_CAPACITY);
    }
    break;
  }
  }
  return 0;
}
