// Slow, plain readings of the text forms of textforms.h, for the tests and
// the fuzzer: whole strings, no states, no pieces.
#ifndef VORLASK5_TESTS_TEXTFORMS_MODEL_H
#define VORLASK5_TESTS_TEXTFORMS_MODEL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vorlask5/textforms.h"

namespace textforms_model {

using Units = std::vector<unsigned>;

// The code grammar: the digits as a string, the point moved by the
// exponent, the whole part read digit by digit.
inline vorlask5_status code(const std::string &s, std::int64_t &value) {
  // Verdicts come in a fixed order: syntax, then wholeness, then range. So 12345678901234567890.5
  // is not whole rather than out of range. value is set on success alone.
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  // Appends the digits at i to into, moves i past them and tells whether there were any. The whole
  // part and the fraction may each be empty, but the exponent needs at least one digit.
  auto digits = [&](std::string &into) {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      into += s[i++];
    }
    return i > start;
  };
  std::string whole;
  std::string frac;
  digits(whole);
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits(frac);
  }
  if (whole.empty() && frac.empty()) {
    return VORLASK5_CODE_SYNTAX; // "", "-", ".", "e5", ".e5"
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_negative = s[i++] == '-';
    }
    std::string e;
    if (!digits(e)) {
      return VORLASK5_CODE_SYNTAX;
    }
    for (char c : e) { // far beyond any test input's length
      // Capping at each step keeps an exponent of any length from overflowing.
      exponent = std::min(exponent * 10 + (c - '0'), 100000000LL);
    }
    exponent = exp_negative ? -exponent : exponent;
  }
  if (i != s.size()) {
    return VORLASK5_CODE_SYNTAX;
  }
  // Example: 4.9050051052053E13 gives 14 digits and point = 1 + 13 = 14, so no digit is left
  // behind the point.
  std::string all = whole + frac;
  long long all_size = static_cast<long long>(all.size());
  long long point = static_cast<long long>(whole.size()) + exponent; // digits before the point
  // A point below zero means that the whole digit string is fraction, hence the clamp to 0. In
  // 65e-1 the point is 1 and the 5 behind it makes the number not whole; zeros there do no harm.
  for (long long k = std::max(point, 0LL); k < all_size; ++k) {
    if (all[static_cast<std::size_t>(k)] != '0') {
      return VORLASK5_CODE_NOT_WHOLE;
    }
  }
  std::uint64_t a = 0;
  // Leading zeros do not count towards the 19 digits. Nineteen digits stay below 10^19, which fits
  // in 64 unsigned bits, so a cannot wrap before the range check below.
  bool started = false;
  long long count = 0;
  for (long long k = 0; k < std::min(point, all_size); ++k) {
    char c = all[static_cast<std::size_t>(k)];
    started = started || c != '0';
    if (started) {
      if (++count > 19) {
        return VORLASK5_CODE_RANGE;
      }
      a = a * 10 + static_cast<unsigned>(c - '0');
    }
  }
  // 1e18 has one digit and point 19, so count becomes 1 + 18 = 19 and passes; 1e19 reaches 20.
  // Without the started test, a zero with a huge exponent would be refused instead of read as 0.
  if (started && point > all_size) { // zeros the exponent adds
    count += point - all_size;
    if (count > 19) {
      return VORLASK5_CODE_RANGE;
    }
    for (long long k = all_size; k < point; ++k) {
      a *= 10;
    }
  }
  if (a > (negative ? 1ull << 63 : (1ull << 63) - 1)) {
    return VORLASK5_CODE_RANGE;
  }
  // Subtracting in unsigned arithmetic gives INT64_MIN for a = 2^63, where negating a signed value
  // would overflow.
  value = static_cast<std::int64_t>(negative ? 0u - a : a);
  return VORLASK5_OK;
}

