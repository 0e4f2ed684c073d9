// The line forms of every path, by name, against the library's
// whole-text functions and the lines model, which they must match exactly:
// on tables of boundary lines and on random sweeps weighted towards the
// edges of every vector check (block edges, 16 and 32 bytes, invalid bytes
// at every position, codes at the largest value and one above, units at
// the edges of each class). A path this CPU does not run is skipped, and
// the skip says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code_families.h"
#include "conv/kernels.h"
#include "lines_model.h"
#include "paths.h"
#include "textforms_model.h"
#include "vorlask5/textforms.h"

namespace {

// The line forms of the path under test.
const vorlask5::conv::LineKernels *g_lines = nullptr;

// The tests below reach the path through g_lines, which SetUp sets again before each test body, so
// a test must not keep the table from an earlier run.
class Lines : public paths::Test {
protected:
  void SetUp() override {
    paths::Test::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so control still gets here
    // when there is no path, and the pointer has to be checked before lines_of dereferences it.
    if (paths::current != nullptr) {
      g_lines = &vorlask5::conv::lines_of(*paths::current);
    }
  }
};
VORLASK5_ON_EVERY_PATH(Lines);

// A line in a buffer with the bytes around it that the readers may read,
// filled with digits and commas so that a read outside the line shows.
struct Placed {
  std::vector<char> buf;
  // Points into buf, past the leading filler. A copied Placed would still point into the buffer of
  // the one it was copied from, so the helpers build it in place and pass text on.
  const char *text;
  Placed(const std::string &line, std::mt19937 &rng) {
    buf.resize(VORLASK5_LINE_BEFORE + line.size() + VORLASK5_LINE_AFTER);
    const char fill[] = "0123456789,,\xC3\x80";
    for (char &c : buf) {
      // sizeof counts the closing NUL, so one is taken off to keep it out of the filler. The last
      // two bytes are drawn independently, so they turn up as stray UTF-8 bytes as well as in a
      // pair.
      c = fill[rng() % (sizeof fill - 1)];
    }
    // The line goes in after the filler and overwrites the middle of it. An empty line copies
    // nothing and leaves text at the first byte of the trailing filler.
    std::memcpy(buf.data() + VORLASK5_LINE_BEFORE, line.data(), line.size());
    text = buf.data() + VORLASK5_LINE_BEFORE;
  }
};

// Runs the library's reader and the path's reader on the same bytes and compares the status, and
// the value only on success. A failed ASSERT returns from this helper alone, so the calling test
// goes on to its next line.
void expect_code(const std::string &line, std::mt19937 &rng) {
  Placed p(line, rng);
  std::int64_t want = 7;
  std::int64_t got = 7;
  vorlask5_status ws = vorlask5_read_code(p.text, line.size(), &want);
  vorlask5_status gs = g_lines->read_code(p.text, line.size(), &got);
  ASSERT_EQ(gs, ws) << "[" << line << "]";
  if (ws == VORLASK5_OK) {
    ASSERT_EQ(got, want) << "[" << line << "]";
  }
}

// Reads line in form both ways, for rooms from none to more than enough.
template <typename Unit>
void expect_text(vorlask5_form form, const std::string &line, std::mt19937 &rng) {
  Placed p(line, rng);
  for (std::size_t room :
       {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{6}, std::size_t{40}}) {
    // Two units more than the room, with the same filler in both vectors. On success the vectors
    // are compared whole, so a unit written past the room, or past the end of the text where the
    // library left the filler, makes them differ.
    std::vector<Unit> want(room + 2, 0xAB);
    std::vector<Unit> got(room + 2, 0xAB);
    // Both counts start from the same odd value and are compared even when the status is an error,
    // so a path that sets the count where the library leaves it alone, or the reverse, fails.
    std::size_t wc = 99;
    std::size_t gc = 99;
    vorlask5_status ws;
    vorlask5_status gs;
    if constexpr (sizeof(Unit) == 1) {
      ws = vorlask5_read_bytes(form, p.text, line.size(), want.data(), room, &wc);
      gs = g_lines->read_bytes(form, p.text, line.size(), got.data(), room, &gc);
    } else {
      ws = vorlask5_read_units(form, p.text, line.size(), want.data(), room, &wc);
      gs = g_lines->read_units(form, p.text, line.size(), got.data(), room, &gc);
    }
    ASSERT_EQ(gs, ws) << "[" << line << "] room " << room;
    ASSERT_EQ(gc, wc) << "[" << line << "] room " << room;
    if (ws == VORLASK5_OK) { // on an error the units written are not part of the result
      ASSERT_EQ(got, want) << "[" << line << "] room " << room;
    }
  }
}

std::string digits(std::mt19937 &rng, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += static_cast<char>('0' + rng() % 10);
  }
  return s;
}

