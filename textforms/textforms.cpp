// The text forms of include/vorlask5/textforms.h: codes written as text,
// floating-point codes, UTF-8 and UTF-16, code lists and the escape form.
// Integers only, no allocation: every reader keeps a few numbers of state.
#include "vorlask5/textforms.h"

#include <bit>
#include <cstring>

#include "conv/x86/sse2.h" // defines VORLASK5_SSE2_DIGITS where the target has SSE2
#include "numtext/decimal.h"
#include "numtext/fixed_point.h"
#include "numtext/kinds.h"

namespace vorlask5::numtext {
namespace {

// Significant digits of a 64-bit magnitude: 2^63 has 19.
constexpr unsigned kInt64DigitsMax = 19;
constexpr std::uint64_t kInt64Max = ~std::uint64_t{0} >> 1;

// Exponents are counted up to here and no further; far above any digit count
// a text can reach, so a saturated exponent never changes a result.
constexpr std::uint64_t kExponentCap = std::uint64_t{1} << 60;

constexpr std::uint32_t kByteCodeMax = ByteKind::kCodeMax;
constexpr std::uint32_t kUnitCodeMax = UnitKind::kCodeMax;
constexpr std::uint32_t kReplacement = 0xFFFD;

constexpr char kHex[] = "0123456789ABCDEF";

bool is_digit(char c) {
  return static_cast<unsigned char>(c) - unsigned{'0'} <= 9;
}

// Returns the value of a hexadecimal digit, or 16.
unsigned hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') {
    return c - unsigned{'0'};
  }
  unsigned lower = c | 0x20u;
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : 16;
}

bool is_high_surrogate(std::uint32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}
bool is_surrogate(std::uint32_t u) {
  return u >= 0xD800 && u <= 0xDFFF;
}

// ---------------------------------------------------------------------------
// Codes written as text.

// Where a code reader stands; the accepting states are int_digits, point
// ("65."), frac_digits and exp_digits.
enum class CodeState : unsigned char {
  start,
  sign,
  int_digits,
  lead_point, // "." with no digit before it: a digit must follow
  point,      // "." after digits
  frac_digits,
  exp_mark,
  exp_sign,
  exp_digits,
  bad
};

CodeState state_of(const vorlask5_code_reader &r) {
  return static_cast<CodeState>(r.state);
}
void set_state(vorlask5_code_reader &r, CodeState s) {
  r.state = static_cast<unsigned char>(s);
}

void significant_digit(vorlask5_code_reader &r, unsigned d) {
  if (d == 0) {
    if (r.significand_digits > 0 || r.long_significand) {
      ++r.zeros;
    }
    return;
  }
  if (!r.long_significand) {
    std::uint64_t len = r.significand_digits + r.zeros + 1;
    if (len > kInt64DigitsMax) {
      r.long_significand = 1;
    } else {
      r.significand = r.significand * pow10(static_cast<unsigned>(r.zeros + 1)) + d;
      r.significand_digits = static_cast<std::uint32_t>(len);
    }
  }
  r.zeros = 0;
}

// Reads a run of digits; returns where it ends.
const char *digit_run(vorlask5_code_reader &r, const char *p, const char *end) {
  while (p < end) {
    if (*p == '0') { // runs of zeros are common (and may be long): count them
      const char *run = p;
      while (p < end && *p == '0') {
        ++p;
      }
      if (r.significand_digits > 0 || r.long_significand) {
        r.zeros += static_cast<std::uint64_t>(p - run);
      }
      continue;
    }
    auto d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) {
      break;
    }
    significant_digit(r, d);
    ++p;
  }
  return p;
}

void feed_code(vorlask5_code_reader &r, const char *p, const char *end) {
  while (p < end) {
    CodeState s = state_of(r);
    if (s == CodeState::int_digits || s == CodeState::frac_digits) {
      const char *run = p;
      p = digit_run(r, p, end);
      if (s == CodeState::frac_digits) {
        r.fraction += static_cast<std::uint64_t>(p - run);
      }
      if (p == end) {
        return;
      }
    }
    char c = *p++;
    switch (s) {
    case CodeState::start:
      if (c == '-' || c == '+') {
        r.negative = c == '-';
        set_state(r, CodeState::sign);
        break;
      }
      [[fallthrough]];
    case CodeState::sign:
      if (is_digit(c)) {
        set_state(r, CodeState::int_digits);
        --p; // the run above reads it
      } else if (c == '.') {
        set_state(r, CodeState::lead_point);
      } else {
        set_state(r, CodeState::bad);
        return;
      }
      break;
    case CodeState::int_digits:
    case CodeState::frac_digits: // c is not a digit
      if (c == '.' && s == CodeState::int_digits) {
        set_state(r, CodeState::point);
      } else if (c == 'e' || c == 'E') {
        set_state(r, CodeState::exp_mark);
      } else {
        set_state(r, CodeState::bad);
        return;
      }
      break;
    case CodeState::point:
      if (c == 'e' || c == 'E') {
        set_state(r, CodeState::exp_mark);
        break;
      }
      [[fallthrough]];
    case CodeState::lead_point:
      if (!is_digit(c)) {
        set_state(r, CodeState::bad);
        return;
      }
      set_state(r, CodeState::frac_digits);
      --p;
      break;
    case CodeState::exp_mark:
      if (c == '+' || c == '-') {
        r.exponent_negative = c == '-';
        set_state(r, CodeState::exp_sign);
        break;
      }
      [[fallthrough]];
    case CodeState::exp_sign:
    case CodeState::exp_digits:
      if (!is_digit(c)) {
        set_state(r, CodeState::bad);
        return;
      }
      r.exponent = r.exponent >= kExponentCap / 10
                       ? kExponentCap
                       : r.exponent * 10 + static_cast<unsigned>(c - '0');
      set_state(r, CodeState::exp_digits);
      break;
    case CodeState::bad:
      return;
    }
  }
}

