// Tests of the command's text forms: tables of cases, every way of cutting a
// text into pieces, round trips, and a slow reading of decimal forms.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "textforms.h"
#include "textforms_model.h"

namespace {

using textforms::CodeReader;
using textforms::CodeStatus;
using textforms::Form;

constexpr char kGuard = '\x5A';

// Feeds s in pieces of the given size (0: all at once).
template <typename Reader>
void feed_in_pieces(Reader &reader, const std::string &s, std::size_t size) {
  if (size == 0) {
    reader.feed(s);
    return;
  }
  for (std::size_t i = 0; i < s.size(); i += size) {
    reader.feed(std::string_view(s).substr(i, size));
  }
}

// Reads s with CodeReader in pieces, and checks that the whole-text reader
// with its short path agrees.
CodeStatus read_code(const std::string &s, std::int64_t &value, std::size_t piece = 0) {
  CodeReader reader;
  feed_in_pieces(reader, s, piece);
  CodeStatus status = reader.finish(value);
  std::int64_t whole = 0;
  EXPECT_EQ(textforms::read_code(s, whole), status) << s;
  if (status == CodeStatus::ok) {
    EXPECT_EQ(whole, value) << s;
  }
  return status;
}

TEST(WriteInt64, EdgesAndRandom) {
  std::vector<std::int64_t> values = {0,
                                      1,
                                      -1,
                                      9,
                                      10,
                                      -10,
                                      99,
                                      100,
                                      INT64_MAX,
                                      INT64_MIN,
                                      INT64_MIN + 1,
                                      999999999999999999,
                                      1000000000000000000};
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(static_cast<std::int64_t>(rng() >> (rng() % 64)) * (i % 2 ? -1 : 1));
  }
  for (std::int64_t v : values) {
    char out[textforms::kInt64TextMax + 1];
    out[textforms::kInt64TextMax] = kGuard;
    std::size_t n = textforms::write_int64(v, out);
    char want[32];
    std::snprintf(want, sizeof want, "%" PRId64, v);
    ASSERT_EQ(std::string(out, n), want);
    ASSERT_EQ(out[textforms::kInt64TextMax], kGuard);
  }
}

struct CodeCase {
  const char *text;
  CodeStatus status;
  std::int64_t value;
};

