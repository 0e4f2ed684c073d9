// The command's vector readers and writers against the library's own
// functions, which they must match exactly: on tables of boundary lines and
// on random sweeps weighted towards the edges of every vector check (block
// edges, 16 and 32 bytes, invalid bytes at every position, codes at the
// largest value and one above, units at the edges of each class).
#include "../tools/vector_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

namespace vl = vorlask5::tool::vector_lines;

// A line in a buffer with the bytes around it that the readers may read,
// filled with digits and commas so that a read outside the line shows.
struct Placed {
  std::vector<char> buf;
  const char *text;
  Placed(const std::string &line, std::mt19937_64 &rng) {
    buf.resize(vl::kBefore + line.size() + vl::kAfter);
    const char fill[] = "0123456789,,\xC3\x80";
    for (char &c : buf) {
      c = fill[rng() % (sizeof fill - 1)];
    }
    std::memcpy(buf.data() + vl::kBefore, line.data(), line.size());
    text = buf.data() + vl::kBefore;
  }
};

void expect_code(const std::string &line, std::mt19937_64 &rng) {
  Placed p(line, rng);
  std::int64_t want = 7;
  std::int64_t got = 7;
  vorlask5_status ws = vorlask5_read_code(p.text, line.size(), &want);
  vorlask5_status gs = vl::read_code(p.text, line.size(), &got);
  ASSERT_EQ(gs, ws) << "[" << line << "]";
  if (ws == VORLASK5_OK) {
    ASSERT_EQ(got, want) << "[" << line << "]";
  }
}

// Reads line in form both ways, for rooms from none to more than enough.
template <typename Unit>
void expect_text(vorlask5_form form, const std::string &line, std::mt19937_64 &rng) {
  Placed p(line, rng);
  for (std::size_t room :
       {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{6}, std::size_t{40}}) {
    std::vector<Unit> want(room + 2, 0xAB);
    std::vector<Unit> got(room + 2, 0xAB);
    std::size_t wc = 99;
    std::size_t gc = 99;
    vorlask5_status ws;
    vorlask5_status gs;
    if constexpr (sizeof(Unit) == 1) {
      ws = vorlask5_read_bytes(form, p.text, line.size(), want.data(), room, &wc);
      gs = vl::read_bytes(form, p.text, line.size(), got.data(), room, &gc);
    } else {
      ws = vorlask5_read_units(form, p.text, line.size(), want.data(), room, &wc);
      gs = vl::read_units(form, p.text, line.size(), got.data(), room, &gc);
    }
    ASSERT_EQ(gs, ws) << "[" << line << "] room " << room;
    ASSERT_EQ(gc, wc) << "[" << line << "] room " << room;
    if (ws == VORLASK5_OK) { // on an error the units written are not part of the result
      ASSERT_EQ(got, want) << "[" << line << "] room " << room;
    }
  }
}

std::string digits(std::mt19937_64 &rng, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += static_cast<char>('0' + rng() % 10);
  }
  return s;
}

// A random code list: codes near the limits, of every width (zeros in
// front too), and now and then a flaw.
std::string code_list(std::mt19937_64 &rng, std::uint32_t max) {
  std::string s;
  std::size_t codes = rng() % 12;
  for (std::size_t i = 0; i < codes; ++i) {
    if (i > 0) {
      s += ',';
    }
    std::uint32_t v;
    switch (rng() % 4) {
    case 0:
      v = max - static_cast<std::uint32_t>(rng() % 3) + static_cast<std::uint32_t>(rng() % 3);
      break;
    case 1:
      v = static_cast<std::uint32_t>(rng() % 10);
      break;
    default:
      v = static_cast<std::uint32_t>(rng() % (max + 1));
      break;
    }
    std::string code = std::to_string(v);
    if (rng() % 8 == 0) {
      code.insert(0, rng() % 4, '0');
    }
    s += code;
  }
  if (rng() % 4 == 0 && !s.empty()) { // a flaw somewhere
    const char flaws[] = ",,x -+.\n/:";
    s.insert(rng() % (s.size() + 1), 1, flaws[rng() % (sizeof flaws - 1)]);
  }
  return s;
}