vorlask5_status finish_code(const vorlask5_code_reader &r, std::int64_t *code) {
  CodeState s = state_of(r);
  if (s != CodeState::int_digits && s != CodeState::point && s != CodeState::frac_digits &&
      s != CodeState::exp_digits) {
    return VORLASK5_CODE_SYNTAX;
  }
  if (r.significand_digits == 0 && !r.long_significand) {
    *code = 0; // only zeros, whatever the exponent; "-0" too
    return VORLASK5_OK;
  }
  // The value is significand * 10^shift, and the significand ends in a
  // nonzero digit, so it is whole exactly when shift >= 0. zeros and
  // fraction count bytes fed, far below 2^62, so this does not overflow.
  auto exponent = static_cast<std::int64_t>(r.exponent);
  std::int64_t shift = static_cast<std::int64_t>(r.zeros) - static_cast<std::int64_t>(r.fraction) +
                       (r.exponent_negative ? -exponent : exponent);
  if (shift < 0) {
    return VORLASK5_CODE_NOT_WHOLE;
  }
  if (r.long_significand || shift > static_cast<std::int64_t>(kInt64DigitsMax) -
                                        static_cast<std::int64_t>(r.significand_digits)) {
    return VORLASK5_CODE_RANGE;
  }
  std::uint64_t a = r.significand * pow10(static_cast<unsigned>(shift)); // <= 19 digits: fits
  if (a > (r.negative ? kInt64Max + 1 : kInt64Max)) {
    return VORLASK5_CODE_RANGE;
  }
  *code = static_cast<std::int64_t>(r.negative ? 0u - a : a);
  return VORLASK5_OK;
}

// Whether the eight bytes of v (little-endian) are all decimal digits.
bool eight_digits(std::uint64_t v) {
  return ((v & 0xF0F0F0F0F0F0F0F0) | ((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4) ==
         0x3333333333333333;
}

// The value of eight digit bytes in v (little-endian, first digit lowest):
// pairs, then fours, then the eight, each step one multiply.
std::uint64_t eight_digits_value(std::uint64_t v) {
  v -= 0x3030303030303030;
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32)) +
       ((v >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32))) >>
      32;
  return v;
}

std::uint64_t word_at(const char *p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The word at p with its first r (1 to 8) bytes moved to the top and zeros
// ("0") in front of them; requires eight bytes at p.
std::uint64_t word_of_first_digits(const char *p, unsigned r) {
  std::uint64_t v = word_at(p);
  auto shift = 8 * (8 - r);
  return r == 8 ? v : v << shift | (0x3030303030303030u & ((std::uint64_t{1} << shift) - 1));
}

// The value of the sixteen digit bytes of high and low (first digit lowest
// in each), or bad set. Both words go through the steps at once where the
// CPU has SSE2: digits to pairs, pairs to fours, fours to eights.
std::uint64_t sixteen_digits(std::uint64_t high, std::uint64_t low, bool &bad) {
#ifdef VORLASK5_SSE2_DIGITS
  return x86::sixteen_digits_sse2(high, low, bad);
#else
  bad |= !eight_digits(high) || !eight_digits(low);
  return eight_digits_value(high) * 100000000 + eight_digits_value(low);
#endif
}

// Reads the last r (1 to 8) bytes of the word that ends at end as digits,
// the bytes before them not at all. Requires eight bytes before end.
// Returns the value, or sets bad.
std::uint64_t last_digits(const char *end, unsigned r, bool &bad) {
  std::uint64_t v;
  std::memcpy(&v, end - 8, 8);
  std::uint64_t low = r == 8 ? 0 : (std::uint64_t{1} << (8 * (8 - r))) - 1;
  v = (v & ~low) | (0x3030303030303030u & low);
  bad |= !eight_digits(v);
  return eight_digits_value(v);
}

// Reads the first r (1 to 8) bytes of the word at p as digits, the bytes
// after them not at all. Requires eight bytes at p. Returns the value, or
// sets bad.
std::uint64_t first_digits(const char *p, unsigned r, bool &bad) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  auto shift = 8 * (8 - r); // the r digits to the top, zeros in front
  v = r == 8 ? v : v << shift | (0x3030303030303030u & ((std::uint64_t{1} << shift) - 1));
  bad |= !eight_digits(v);
  return eight_digits_value(v);
}

// The short path of the whole-text reader: an optional sign and at most 19
// digits, read eight at a time in straight code. Returns false when the
// text is anything else.
bool read_plain_code(const char *text, std::size_t length, std::int64_t *code) {
  std::size_t i = length > 0 && (text[0] == '-' || text[0] == '+');
  if (length <= i || length - i > kInt64DigitsMax) {
    return false;
  }
  auto digits = static_cast<unsigned>(length - i);
  std::uint64_t a = 0;
  if (std::endian::native == std::endian::little && length >= 8) {
    // Words within the text: the first digits from the word that starts
    // with them, then whole words of eight that end at the text's end.
    const char *end = text + length;
    bool bad = false;
    if (digits <= 8) {
      a = last_digits(end, digits, bad);
    } else if (digits <= 16) {
      a = sixteen_digits(word_of_first_digits(text + i, digits - 8), word_at(end - 8), bad);
    } else {
      a = (first_digits(text + i, digits - 16, bad) * 100000000 + last_digits(end - 8, 8, bad)) *
              100000000 +
          last_digits(end, 8, bad); // at most 19 digits: fits
    }
    if (bad) {
      return false;
    }
  } else {
    for (std::size_t k = i; k < length; ++k) {
      auto d = static_cast<unsigned char>(text[k]) - unsigned{'0'};
      if (d > 9) {
        return false;
      }
      a = a * 10 + d;
    }
  }
  bool negative = text[0] == '-';
  if (a > (negative ? kInt64Max + 1 : kInt64Max)) {
    return false; // the general reader says why
  }
  *code = static_cast<std::int64_t>(negative ? 0u - a : a);
  return true;
}