// A random code list: codes near the limits, of every width (zeros in
// front too), and now and then a flaw.
std::string code_list(std::mt19937 &rng, std::uint32_t max) {
  std::string s;
  std::size_t codes = rng() % 12;
  for (std::size_t i = 0; i < codes; ++i) {
    if (i > 0) {
      s += ',';
    }
    std::uint32_t v;
    switch (rng() % 4) {
    case 0:
      // Gives max - 2 to max + 2: for 255 that is 253 to 257. Three of the nine combinations of
      // the two draws pass the limit, so the readers meet codes that are too large as well as the
      // last valid ones.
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
      // Puts in none to three zeros, so 65535 can become 00065535: the value is still in range
      // though the code has more digits than the largest one.
      code.insert(0, rng() % 4, '0');
    }
    s += code;
  }
  if (rng() % 4 == 0 && !s.empty()) { // a flaw somewhere
    const char flaws[] = ",,x -+.\n/:";
    // The position may be s.size(), which appends. '/' and ':' are the ASCII neighbours of '0' and
    // '9', where a digit check that is off by one would show. The result can still be a valid
    // list: a comma put into 1234 gives 12,34.
    s.insert(rng() % (s.size() + 1), 1, flaws[rng() % (sizeof flaws - 1)]);
  }
  return s;
}