// Random UTF-8 of one-, two-, three- and four-byte characters, and now and
// then a byte that breaks it.
std::string utf8(std::mt19937_64 &rng) {
  std::string s;
  std::size_t chars = rng() % 12;
  for (std::size_t i = 0; i < chars; ++i) {
    switch (rng() % 8) {
    case 0:
    case 1:
    case 2:
      s += static_cast<char>(rng() % 0x80);
      break;
    case 3:
    case 4:
    case 5: {
      auto c = static_cast<unsigned>(0x80 + rng() % 0x780);
      s += static_cast<char>(0xC0 | c >> 6);
      s += static_cast<char>(0x80 | (c & 0x3F));
      break;
    }
    case 6:
      s += "\xE2\x82\xAC"; // U+20AC
      break;
    default:
      s += "\xF0\x9F\x98\x80"; // U+1F600
      break;
    }
  }
  if (rng() % 3 == 0) {
    const unsigned char bad[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xF4, 0xF5, 0xFF};
    std::size_t at = rng() % (s.size() + 1);
    if (rng() % 2 == 0 && at < s.size()) {
      s[at] = static_cast<char>(bad[rng() % sizeof bad]);
    } else {
      s.insert(at, 1, static_cast<char>(bad[rng() % sizeof bad]));
    }
  }
  return s;
}

TEST(VectorLines, CodeLinesTable) {
  std::mt19937_64 rng(1);
  // clang-format off
  const char *lines[] = {
      "", "0", "7", "-1", "+5", "00", "1234567890123456", "9999999999999999",
      "12345678901234567", "9223372036854775807", "9223372036854775808", "1e3", "1.0", " 1",
      "1 ", "1\r", "0000000000000000", "000000000000000065", "65,66", "\xFF", ":", "/"};
  // clang-format on
  for (const char *line : lines) {
    expect_code(line, rng);
  }
}

TEST(VectorLines, CodeLinesEveryLengthAndFlaw) {
  std::mt19937_64 rng(2);
  const char others[] = "/:-+.eE, \x80\xFF";
  for (std::size_t n = 1; n <= 20; ++n) {
    for (int round = 0; round < 50; ++round) {
      std::string line = digits(rng, n);
      expect_code(line, rng);
      for (std::size_t at = 0; at < n; ++at) { // a non-digit at every position
        std::string bad = line;
        bad[at] = others[rng() % (sizeof others - 1)];
        expect_code(bad, rng);
      }
    }
  }
}

TEST(VectorLines, CodeListsTable) {
  std::mt19937_64 rng(3);
  // clang-format off
  const char *lines[] = {
      "", "0", ",", "1,", ",1", "1,,2", "255", "256", "0255", "00255", "65535", "65536",
      "065535", "99999", "100000", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
      "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", "255,255,255,255,255,255,255,25",
      "255,255,255,255,255,255,255,256", "65535,65535,65535,65535,65535,6",
      "65535,65535,65535,65535,65535,65536", "1 ,2", "1,2\n", "97,98,99,100,101",
      "100,119,116,103,109", "1067,102,1084"};
  // clang-format on
  for (const char *line : lines) {
    expect_text<unsigned char>(VORLASK5_FORM_CODES, line, rng);
    expect_text<std::uint16_t>(VORLASK5_FORM_CODES, line, rng);
  }
}

TEST(VectorLines, CodeListsRandom) {
  for (bool avx2 : {true, false}) {
    vl::prefer_avx2(avx2);
    std::mt19937_64 rng(4);
    for (int i = 0; i < 40000; ++i) {
      expect_text<unsigned char>(VORLASK5_FORM_CODES, code_list(rng, 255), rng);
      expect_text<std::uint16_t>(VORLASK5_FORM_CODES, code_list(rng, 65535), rng);
    }
  }
  vl::prefer_avx2(true);
}