// Eight decimal digits of x < 10^8, zeros in front, as the bytes of a
// little-endian word (first digit lowest): halves, then pairs, then digits,
// each step one multiply for all lanes at once. x / 100 is x * 5243 >> 19
// for the halves (below 10^4) and x / 10 is x * 103 >> 10 for the pairs
// (below 100); no lane's product reaches the next lane.
static_assert(exact_quotient(5243, 19, 100, 10000) && 9999 * 5243 < std::uint64_t{1} << 32);
static_assert(exact_quotient(103, 10, 10, 100) && 99 * 103 < 1 << 16);
std::uint64_t eight_ascii(std::uint32_t x) {
  std::uint64_t v = x / 10000 | std::uint64_t{x % 10000} << 32;
  std::uint64_t hundreds = (v * 5243 >> 19) & 0x0000007F0000007Fu;
  v = hundreds | (v - hundreds * 100) << 16;
  std::uint64_t tens = (v * 103 >> 10) & 0x000F000F000F000Fu;
  v = tens | (v - tens * 10) << 8;
  return v + 0x3030303030303030u;
}

// Stores the last n (1 to 8) of the eight digits of x at out, and writes
// up to 8 - n bytes after them; returns out + n.
char *put_last_digits(std::uint32_t x, unsigned n, char *out) {
  std::uint64_t w = eight_ascii(x) >> (8 * (8 - n));
  std::memcpy(out, &w, 8);
  return out + n;
}

// Stores the last n (1 to 8) of the eight digits of high and then the eight
// of low at out, and writes up to 8 - n bytes after them; returns where the
// digits end. Both halves go through the steps of eight_ascii at once where
// the CPU has SSE2 (every x86-64 does).
char *put_sixteen_digits(std::uint32_t high, std::uint32_t low, unsigned n, char *out) {
#ifdef VORLASK5_SSE2_DIGITS
  return x86::put_sixteen_digits_sse2(high, low, n, out);
#else
  out = put_last_digits(high, n, out);
  return put_last_digits(low, 8, out);
#endif
}

// Stores the 17 to 20 digits of a >= 10^16 at out, and writes up to 7 bytes
// after them; returns where they end. Out of line: rare, and it keeps the
// common paths small.
[[gnu::noinline]] char *put_long_digits(std::uint64_t a, char *out) {
  constexpr std::uint64_t kE8 = 100000000;
  std::uint64_t high = a / kE8;
  std::uint64_t top = high / kE8; // 1 to 1844
  out = put_last_digits(static_cast<std::uint32_t>(top), count_digits(top), out);
  out = put_last_digits(static_cast<std::uint32_t>(high - top * kE8), 8, out);
  return put_last_digits(static_cast<std::uint32_t>(a - high * kE8), 8, out);
}

// The general reader for a whole text; out of line, so that the short path
// stays a small function.
[[gnu::noinline]] vorlask5_status read_general_code(const char *text, std::size_t length,
                                                    std::int64_t *code) {
  vorlask5_code_reader reader{};
  feed_code(reader, text, text + length);
  return finish_code(reader, code);
}

// ---------------------------------------------------------------------------
// Texts in a form.

enum class CodeList : unsigned char { start, in_code, after_comma };
enum class Escape : unsigned char { plain, backslash, hex };

// The two kinds of text a reader fills: what a unit is, the largest code of
// a code list, the escape of a unit by number and its digits, and the
// errors.
template <typename Kind> void add(vorlask5_text_reader &r, std::uint32_t unit) {
  if (r.count < r.room) {
    static_cast<typename Kind::Unit *>(r.out)[r.count] = static_cast<typename Kind::Unit>(unit);
  }
  ++r.count;
}

void fail(vorlask5_text_reader &r, vorlask5_status status, std::size_t at) {
  r.status = status;
  r.start = at;
}

// One byte of UTF-8 at offset at.
void utf8_byte(vorlask5_text_reader &r, unsigned char b, std::size_t at) {
  if (r.more > 0) {
    if ((b & 0xC0) != 0x80) {
      fail(r, VORLASK5_BAD_UTF8, r.start);
      return;
    }
    r.value = r.value << 6 | (b & 0x3Fu);
    if (--r.more > 0) {
      return;
    }
    if (r.value < r.least || r.value > 0x10FFFF || is_surrogate(r.value)) {
      fail(r, VORLASK5_BAD_UTF8, r.start);
      return;
    }
    if (r.value >= 0x10000) {
      std::uint32_t v = r.value - 0x10000;
      add<UnitKind>(r, 0xD800 + (v >> 10));
      add<UnitKind>(r, 0xDC00 + (v & 0x3FF));
    } else {
      add<UnitKind>(r, r.value);
    }
    return;
  }
  r.start = at;
  if (b < 0x80) {
    add<UnitKind>(r, b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    r.more = 1, r.value = b & 0x1Fu, r.least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    r.more = 2, r.value = b & 0x0Fu, r.least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    r.more = 3, r.value = b & 0x07u, r.least = 0x10000;
  } else {
    fail(r, VORLASK5_BAD_UTF8, at);
  }
}

// UTF-8 in a piece; runs of ASCII go a word at a time.
void feed_utf8(vorlask5_text_reader &r, const char *p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && r.status == VORLASK5_OK) {
    if (r.more == 0) {
      std::size_t ascii = i;
      while (ascii + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + ascii, 8);
        if ((w & 0x8080808080808080u) != 0) {
          break;
        }
        ascii += 8;
      }
      while (ascii < n && static_cast<unsigned char>(p[ascii]) < 0x80) {
        ++ascii;
      }
      for (; i < ascii; ++i) {
        add<UnitKind>(r, static_cast<unsigned char>(p[i]));
      }
      if (i == n) {
        break;
      }
    }
    utf8_byte(r, static_cast<unsigned char>(p[i]), r.offset + i);
    ++i;
  }
}

