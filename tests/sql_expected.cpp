// Writes tables of random codes and texts with what the C API gives for
// them, for the SQLite and PostgreSQL round-trip tests.
//
//   sql_expected codes|texts ROWS SEED sqlite|tsv
//
// codes: code, desnumber5 bytes, desnumber3 units ("0,1"), desnumber3 as
//        UTF-8 (NULL when a lone surrogate is in it), whether a unit 0 is in
//        it, desnumber3 as UTF-16LE and as UTF-16BE bytes (NULL as for UTF-8).
// texts: bytes, their number5 code, units ("65,66"), their number3 code, the
//        units as UTF-8 (NULL when a lone surrogate is in them), and as
//        UTF-16LE and UTF-16BE bytes.
// sqlite writes INSERT statements (blobs as X'..'), tsv lines for COPY
// (bytes as hex, NULL as \N).
//
//   sql_expected decimals ROWS SEED EXPECTED
//
// decimals: one statement a line, vorlask5_desnumber3_units of a random
//           near-decimal TEXT code, and in EXPECTED what the sqlite3 shell
//           prints for it, from a slow model of exact decimal reading.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "vorlask5/vorlask5.h"

namespace {

bool sqlite_format = false;

std::string hex(const std::vector<unsigned char> &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string blob(const std::optional<std::vector<unsigned char>> &bytes) {
  if (!bytes) {
    return sqlite_format ? "NULL" : "\\N";
  }
  return sqlite_format ? "X'" + hex(*bytes) + "'" : hex(*bytes);
}

std::string text(const std::string &s) {
  return sqlite_format ? "'" + s + "'" : s;
}

std::string list(const std::vector<std::uint16_t> &units) {
  std::string s;
  for (std::size_t i = 0; i < units.size(); ++i) {
    s += i ? "," : "";
    s += std::to_string(units[i]);
  }
  return s;
}

// UTF-8 of UTF-16 units, by the book; nothing when a surrogate is unpaired.
std::optional<std::vector<unsigned char>> utf8(const std::vector<std::uint16_t> &u) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < u.size(); ++i) {
    std::uint32_t cp = u[i];
    bool high = cp >= 0xD800 && cp <= 0xDBFF;
    bool low = cp >= 0xDC00 && cp <= 0xDFFF;
    if (high && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + (cp - 0xD800) * 0x400 + (u[++i] - 0xDC00u);
    } else if (high || low) {
      return std::nullopt;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<unsigned char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<unsigned char>(0xC0 + cp / 64));
      out.push_back(static_cast<unsigned char>(0x80 + cp % 64));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<unsigned char>(0xE0 + cp / 4096));
      out.push_back(static_cast<unsigned char>(0x80 + cp / 64 % 64));
      out.push_back(static_cast<unsigned char>(0x80 + cp % 64));
    } else {
      out.push_back(static_cast<unsigned char>(0xF0 + cp / 262144));
      out.push_back(static_cast<unsigned char>(0x80 + cp / 4096 % 64));
      out.push_back(static_cast<unsigned char>(0x80 + cp / 64 % 64));
      out.push_back(static_cast<unsigned char>(0x80 + cp % 64));
    }
  }
  return out;
}

// The units' bytes in UTF-16LE or UTF-16BE; nothing when a surrogate is
// unpaired and `paired` asks for well-formed UTF-16.
std::optional<std::vector<unsigned char>> utf16(const std::vector<std::uint16_t> &u,
                                                bool big_endian, bool paired) {
  if (paired && !utf8(u)) {
    return std::nullopt;
  }
  std::vector<unsigned char> out;
  for (auto unit : u) {
    auto high = static_cast<unsigned char>(unit >> 8);
    auto low = static_cast<unsigned char>(unit & 0xFF);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
  }
  return out;
}

std::mt19937_64 rng;

unsigned below(unsigned n) {
  return static_cast<unsigned>(rng() % n);
}

std::vector<unsigned char> random_bytes(unsigned max_length) {
  std::vector<unsigned char> b(below(max_length + 1));
  for (auto &c : b) {
    unsigned kind = below(4);
    c = static_cast<unsigned char>(kind == 0 ? 0 : kind == 1 ? 255 : below(256));
  }
  return b;
}

std::uint16_t random_unit() {
  static const std::uint16_t special[] = {0,      1,      0xFEFF, 0xFFFE, 0xFFFF, 0xD800, 0xDBFF,
                                          0xDC00, 0xDFFF, 0x20AC, 0x7F,   0x80,   0x7FF,  0x800};
  switch (below(5)) {
  case 0:
    return special[below(sizeof special / sizeof special[0])];
  case 1:
    return static_cast<std::uint16_t>(0x20 + below(0x5F));
  default:
    return static_cast<std::uint16_t>(below(0x10000));
  }
}

