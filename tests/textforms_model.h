// textforms_model.h -- slow, plain readings of the command's text forms, for
// the tests and the fuzzer: whole strings, no states, no pieces.
#ifndef VORLASK5_TESTS_TEXTFORMS_MODEL_H
#define VORLASK5_TESTS_TEXTFORMS_MODEL_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textforms.h"

namespace textforms_model {

using Units = std::vector<unsigned>;

// The digits as a string, the point moved by the exponent, the whole part
// read digit by digit.
inline textforms::CodeStatus code(const std::string &s, std::int64_t &value) {
  using textforms::CodeStatus;
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  auto digits = [&](std::string &into) {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      into += s[i++];
    }
    return i > start;
  };
  std::string whole;
  std::string frac;
  if (!digits(whole)) {
    return CodeStatus::syntax;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(frac)) {
      return CodeStatus::syntax;
    }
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
      return CodeStatus::syntax;
    }
    for (char c : e) { // far beyond any test input's length
      exponent = std::min(exponent * 10 + (c - '0'), 100000000LL);
    }
    exponent = exp_negative ? -exponent : exponent;
  }
  if (i != s.size()) {
    return CodeStatus::syntax;
  }
  std::string all = whole + frac;
  long long all_size = static_cast<long long>(all.size());
  long long point = static_cast<long long>(whole.size()) + exponent; // digits before the point
  for (long long k = std::max(point, 0LL); k < all_size; ++k) {
    if (all[static_cast<std::size_t>(k)] != '0') {
      return CodeStatus::fraction;
    }
  }
  std::uint64_t a = 0;
  bool started = false;
  long long count = 0;
  for (long long k = 0; k < std::min(point, all_size); ++k) {
    char c = all[static_cast<std::size_t>(k)];
    started = started || c != '0';
    if (started) {
      if (++count > 19) {
        return CodeStatus::range;
      }
      a = a * 10 + static_cast<unsigned>(c - '0');
    }
  }
  if (started && point > all_size) { // zeros the exponent adds
    count += point - all_size;
    if (count > 19) {
      return CodeStatus::range;
    }
    for (long long k = all_size; k < point; ++k) {
      a *= 10;
    }
  }
  if (a > (negative ? 1ull << 63 : (1ull << 63) - 1)) {
    return CodeStatus::range;
  }
  value = static_cast<std::int64_t>(negative ? 0u - a : a);
  return CodeStatus::ok;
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
    item.erase(0, std::min(item.find_first_not_of('0'), item.size() - 1));
    if (item.size() > 5 || std::stoul(item) > max) {
      return std::nullopt;
    }
    out.push_back(static_cast<unsigned>(std::stoul(item)));
    if (comma == std::string::npos) {
      return out;
    }
    start = comma + 1;
  }
}

// Strict UTF-8 by the table of well-formed byte sequences, as UTF-16 units.
inline std::optional<Units> utf8(const std::string &s) {
  Units out;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  while (i < s.size()) {
    unsigned b0 = at(i), b1 = at(i + 1), b2 = at(i + 2), b3 = at(i + 3);
    std::uint32_t cp;
    if (b0 < 0x80) {
      cp = b0, i += 1;
    } else if (in(b0, 0xC2, 0xDF) && in(b1, 0x80, 0xBF)) {
      cp = (b0 - 0xC0) * 64 + (b1 - 0x80), i += 2;
    } else if (((b0 == 0xE0 && in(b1, 0xA0, 0xBF)) || (in(b0, 0xE1, 0xEC) && in(b1, 0x80, 0xBF)) ||
                (b0 == 0xED && in(b1, 0x80, 0x9F)) || (in(b0, 0xEE, 0xEF) && in(b1, 0x80, 0xBF))) &&
               in(b2, 0x80, 0xBF)) {
      cp = (b0 - 0xE0) * 4096 + (b1 - 0x80) * 64 + (b2 - 0x80), i += 3;
    } else if (((b0 == 0xF0 && in(b1, 0x90, 0xBF)) || (in(b0, 0xF1, 0xF3) && in(b1, 0x80, 0xBF)) ||
                (b0 == 0xF4 && in(b1, 0x80, 0x8F))) &&
               in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF)) {
      cp = (b0 - 0xF0) * 262144 + (b1 - 0x80) * 4096 + (b2 - 0x80) * 64 + (b3 - 0x80), i += 4;
    } else {
      return std::nullopt;
    }
    if (cp >= 0x10000) {
      out.push_back(0xD800 + ((cp - 0x10000) / 1024));
      out.push_back(0xDC00 + ((cp - 0x10000) % 1024));
    } else {
      out.push_back(cp);
    }
  }
  return out;
}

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
    const unsigned values[] = {'\\', '\n', '\r', '\t'};
    std::size_t width = wide ? 4 : 2;
    if (named.find(e) != std::string::npos) {
      out.push_back(values[named.find(e)]);
    } else if (e == (wide ? 'u' : 'x') && i + width < s.size() + 1) {
      unsigned v = 0;
      for (std::size_t k = 1; k <= width; ++k) {
        int h = i + k < s.size() ? hex(s[i + k]) : -1;
        if (h < 0) {
          return std::nullopt;
        }
        v = v * 16 + static_cast<unsigned>(h);
      }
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

// What a reader keeps of a text: its first capacity + 1 units.
inline Units kept(const Units &u, std::size_t capacity) {
  return Units(u.begin(),
               u.begin() + static_cast<std::ptrdiff_t>(std::min(u.size(), capacity + 1)));
}

} // namespace textforms_model

#endif