// The plain byte of an escape-form text: itself, or a byte of UTF-8.
template <typename Kind> void plain_byte(vorlask5_text_reader &r, unsigned char c, std::size_t at) {
  if constexpr (sizeof(typename Kind::Unit) == 1) {
    (void)at;
    add<Kind>(r, c);
  } else {
    utf8_byte(r, c, at);
  }
}

template <typename Kind>
void escape_byte(vorlask5_text_reader &r, unsigned char c, std::size_t at) {
  switch (static_cast<Escape>(r.state)) {
  case Escape::plain:
    if (c == '\\' && r.more == 0) {
      r.state = static_cast<unsigned char>(Escape::backslash);
      r.start = at;
    } else {
      plain_byte<Kind>(r, c, at);
    }
    return;
  case Escape::backslash:
    r.state = static_cast<unsigned char>(Escape::plain);
    if (c == '\\' || c == 'n' || c == 'r' || c == 't') {
      add<Kind>(r, c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : '\\');
    } else if (c == Kind::kEscapeMark) {
      r.state = static_cast<unsigned char>(Escape::hex);
      r.more = Kind::kHexDigits; // hex digits still to come; no UTF-8 is open
      r.value = 0;
    } else {
      fail(r, Kind::kEscapeError, r.start);
    }
    return;
  case Escape::hex: {
    unsigned h = hex_value(c);
    if (h > 15) {
      fail(r, Kind::kEscapeError, r.start);
      return;
    }
    r.value = r.value * 16 + h;
    if (--r.more == 0) {
      add<Kind>(r, r.value);
      r.state = static_cast<unsigned char>(Escape::plain);
    }
    return;
  }
  }
}

template <typename Kind> void feed_codes(vorlask5_text_reader &r, const char *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    char c = p[i];
    auto s = static_cast<CodeList>(r.state);
    if (is_digit(c)) {
      if (s != CodeList::in_code) {
        r.start = r.offset + i;
        r.value = 0;
      }
      r.value = r.value * 10 + static_cast<std::uint32_t>(c - '0');
      if (r.value > Kind::kCodeMax) {
        fail(r, Kind::kRangeError, r.start);
        return;
      }
      r.state = static_cast<unsigned char>(CodeList::in_code);
    } else if (c == ',' && s == CodeList::in_code) {
      add<Kind>(r, r.value);
      r.state = static_cast<unsigned char>(CodeList::after_comma);
      r.start = r.offset + i;
    } else {
      fail(r, VORLASK5_BAD_CODE_LIST, r.offset + i);
      return;
    }
  }
}

template <typename Kind> void feed_text(vorlask5_text_reader &r, const char *p, std::size_t n) {
  switch (static_cast<vorlask5_form>(r.form)) {
  case VORLASK5_FORM_RAW:
    if constexpr (sizeof(typename Kind::Unit) == 1) {
      if (r.count < r.room) {
        std::size_t k = r.room - r.count < n ? r.room - r.count : n;
        std::memcpy(static_cast<unsigned char *>(r.out) + r.count, p, k);
      }
      r.count += n;
    } else {
      feed_utf8(r, p, n);
    }
    return;
  case VORLASK5_FORM_CODES:
    feed_codes<Kind>(r, p, n);
    return;
  case VORLASK5_FORM_ESCAPE:
    for (std::size_t i = 0; i < n && r.status == VORLASK5_OK; ++i) {
      escape_byte<Kind>(r, static_cast<unsigned char>(p[i]), r.offset + i);
    }
    return;
  }
}

template <typename Kind> vorlask5_status finish_text(vorlask5_text_reader &r) {
  if (r.status != VORLASK5_OK) {
    return r.status;
  }
  switch (static_cast<vorlask5_form>(r.form)) {
  case VORLASK5_FORM_RAW:
    if (r.more > 0) {
      fail(r, VORLASK5_BAD_UTF8, r.start); // a character cut off at the end
    }
    break;
  case VORLASK5_FORM_CODES:
    if (static_cast<CodeList>(r.state) == CodeList::after_comma) {
      fail(r, VORLASK5_BAD_CODE_LIST, r.start); // a comma at the end
    } else if (static_cast<CodeList>(r.state) == CodeList::in_code) {
      add<Kind>(r, r.value);
      r.state = static_cast<unsigned char>(CodeList::start);
    }
    break;
  case VORLASK5_FORM_ESCAPE:
    if (static_cast<Escape>(r.state) != Escape::plain) {
      fail(r, Kind::kEscapeError, r.start); // cut off at the end
    } else if (r.more > 0) {
      fail(r, VORLASK5_BAD_UTF8, r.start);
    }
    break;
  }
  return r.status;
}

void init_text(vorlask5_text_reader *r, vorlask5_form form, void *out, std::size_t room,
               bool wide) {
  *r = vorlask5_text_reader{};
  r->out = out;
  r->room = out != nullptr ? room : 0;
  r->form = static_cast<unsigned char>(form);
  r->wide = wide;
  r->status = VORLASK5_OK;
}

// ---------------------------------------------------------------------------
// Writers.

char *put_utf8(std::uint32_t cp, char *p) {
  if (cp < 0x80) {
    *p++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | cp >> 6);
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | cp >> 12);
    *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | cp >> 18);
    *p++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return p;
}

// Returns the character starting at units[i] and sets width to the units it
// takes (2 for a pair); a lone surrogate comes back as it is, lone set.
std::uint32_t next_char(const std::uint16_t *units, std::size_t n, std::size_t i,
                        std::size_t &width, bool &lone) {
  std::uint32_t u = units[i];
  width = 1;
  lone = false;
  if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(units[i + 1])) {
    width = 2;
    return 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
  }
  lone = is_surrogate(u);
  return u;
}