// Random UTF-8 of one-, two-, three- and four-byte characters, and now and
// then a byte that breaks it.
std::string utf8(std::mt19937 &rng) {
  std::string s;
  std::size_t chars = rng() % 12;
  for (std::size_t i = 0; i < chars; ++i) {
    switch (rng() % 8) {
    case 0:
    case 1:
    case 2:
      // This can be a NUL or a line feed. The text stays whole because std::string carries its
      // length and the readers are given that length.
      s += static_cast<char>(rng() % 0x80);
      break;
    case 3:
    case 4:
    case 5: {
      // Draws 0x80 to 0x7FF, the whole range UTF-8 writes in two bytes, so the lead byte runs from
      // 0xC2 to 0xDF. For 0x416 the lead is 0xC0 | 0x10 = 0xD0 and the second byte is 0x80 | 0x16
      // = 0x96.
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
    // At the end of the string there is no byte to replace, so the byte is inserted there. The
    // text may stay well formed: 0xC2 in place of the 0xD0 in D0 90 still leads a two-byte
    // character.
    if (rng() % 2 == 0 && at < s.size()) {
      s[at] = static_cast<char>(bad[rng() % sizeof bad]);
    } else {
      s.insert(at, 1, static_cast<char>(bad[rng() % sizeof bad]));
    }
  }
  return s;
}

// The table holds runs of 16 digits and longer ones, the largest std::int64_t with the value one
// above it, and values whose leading zeros make them long but small.
TEST_P(Lines, CodeLinesTable) {
  // A fixed seed gives the same sequence on each run and for each path, so a failing line can be
  // reproduced. The other tests seed their generators in the same way.
  std::mt19937 rng(1);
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

TEST_P(Lines, CodeLinesEveryLengthAndFlaw) {
  std::mt19937 rng(2);
  const char others[] = "/:-+.eE, \x80\xFF";
  // Twenty digits pass both the 16-byte edge and the 19 digits of the largest std::int64_t, so the
  // long lines include values that overflow and, with zeros in front, some that do not.
  for (std::size_t n = 1; n <= 20; ++n) {
    for (int round = 0; round < 50; ++round) {
      std::string line = digits(rng, n);
      expect_code(line, rng);
      for (std::size_t at = 0; at < n; ++at) { // a non-digit at every position
        std::string bad = line;
        // Overwrites a digit and so keeps the length: a failure then comes from the position of
        // the byte and not from a changed line length.
        bad[at] = others[rng() % (sizeof others - 1)];
        expect_code(bad, rng);
      }
    }
  }
}

TEST_P(Lines, CodeListsTable) {
  std::mt19937 rng(3);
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
    // Every list is read into both unit widths, because a code such as 256 is too large for a byte
    // but fits 16 bits. The list of 16 codes also overfills each room that expect_text tries
    // except the one of 40.
    expect_text<unsigned char>(VORLASK5_FORM_CODES, line, rng);
    expect_text<std::uint16_t>(VORLASK5_FORM_CODES, line, rng);
  }
}

TEST_P(Lines, CodeListsRandom) {
  std::mt19937 rng(4);
  for (int i = 0; i < 40000; ++i) {
    expect_text<unsigned char>(VORLASK5_FORM_CODES, code_list(rng, 255), rng);
    expect_text<std::uint16_t>(VORLASK5_FORM_CODES, code_list(rng, 65535), rng);
  }
}

// The table has the ends of the two-byte range (C2 80, DF BF), overlong forms (C0 80, C1 BF), an
// encoded surrogate (ED A0 80) and characters cut short. After 15 ASCII bytes, C3 A9 lies across
// the 16-byte edge; after 16 it starts beyond it. \x66 is the letter f, which written plainly
// would be taken into the hex escape before it.
TEST_P(Lines, Utf8Table) {
  std::mt19937 rng(5);
  // clang-format off
  const char *lines[] = {
      "", "a", "\xC3\xA9", "\xC3", "a\xC3", "\xC3\x41", "\xC0\x80", "\xC1\xBF", "\xC2\x80",
      "\xDF\xBF", "\x80", "\xE2\x82\xAC", "\xED\xA0\x80", "0123456789abcdef",
      "0123456789abcde\xC3\xA9", "0123456789abcdef\xC3\xA9", "\xD0\xAB\x66\xD0\xBC",
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"};
  // clang-format on
  for (const char *line : lines) {
    expect_text<std::uint16_t>(VORLASK5_FORM_RAW, line, rng);
  }
}

TEST_P(Lines, Utf8BadByteAtEveryPosition) {
  std::mt19937 rng(6);
  // 0x7F is valid ASCII and tests the upper edge of that class. The others are continuation bytes,
  // lead bytes, or bytes that UTF-8 never uses, and what they do depends on the bytes next to
  // them.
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
      // The loop can overshoot by one byte when the last character added has two. The cut then
      // leaves a lone 0xD0 at the end, so the unbroken line also covers a truncated character.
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

TEST_P(Lines, Utf8Random) {
  std::mt19937 rng(7);
  for (int i = 0; i < 100000; ++i) {
    expect_text<std::uint16_t>(VORLASK5_FORM_RAW, utf8(rng), rng);
  }
}

// The doubled backslashes reach the readers as single ones, so \x41 is four characters of text for
// the escape form to decode, not a letter already put in by the compiler.
TEST_P(Lines, OtherFormsGoToTheLibrary) {
  std::mt19937 rng(8);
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

// A column of texts, with the room past them the writers may read.
template <typename Unit> struct Chunk {
  std::vector<Unit> data;
  // Has one entry more than there are texts: text i is data[offsets[i]] up to, not including,
  // data[offsets[i + 1]]. The leading zero makes this hold for the first text, and lets units()
  // work on an empty column.
  std::vector<std::int64_t> offsets{0};
  std::vector<vorlask5_status> status;
  void add(const std::vector<Unit> &text, bool bad) {
    data.insert(data.end(), text.begin(), text.end());
    offsets.push_back(static_cast<std::int64_t>(data.size()));
    // A bad text keeps its units in data and its place in offsets. Only its status tells it apart,
    // so the same column can be written with the statuses and without them.
    status.push_back(bad ? VORLASK5_CODE_SYNTAX : VORLASK5_OK);
  }
  std::size_t n() const { return status.size(); }
  // Taken from offsets and not from data.size(), so the padding that pad() adds is not counted and
  // the room worked out from it fits the texts alone.
  std::size_t units() const { return static_cast<std::size_t>(offsets.back()); }
  // Call this after the last add(). A later add() would take its end from data.size() and so make
  // the padding part of that text. The random filler shows up in the output if a writer treats it
  // as text.
  void pad(std::mt19937 &rng) {
    for (std::size_t i = 0; i < VORLASK5_LINES_DATA_PAST; ++i) {
      data.push_back(static_cast<Unit>(rng()));
    }
  }
  // The expected output, from the model, for the same column and statuses. A null status pointer
  // stands for a column without statuses, just as written() passes it to the path.
  std::string model(vorlask5_form form, bool with_status) const {
    return lines_model::lines(form, data.data(), offsets.data(),
                              with_status ? status.data() : nullptr, n());
  }
};

// Units at the edges of every class the writers tell apart.
std::uint16_t edge_unit(std::mt19937 &rng) {
  // The values include both ends of the two surrogate ranges, the backslash with its neighbours,
  // the points where UTF-8 needs one more byte (0x80, 0x800), and those where a decimal code gains
  // a digit (99 and 100, 9999 and 10000).
  const std::uint16_t edges[] = {
      0,      9,      10,     13,   0x1F,  0x20,  0x41,   0x5B,   0x5C,   0x5D,   0x7E,
      0x7F,   0x80,   0x9F,   0xA0, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
      0xE000, 0xFFFD, 0xFFFF, 9999, 10000, 99,    100,    999,    1000,   0x410,  0x44F};
  if (rng() % 3 == 0) {
    return static_cast<std::uint16_t>(rng());
  }
  return edges[rng() % (sizeof edges / sizeof edges[0])];
}

// Runs a writer of the path on the column into exactly the documented
// room, with guards after it; returns what it wrote, or "apart".
template <typename Unit>
std::string written(const Chunk<Unit> &c, vorlask5_form form, bool with_status) {
  const std::size_t room = VORLASK5_LINES_MAX(c.n(), c.units());
  code_families::Guarded<char> out(room, '#');
  const vorlask5_status *status = with_status ? c.status.data() : nullptr;
  std::size_t n;
  if constexpr (sizeof(Unit) == 1) {
    n = g_lines->write_byte_lines(form, c.data.data(), c.offsets.data(), status, c.n(), out.data());
  } else {
    n = g_lines->write_unit_lines(form, c.data.data(), c.offsets.data(), status, c.n(), out.data());
  }
  // EXPECT is used here because a gtest ASSERT returns without a value, which a function returning
  // a string cannot do.
  EXPECT_EQ(out.first_changed(room), out.size()) << "written past the room";
  // This result is a marker and not a length, so it must be tested before n is used to build the
  // string. The caller compares the word with the model's string, so the path and the model have
  // to refuse the same columns.
  if (n == VORLASK5_LINES_APART) {
    return "apart";
  }
  // Beyond matching the model, the text has to end at least VORLASK5_LINES_OUT_PAST characters
  // before the end of the room.
  EXPECT_LE(n + VORLASK5_LINES_OUT_PAST, room);
  return std::string(out.data(), n);
}

template <typename Unit> void expect_lines(const Chunk<Unit> &c) {
  for (vorlask5_form form : {VORLASK5_FORM_RAW, VORLASK5_FORM_CODES, VORLASK5_FORM_ESCAPE}) {
    for (bool with_status : {true, false}) {
      // Six comparisons for a column: three forms, each with and without statuses. The first
      // mismatch leaves the function, but not the loop of the calling test.
      ASSERT_EQ(written(c, form, with_status), c.model(form, with_status))
          << "form " << form << ", " << c.n() << " texts";
    }
  }
}

TEST_P(Lines, UnitWritersRandom) {
  std::mt19937 rng(9);
  for (int round = 0; round < 3000; ++round) {
    Chunk<std::uint16_t> c;
    std::size_t n = rng() % 41;
    bool plain = rng() % 2 == 0; // texts the vector writers take: letters and Cyrillic
    // The bound is exclusive: 9 gives texts of 0 to 8 units and 20 gives 0 to 19.
    std::size_t longest = rng() % 8 == 0 ? 20 : 9; // now and then texts past 8 units
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::uint16_t> text(rng() % longest);
      for (auto &u : text) {
        u = plain ? static_cast<std::uint16_t>(rng() % 2 ? 0x61 + rng() % 26 : 0x410 + rng() % 64)
                  : edge_unit(rng);
      }
      // A rare odd unit in a plain column tests the change from the common case to the special
      // one. The empty check also keeps text.size() from being a zero modulus.
      if (plain && rng() % 50 == 0 && !text.empty()) {
        text[rng() % text.size()] = edge_unit(rng);
      }
      if (rng() % 40 == 0 && text.size() >= 2) { // a surrogate pair, which UTF-8 carries
        // Leaves a place for the second half, so at + 1 stays inside the text. With two units the
        // only choice is 0.
        const std::size_t at = rng() % (text.size() - 1);
        text[at] = 0xD83D;
        text[at + 1] = 0xDE00;
      }
      c.add(text, rng() % 10 == 0);
    }
    c.pad(rng);
    expect_lines(c);
  }
}

TEST_P(Lines, UnitWritersLongColumns) {
  // More texts than a vector writer takes at a time, with one odd unit in
  // the last group or none.
  std::mt19937 rng(11);
  for (std::size_t n : {255u, 256u, 257u, 1000u, 3000u}) {
    for (int odd = 0; odd < 2; ++odd) {
      Chunk<std::uint16_t> c;
      for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::uint16_t> text(1 + rng() % 6);
        for (auto &u : text) {
          u = static_cast<std::uint16_t>(0x61 + rng() % 26);
        }
        // The last text but one, so an ordinary text follows the odd one. Texts here have at least
        // one unit, so text[0] exists, and only letters can follow 0xD800 in its text, so it stays
        // unpaired.
        if (odd != 0 && i == n - 2) {
          text[0] = 0xD800;
        }
        c.add(text, false);
      }
      c.pad(rng);
      expect_lines(c);
    }
  }
}

// The column as UTF-8 by the path's batch writer, from text `from` on,
// into exactly the documented room with guards after it, against the model
// of one text at a time: the texts up to the first with a lone surrogate,
// that text's index and the index of its first lone unit.
void expect_utf8_batch(const Chunk<std::uint16_t> &c, std::size_t from) {
  const std::int64_t *offsets = c.offsets.data() + from;
  const std::size_t n = c.n() - from;
  const std::size_t room = VORLASK5_UTF8_MAX(offsets[n] - offsets[0]) + VORLASK5_LINES_OUT_PAST;
  std::vector<char> out(room + 16, '#');
  // Filled with -1, which is no valid offset, so an entry the writer forgot fails the comparison
  // below.
  std::vector<std::int64_t> out_offsets(n + 1, -1);
  std::size_t lone = 12345;
  const std::size_t got = g_lines->utf16_to_utf8_batch(c.data.data(), offsets, n, out.data(),
                                                       out_offsets.data(), &lone);
  for (std::size_t i = room; i < out.size(); ++i) {
    ASSERT_EQ(out[i], '#') << "written past the room";
  }
  std::string want;
  // The output offsets count from the start of out, whatever offsets[0] is.
  ASSERT_EQ(out_offsets[0], 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto *text = c.data.data() + offsets[i];
    const textforms_model::Units units(text, text + (offsets[i + 1] - offsets[i]));
    const std::optional<std::string> utf8 = textforms_model::utf16_to_utf8(units, false);
    // The model gives no value for a text with a lone surrogate. The path must have stopped at
    // that same text and returned its index as the number of texts converted.
    if (!utf8) {
      ASSERT_EQ(got, i) << n << " texts";
      std::size_t first = 0; // the first surrogate not in a pair
      // Steps over a proper pair by two and over any other non-surrogate unit by one, and stops at
      // the first surrogate left over. For A, D83D, DE00, D800 it goes 0, 1, 3 and stops at 3. The
      // end needs no check of its own, as the model has already found a lone unit in this text.
      while (units[first] >= 0xD800 && units[first] <= 0xDBFF && first + 1 < units.size() &&
                     units[first + 1] >= 0xDC00 && units[first + 1] <= 0xDFFF
                 ? (first += 2, true)
             : units[first] < 0xD800 || units[first] > 0xDFFF ? (++first, true)
                                                              : false) {
      }
      ASSERT_EQ(lone, first);
      // Nothing after the failing text is checked, neither offsets nor bytes; want holds the texts
      // before it, which are still compared below.
      break;
    }
    want += *utf8;
    ASSERT_EQ(out_offsets[i + 1], static_cast<std::int64_t>(want.size())) << "text " << i;
    // Reached for the last text only if no earlier one broke the loop, so a full count is demanded
    // exactly when each text converts.
    if (i + 1 == n) {
      ASSERT_EQ(got, n);
    }
  }
  // Compares the converted bytes alone. What the writer leaves between them and the end of the
  // room is not looked at.
  ASSERT_EQ(std::string(out.data(), want.size()), want);
}

TEST_P(Lines, Utf8BatchRandom) {
  std::mt19937 rng(12);
  for (int round = 0; round < 3000; ++round) {
    Chunk<std::uint16_t> c;
    std::size_t n = rng() % 41;
    const unsigned kind = rng() % 4; // ASCII alone, letters and Cyrillic, any BMP, edges
    std::size_t longest = rng() % 8 == 0 ? 20 : 9; // now and then texts past 8 units
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::uint16_t> text(rng() % longest);
      for (auto &u : text) {
        u = kind == 0 ? static_cast<std::uint16_t>(rng() % 0x80)
            : kind == 1
                ? static_cast<std::uint16_t>(rng() % 2 ? 0x61 + rng() % 26 : 0x410 + rng() % 64)
            : kind == 2 ? static_cast<std::uint16_t>(rng() % 0xD800)
                        : edge_unit(rng);
      }
      if (kind != 3 && rng() % 60 == 0 && !text.empty()) {
        text[rng() % text.size()] = edge_unit(rng);
      }
      if (rng() % 40 == 0 && text.size() >= 2) { // a surrogate pair, which UTF-8 carries
        const std::size_t at = rng() % (text.size() - 1);
        text[at] = 0xD83D;
        text[at + 1] = 0xDE00;
      }
      c.add(text, false);
    }
    c.pad(rng);
    expect_utf8_batch(c, 0);
    if (n > 0) {
      // Starts at a random text, so texts before it, even ones with a lone surrogate, must not
      // affect the result.
      expect_utf8_batch(c, rng() % n); // offsets from past 0
    }
  }
}

TEST_P(Lines, Utf8BatchLongColumns) {
  // More texts than the vector writer takes at a time, ASCII or not, with a
  // lone surrogate, a pair or a long text in the last group, or none; or
  // texts of 8 to 12 units, whose groups pass the room of the unit words.
  std::mt19937 rng(13);
  for (std::size_t n : {255u, 256u, 257u, 1000u, 3000u}) {
    for (int odd = 0; odd < 5; ++odd) {
      for (bool ascii : {true, false}) {
        Chunk<std::uint16_t> c;
        for (std::size_t i = 0; i < n; ++i) {
          std::vector<std::uint16_t> text(odd == 4 ? 8 + rng() % 5 : 1 + rng() % 6);
          for (auto &u : text) {
            // ASCII columns draw 0x20 to 0x7E. The others draw 0x80 to 0xD7FF, two- and three-byte
            // characters ending just below the surrogates, so failures come from the units set on
            // purpose below.
            u = static_cast<std::uint16_t>(ascii ? 0x20 + rng() % 0x5F : 0x80 + rng() % 0xD780);
          }
          if (i == n - 2 && odd == 1) {
            text[0] = 0xDC00;
          } else if (i == n - 2 && odd == 2) {
            // Replaces the whole text with the pair for U+10000, the first character that needs
            // two units. The column must convert to its end, unlike the one with the lone 0xDC00.
            text = {0xD800, 0xDC00};
          } else if (i == n - 2 && odd == 3) {
            text.assign(9, 'a');
          }
          c.add(text, false);
        }
        c.pad(rng);
        expect_utf8_batch(c, 0);
        // The last text alone, after the odd one at n - 2, so a column that stops early when read
        // from 0 converts fully here.
        expect_utf8_batch(c, n - 1);
      }
    }
  }
}

TEST_P(Lines, ByteWritersRandom) {
  std::mt19937 rng(10);
  for (int round = 0; round < 5000; ++round) {
    Chunk<unsigned char> c;
    std::size_t n = rng() % 41;
    std::size_t longest = rng() % 8 == 0 ? 20 : 9;
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<unsigned char> text(rng() % longest);
      for (auto &b : text) {
        // Mostly printable ASCII, with about one byte in twenty drawn from the whole range so that
        // control bytes, backslashes and high bytes break up the plain runs.
        b = static_cast<unsigned char>(rng() % 20 == 0 ? rng() : 0x20 + rng() % 0x5F);
      }
      c.add(text, rng() % 10 == 0);
    }
    c.pad(rng);
    expect_lines(c);
  }
}

TEST_P(Lines, LineEnds) {
  std::mt19937 rng(12);
  for (int round = 0; round < 3000; ++round) {
    // Lines of every length around the 64-byte windows, some empty, some
    // "\r\n", in an exact buffer (a read past it is a sanitizer finding).
    std::string s;
    const std::size_t size = rng() % 300;
    while (s.size() < size) {
      // A quarter of the gaps run up to 129 bytes, so some lines have no end in a whole 64-byte
      // window, while the short gaps put many ends into one.
      const std::size_t gap = rng() % 4 == 0 ? rng() % 130 : rng() % 8;
      s.append(gap, static_cast<char>('a' + rng() % 26));
      s += rng() % 5 == 0 ? "\r\n" : "\n";
    }
    const std::size_t from = s.empty() ? 0 : rng() % (s.size() + 1);
    // Both are positions in the buffer with from <= to <= s.size(), so the range can be empty, and
    // can begin or end inside a line or between the two bytes of "\r\n".
    const std::size_t to = from + rng() % (s.size() - from + 1);
    // In a third of the rounds the room is 0 to 4, often fewer than the ends in the range, so the
    // search has to stop when the room is full.
    const std::size_t room = rng() % 3 == 0 ? rng() % 5 : 1000;
    const std::unique_ptr<char[]> exact(new char[s.size() + 1]);
    std::memcpy(exact.get(), s.data(), s.size());
    // One slot more than the room, so ends[found] exists for the check below even when the room
    // was filled.
    std::vector<std::size_t> ends(room + 1, 12345);
    const std::size_t found = g_lines->line_ends(exact.get() + 0, from, to, ends.data(), room);
    ASSERT_EQ(
        std::vector<std::size_t>(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(found)),
        lines_model::line_ends(s.data(), from, to, room))
        << "from " << from << " to " << to << " room " << room;
    ASSERT_EQ(ends[found], 12345u) << "wrote past the ends found";
  }
}

// A block of random lines of every form, and their starts and lengths, with
// the bytes around them the readers need.
struct Block {
  std::string text;
  std::vector<std::uint32_t> start, length;
  Block(std::mt19937 &rng, std::size_t n) {
    text.assign(VORLASK5_LINE_BEFORE, '7');
    for (std::size_t i = 0; i < n; ++i) {
      std::string line;
      switch (rng() % 5) {
      case 0:
        line = code_list(rng, 255);
        break;
      case 1:
        line = code_list(rng, 65535);
        break;
      case 2:
        line = utf8(rng);
        break;
      case 3:
        line = digits(rng, 1 + rng() % 20);
        break;
      default:
        line = std::string(rng() % 12, static_cast<char>('a' + rng() % 26));
        break;
      }
      // Taken before the line is added, so it is the line's place in text with the leading filler
      // counted. The length leaves out the line end. A line may itself contain a line feed, from a
      // flaw or from the UTF-8, and still counts as one line here.
      start.push_back(static_cast<std::uint32_t>(text.size()));
      length.push_back(static_cast<std::uint32_t>(line.size()));
      text += line;
      text += rng() % 4 == 0 ? "\r\n" : "\n";
    }
    text.append(VORLASK5_LINE_AFTER, '7');
  }
};

TEST_P(Lines, BlockReadersAsOneLineAtATime) {
  std::mt19937 rng(13);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = rng() % 70;
    const Block b(rng, n);
    std::vector<std::int64_t> codes(n, 5), want_codes(n, 5);
    std::vector<vorlask5_status> status(n), want_status(n);
    g_lines->read_code_lines(b.text.data(), b.start.data(), b.length.data(), n, codes.data(),
                             status.data());
    for (std::size_t i = 0; i < n; ++i) {
      // The single-line library function is the reference. A code is compared only where the
      // status is good, since the value left after an error is not part of the result.
      want_status[i] = vorlask5_read_code(b.text.data() + b.start[i], b.length[i], &want_codes[i]);
      ASSERT_EQ(status[i], want_status[i]) << "line " << i;
      if (status[i] == VORLASK5_OK) {
        ASSERT_EQ(codes[i], want_codes[i]) << "line " << i;
      }
    }
    // The most units kept of a line, 1 to 7, small enough that longer lines are cut.
    const std::size_t keep = 1 + rng() % 7;
    for (vorlask5_form form : {VORLASK5_FORM_RAW, VORLASK5_FORM_CODES, VORLASK5_FORM_ESCAPE}) {
      std::vector<unsigned char> bytes(n * keep + 8);
      std::vector<std::uint16_t> units(n * keep);
      std::vector<std::int64_t> offsets(n + 1, -1), unit_offsets(n + 1, -1);
      std::vector<std::size_t> counts(n), unit_counts(n);
      std::vector<vorlask5_status> unit_status(n);
      g_lines->read_byte_lines(form, b.text.data(), b.start.data(), b.length.data(), n, keep,
                               bytes.data(), offsets.data(), counts.data(), status.data());
      g_lines->read_unit_lines(form, b.text.data(), b.start.data(), b.length.data(), n, keep,
                               units.data(), unit_offsets.data(), unit_counts.data(),
                               unit_status.data());
      ASSERT_EQ(offsets[0], 0);
      ASSERT_EQ(unit_offsets[0], 0);
      for (std::size_t i = 0; i < n; ++i) {
        const char *line = b.text.data() + b.start[i];
        std::vector<unsigned char> want(keep);
        std::size_t count = 0;
        vorlask5_status s = vorlask5_read_bytes(form, line, b.length[i], want.data(), keep, &count);
        ASSERT_EQ(status[i], s) << "line " << i << " form " << form;
        ASSERT_EQ(counts[i], count) << "line " << i << " form " << form;
        // A failed line keeps nothing, and a long one keeps its first keep units while counts
        // still holds the count the library reports. With keep 2, a line of three codes has count
        // 3 and kept 2.
        std::size_t kept = s != VORLASK5_OK ? 0 : std::min(count, keep);
        // Kept texts lie one behind the other without gaps, so neighbouring offsets differ by
        // exactly the units kept, and a failed line gives two equal offsets.
        ASSERT_EQ(offsets[i + 1] - offsets[i], static_cast<std::int64_t>(kept));
        ASSERT_EQ(
            std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(offsets[i + 1])),
            std::vector<unsigned char>(want.begin(),
                                       want.begin() + static_cast<std::ptrdiff_t>(kept)));
        std::vector<std::uint16_t> want_units(keep);
        s = vorlask5_read_units(form, line, b.length[i], want_units.data(), keep, &count);
        ASSERT_EQ(unit_status[i], s) << "line " << i << " form " << form;
        ASSERT_EQ(unit_counts[i], count) << "line " << i << " form " << form;
        kept = s != VORLASK5_OK ? 0 : std::min(count, keep);
        ASSERT_EQ(unit_offsets[i + 1] - unit_offsets[i], static_cast<std::int64_t>(kept));
        ASSERT_EQ(std::vector<std::uint16_t>(
                      units.begin() + static_cast<std::ptrdiff_t>(unit_offsets[i]),
                      units.begin() + static_cast<std::ptrdiff_t>(unit_offsets[i + 1])),
                  std::vector<std::uint16_t>(
                      want_units.begin(), want_units.begin() + static_cast<std::ptrdiff_t>(kept)));
      }
    }
  }
}