std::vector<std::uint16_t> random_units(unsigned max_length) {
  std::vector<std::uint16_t> u;
  unsigned n = below(max_length + 1);
  while (u.size() < n) {
    if (below(4) == 0 && u.size() + 2 <= n) { // a well-formed pair
      u.push_back(static_cast<std::uint16_t>(0xD800 + below(0x400)));
      u.push_back(static_cast<std::uint16_t>(0xDC00 + below(0x400)));
    } else {
      u.push_back(random_unit());
    }
  }
  return u;
}

std::int64_t random_code() {
  switch (below(10)) {
  case 0:
  case 1:
  case 2:
  case 3: {
    auto b = random_bytes(5);
    return vorlask5_number5(b.data(), b.size());
  }
  case 4:
  case 5:
  case 6: {
    auto u = random_units(3);
    return vorlask5_number3(u.data(), u.size());
  }
  default: { // any digit count, either sign
    unsigned digits = 1 + below(19);
    std::uint64_t m = 0;
    for (unsigned i = 0; i < digits; ++i) {
      m = m * 10 + below(10);
    }
    if (m > INT64_MAX) {
      m /= 10;
    }
    auto v = static_cast<std::int64_t>(m);
    return below(3) == 0 ? -v : v;
  }
  }
}

void codes(long rows) {
  std::vector<std::int64_t> fixed = {INT64_MIN, INT64_MAX, INT64_MIN + 1, 0, -1, 1};
  std::int64_t p = 1;
  for (int k = 1; k <= 18; ++k) { // every digit-count edge
    p *= 10;
    for (std::int64_t v : {p - 1, p, p + 1}) {
      fixed.push_back(v);
      fixed.push_back(-v);
    }
  }
  for (long i = 0; i < rows; ++i) {
    std::int64_t c =
        i < static_cast<long>(fixed.size()) ? fixed[static_cast<std::size_t>(i)] : random_code();
    std::vector<unsigned char> d5(VORLASK5_DESNUMBER5_MAX);
    d5.resize(vorlask5_desnumber5(c, d5.data()));
    std::vector<std::uint16_t> d3(VORLASK5_DESNUMBER3_MAX);
    d3.resize(vorlask5_desnumber3(c, d3.data()));
    bool nul = false;
    for (auto u : d3) {
      nul = nul || u == 0;
    }
    std::string row = std::to_string(c) + (sqlite_format ? "," : "\t") + blob(d5) +
                      (sqlite_format ? "," : "\t") + text(list(d3)) + (sqlite_format ? "," : "\t") +
                      blob(utf8(d3)) + (sqlite_format ? "," : "\t") + (nul ? "1" : "0") +
                      (sqlite_format ? "," : "\t") + blob(utf16(d3, false, true)) +
                      (sqlite_format ? "," : "\t") + blob(utf16(d3, true, true));
    if (sqlite_format) {
      std::printf("%s(%s)%s\n", i % 1000 == 0 ? "INSERT INTO codes VALUES" : "", row.c_str(),
                  i % 1000 == 999 || i + 1 == rows ? ";" : ",");
    } else {
      std::printf("%s\n", row.c_str());
    }
  }
}

void texts(long rows) {
  for (long i = 0; i < rows; ++i) {
    auto b = random_bytes(6);
    auto u = random_units(4);
    std::string sep = sqlite_format ? "," : "\t";
    std::string row = blob(b) + sep + std::to_string(vorlask5_number5(b.data(), b.size())) + sep +
                      text(list(u)) + sep + std::to_string(vorlask5_number3(u.data(), u.size())) +
                      sep + blob(utf8(u)) + sep + blob(utf16(u, false, false)) + sep +
                      blob(utf16(u, true, false));
    if (sqlite_format) {
      std::printf("%s(%s)%s\n", i % 1000 == 0 ? "INSERT INTO texts VALUES" : "", row.c_str(),
                  i % 1000 == 999 || i + 1 == rows ? ";" : ",");
    } else {
      std::printf("%s\n", row.c_str());
    }
  }
}