char *put_named_escape(std::uint32_t c, char *p) {
  char e = c == '\\' ? '\\' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : 0;
  if (e != 0) {
    *p++ = '\\';
    *p++ = e;
  }
  return p;
}

// "d,", "dd," or "ddd," for every number below 656, as the four bytes of a
// word, and how many digits each has: every byte, and for a unit u the text
// of u / 100 before the pair of u % 100, or below 100 that of u itself.
struct SmallCode {
  char text[4];
  unsigned char digits;
};
constexpr unsigned kSmallCodesMax = 655;
constexpr auto kSmallCodes = [] {
  struct {
    SmallCode code[kSmallCodesMax + 1];
  } t{};
  for (unsigned v = 0; v <= kSmallCodesMax; ++v) {
    SmallCode &c = t.code[v];
    c.digits = static_cast<unsigned char>(v < 10 ? 1 : v < 100 ? 2 : 3);
    unsigned x = v;
    for (unsigned i = c.digits; i > 0; --i) {
      c.text[i - 1] = static_cast<char>('0' + x % 10);
      x /= 10;
    }
    c.text[c.digits] = ',';
  }
  return t;
}();
// The escape form of every byte, as the four bytes of a word: printable
// ASCII as itself, "\\", "\n", "\r", "\t", and "\xNN" for the others.
struct ByteForm {
  char text[4];
  unsigned char length;
};
constexpr auto kByteEscapes = [] {
  struct {
    ByteForm form[256];
  } t{};
  for (unsigned b = 0; b < 256; ++b) {
    ByteForm &f = t.form[b];
    char named = b == '\\' ? '\\' : b == '\n' ? 'n' : b == '\r' ? 'r' : b == '\t' ? 't' : 0;
    if (named != 0) {
      f = {{'\\', named, 0, 0}, 2};
    } else if (b >= 0x20 && b <= 0x7E) {
      f = {{static_cast<char>(b), 0, 0, 0}, 1};
    } else {
      f = {{'\\', 'x', kHex[b >> 4], kHex[b & 15]}, 4};
    }
  }
  return t;
}();

std::size_t write_byte_code_list(const unsigned char *text, std::size_t n, char *out) {
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    const SmallCode &c = kSmallCodes.code[text[i]];
    std::memcpy(p, c.text, 4); // within the room: at most four of its six a byte
    p += c.digits + 1;
  }
  return n == 0 ? 0 : static_cast<std::size_t>(p - out) - 1; // no comma after the last
}

std::size_t write_unit_code_list(const std::uint16_t *units, std::size_t n, char *out) {
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (std::endian::native == std::endian::little) {
      // Two lookups and a pick, no branch on the length, which texts mix;
      // the digits and a comma in one store of six bytes, a unit's room.
      std::uint32_t u = units[i];
      std::uint32_t high = u / 100;
      std::uint32_t low = u - high * 100;
      const SmallCode &h = kSmallCodes.code[high];
      const SmallCode &l = kSmallCodes.code[low];
      std::uint32_t hw;
      std::uint32_t lw;
      std::uint16_t pair;
      std::memcpy(&hw, h.text, 4);
      std::memcpy(&lw, l.text, 4);
      std::memcpy(&pair, kDigitPairs + 2 * low, 2);
      bool big = high != 0;
      hw &= (std::uint32_t{1} << (8 * h.digits)) - 1; // its comma off
      std::uint64_t w = pick(big, hw | std::uint64_t{pair} << (8 * h.digits), lw);
      auto digits = static_cast<unsigned>(pick(big, h.digits + 2u, l.digits));
      w |= std::uint64_t{','} << (8 * digits);
      std::memcpy(p, &w, 6);
      p += digits + 1;
    } else {
      unsigned digits = count_digits(units[i]);
      write_digits(units[i], digits, p);
      p[digits] = ',';
      p += digits + 1;
    }
  }
  return n == 0 ? 0 : static_cast<std::size_t>(p - out) - 1; // no comma after the last
}

// Units below U+0800 (ASCII, Latin, Greek, Cyrillic, Hebrew, Arabic...) by
// small tables, so texts that mix ASCII and other characters at random take
// no branch on which: their UTF-8 (one or two bytes; the length is one more
// for all but ASCII), and below U+00A0, where the escape form differs from
// UTF-8, their escape (up to six bytes) with its length in the last byte.
constexpr std::uint32_t kTableUnits = 0x800;
constexpr std::uint32_t kEscapedBelow = 0xA0;
struct ShortUtf8 {
  char text[2];
};
struct LowEscape {
  char text[7];
  unsigned char length;
};
constexpr auto kShortForms = [] {
  struct {
    ShortUtf8 utf8[kTableUnits];
    LowEscape escape[kEscapedBelow];
  } t{};
  for (std::uint32_t c = 0; c < kTableUnits; ++c) {
    ShortUtf8 &u = t.utf8[c];
    if (c < 0x80) {
      u = {{static_cast<char>(c), 0}};
    } else {
      u = {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))}};
    }
  }
  for (std::uint32_t c = 0; c < kEscapedBelow; ++c) {
    LowEscape &e = t.escape[c];
    char named = c == '\\' ? '\\' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : 0;
    if (named != 0) {
      e = {{'\\', named}, 2};
    } else if (c < 0x20 || c >= 0x7F) {
      e = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]}, 6};
    } else {
      e = {{static_cast<char>(c)}, 1};
    }
  }
  return t;
}();