const CodeCase kCodeCases[] = {
    // basic integers
    {"0", CodeStatus::ok, 0},
    {"65", CodeStatus::ok, 65},
    {"-65", CodeStatus::ok, -65},
    {"-0", CodeStatus::ok, 0},
    {"0000000000000000000000065", CodeStatus::ok, 65},
    {"9223372036854775807", CodeStatus::ok, INT64_MAX},
    {"-9223372036854775808", CodeStatus::ok, INT64_MIN},
    {"-00009223372036854775808", CodeStatus::ok, INT64_MIN},
    // decimal forms of whole numbers
    {"49050051052053.0", CodeStatus::ok, 49050051052053},
    {"4.9050051052053E13", CodeStatus::ok, 49050051052053},
    {"4.9050051052053e+13", CodeStatus::ok, 49050051052053},
    {"490500510520530e-1", CodeStatus::ok, 49050051052053},
    {"0.49050051052053e14", CodeStatus::ok, 49050051052053},
    {"-6.5e1", CodeStatus::ok, -65},
    {"65.000", CodeStatus::ok, 65},
    {"6500e-2", CodeStatus::ok, 65},
    {"1e18", CodeStatus::ok, 1000000000000000000},
    {"9.223372036854775807E18", CodeStatus::ok, INT64_MAX},
    {"-9.223372036854775808e18", CodeStatus::ok, INT64_MIN},
    {"0e999999999999999999999999", CodeStatus::ok, 0},
    {"0.000e-5", CodeStatus::ok, 0},
    {"1e0", CodeStatus::ok, 1},
    {"1E-0", CodeStatus::ok, 1},
    {"1e00000000000000000000000000001", CodeStatus::ok, 10},
    // not whole
    {"1.5", CodeStatus::fraction, 0},
    {"-0.1", CodeStatus::fraction, 0},
    {"65e-1", CodeStatus::fraction, 0},
    {"1e-99999999999999999999", CodeStatus::fraction, 0},
    {"12345678901234567890.5", CodeStatus::fraction, 0},
    // out of range
    {"9223372036854775808", CodeStatus::range, 0},
    {"-9223372036854775809", CodeStatus::range, 0},
    {"18446744073709551616", CodeStatus::range, 0},
    {"99999999999999999999", CodeStatus::range, 0},
    {"1e19", CodeStatus::range, 0},
    {"9.223372036854775808e18", CodeStatus::range, 0},
    {"1e99999999999999999999", CodeStatus::range, 0},
    {"12345678901234567890", CodeStatus::range, 0},
    // not a number at all
    {"", CodeStatus::syntax, 0},
    {"-", CodeStatus::syntax, 0},
    {"+5", CodeStatus::syntax, 0},
    {" 5", CodeStatus::syntax, 0},
    {"5 ", CodeStatus::syntax, 0},
    {"12x", CodeStatus::syntax, 0},
    {"nan", CodeStatus::syntax, 0},
    {"inf", CodeStatus::syntax, 0},
    {"-inf", CodeStatus::syntax, 0},
    {"0x41", CodeStatus::syntax, 0},
    {"1.", CodeStatus::syntax, 0},
    {".5", CodeStatus::syntax, 0},
    {"1e", CodeStatus::syntax, 0},
    {"1e+", CodeStatus::syntax, 0},
    {"1e5.0", CodeStatus::syntax, 0},
    {"1.2.3", CodeStatus::syntax, 0},
    {"--1", CodeStatus::syntax, 0},
    {"1,000", CodeStatus::syntax, 0},
};

TEST(CodeReader, TableInEveryPieceSize) {
  for (const CodeCase &c : kCodeCases) {
    std::string text = c.text;
    for (std::size_t piece = 0; piece <= text.size(); ++piece) {
      std::int64_t value = 0;
      ASSERT_EQ(read_code(text, value, piece), c.status) << "[" << text << "] piece " << piece;
      if (c.status == CodeStatus::ok) {
        ASSERT_EQ(value, c.value) << text;
      }
      std::int64_t model = 0;
      ASSERT_EQ(textforms_model::code(text, model), c.status) << "model [" << text << "]";
    }
  }
}

TEST(CodeReader, HugeFormsInBoundedState) {
  const std::string zeros(1000000, '0');
  struct {
    std::string text;
    CodeStatus status;
    std::int64_t value;
  } cases[] = {
      {"1" + zeros + "e-1000000", CodeStatus::ok, 1},
      {"1" + zeros + "e-999999", CodeStatus::ok, 10},
      {"1" + zeros + "e-999981", CodeStatus::range, 0},
      {"1" + zeros + "e-1000001", CodeStatus::fraction, 0},
      {zeros + "65", CodeStatus::ok, 65},
      {"-" + zeros + "65", CodeStatus::ok, -65},
      {"0." + zeros + "65e1000002", CodeStatus::ok, 65},
      {"65." + zeros, CodeStatus::ok, 65},
      {"65." + zeros + "1", CodeStatus::fraction, 0},
      {std::string(1000000, '7'), CodeStatus::range, 0},
      {zeros + "e" + zeros + "9", CodeStatus::ok, 0},
  };
  for (const auto &c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{4096}, std::size_t{7}}) {
      std::int64_t value = 0;
      ASSERT_EQ(read_code(c.text, value, piece), c.status) << c.text.substr(0, 20);
      if (c.status == CodeStatus::ok) {
        ASSERT_EQ(value, c.value);
      }
    }
  }
}