TEST(VectorLines, Utf8Table) {
  std::mt19937_64 rng(5);
  // clang-format off
  const char *lines[] = {
      "", "a", "\xC3\xA9", "\xC3", "a\xC3", "\xC3\x41", "\xC0\x80", "\xC1\xBF", "\xC2\x80",
      "\xDF\xBF", "\x80", "\xE2\x82\xAC", "\xED\xA0\x80", "0123456789abcdef",
      "0123456789abcde\xC3\xA9", "0123456789abcdef\xC3\xA9", "\xD0\xAB\x66\xD0\xBC",
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                         "\xC3\xA9\xC3\xA9"};
  // clang-format on
  for (const char *line : lines) {
    expect_text<std::uint16_t>(VORLASK5_FORM_RAW, line, rng);
  }
}

TEST(VectorLines, Utf8BadByteAtEveryPosition) {
  std::mt19937_64 rng(6);
  const unsigned char bad[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xF0, 0xF5, 0xFF, 0x7F};
  for (std::size_t n = 1; n <= 18; ++n) {
    for (int round = 0; round < 20; ++round) {
      std::string line;
      while (line.size() < n) { // ASCII and two-byte characters, cut to n bytes
        if (rng() % 2 == 0) {
          line += static_cast<char>('a' + rng() % 26);
        } else {
          line += "\xD0\x90";
        }
      }
      line.resize(n);
      expect_text<std::uint16_t>(VORLASK5_FORM_RAW, line, rng);
      for (std::size_t at = 0; at < n; ++at) {
        for (unsigned char b : bad) {
          std::string broken = line;
          broken[at] = static_cast<char>(b);
          expect_text<std::uint16_t>(VORLASK5_FORM_RAW, broken, rng);
        }
      }
    }
  }
}

TEST(VectorLines, Utf8Random) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) {
    expect_text<std::uint16_t>(VORLASK5_FORM_RAW, utf8(rng), rng);
  }
}

TEST(VectorLines, OtherFormsGoToTheLibrary) {
  std::mt19937_64 rng(8);
  // clang-format off
  const char *lines[] = {
      "", "ab", "a\\nb", "\\x41", "\\u0041", "\\q", "\xC3\xA9\\t"};
  // clang-format on
  for (const char *line : lines) {
    expect_text<unsigned char>(VORLASK5_FORM_RAW, line, rng);
    expect_text<unsigned char>(VORLASK5_FORM_ESCAPE, line, rng);
    expect_text<std::uint16_t>(VORLASK5_FORM_ESCAPE, line, rng);
  }
}

// A chunk of decoded texts as the command has them, with room past them.
template <typename Unit> struct Chunk {
  std::vector<Unit> data;
  std::vector<std::int64_t> offsets{0};
  std::vector<vorlask5_status> status;
  void add(const std::vector<Unit> &text, bool bad) {
    data.insert(data.end(), text.begin(), text.end());
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    status.push_back(bad ? VORLASK5_CODE_SYNTAX : VORLASK5_OK);
  }
  std::size_t n() const { return status.size(); }
  // The lines as the library writes them, one call of write(text, length,
  // out) a text, which returns the length.
  template <typename Write> std::string lines(Write write) const {
    std::string s;
    for (std::size_t i = 0; i < n(); ++i) {
      if (status[i] == VORLASK5_OK) {
        std::vector<char> line(6 * 8 + 8);
        s.append(line.data(),
                 write(data.data() + offsets[i],
                       static_cast<std::size_t>(offsets[i + 1] - offsets[i]), line.data()));
      }
      s += '\n';
    }
    return s;
  }
  void pad(std::mt19937_64 &rng) {
    for (std::size_t i = 0; i < vl::kDataPast; ++i) {
      data.push_back(static_cast<Unit>(rng()));
    }
  }
};

// Units at the edges of every class the writers tell apart.
std::uint16_t edge_unit(std::mt19937_64 &rng) {
  const std::uint16_t edges[] = {
      0,      9,      10,     13,   0x1F,  0x20,  0x41,   0x5B,   0x5C,   0x5D,   0x7E,
      0x7F,   0x80,   0x9F,   0xA0, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
      0xE000, 0xFFFD, 0xFFFF, 9999, 10000, 99,    100,    999,    1000,   0x410,  0x44F};
  if (rng() % 3 == 0) {
    return static_cast<std::uint16_t>(rng());
  }
  return edges[rng() % (sizeof edges / sizeof edges[0])];
}