// UTF-16 as UTF-8, unit by unit. A lone surrogate becomes U+FFFD and is
// counted in lone (Replace), or stops the writing: then lone is 1 and the
// index of that unit is returned.
template <bool Replace>
std::size_t utf16_to_utf8(const std::uint16_t *units, std::size_t n, char *out, std::size_t &lone) {
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = units[i];
    if (c < kTableUnits) {
      std::memcpy(p, kShortForms.utf8[c].text, 2); // within the room of three bytes a unit
      p += 1 + (c >= 0x80);
    } else if (!is_surrogate(c)) {
      p = put_utf8(c, p);
    } else if (is_high_surrogate(c) && i + 1 < n && is_low_surrogate(units[i + 1])) {
      p = put_utf8(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u), p);
      ++i;
    } else if (Replace) {
      p = put_utf8(kReplacement, p);
      ++lone;
    } else {
      lone = 1;
      return i;
    }
  }
  return static_cast<std::size_t>(p - out);
}

// The whole-text readers of the forms the faces use most, in one pass with
// the state in locals; they give exactly what the streaming reader gives.

// Strict UTF-8 by the table of well-formed sequences.
[[gnu::always_inline]] inline vorlask5_status utf8_to_utf16(const char *text, std::size_t length,
                                                            std::uint16_t *out, std::size_t room,
                                                            std::size_t *count) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  std::size_t i = 0;
  std::size_t units = 0;
  auto add = [&](std::uint32_t u) {
    if (units < room) {
      out[units] = static_cast<std::uint16_t>(u);
    }
    ++units;
  };
  auto in = [](unsigned b, unsigned lo, unsigned hi) { return b - lo <= hi - lo; };
  while (i < length) {
    unsigned b0 = s[i];
    if (b0 < 0x80) {
      add(b0);
      ++i;
      continue;
    }
    std::size_t left = length - i;
    if (in(b0, 0xC2, 0xDF)) {
      if (left < 2 || !in(s[i + 1], 0x80, 0xBF)) {
        break;
      }
      add((b0 & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu));
      i += 2;
    } else if (in(b0, 0xE0, 0xEF)) {
      unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80; // no overlong forms
      unsigned hi = b0 == 0xED ? 0x9F : 0xBF; // no surrogates
      if (left < 3 || !in(s[i + 1], lo, hi) || !in(s[i + 2], 0x80, 0xBF)) {
        break;
      }
      add((b0 & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu));
      i += 3;
    } else if (in(b0, 0xF0, 0xF4)) {
      unsigned lo = b0 == 0xF0 ? 0x90 : 0x80; // no overlong forms
      unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
      if (left < 4 || !in(s[i + 1], lo, hi) || !in(s[i + 2], 0x80, 0xBF) ||
          !in(s[i + 3], 0x80, 0xBF)) {
        break;
      }
      std::uint32_t cp = ((b0 & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 |
                          (s[i + 3] & 0x3Fu)) -
                         0x10000;
      add(0xD800 + (cp >> 10));
      add(0xDC00 + (cp & 0x3FF));
      i += 4;
    } else {
      break;
    }
  }
  if (i < length) {
    *count = i; // the bad sequence starts here
    return VORLASK5_BAD_UTF8;
  }
  *count = units;
  return VORLASK5_OK;
}

// A code list, codes 0 to max.
template <typename Unit>
vorlask5_status read_code_list(const char *text, std::size_t length, Unit *out, std::size_t room,
                               std::size_t *count, std::uint32_t max, vorlask5_status range) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < length) { // "" is the empty text
    std::size_t start = i;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    if constexpr (std::endian::native == std::endian::little && sizeof(Unit) == 2) {
      // Codes of up to five digits: their digits from one word that does not read past the text:
      // the next eight bytes, or the last eight moved down (zeros, no
      // digits, come in above the end).
      if (length >= 8) {
        std::uint64_t w;
        std::size_t left = length - i;
        std::memcpy(&w, text + (left >= 8 ? i : length - 8), 8);
        w >>= left >= 8 ? 0 : 8 * (8 - left);
        // A set nibble marks a byte that is no digit; the first one is
        // marked truly, as no carry comes out of the digits before it.
        std::uint64_t other =
            ((w & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
            (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u);
        digits = other == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(other)) / 8;
        if (digits > 0 && digits < 8) { // 8 or more: zeros in front, read below
          auto shift = static_cast<unsigned>(8 * (8 - digits));
          std::uint64_t v = w << shift | (0x3030303030303030u & ((std::uint64_t{1} << shift) - 1));
          std::uint64_t code = eight_digits_value(v);
          if (code > max) {
            *count = start;
            return range;
          }
          value = static_cast<std::uint32_t>(code);
          i += digits;
        }
      }
    }
    if (digits == 0 || digits >= 8) {
      for (; i < length && is_digit(text[i]); ++i) {
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
        if (value > max) {
          *count = start;
          return range;
        }
      }
    }
    if (i == start || (i < length && text[i] != ',') || i + 1 == length) {
      *count = i; // no digits, something else after them, or a comma at the end
      return VORLASK5_BAD_CODE_LIST;
    }
    if (units < room) {
      out[units] = static_cast<Unit>(value);
    }
    ++units;
    i += i < length; // past the comma
  }
  *count = units;
  return VORLASK5_OK;
}

} // namespace
} // namespace vorlask5::numtext

using namespace vorlask5::numtext;
using vorlask5::ByteKind;
using vorlask5::UnitKind;