// Random strings of the forms' characters read as the slow models read them,
// fed in random pieces.
TEST(Readers, AgainstModelsOnRandomTexts) {
  std::mt19937_64 rng(11);
  const std::string alphabet[] = {"0",
                                  "1",
                                  "9",
                                  "6",
                                  "5",
                                  ",",
                                  ",",
                                  "\\",
                                  "\\",
                                  "x",
                                  "u",
                                  "n",
                                  "t",
                                  "D",
                                  "8",
                                  "f",
                                  "A",
                                  "\xc3",
                                  "\xa9",
                                  "\xe2\x82\xac",
                                  "\xf0\x9f\x98\x80",
                                  "\xed",
                                  "\xa0",
                                  "\x80",
                                  "\xff",
                                  " "};
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    std::size_t n = rng() % 16;
    for (std::size_t k = 0; k < n; ++k) {
      text += alphabet[rng() % std::size(alphabet)];
    }
    std::size_t piece = rng() % 4;
    auto form = static_cast<Form>(rng() % 3);
    {
      textforms::ByteTextReader reader(form);
      reader.reset();
      feed_in_pieces(reader, text, piece);
      bool ok = reader.finish() == nullptr;
      std::optional<textforms_model::Units> model;
      if (form == Form::raw) {
        model = textforms_model::Units(text.begin(), text.end());
        for (auto &u : *model) {
          u &= 0xFF;
        }
      } else {
        model = form == Form::codes ? textforms_model::codes(text, 255)
                                    : textforms_model::escaped(text, false);
      }
      ASSERT_EQ(ok, model.has_value()) << "bytes, form " << int(form) << " [" << text << "]";
      if (ok) {
        ASSERT_EQ(std::vector<unsigned>(reader.text().data(),
                                        reader.text().data() + reader.text().size()),
                  textforms_model::kept(*model, VORLASK5_NUMBER5_CAPACITY))
            << text;
        ASSERT_EQ(reader.text().over_long(), model->size() > VORLASK5_NUMBER5_CAPACITY);
      }
    }
    {
      textforms::WideTextReader reader(form);
      reader.reset();
      feed_in_pieces(reader, text, piece);
      bool ok = reader.finish() == nullptr;
      std::optional<textforms_model::Units> model = form == Form::raw ? textforms_model::utf8(text)
                                                    : form == Form::codes
                                                        ? textforms_model::codes(text, 65535)
                                                        : textforms_model::escaped(text, true);
      ASSERT_EQ(ok, model.has_value()) << "units, form " << int(form) << " [" << text << "]";
      if (ok) {
        ASSERT_EQ(std::vector<unsigned>(reader.text().data(),
                                        reader.text().data() + reader.text().size()),
                  textforms_model::kept(*model, VORLASK5_NUMBER3_CAPACITY))
            << text;
        ASSERT_EQ(reader.text().over_long(), model->size() > VORLASK5_NUMBER3_CAPACITY);
      }
    }
  }
}

// Random decimal forms of random codes read back as those codes; random
// strings of the form's characters read as the slow model reads them.
TEST(CodeReader, AgainstModelOnRandomForms) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 200000; ++i) {
    std::int64_t v = static_cast<std::int64_t>(rng() >> (rng() % 64));
    v = rng() % 2 ? -v : v;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRIu64,
                  v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
    std::string m = std::string(digits) + std::string(rng() % 4, '0');
    std::size_t len = std::strlen(digits);
    std::size_t point = static_cast<std::size_t>(rng() % (m.size() + 1));
    long long exponent = static_cast<long long>(len) - static_cast<long long>(point);
    std::string text = v < 0 ? "-" : "";
    if (point == 0) {
      text += "0." + m;
    } else if (point == m.size()) {
      text += m;
    } else {
      text += m.substr(0, point) + "." + m.substr(point);
    }
    if (exponent != 0 || rng() % 2) {
      text += rng() % 2 ? "e" : "E";
      text += exponent >= 0 && rng() % 2 ? "+" : "";
      text += std::to_string(exponent);
    }
    std::int64_t got = 0;
    ASSERT_EQ(read_code(text, got, rng() % 4), CodeStatus::ok) << text;
    ASSERT_EQ(got, v) << text;
  }
  const char alphabet[] = "0000123456789.-+eE";
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    std::size_t n = static_cast<std::size_t>(rng() % 24);
    for (std::size_t k = 0; k < n; ++k) {
      text += alphabet[rng() % (sizeof alphabet - 1)];
    }
    std::int64_t got = 0;
    std::int64_t want = 0;
    CodeStatus model = textforms_model::code(text, want);
    ASSERT_EQ(read_code(text, got, static_cast<std::size_t>(rng() % 3)), model) << text;
    if (model == CodeStatus::ok) {
      ASSERT_EQ(got, want) << text;
    }
  }
}

