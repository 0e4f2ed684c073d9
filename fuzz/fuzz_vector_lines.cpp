// Fuzz target: the command's vector readers and writers (tools/) against
// the library's functions they stand for. The first byte picks what to
// check, the second the room; the rest is the line, or the texts. Every
// result must be the library's, and nothing may be written past its room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/vector_lines.h"
#include "vorlask5/textforms.h"

namespace {

namespace vl = vorlask5::tool::vector_lines;

enum class Op : unsigned { code, byte_codes, unit_codes, utf8, unit_writers, byte_writer, count };

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// The line with the bytes the readers may read around it, digits and
// commas, so that a read outside the line would show.
std::vector<char> placed(const std::string &line) {
  std::vector<char> buf(vl::kBefore + line.size() + vl::kAfter);
  for (std::size_t i = 0; i < buf.size(); ++i) {
    buf[i] = "12,"[i % 3];
  }
  std::memcpy(buf.data() + vl::kBefore, line.data(), line.size());
  return buf;
}

template <typename Unit, typename Fast, typename Slow>
void check_reader(const std::string &line, std::size_t room, Fast fast, Slow slow) {
  std::vector<char> buf = placed(line);
  const char *text = buf.data() + vl::kBefore;
  std::vector<Unit> got(room + 2, 0xAB);
  std::vector<Unit> want(room + 2, 0xAB);
  std::size_t gc = 7;
  std::size_t wc = 7;
  vorlask5_status gs = fast(text, line.size(), got.data(), room, &gc);
  vorlask5_status ws = slow(text, line.size(), want.data(), room, &wc);
  check(gs == ws && gc == wc && (ws != VORLASK5_OK || got == want));
}

// Texts of 0 to 8 units, their lengths from the bytes in turn.
template <typename Unit> struct Texts {
  std::vector<Unit> data;
  std::vector<std::int64_t> offsets{0};
  std::vector<vorlask5_status> status;
  explicit Texts(const std::string &s) {
    std::size_t i = 0;
    while (i < s.size()) {
      std::size_t n = static_cast<unsigned char>(s[i]) % 9;
      bool bad = static_cast<unsigned char>(s[i]) >= 240;
      ++i;
      for (std::size_t k = 0; k < n && i + sizeof(Unit) <= s.size(); ++k, i += sizeof(Unit)) {
        Unit u;
        std::memcpy(&u, s.data() + i, sizeof(Unit));
        data.push_back(u);
      }
      offsets.push_back(static_cast<std::int64_t>(data.size()));
      status.push_back(bad ? VORLASK5_CODE_SYNTAX : VORLASK5_OK);
    }
    data.resize(data.size() + vl::kDataPast, 0x41);
  }
  std::size_t n() const { return status.size(); }
  // The lines by write(text, length, out), the library's writer of a text.
  template <typename Write> std::string lines(Write write) const {
    std::string out;
    for (std::size_t i = 0; i < n(); ++i) {
      if (status[i] == VORLASK5_OK) {
        char line[8 * VORLASK5_FORM_PER_UNIT_MAX + 8];
        out.append(line, write(data.data() + offsets[i],
                               static_cast<std::size_t>(offsets[i + 1] - offsets[i]), line));
      }
      out += '\n';
    }
    return out;
  }
};

// Runs write into a room of room bytes and kOutPast more, with guards after
// them; returns what it wrote, or "-" for nullptr.
template <typename Write> std::string written(std::size_t room, Write write) {
  std::vector<char> out(room + vl::kOutPast + 8, '\x5A');
  char *end = write(out.data());
  for (std::size_t i = room + vl::kOutPast; i < out.size(); ++i) {
    check(out[i] == '\x5A');
  }
  return end == nullptr ? "-" : std::string(out.data(), end);
}

void check_unit_writers(const std::string &s) {
  Texts<std::uint16_t> t(s);
  std::size_t total = t.data.size() - vl::kDataPast;
  std::vector<std::uint64_t> scratch(total + vl::kDataPast);
  std::size_t room = t.n() * (8 * VORLASK5_FORM_PER_UNIT_MAX + 1);
  check(written(room, [&](char *out) {
          return vl::write_unit_code_lines(t.data.data(), t.offsets.data(), t.status.data(), t.n(),
                                           scratch.data(), out);
        }) == t.lines(vorlask5_write_unit_codes));
  for (bool escape : {false, true}) {
    std::string got = written(room, [&](char *out) {
      return vl::write_utf8_lines(t.data.data(), t.offsets.data(), t.status.data(), t.n(), escape,
                                  scratch.data(), out);
    });
    if (got == "-") {
      continue; // left to the library's writers
    }
    check(got == (escape ? t.lines(vorlask5_write_unit_escapes)
                         : t.lines([](const std::uint16_t *u, std::size_t n, char *out) {
                             std::size_t count = 0;
                             check(vorlask5_utf16_to_utf8(u, n, out, &count) == VORLASK5_OK);
                             return count;
                           })));
  }
}

void check_byte_writer(const std::string &s) {
  Texts<unsigned char> t(s);
  std::string got = written(t.n() * 9, [&](char *out) {
    return vl::write_plain_byte_lines(t.data.data(), t.offsets.data(), t.status.data(), t.n(), out);
  });
  check(got == "-" || got == t.lines(vorlask5_write_byte_escapes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  auto op = static_cast<Op>(data[0] % static_cast<unsigned>(Op::count));
  std::size_t room = data[1] % 8;
  std::string s(reinterpret_cast<const char *>(data) + 2, size - 2);
  switch (op) {
  case Op::code: {
    std::vector<char> buf = placed(s);
    std::int64_t got = 1;
    std::int64_t want = 1;
    vorlask5_status gs = vl::read_code(buf.data() + vl::kBefore, s.size(), &got);
    vorlask5_status ws = vorlask5_read_code(buf.data() + vl::kBefore, s.size(), &want);
    check(gs == ws && (ws != VORLASK5_OK || got == want));
    break;
  }
  case Op::byte_codes:
  case Op::unit_codes:
  case Op::utf8: {
    vorlask5_form form = op == Op::utf8 ? VORLASK5_FORM_RAW : VORLASK5_FORM_CODES;
    if (op == Op::byte_codes) {
      check_reader<unsigned char>(
          s, room,
          [&](const char *t, std::size_t n, unsigned char *o, std::size_t r, std::size_t *c) {
            return vl::read_bytes(form, t, n, o, r, c);
          },
          [&](const char *t, std::size_t n, unsigned char *o, std::size_t r, std::size_t *c) {
            return vorlask5_read_bytes(form, t, n, o, r, c);
          });
    } else {
      check_reader<std::uint16_t>(
          s, room,
          [&](const char *t, std::size_t n, std::uint16_t *o, std::size_t r, std::size_t *c) {
            return vl::read_units(form, t, n, o, r, c);
          },
          [&](const char *t, std::size_t n, std::uint16_t *o, std::size_t r, std::size_t *c) {
            return vorlask5_read_units(form, t, n, o, r, c);
          });
    }
    break;
  }
  case Op::unit_writers:
    check_unit_writers(s);
    break;
  case Op::byte_writer:
    check_byte_writer(s);
    break;
  case Op::count:
    break;
  }
  return 0;
}