extern "C" {

const char *vorlask5_status_text(vorlask5_status status) {
  switch (status) {
  case VORLASK5_OK:
    return "no error";
  case VORLASK5_CODE_SYNTAX:
    return "not a 64-bit integer";
  case VORLASK5_CODE_NOT_WHOLE:
    return "not a 64-bit integer: the number has a fractional part";
  case VORLASK5_CODE_RANGE:
    return "not a 64-bit integer: out of range";
  case VORLASK5_CODE_NOT_FINITE:
    return "not a 64-bit integer: not a finite number";
  case VORLASK5_CODE_INEXACT:
    return "a floating-point code of magnitude 2^53 or more may already be rounded: give it as "
           "an integer";
  case VORLASK5_BAD_UTF8:
    return "invalid UTF-8";
  case VORLASK5_LONE_SURROGATE:
    return "a lone UTF-16 surrogate";
  case VORLASK5_BAD_CODE_LIST:
    return "not a list of comma-separated decimal codes";
  case VORLASK5_BYTE_CODE_RANGE:
    return "code out of range for a byte text (0 to 255)";
  case VORLASK5_UNIT_CODE_RANGE:
    return "code out of range for a UTF-16 text (0 to 65535)";
  case VORLASK5_BAD_BYTE_ESCAPE:
    return "malformed escape (the escapes are \\\\, \\n, \\r, \\t and \\xNN)";
  case VORLASK5_BAD_UNIT_ESCAPE:
    return "malformed escape (the escapes are \\\\, \\n, \\r, \\t and \\uXXXX)";
  case VORLASK5_TOO_LONG:
    return "too long for a code (more than 5 bytes, or 3 UTF-16 units)";
  case VORLASK5_BAD_ERRORS_WORD:
    return "not one of the words raise, zero and null";
  }
  return "unknown status";
}

vorlask5_status vorlask5_read_errors(const char *word, size_t length, vorlask5_errors *errors) {
  static constexpr vorlask5_errors kAll[] = {VORLASK5_ERRORS_RAISE, VORLASK5_ERRORS_ZERO,
                                             VORLASK5_ERRORS_NULL};
  for (vorlask5_errors e : kAll) {
    const char *w = vorlask5_errors_word(e);
    if (length == std::strlen(w) && std::memcmp(word, w, length) == 0) {
      *errors = e;
      return VORLASK5_OK;
    }
  }
  return VORLASK5_BAD_ERRORS_WORD;
}

const char *vorlask5_errors_word(vorlask5_errors errors) {
  switch (errors) {
  case VORLASK5_ERRORS_RAISE:
    return "raise";
  case VORLASK5_ERRORS_ZERO:
    return "zero";
  case VORLASK5_ERRORS_NULL:
    return "null";
  }
  return nullptr;
}

vorlask5_status vorlask5_read_code(const char *text, size_t length, int64_t *code) {
  return read_plain_code(text, length, code) ? VORLASK5_OK : read_general_code(text, length, code);
}

void vorlask5_code_reader_init(vorlask5_code_reader *reader) {
  *reader = vorlask5_code_reader{};
}

void vorlask5_code_reader_feed(vorlask5_code_reader *reader, const char *piece, size_t length) {
  feed_code(*reader, piece, piece + length);
}

vorlask5_status vorlask5_code_reader_finish(const vorlask5_code_reader *reader, int64_t *code) {
  return finish_code(*reader, code);
}

vorlask5_status vorlask5_code_from_double(double value, int64_t *code) {
  // Read from the bits, so the core does no floating-point arithmetic: the
  // value is (2^52 + mantissa) * 2^(exponent - 1075) for normal numbers.
  constexpr unsigned kMantissaBits = 52;
  constexpr int kBias = 1075; // 1023 and the mantissa's 52 bits
  auto bits = std::bit_cast<std::uint64_t>(value);
  auto biased = static_cast<int>(bits >> kMantissaBits & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << kMantissaBits) - 1);
  bool negative = bits >> 63 != 0;
  if (biased == 0x7FF) {
    return VORLASK5_CODE_NOT_FINITE;
  }
  if (biased == 0) { // zero, or a subnormal far below 1
    if (mantissa != 0) {
      return VORLASK5_CODE_NOT_WHOLE;
    }
    *code = 0;
    return VORLASK5_OK;
  }
  std::uint64_t m = mantissa | std::uint64_t{1} << kMantissaBits;
  int shift = biased - kBias;
  if (shift > 0) {
    return VORLASK5_CODE_INEXACT; // 2^53 or more: every such double is whole
  }
  if (shift < -static_cast<int>(kMantissaBits)) {
    return VORLASK5_CODE_NOT_WHOLE; // below 1 and not 0
  }
  auto drop = static_cast<unsigned>(-shift);
  if ((m & ((std::uint64_t{1} << drop) - 1)) != 0) {
    return VORLASK5_CODE_NOT_WHOLE;
  }
  std::uint64_t a = m >> drop;
  *code = static_cast<std::int64_t>(negative ? 0u - a : a);
  return VORLASK5_OK;
}

size_t vorlask5_write_int64(int64_t v, char *out) {
  std::size_t sign = v < 0;
  out[0] = '-'; // overwritten by the first digit when v >= 0
  std::uint64_t a = v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char *p = out + sign;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight digits at a time; each store may write a few bytes past the
    // digits, all within the room of VORLASK5_INT64_TEXT_MAX.
    constexpr std::uint64_t kE8 = 100000000;
    if (a < kE8) {
      p = put_last_digits(static_cast<std::uint32_t>(a), count_digits(a), p);
    } else if (a < kE8 * kE8) {
      std::uint64_t high = a / kE8;
      p = put_sixteen_digits(static_cast<std::uint32_t>(high),
                             static_cast<std::uint32_t>(a - high * kE8), count_digits(high), p);
    } else {
      p = put_long_digits(a, p);
    }
    return static_cast<std::size_t>(p - out);
  }
  unsigned n = count_digits(a);
  write_digits(a, n, p);
  return sign + n;
}

vorlask5_status vorlask5_utf8_to_utf16(const char *text, size_t length, uint16_t *out, size_t room,
                                       size_t *count) {
  return utf8_to_utf16(text, length, out, out != nullptr ? room : 0, count);
}

vorlask5_status vorlask5_utf16_to_utf8(const uint16_t *units, size_t length, char *out,
                                       size_t *count) {
  std::size_t lone = 0;
  std::size_t n = utf16_to_utf8<false>(units, length, out, lone);
  *count = n;
  return lone == 0 ? VORLASK5_OK : VORLASK5_LONE_SURROGATE;
}