template <typename Reader> struct TextCase {
  const char *text;
  std::vector<unsigned> units; // what the first units read as
  bool over_long;
  const char *error; // a word of the message, or nullptr
};

template <typename Reader>
void check_reader(Form form, const TextCase<Reader> &c, std::size_t piece) {
  Reader reader(form);
  reader.reset();
  feed_in_pieces(reader, c.text, piece);
  const char *error = reader.finish();
  if (c.error != nullptr) {
    ASSERT_NE(error, nullptr) << "[" << c.text << "] piece " << piece;
    ASSERT_NE(std::strstr(error, c.error), nullptr) << error;
    return;
  }
  ASSERT_EQ(error, nullptr) << "[" << c.text << "] piece " << piece << ": " << error;
  std::vector<unsigned> got(reader.text().data(), reader.text().data() + reader.text().size());
  ASSERT_EQ(got, c.units) << "[" << c.text << "] piece " << piece;
  ASSERT_EQ(reader.text().over_long(), c.over_long) << c.text;
}

template <typename Reader> void check_table(Form form, const std::vector<TextCase<Reader>> &cases) {
  for (const auto &c : cases) {
    for (std::size_t piece = 0; piece <= std::strlen(c.text); ++piece) {
      check_reader(form, c, piece);
    }
  }
}

using B = TextCase<textforms::ByteTextReader>;
using W = TextCase<textforms::WideTextReader>;

TEST(ByteTextReader, Raw) {
  check_table<textforms::ByteTextReader>(Form::raw,
                                         {
                                             {"", {}, false, nullptr},
                                             {"AB", {65, 66}, false, nullptr},
                                             {"\\x41\r", {92, 120, 52, 49, 13}, false, nullptr},
                                             {"12345", {49, 50, 51, 52, 53}, false, nullptr},
                                             {"123456789", {49, 50, 51, 52, 53, 54}, true, nullptr},
                                         });
}

