// The literal model: decimal strings throughout, each rule step by step.
#include "model.h"

namespace model {
namespace {

std::string plain_magnitude(std::int64_t v) {
  unsigned long long a = static_cast<unsigned long long>(v);
  if (v < 0) {
    // Unsigned negation wraps modulo 2^64, so INT64_MIN gives 9223372036854775808, where -v would
    // overflow.
    a = 0ull - a;
  }
  return std::to_string(a);
}

// Adds one to a string of decimal digits.
std::string increment(std::string digits) {
  for (std::size_t i = digits.size(); i > 0; --i) {
    if (digits[i - 1] != '9') {
      ++digits[i - 1];
      return digits;
    }
    digits[i - 1] = '0';
  }
  // Reached only when no digit stopped the carry: 99 becomes 00, then 100.
  digits.insert(0, 1, '1');
  return digits;
}

bool odd_digit(char c) {
  return (c - '0') % 2 == 1;
}

} // namespace

// Up to 18 digits pass unchanged. A 19th digit is rounded half to even into the rest and replaced
// by 0, so INT64_MIN gives 9223372036854775810, which is past the 64-bit range and stays a string.
std::string working_magnitude(std::int64_t v) {
  std::string a = plain_magnitude(v);
  if (a.size() <= 18) {
    return a;
  }
  std::string q = a.substr(0, a.size() - 1);
  char r = a.back();
  if (r > '5' || (r == '5' && odd_digit(q.back()))) {
    q = increment(q);
  }
  return q + "0";
}

std::string compact_text(std::int64_t v) {
  if (v == 0) {
    return "0";
  }
  std::string sign = v < 0 ? "-" : "";
  std::string a = working_magnitude(v);
  if (a.size() <= 15) {
    return sign + a;
  }
  std::size_t p = a.size();
  std::string k = a.substr(0, 15);
  char sixteenth = a[15];
  // The 16th digit decides alone: a 5 counts as a tie even with non-zero digits after it.
  if (sixteenth > '5' || (sixteenth == '5' && odd_digit(k[14]))) {
    k = increment(k);
  }
  // Fifteen nines carried into 16 digits; 9999999999999995 becomes 1E+16.
  if (k == "1000000000000000") {
    k = "100000000000000";
    ++p;
  }
  std::string m = k;
  while (m.back() == '0') {
    m.pop_back();
  }
  std::string text = sign + m.substr(0, 1);
  if (m.size() > 1) {
    text += "." + m.substr(1);
  }
  return text + "E+" + std::to_string(p - 1);
}

// Only the mask's length matters. The sign comes after the padding, so -1 under 000 is -001, four
// characters.
std::string zero_mask_format(std::int64_t v, const std::string &mask) {
  std::string a = working_magnitude(v);
  while (a.size() < mask.size()) {
    a.insert(0, 1, '0');
  }
  if (v < 0) {
    a.insert(0, 1, '-');
  }
  return a;
}

std::int64_t parse_leading(const std::string &text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  std::int64_t value = 0;
  bool any_nonzero = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    any_nonzero = any_nonzero || text[i] != '0';
    ++i;
  }
  if (!any_nonzero) {
    return 0;
  }
  return negative ? -value : value;
}

// Absent positions are filled with -1, whose minus sign ends the final parse: 65, 66 at width 5
// join as 0006500066-00001 and give 6500066. Empty text gives -1.
std::int64_t encode(const std::vector<unsigned> &codes, std::size_t capacity, unsigned width) {
  if (codes.size() > capacity) {
    return 0;
  }
  std::string joined;
  for (std::size_t i = 1; i <= capacity; ++i) {
    std::int64_t c = i <= codes.size() ? static_cast<std::int64_t>(codes[i - 1]) : -1;
    joined += zero_mask_format(c, std::string(width, '0'));
  }
  return parse_leading(joined);
}

std::vector<unsigned> decode(std::int64_t code, unsigned width) {
  std::size_t d = compact_text(code).size();
  std::size_t e = 0;
  while ((d + e) % width != 0) {
    ++e;
  }
  std::string r = zero_mask_format(code, std::string(d + e, '0'));
  unsigned long long low_bits = width == 3 ? 0xFF : 0xFFFF;
  std::vector<unsigned> text;
  for (std::size_t pos = 0; pos < r.size(); pos += width) {
    std::int64_t v = parse_leading(r.substr(pos, width));
    // A group reading -1 is dropped: -12 at width 3 becomes -012, cut into -01 and 2, leaving only
    // 2.
    if (v == -1) {
      continue;
    }
    // Larger groups wrap to the unit size: 300 at width 3 gives 44.
    text.push_back(static_cast<unsigned>(static_cast<unsigned long long>(v) & low_bits));
  }
  return text;
}

} // namespace model