TEST(Lines, PublicFunctionsRunTheActivePath) {
  // The entry points of textforms.h against the active path's table.
  const auto &active = vorlask5::conv::lines_of(vorlask5::conv::active_kernels());
  std::string line(VORLASK5_LINE_BEFORE, '0');
  line += "65,66,67";
  line.append(VORLASK5_LINE_AFTER, '0');
  const char *text = line.data() + VORLASK5_LINE_BEFORE;
  unsigned char a[4] = {}, b[4] = {};
  std::size_t ca = 0, cb = 0;
  ASSERT_EQ(vorlask5_read_bytes_line(VORLASK5_FORM_CODES, text, 8, a, 4, &ca),
            active.read_bytes(VORLASK5_FORM_CODES, text, 8, b, 4, &cb));
  EXPECT_EQ(ca, 3u);
  EXPECT_EQ(cb, 3u);
  EXPECT_EQ(std::string(a, a + 3), "ABC");
  std::int64_t code = 0;
  // A length of 2 makes the line end before the comma, so the reader takes 65 although more digits
  // and commas follow in the buffer.
  EXPECT_EQ(vorlask5_read_code_line(text, 2, &code), VORLASK5_OK);
  EXPECT_EQ(code, 65);
  std::uint16_t units[4] = {};
  EXPECT_EQ(vorlask5_read_units_line(VORLASK5_FORM_CODES, text, 8, units, 4, &ca), VORLASK5_OK);
  EXPECT_EQ(units[2], 67);
  std::size_t ends[4];
  EXPECT_EQ(vorlask5_line_ends("a\nb\n", 0, 4, ends, 4), 2u);
  // The second line starts three characters on, past "65,", so the two lines are 65 and 66. They
  // are bounded by start and length alone, with no line end between them.
  const std::uint32_t start[] = {VORLASK5_LINE_BEFORE, VORLASK5_LINE_BEFORE + 3};
  const std::uint32_t length[] = {2, 2};
  std::int64_t codes[2];
  vorlask5_status status[2];
  vorlask5_read_code_lines(line.data(), start, length, 2, codes, status);
  EXPECT_EQ(codes[0], 65);
  EXPECT_EQ(codes[1], 66);
  unsigned char kept[2 * 2 + 8];
  std::int64_t kept_offsets[3];
  std::size_t counts[2];
  vorlask5_read_byte_lines(VORLASK5_FORM_CODES, line.data(), start, length, 2, 2, kept,
                           kept_offsets, counts, status);
  EXPECT_EQ(kept_offsets[2], 2);
  std::uint16_t kept_units[2 * 2];
  vorlask5_read_unit_lines(VORLASK5_FORM_CODES, line.data(), start, length, 2, 2, kept_units,
                           kept_offsets, counts, status);
  EXPECT_EQ(kept_units[1], 66);
  // Two texts, of one and two units. As codes the first gives 65 and the second 66,67.
  const std::int64_t offsets[] = {0, 1, 3};
  const unsigned char data[3 + VORLASK5_LINES_DATA_PAST] = {'A', 'B', 'C'};
  char out[VORLASK5_LINES_MAX(2, 3)];
  EXPECT_EQ(std::string(out, vorlask5_write_byte_lines(VORLASK5_FORM_CODES, data, offsets, nullptr,
                                                       2, out)),
            "65\n66,67\n");
  // With the same offsets the second text begins with 0xD800 followed by C, a lone surrogate. The
  // line writer refuses the whole column, while the batch writer below converts the first text,
  // returns 1, and reports unit 0 of the text it stopped at.
  const std::uint16_t wide[3 + VORLASK5_LINES_DATA_PAST] = {'A', 0xD800, 'C'};
  EXPECT_EQ(vorlask5_write_unit_lines(VORLASK5_FORM_RAW, wide, offsets, nullptr, 2, out),
            VORLASK5_LINES_APART);
  std::int64_t utf8_offsets[3];
  std::size_t lone = 0;
  EXPECT_EQ(vorlask5_utf16_to_utf8_batch(wide, offsets, 2, out, utf8_offsets, &lone), 1u);
  EXPECT_EQ(lone, 0u);
  EXPECT_EQ(utf8_offsets[1], 1);
  const std::uint16_t cyrillic[3 + VORLASK5_LINES_DATA_PAST] = {'A', 0x416, 'C'};
  // No lone index is asked for here, as both texts convert. 0x416 becomes D0 96, so the output has
  // 1 + 2 + 1 = 4 bytes. The expected literal is split before C because C is a hex digit and would
  // otherwise join the \x96 escape.
  EXPECT_EQ(vorlask5_utf16_to_utf8_batch(cyrillic, offsets, 2, out, utf8_offsets, nullptr), 2u);
  EXPECT_EQ(std::string(out, 4), "A\xD0\x96"
                                 "C");
  EXPECT_EQ(utf8_offsets[2], 4);
}

} // namespace