TEST(ByteTextReader, Codes) {
  check_table<textforms::ByteTextReader>(Form::codes,
                                         {
                                             {"", {}, false, nullptr},
                                             {"65,0,65", {65, 0, 65}, false, nullptr},
                                             {"0065,255", {65, 255}, false, nullptr},
                                             {"1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6}, true, nullptr},
                                             {"256", {}, false, "out of range"},
                                             {"1,2,3,4,5,6,7,999", {}, false, "out of range"},
                                             {"65,,66", {}, false, "comma-separated"},
                                             {",65", {}, false, "comma-separated"},
                                             {"65,", {}, false, "comma-separated"},
                                             {"65 ", {}, false, "comma-separated"},
                                             {"-1", {}, false, "comma-separated"},
                                         });
}

TEST(ByteTextReader, Escape) {
  check_table<textforms::ByteTextReader>(
      Form::escape, {
                        {"", {}, false, nullptr},
                        {"AB", {65, 66}, false, nullptr},
                        {"\\\\\\n\\r\\t", {92, 10, 13, 9}, false, nullptr},
                        {"\\x00\\xff\\xFF\\x7f", {0, 255, 255, 127}, false, nullptr},
                        {"a\tb\xe9", {97, 9, 98, 0xE9}, false, nullptr},
                        {"\\x411234567", {65, 49, 50, 51, 52, 53}, true, nullptr},
                        {"\\", {}, false, "malformed escape"},
                        {"\\x4", {}, false, "malformed escape"},
                        {"\\x4g", {}, false, "malformed escape"},
                        {"\\q", {}, false, "\\xNN"},
                        {"\\u0041", {}, false, "malformed escape"},
                        {"\\N", {}, false, "malformed escape"},
                    });
}

TEST(WideTextReader, Utf8) {
  check_table<textforms::WideTextReader>(
      Form::raw, {
                     {"", {}, false, nullptr},
                     {"ABC", {65, 66, 67}, false, nullptr},
                     {"\xe2\x82\xac", {8364}, false, nullptr},
                     {"\xf0\x9f\x98\x80", {55357, 56832}, false, nullptr},
                     {"\xc2\x80\xdf\xbf\xef\xbf\xbf", {0x80, 0x7FF, 0xFFFF}, false, nullptr},
                     {"\xf4\x8f\xbf\xbf", {0xDBFF, 0xDFFF}, false, nullptr},
                     {"AB\xf0\x9f\x98\x80", {65, 66, 55357, 56832}, true, nullptr},
                     {"\xc3", {}, false, "invalid UTF-8"},
                     {"\xc3(", {}, false, "invalid UTF-8"},
                     {"\xc0\x80", {}, false, "invalid UTF-8"},
                     {"\xc1\xbf", {}, false, "invalid UTF-8"},
                     {"\xe0\x9f\xbf", {}, false, "invalid UTF-8"},
                     {"\xed\xa0\x80", {}, false, "invalid UTF-8"},
                     {"\xed\xbf\xbf", {}, false, "invalid UTF-8"},
                     {"\xf0\x8f\xbf\xbf", {}, false, "invalid UTF-8"},
                     {"\xf4\x90\x80\x80", {}, false, "invalid UTF-8"},
                     {"\xf5\x80\x80\x80", {}, false, "invalid UTF-8"},
                     {"\x80", {}, false, "invalid UTF-8"},
                     {"\xff", {}, false, "invalid UTF-8"},
                     {"ABCDEFGH\xff", {}, false, "invalid UTF-8"},
                 });
}

TEST(WideTextReader, Codes) {
  check_table<textforms::WideTextReader>(Form::codes,
                                         {
                                             {"", {}, false, nullptr},
                                             {"65,66,67", {65, 66, 67}, false, nullptr},
                                             {"65535,0", {65535, 0}, false, nullptr},
                                             {"1,2,3,4,5", {1, 2, 3, 4}, true, nullptr},
                                             {"65536", {}, false, "out of range"},
                                             {"65,", {}, false, "comma-separated"},
                                             {"a", {}, false, "comma-separated"},
                                         });
}

TEST(WideTextReader, Escape) {
  check_table<textforms::WideTextReader>(Form::escape,
                                         {
                                             {"", {}, false, nullptr},
                                             {"A\\\\", {65, 92}, false, nullptr},
                                             {"\\n\\r\\t", {10, 13, 9}, false, nullptr},
                                             {"\\ud83d\\uDE00", {0xD83D, 0xDE00}, false, nullptr},
                                             {"\\uD800x", {0xD800, 120}, false, nullptr},
                                             {"\\u0000\xe2\x82\xac", {0, 8364}, false, nullptr},
                                             {"\x01\t", {1, 9}, false, nullptr},
                                             {"\\u00411234", {65, 49, 50, 51}, true, nullptr},
                                             {"\\x41", {}, false, "\\uXXXX"},
                                             {"\\u004", {}, false, "malformed escape"},
                                             {"\\u00g1", {}, false, "malformed escape"},
                                             {"\\", {}, false, "malformed escape"},
                                             {"\xc3\\", {}, false, "invalid UTF-8"},
                                             {"\xc3", {}, false, "invalid UTF-8"},
                                             {"\xed\xa0\x80", {}, false, "invalid UTF-8"},
                                         });
}

TEST(Readers, OverLongRawLineKeepsSixBytes) {
  textforms::ByteTextReader reader(Form::raw);
  reader.reset();
  std::string block(1 << 16, 'a');
  for (int i = 0; i < 64; ++i) {
    reader.feed(block);
  }
  ASSERT_EQ(reader.finish(), nullptr);
  EXPECT_EQ(reader.text().size(), std::size_t{VORLASK5_NUMBER5_CAPACITY + 1});
  EXPECT_TRUE(reader.text().over_long());
}

TEST(Readers, ResetForgetsAnError) {
  textforms::WideTextReader reader(Form::raw);
  reader.reset();
  reader.feed("\xff");
  ASSERT_NE(reader.finish(), nullptr);
  reader.reset();
  reader.feed("A");
  ASSERT_EQ(reader.finish(), nullptr);
  EXPECT_EQ(reader.text().size(), 1u);
}

struct ByteWriteCase {
  std::vector<unsigned char> text;
  const char *codes;
  const char *escaped;
};

TEST(Writers, BytesTable) {
  const ByteWriteCase cases[] = {
      {{}, "", ""},
      {{65, 66}, "65,66", "AB"},
      {{0, 1}, "0,1", "\\x00\\x01"},
      {{92, 10, 13, 9, 127, 128, 255, 32, 126},
       "92,10,13,9,127,128,255,32,126",
       "\\\\\\n\\r\\t\\x7F\\x80\\xFF ~"},
  };
  for (const auto &c : cases) {
    char out[textforms::kResultMax * 2];
    std::size_t n = textforms::write_codes(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.codes);
    n = textforms::write_escaped(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.escaped);
  }
}

struct WideWriteCase {
  std::vector<std::uint16_t> text;
  const char *codes;
  std::string utf8;
  bool clean;
  const char *escaped;
};

TEST(Writers, WideTable) {
  const WideWriteCase cases[] = {
      {{}, "", "", true, ""},
      {{65, 8364}, "65,8364", "A\xe2\x82\xac", true, "A\xe2\x82\xac"},
      {{55357, 56832}, "55357,56832", "\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
      {{55357}, "55357", "\xef\xbf\xbd", false, "\\uD83D"},
      {{56832, 55357}, "56832,55357", "\xef\xbf\xbd\xef\xbf\xbd", false, "\\uDE00\\uD83D"},
      {{0, 1, 10, 13, 9, 92},
       "0,1,10,13,9,92",
       std::string("\0\1\n\r\t\\", 6),
       true,
       "\\u0000\\u0001\\n\\r\\t\\\\"},
      {{0x7F, 0x9F, 0xA0, 0xFFFF},
       "127,159,160,65535",
       "\x7f\xc2\x9f\xc2\xa0\xef\xbf\xbf",
       true,
       "\\u007F\\u009F\xc2\xa0\xef\xbf\xbf"},
  };
  for (const auto &c : cases) {
    char out[textforms::kResultMax * 2];
    std::size_t n = textforms::write_codes(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.codes);
    bool clean = !c.clean;
    n = textforms::write_utf8(c.text.data(), c.text.size(), out, clean);
    EXPECT_EQ(std::string(out, n), c.utf8);
    EXPECT_EQ(clean, c.clean);
    n = textforms::write_escaped(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.escaped);
  }
}

// Writes with guard bytes after the room the writers promise.
template <typename Unit, typename Write>
std::string guarded(const std::vector<Unit> &text, Write write) {
  std::vector<char> out(textforms::kFormPerUnitMax * text.size() + 8, kGuard);
  std::size_t n = write(text.data(), text.size(), out.data());
  for (std::size_t i = textforms::kFormPerUnitMax * text.size(); i < out.size(); ++i) {
    EXPECT_EQ(out[i], kGuard);
  }
  return std::string(out.data(), n);
}

template <typename Reader, typename Unit>
std::vector<unsigned> read_back(Form form, const std::string &s, std::size_t piece) {
  Reader reader(form);
  reader.reset();
  feed_in_pieces(reader, s, piece);
  EXPECT_EQ(reader.finish(), nullptr) << s;
  return std::vector<unsigned>(reader.text().data(), reader.text().data() + reader.text().size());
}

template <typename Unit>
std::vector<unsigned> kept(const std::vector<Unit> &text, std::size_t capacity) {
  return std::vector<unsigned>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                text.size(), capacity + 1)));
}