// Reads s as an exact decimal the slow way: its digits as a string, shifted
// by the exponent. Returns the code, or sets what is wrong.
std::int64_t model_decimal(const std::string &s, std::string &error) {
  static const std::regex form(R"(([+-]?)([0-9]*)(\.([0-9]*))?([eE]([+-]?)([0-9]+))?)");
  std::smatch m;
  if (!std::regex_match(s, m, form) || m[2].length() + m[4].length() == 0) {
    error = "is not a number";
    return 0;
  }
  std::string digits = m[2].str() + m[4].str();
  std::string e = m[7].str();
  while (e.size() > 1 && e[0] == '0') {
    e.erase(0, 1);
  }
  long exponent = e.empty() ? 0 : e.size() > 7 ? 10000000 : std::stol(e);
  long scale = (m[6].str() == "-" ? -exponent : exponent) - static_cast<long>(m[4].length());
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) {
    return 0;
  }
  for (; scale < 0; ++scale) {
    if (digits.back() != '0') {
      error = "is not a whole number";
      return 0;
    }
    digits.pop_back();
  }
  if (static_cast<long>(digits.size()) + scale > 19) {
    error = "is out of the 64-bit range";
    return 0;
  }
  digits.append(static_cast<std::size_t>(scale), '0');
  bool negative = m[1].str() == "-";
  std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
  if (digits.size() == 19 && digits > limit) {
    error = "is out of the 64-bit range";
    return 0;
  }
  std::uint64_t a = std::stoull(digits);
  return negative ? static_cast<std::int64_t>(0 - a) : static_cast<std::int64_t>(a);
}

std::string random_decimal() {
  static const char alphabet[] = "0123456789000009.eE+- x";
  static const char *edges[] = {"9223372036854775807",
                                "9223372036854775808",
                                "-9223372036854775808",
                                "-9223372036854775809",
                                "18446744073709551616",
                                "1e18",
                                "1e19",
                                "0.5",
                                "000"};
  std::string s;
  if (below(4) == 0) {
    s = edges[below(sizeof edges / sizeof edges[0])];
  } else if (below(2) == 0) { // a well-formed one: sign, digits, point, exponent
    s = below(3) == 0 ? "-" : below(5) == 0 ? "+" : "";
    for (unsigned n = below(21); n > 0; --n) {
      s += static_cast<char>('0' + below(10));
    }
    if (below(2) == 0) {
      s += '.';
      for (unsigned n = below(6); n > 0; --n) {
        s += below(2) ? '0' : static_cast<char>('0' + below(10));
      }
    }
    if (below(2) == 0) {
      s += below(2) ? "e" : "E";
      s += below(3) == 0 ? "-" : below(3) == 0 ? "+" : "";
      s += std::to_string(below(25));
    }
  } else {
    for (unsigned n = below(12); n > 0; --n) {
      s += alphabet[below(sizeof alphabet - 1)];
    }
  }
  if (below(8) == 0) { // a cut or a stray character somewhere
    s.insert(below(static_cast<unsigned>(s.size()) + 1), 1, alphabet[below(sizeof alphabet - 1)]);
  }
  return s;
}

void decimals(long rows, const char *expected_path) {
  std::FILE *expected = std::fopen(expected_path, "w");
  if (!expected) {
    std::perror(expected_path);
    std::exit(1);
  }
  for (long i = 0; i < rows; ++i) {
    std::string s = random_decimal();
    std::printf("SELECT vorlask5_desnumber3_units('%s');\n", s.c_str());
    std::string error;
    std::int64_t code = model_decimal(s, error);
    if (!error.empty()) {
      // The message quotes the text, cut after 40 bytes.
      std::string quoted = "'" + s.substr(0, 40) + "'" + (s.size() > 40 ? "..." : "");
      std::fprintf(expected,
                   "Runtime error near line %ld: vorlask5_desnumber3_units: TEXT code %s %s\n",
                   i + 1, quoted.c_str(), error.c_str());
    } else {
      std::vector<std::uint16_t> units(VORLASK5_DESNUMBER3_MAX);
      units.resize(vorlask5_desnumber3(code, units.data()));
      std::fprintf(expected, "%s\n", list(units).c_str());
    }
  }
  std::fclose(expected);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 5 || (std::strcmp(argv[1], "codes") != 0 && std::strcmp(argv[1], "texts") != 0 &&
                    std::strcmp(argv[1], "decimals") != 0)) {
    std::fprintf(stderr, "usage: sql_expected codes|texts ROWS SEED sqlite|tsv\n"
                         "       sql_expected decimals ROWS SEED EXPECTED\n");
    return 2;
  }
  long rows = std::strtol(argv[2], nullptr, 10);
  rng.seed(std::strtoull(argv[3], nullptr, 10));
  sqlite_format = std::strcmp(argv[4], "sqlite") == 0;
  if (std::strcmp(argv[1], "decimals") == 0) {
    decimals(rows, argv[4]);
  } else if (std::strcmp(argv[1], "codes") == 0) {
    codes(rows);
  } else {
    texts(rows);
  }
  return 0;
}