// Comma-separated decimal codes up to max; "" is the empty text.
inline std::optional<Units> codes(const std::string &s, unsigned max) {
  Units out;
  if (s.empty()) {
    return out;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = s.find(',', start);
    std::string item =
        s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    // For an item of zeros alone the search gives npos, and the minimum then leaves the last zero:
    // 0065 becomes 65 and 000 becomes 0.
    item.erase(0, std::min(item.find_first_not_of('0'), item.size() - 1));
    // The length test comes first so that stoul never meets a number too large for it.
    if (item.size() > 5 || std::stoul(item) > max) {
      return std::nullopt;
    }
    out.push_back(static_cast<unsigned>(std::stoul(item)));
    if (comma == std::string::npos) {
      return out;
    }
    // After a trailing comma start equals the size, the next item is empty and the list is
    // refused.
    start = comma + 1;
  }
}

// Strict UTF-8 by the table of well-formed byte sequences, as UTF-16 units.
inline std::optional<Units> utf8(const std::string &s) {
  Units out;
  std::size_t i = 0;
  // Past the end this gives 0, which is no continuation byte, so a cut-off sequence fails the
  // range tests without a length check of its own.
  auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  while (i < s.size()) {
    unsigned b0 = at(i), b1 = at(i + 1), b2 = at(i + 2), b3 = at(i + 3);
    std::uint32_t cp;
    // The narrower second-byte ranges below refuse overlong forms (after E0 and F0), surrogates
    // (after ED) and values above 0x10FFFF (after F4).
    if (b0 < 0x80) {
      cp = b0, i += 1;
    } else if (in(b0, 0xC2, 0xDF) && in(b1, 0x80, 0xBF)) {
      cp = (b0 - 0xC0) * 64 + (b1 - 0x80), i += 2;
    } else if (((b0 == 0xE0 && in(b1, 0xA0, 0xBF)) || (in(b0, 0xE1, 0xEC) && in(b1, 0x80, 0xBF)) ||
                (b0 == 0xED && in(b1, 0x80, 0x9F)) || (in(b0, 0xEE, 0xEF) && in(b1, 0x80, 0xBF))) &&
               in(b2, 0x80, 0xBF)) {
      // E2 82 AC gives 2 * 4096 + 2 * 64 + 44 = 8364.
      cp = (b0 - 0xE0) * 4096 + (b1 - 0x80) * 64 + (b2 - 0x80), i += 3;
    } else if (((b0 == 0xF0 && in(b1, 0x90, 0xBF)) || (in(b0, 0xF1, 0xF3) && in(b1, 0x80, 0xBF)) ||
                (b0 == 0xF4 && in(b1, 0x80, 0x8F))) &&
               in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF)) {
      cp = (b0 - 0xF0) * 262144 + (b1 - 0x80) * 4096 + (b2 - 0x80) * 64 + (b3 - 0x80), i += 4;
    } else {
      return std::nullopt;
    }
    // 0x1F600 leaves 0xF600 after the subtraction: quotient 0x3D and remainder 0x200, so the pair
    // is 0xD83D, 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(0xD800 + ((cp - 0x10000) / 1024));
      out.push_back(0xDC00 + ((cp - 0x10000) % 1024));
    } else {
      out.push_back(cp);
    }
  }
  return out;
}

// Takes both letter cases; -1 means no hex digit.
inline int hex(char c) {
  const std::string digits = "0123456789abcdef";
  std::size_t k = digits.find(static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c));
  return k == std::string::npos ? -1 : static_cast<int>(k);
}

// The escape form: wide says whether the text is UTF-16 (UTF-8 between the
// escapes, "\uXXXX") or bytes (any byte between them, "\xNN").
inline std::optional<Units> escaped(const std::string &s, bool wide) {
  Units out;
  std::string run; // text between escapes
  // Must run before an escape's value is pushed, to keep the order of the text. In wide mode each
  // run must be complete UTF-8 by itself, so a sequence cannot continue across an escape.
  auto flush = [&]() {
    if (wide) {
      std::optional<Units> u = utf8(run);
      if (!u) {
        return false;
      }
      out.insert(out.end(), u->begin(), u->end());
    } else {
      for (char c : run) {
        out.push_back(static_cast<unsigned char>(c));
      }
    }
    run.clear();
    return true;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      run += s[i];
      continue;
    }
    if (!flush() || i + 1 == s.size()) {
      return std::nullopt;
    }
    char e = s[++i];
    const std::string named = "\\nrt";
    // Paired by index with the letters in named.
    const unsigned values[] = {'\\', '\n', '\r', '\t'};
    std::size_t width = wide ? 4 : 2;
    if (named.find(e) != std::string::npos) {
      out.push_back(values[named.find(e)]);
    } else if (e == (wide ? 'u' : 'x') && i + width < s.size() + 1) {
      unsigned v = 0;
      for (std::size_t k = 1; k <= width; ++k) {
        // A digit past the end counts as a bad one, so a short escape such as \x4 is refused.
        int h = i + k < s.size() ? hex(s[i + k]) : -1;
        if (h < 0) {
          return std::nullopt;
        }
        v = v * 16 + static_cast<unsigned>(h);
      }
      // A wide escape may name a surrogate, which is kept as it stands, paired or not.
      out.push_back(v);
      i += width;
    } else {
      return std::nullopt;
    }
  }
  if (!flush()) {
    return std::nullopt;
  }
  return out;
}