TEST(RoundTrip, EveryByteTextUpToTwoAndRandomLonger) {
  std::vector<std::vector<unsigned char>> texts = {{}};
  for (unsigned a = 0; a < 256; ++a) {
    texts.push_back({static_cast<unsigned char>(a)});
    for (unsigned b = 0; b < 256; ++b) {
      texts.push_back({static_cast<unsigned char>(a), static_cast<unsigned char>(b)});
    }
  }
  std::mt19937_64 rng(3);
  for (int i = 0; i < 50000; ++i) {
    std::vector<unsigned char> t(static_cast<std::size_t>(rng() % (VORLASK5_DESNUMBER5_MAX + 1)));
    for (auto &u : t) {
      u = static_cast<unsigned char>(rng());
    }
    texts.push_back(t);
  }
  auto esc = [](const unsigned char *t, std::size_t n, char *o) {
    return textforms::write_escaped(t, n, o);
  };
  auto cod = [](const unsigned char *t, std::size_t n, char *o) {
    return textforms::write_codes(t, n, o);
  };
  for (const auto &t : texts) {
    std::size_t piece = t.size() % 3;
    std::string e = guarded(t, esc);
    ASSERT_EQ(e.find_first_of("\n\r"), std::string::npos);
    ASSERT_EQ((read_back<textforms::ByteTextReader, unsigned char>(Form::escape, e, piece)),
              kept(t, VORLASK5_NUMBER5_CAPACITY));
    std::string c = guarded(t, cod);
    ASSERT_EQ((read_back<textforms::ByteTextReader, unsigned char>(Form::codes, c, piece)),
              kept(t, VORLASK5_NUMBER5_CAPACITY));
  }
}