// Runs write on chunk, with out checked not to be written past its room;
// returns what it wrote, or "(none)".
template <typename Write> std::string written(std::size_t room, Write write) {
  std::vector<char> out(room + vl::kOutPast + 16, '#');
  char *end = write(out.data());
  for (std::size_t i = room + vl::kOutPast; i < out.size(); ++i) {
    EXPECT_EQ(out[i], '#') << "written past the room";
  }
  return end == nullptr ? "(none)" : std::string(out.data(), end);
}

TEST(VectorLines, UnitWritersRandom) {
  std::mt19937_64 rng(9);
  for (int round = 0; round < 3000; ++round) {
    Chunk<std::uint16_t> c;
    std::size_t n = 1 + rng() % 40;
    bool plain = rng() % 2 == 0; // texts the UTF-8 writer takes: letters and Cyrillic
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::uint16_t> text(rng() % 9);
      for (auto &u : text) {
        u = plain ? static_cast<std::uint16_t>(rng() % 2 ? 0x61 + rng() % 26 : 0x410 + rng() % 64)
                  : edge_unit(rng);
      }
      if (plain && rng() % 50 == 0 && !text.empty()) {
        text[rng() % text.size()] = edge_unit(rng);
      }
      c.add(text, rng() % 10 == 0);
    }
    std::size_t total = c.data.size();
    c.pad(rng);
    std::vector<std::uint64_t> scratch(total + vl::kDataPast);
    std::size_t room = n * (6 * 8 + 1);

    std::string want = c.lines(vorlask5_write_unit_codes);
    ASSERT_EQ(written(room,
                      [&](char *out) {
                        return vl::write_unit_code_lines(c.data.data(), c.offsets.data(),
                                                         c.status.data(), n, scratch.data(), out);
                      }),
              want);

    for (bool escape : {false, true}) {
      bool apart = false;
      for (std::size_t k = 0; k < total; ++k) { // the units the writer leaves to the library
        std::uint16_t u = c.data[k];
        apart |=
            (u >= 0xD800 && u <= 0xDFFF) ||
            (escape ? u < 0x20 || u == '\\' || (u >= 0x7F && u <= 0x9F) : u == '\n' || u == '\r');
      }
      std::string model =
          escape ? c.lines(vorlask5_write_unit_escapes)
                 : c.lines([](const std::uint16_t *t, std::size_t len, char *out) {
                     std::size_t count = 0;
                     // a lone surrogate: the writer must have declined
                     return vorlask5_utf16_to_utf8(t, len, out, &count) == VORLASK5_OK ? count : 0;
                   });
      std::string got = written(room, [&](char *out) {
        return vl::write_utf8_lines(c.data.data(), c.offsets.data(), c.status.data(), n, escape,
                                    scratch.data(), out);
      });
#if defined(__SSE2__) && defined(__x86_64__)
      ASSERT_EQ(got, apart ? "(none)" : model) << "escape " << escape;
#else
      ASSERT_EQ(got, "(none)");
#endif
    }
  }
}

TEST(VectorLines, PlainByteWriterRandom) {
  std::mt19937_64 rng(10);
  for (int round = 0; round < 5000; ++round) {
    Chunk<unsigned char> c;
    std::size_t n = 1 + rng() % 40;
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<unsigned char> text(rng() % 9);
      for (auto &b : text) {
        b = static_cast<unsigned char>(rng() % 20 == 0 ? rng() : 0x20 + rng() % 0x5F);
      }
      c.add(text, rng() % 10 == 0);
    }
    std::size_t total = c.data.size();
    c.pad(rng);
    bool apart = false;
    for (std::size_t k = 0; k < total; ++k) {
      unsigned char b = c.data[k];
      apart |= b < 0x20 || b >= 0x7F || b == '\\';
    }
    std::string model = c.lines(vorlask5_write_byte_escapes);
    std::string got = written(n * 9, [&](char *out) {
      return vl::write_plain_byte_lines(c.data.data(), c.offsets.data(), c.status.data(), n, out);
    });
#if defined(__SSE2__) && defined(__x86_64__)
    ASSERT_EQ(got, apart ? "(none)" : model);
#else
    ASSERT_EQ(got, "(none)");
#endif
  }
}

} // namespace