// A text in form: a byte text (wide false) or a UTF-16 text.
inline std::optional<Units> text(bool wide, vorlask5_form form, const std::string &s) {
  switch (form) {
  case VORLASK5_FORM_RAW:
    if (wide) {
      return utf8(s);
    } else {
      Units out;
      for (char c : s) {
        // Going through unsigned char keeps bytes from 0x80 up from turning negative where char is
        // signed.
        out.push_back(static_cast<unsigned char>(c));
      }
      return out;
    }
  case VORLASK5_FORM_CODES:
    return codes(s, wide ? 65535 : 255);
  case VORLASK5_FORM_ESCAPE:
    return escaped(s, wide);
  }
  return std::nullopt;
}

// UTF-16 units as UTF-8, or nothing when one is a lone surrogate; with
// replace, a lone surrogate becomes U+FFFD instead.
inline std::optional<std::string> utf16_to_utf8(const Units &u, bool replace) {
  std::string out;
  auto put = [&](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 + cp / 64);
      out += static_cast<char>(0x80 + cp % 64);
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 + cp / 4096);
      out += static_cast<char>(0x80 + cp / 64 % 64);
      out += static_cast<char>(0x80 + cp % 64);
    } else {
      out += static_cast<char>(0xF0 + cp / 262144);
      out += static_cast<char>(0x80 + cp / 4096 % 64);
      out += static_cast<char>(0x80 + cp / 64 % 64);
      out += static_cast<char>(0x80 + cp % 64);
    }
  };
  for (std::size_t i = 0; i < u.size(); ++i) {
    bool high = u[i] >= 0xD800 && u[i] <= 0xDBFF;
    // A high unit counts as paired only if a low one follows directly; otherwise it falls to the
    // lone case below, as does a low unit with no high before it.
    if (high && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      put(0x10000 + (u[i] - 0xD800) * 1024 + (u[i + 1] - 0xDC00));
      ++i;
    } else if (u[i] >= 0xD800 && u[i] <= 0xDFFF) {
      if (!replace) {
        return std::nullopt;
      }
      put(0xFFFD);
    } else {
      put(u[i]);
    }
  }
  return out;
}

// The float rule with floating-point arithmetic: finite, whole, below 2^53.
inline vorlask5_status code_from_double(double v, std::int64_t &value) {
  // Must come first: infinity equals its own trunc and would pass as inexact, and NaN differs from
  // itself and would pass as not whole.
  if (!std::isfinite(v)) {
    return VORLASK5_CODE_NOT_FINITE;
  }
  if (std::trunc(v) != v) {
    return VORLASK5_CODE_NOT_WHOLE;
  }
  // 2^53 itself is refused because 2^53 + 1 rounds to the same double.
  if (std::fabs(v) >= 9007199254740992.0) {
    return VORLASK5_CODE_INEXACT;
  }
  value = static_cast<std::int64_t>(v);
  return VORLASK5_OK;
}

// What a reader keeps of a text: its first capacity + 1 units.
inline Units kept(const Units &u, std::size_t capacity) {
  // The one unit beyond capacity shows that a text was too long.
  return Units(u.begin(),
               u.begin() + static_cast<std::ptrdiff_t>(std::min(u.size(), capacity + 1)));
}

} // namespace textforms_model

#endif