size_t vorlask5_utf16_to_utf8_replacing(const uint16_t *units, size_t length, char *out,
                                        size_t *replaced) {
  std::size_t lone = 0;
  std::size_t n = utf16_to_utf8<true>(units, length, out, lone);
  if (replaced != nullptr) {
    *replaced = lone;
  }
  return n;
}

void vorlask5_text_reader_init_bytes(vorlask5_text_reader *reader, vorlask5_form form,
                                     unsigned char *out, size_t room) {
  init_text(reader, form, out, room, false);
}

void vorlask5_text_reader_init_units(vorlask5_text_reader *reader, vorlask5_form form,
                                     uint16_t *out, size_t room) {
  init_text(reader, form, out, room, true);
}

void vorlask5_text_reader_feed(vorlask5_text_reader *reader, const char *piece, size_t length) {
  if (reader->status != VORLASK5_OK) {
    return;
  }
  if (reader->wide) {
    feed_text<UnitKind>(*reader, piece, length);
  } else {
    feed_text<ByteKind>(*reader, piece, length);
  }
  reader->offset += length;
}

vorlask5_status vorlask5_text_reader_finish(vorlask5_text_reader *reader, size_t *count) {
  vorlask5_status status =
      reader->wide ? finish_text<UnitKind>(*reader) : finish_text<ByteKind>(*reader);
  *count = status == VORLASK5_OK ? reader->count : reader->start;
  return status;
}

vorlask5_status vorlask5_read_bytes(vorlask5_form form, const char *text, size_t length,
                                    unsigned char *out, size_t room, size_t *count) {
  room = out != nullptr ? room : 0;
  if (form == VORLASK5_FORM_RAW) {
    if (room > 0 && length > 0) {
      std::memcpy(out, text, length < room ? length : room);
    }
    *count = length;
    return VORLASK5_OK;
  }
  if (form == VORLASK5_FORM_CODES) {
    return read_code_list(text, length, out, room, count, kByteCodeMax, VORLASK5_BYTE_CODE_RANGE);
  }
  vorlask5_text_reader reader;
  vorlask5_text_reader_init_bytes(&reader, form, out, room);
  vorlask5_text_reader_feed(&reader, text, length);
  return vorlask5_text_reader_finish(&reader, count);
}

vorlask5_status vorlask5_read_units(vorlask5_form form, const char *text, size_t length,
                                    uint16_t *out, size_t room, size_t *count) {
  room = out != nullptr ? room : 0;
  if (form == VORLASK5_FORM_RAW) {
    return utf8_to_utf16(text, length, out, room, count);
  }
  if (form == VORLASK5_FORM_CODES) {
    return read_code_list(text, length, out, room, count, kUnitCodeMax, VORLASK5_UNIT_CODE_RANGE);
  }
  vorlask5_text_reader reader;
  vorlask5_text_reader_init_units(&reader, form, out, room);
  vorlask5_text_reader_feed(&reader, text, length);
  return vorlask5_text_reader_finish(&reader, count);
}

size_t vorlask5_write_byte_codes(const unsigned char *text, size_t n, char *out) {
  return write_byte_code_list(text, n, out);
}

size_t vorlask5_write_unit_codes(const uint16_t *units, size_t n, char *out) {
  return write_unit_code_list(units, n, out);
}

size_t vorlask5_write_byte_escapes(const unsigned char *text, size_t n, char *out) {
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    const ByteForm &f = kByteEscapes.form[text[i]];
    std::memcpy(p, f.text, 4); // within the room: at most four of its six a byte
    p += f.length;
  }
  return static_cast<std::size_t>(p - out);
}

size_t vorlask5_write_unit_escapes(const uint16_t *units, size_t n, char *out) {
  char *p = out;
  for (std::size_t i = 0; i < n;) {
    std::uint32_t u = units[i];
    if (std::endian::native == std::endian::little && u < kTableUnits) {
      // The escape or the UTF-8, picked by masks; six bytes stored, within
      // the room of six a unit.
      bool low = u < kEscapedBelow;
      std::uint64_t escape;
      std::uint16_t utf8;
      std::memcpy(&escape, &kShortForms.escape[pick(low, u, 0)], 8);
      std::memcpy(&utf8, kShortForms.utf8[u].text, 2);
      std::uint64_t w = pick(low, escape, utf8);
      std::memcpy(p, &w, 6);
      p += pick(low, escape >> 56, 1 + unsigned{u >= 0x80});
      ++i;
      continue;
    }
    std::size_t width;
    bool lone;
    std::uint32_t cp = next_char(units, n, i, width, lone);
    i += width;
    char *named = put_named_escape(cp, p);
    if (named != p) {
      p = named;
    } else if (lone || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      *p++ = '\\';
      *p++ = 'u';
      for (int shift = 12; shift >= 0; shift -= 4) {
        *p++ = kHex[cp >> shift & 15];
      }
    } else {
      p = put_utf8(cp, p);
    }
  }
  return static_cast<std::size_t>(p - out);
}

size_t vorlask5_write_shown(const char *text, size_t length, size_t most, char *out, int *cut) {
  size_t shown = length < most ? length : most;
  // Back to the start of a character: at most three continuation bytes.
  for (int back = 0; back < 3 && shown < length && shown > 0 &&
                     (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80;
       ++back) {
    --shown;
  }
  if (cut) {
    *cut = shown < length;
  }
  size_t units;
  bool plain = vorlask5_utf8_to_utf16(text, shown, nullptr, 0, &units) == VORLASK5_OK;
  for (size_t i = 0; plain && i < shown; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    plain = b >= 0x20 && b != 0x7F;
  }
  if (!plain) {
    return vorlask5_write_byte_escapes(reinterpret_cast<const unsigned char *>(text), shown, out);
  }
  std::memcpy(out, text, shown);
  return shown;
}

} // extern "C"