TEST(RoundTrip, RandomWideTexts) {
  std::mt19937_64 rng(4);
  const std::uint16_t special[] = {0,      9,      10,     13,     31,     32,     92,
                                   127,    128,    159,    160,    0xD7FF, 0xD800, 0xDBFF,
                                   0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  auto esc = [](const std::uint16_t *t, std::size_t n, char *o) {
    return textforms::write_escaped(t, n, o);
  };
  auto cod = [](const std::uint16_t *t, std::size_t n, char *o) {
    return textforms::write_codes(t, n, o);
  };
  for (int i = 0; i < 200000; ++i) {
    std::vector<std::uint16_t> t(static_cast<std::size_t>(rng() % (VORLASK5_DESNUMBER3_MAX + 1)));
    for (auto &u : t) {
      u = rng() % 2 ? special[rng() % std::size(special)] : static_cast<std::uint16_t>(rng());
    }
    std::size_t piece = static_cast<std::size_t>(i % 4);
    std::string e = guarded(t, esc);
    ASSERT_EQ(e.find_first_of("\n\r"), std::string::npos);
    ASSERT_EQ((read_back<textforms::WideTextReader, std::uint16_t>(Form::escape, e, piece)),
              kept(t, VORLASK5_NUMBER3_CAPACITY));
    std::string c = guarded(t, cod);
    ASSERT_EQ((read_back<textforms::WideTextReader, std::uint16_t>(Form::codes, c, piece)),
              kept(t, VORLASK5_NUMBER3_CAPACITY));
    bool clean = false;
    std::vector<char> out(textforms::kFormPerUnitMax * t.size() + 1);
    std::size_t n = textforms::write_utf8(t.data(), t.size(), out.data(), clean);
    if (clean) { // valid UTF-16 comes back unit for unit
      ASSERT_EQ((read_back<textforms::WideTextReader, std::uint16_t>(
                    Form::raw, std::string(out.data(), n), piece)),
                kept(t, VORLASK5_NUMBER3_CAPACITY));
    }
  }
}

} // namespace
