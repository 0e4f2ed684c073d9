// textforms.cpp -- readers and writers of the command's text forms.
#include "textforms.h"

#include <bit>
#include <cstring>

namespace textforms {

namespace {

constexpr std::uint32_t kByteCodeMax = 255;
constexpr std::uint32_t kUnitCodeMax = 65535;

// Significant digits of a 64-bit magnitude: 2^63 has 19.
constexpr unsigned kInt64DigitsMax = 19;
// 2^63 - 1. The magnitude of the lowest int64 is one more, so range checks on negative values
// compare with kInt64Max + 1 in unsigned arithmetic.
constexpr std::uint64_t kInt64Max = ~std::uint64_t{0} >> 1;

// Exponents are counted up to here and no further; far above any digit count
// a line can reach, so a saturated exponent never changes a result.
constexpr std::uint64_t kExponentCap = std::uint64_t{1} << 60;

// kPow10[i] is 10^i. The last entry, 10^19, still fits 64 unsigned bits, which lets an index of 19
// be used without a special case.
constexpr std::uint64_t kPow10[kInt64DigitsMax + 1] = {1u,
                                                       10u,
                                                       100u,
                                                       1000u,
                                                       10000u,
                                                       100000u,
                                                       1000000u,
                                                       10000000u,
                                                       100000000u,
                                                       1000000000u,
                                                       10000000000u,
                                                       100000000000u,
                                                       1000000000000u,
                                                       10000000000000u,
                                                       100000000000000u,
                                                       1000000000000000u,
                                                       10000000000000000u,
                                                       100000000000000000u,
                                                       1000000000000000000u,
                                                       10000000000000000000u};

const char kHex[] = "0123456789ABCDEF";

const char kNotCodeList[] = "not a list of comma-separated decimal codes";
const char kByteCodeRange[] = "code out of range for a byte text (0 to 255)";
const char kUnitCodeRange[] = "code out of range for a UTF-16 text (0 to 65535)";
const char kBadUtf8[] = "invalid UTF-8";
const char kByteEscape[] = "malformed escape (the escapes are \\\\, \\n, \\r, \\t and \\xNN)";
const char kUnitEscape[] = "malformed escape (the escapes are \\\\, \\n, \\r, \\t and \\uXXXX)";

// Characters below '0' wrap round to large unsigned values, so one comparison covers both ends of
// the range.
bool is_digit(char c) {
  return static_cast<unsigned char>(c) - unsigned{'0'} <= 9;
}

// Returns the value of a hexadecimal digit, or 16.
unsigned hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') {
    return c - unsigned{'0'};
  }
  // Setting bit 0x20 folds capitals to small letters: 'B' (0x42) becomes 'b' (0x62) and gives 11.
  unsigned lower = c | 0x20u;
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : 16;
}

// The shared reader of code lists: state 0 before anything, 1 inside a code,
// 2 just after a comma. Returns the error, or nullptr.
template <typename Unit, std::size_t Capacity>
const char *feed_codes(std::string_view s, std::uint32_t max, const char *range_error,
                       unsigned char &state, std::uint32_t &value, Text<Unit, Capacity> &text) {
  // state and value belong to the caller and outlive the call, so a code may be split between two
  // pieces: "1" then "2," adds 12.
  for (char c : s) {
    if (is_digit(c)) {
      // Outside a code the old value is dropped, so nothing has to clear it after a comma.
      // Checking the range at every digit keeps value at or below max before the next
      // multiplication, which therefore cannot overflow, however many leading zeros there are.
      value = (state == 1 ? value * 10 : 0) + static_cast<std::uint32_t>(c - '0');
      if (value > max) {
        return range_error;
      }
      state = 1;
    } else if (c == ',' && state == 1) {
      // A code is added when its comma arrives; the last one has no comma and waits for
      // finish_codes. A comma in state 0 or 2, as in ",1" or "1,,2", falls to the error below.
      text.add(static_cast<Unit>(value));
      state = 2;
    } else {
      return kNotCodeList;
    }
  }
  return nullptr;
}

// State 0 means that no character came, so an empty list is an empty text and not an error.
template <typename Unit, std::size_t Capacity>
const char *finish_codes(unsigned char state, std::uint32_t value, Text<Unit, Capacity> &text) {
  if (state == 2) {
    return kNotCodeList; // a comma at the end
  }
  if (state == 1) {
    text.add(static_cast<Unit>(value));
  }
  return nullptr;
}

// Writes a character code (below 100000); returns the length.
std::size_t write_code(unsigned v, char *out) {
  std::size_t n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
  // Digits come out lowest first and are stored from the right, which is why the length has to be
  // known beforehand.
  for (std::size_t i = n; i > 0; --i) {
    out[i - 1] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return n;
}

// Writes no terminator. out needs room for up to 4 characters for each byte, or 6 for each UTF-16
// unit, counting the commas.
template <typename Unit> std::size_t write_code_list(const Unit *text, std::size_t n, char *out) {
  std::size_t len = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      out[len++] = ',';
    }
    len += write_code(text[i], out + len);
  }
  return len;
}

// Writes one to four bytes and returns the place after them: 0x20AC becomes E2 82 AC. Surrogates
// are not checked here, so callers must deal with lone ones first.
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

bool is_high_surrogate(std::uint32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Returns the character starting at text[i] and how many units it takes, or
// a lone surrogate as it is (with pair false).
std::uint32_t next_char(const std::uint16_t *text, std::size_t n, std::size_t i, bool &pair,
                        bool &lone) {
  std::uint32_t u = text[i];
  pair = false;
  lone = false;
  // The bound is tested before text[i + 1] is read, so a high surrogate in the last place counts
  // as lone. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(text[i + 1])) {
    pair = true;
    return 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
  }
  lone = u >= 0xD800 && u <= 0xDFFF;
  return u;
}

// Returns p unchanged when c has no named escape; the callers compare the pointers to learn
// whether anything was written.
char *put_named_escape(unsigned c, char *p) {
  char e = c == '\\' ? '\\' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : 0;
  if (e != 0) {
    *p++ = '\\';
    *p++ = e;
  }
  return p;
}

} // namespace

// Writes at most 20 characters, a sign and 19 digits, with no terminator, and returns the length.
std::size_t write_int64(std::int64_t v, char *out) {
  // Two digits at a time, from a table: "00" to "99".
  static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                   "25262728293031323334353637383940414243444546474849"
                                   "50515253545556575859606162636465666768697071727374"
                                   "75767778798081828384858687888990919293949596979899";
  std::uint64_t a = static_cast<std::uint64_t>(v);
  std::size_t sign = 0;
  if (v < 0) {
    out[sign++] = '-';
    // Negating in unsigned arithmetic also works for the lowest int64, whose magnitude 2^63 has no
    // positive int64.
    a = 0u - a;
  }
  // Digits from the bit length: 1233 / 4096 is just above log10(2).
  auto bits = static_cast<unsigned>(64 - std::countl_zero(a | 1));
  // The estimate is the digit count or one less, and the power table settles which. Both 999 and
  // 1000 have 10 bits, giving 3; 1000 >= kPow10[3] raises it to 4, while 999 stays at 3. Zero
  // comes out as 0 digits and is raised to 1 below.
  unsigned n = bits * 1233 >> 12;
  n += n < kInt64DigitsMax + 1 && a >= kPow10[n];
  n += n == 0;
  // Starts just past the last digit and moves back, since the remainders give the lowest digits
  // first.
  char *p = out + sign + n;
  while (a >= 100) {
    std::size_t pair = static_cast<std::size_t>(a % 100) * 2;
    a /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (a >= 10) {
    *--p = kPairs[a * 2 + 1];
    *--p = kPairs[a * 2];
  } else {
    *--p = static_cast<char>('0' + a);
  }
  return sign + n;
}

// Keeps in sig_ the digits from the first nonzero one to the last nonzero one, and counts the
// zeros after them in zeros_. Leading zeros are dropped. Those counted zeros enter sig_ only when
// another nonzero digit follows: in "1200300", the 3 turns 12 with two zeros into 12 * 1000 + 3 =
// 12003, and the last two zeros stay in zeros_.
void CodeReader::digit(unsigned d) {
  if (d == 0) {
    if (sig_len_ > 0 || sig_long_) {
      ++zeros_;
    }
    return;
  }
  if (!sig_long_) {
    std::uint64_t len = sig_len_ + zeros_ + 1;
    // Past 19 digits sig_ stops being updated and sig_long_ stands for it. zeros_ is still kept,
    // because finish needs it to tell a fraction from a value out of range. The limit also keeps
    // zeros_ + 1 within kPow10.
    if (len > kInt64DigitsMax) {
      sig_long_ = true;
    } else {
      sig_ = sig_ * kPow10[zeros_ + 1] + d;
      sig_len_ = static_cast<unsigned>(len);
    }
  }
  zeros_ = 0;
}

// Takes digits up to the first other character or the end, and returns where it stopped. It must
// treat zeros just as digit does, so a run counts only after a nonzero digit.
const char *CodeReader::digits(const char *p, const char *end) {
  while (p < end) {
    if (*p == '0') { // runs of zeros are common (and may be long): count them
      const char *run = p;
      while (p < end && *p == '0') {
        ++p;
      }
      if (sig_len_ > 0 || sig_long_) {
        zeros_ += static_cast<std::uint64_t>(p - run);
      }
      continue;
    }
    auto d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) {
      break;
    }
    digit(d);
    ++p;
  }
  return p;
}

void CodeReader::feed(std::string_view piece) {
  const char *p = piece.data();
  const char *end = p + piece.size();
  while (p < end) {
    // Runs of digits are taken in bulk here, so the switch below sees these two states only with a
    // character that is not a digit. The state lives in members, so a number may be cut between
    // pieces anywhere.
    if (state_ == State::int_digits || state_ == State::frac_digits) {
      const char *run = p;
      p = digits(p, end);
      if (state_ == State::frac_digits) {
        // Counts every digit after the point, zeros included; the first one is counted in the
        // point state below.
        frac_ += static_cast<std::uint64_t>(p - run);
      }
      if (p == end) {
        return;
      }
    }
    char c = *p++;
    switch (state_) {
    case State::start:
      if (c == '-') {
        negative_ = true;
        state_ = State::sign;
        break;
      }
      [[fallthrough]];
    // A digit is required here, so "-", ".5" and "+5" are not numbers.
    case State::sign:
      if (!is_digit(c)) {
        state_ = State::bad;
        return;
      }
      digit(static_cast<unsigned>(c - '0'));
      state_ = State::int_digits;
      break;
    case State::int_digits:
    case State::frac_digits: // c is not a digit
      if (c == '.' && state_ == State::int_digits) {
        state_ = State::point;
      } else if (c == 'e' || c == 'E') {
        state_ = State::exp_mark;
      } else {
        state_ = State::bad;
        return;
      }
      break;
    case State::point:
      if (!is_digit(c)) {
        state_ = State::bad;
        return;
      }
      digit(static_cast<unsigned>(c - '0'));
      ++frac_;
      state_ = State::frac_digits;
      break;
    case State::exp_mark:
      if (c == '+' || c == '-') {
        exp_negative_ = c == '-';
        state_ = State::exp_sign;
        break;
      }
      [[fallthrough]];
    case State::exp_sign:
    case State::exp_digits:
      if (!is_digit(c)) {
        state_ = State::bad;
        return;
      }
      // Once at the cap the exponent stays there, so any number of exponent digits can be read
      // without overflow and the result fits a signed 64-bit integer.
      exp_ = exp_ >= kExponentCap / 10 ? kExponentCap : exp_ * 10 + static_cast<unsigned>(c - '0');
      state_ = State::exp_digits;
      break;
    case State::bad:
      return;
    }
  }
}

CodeStatus CodeReader::finish(std::int64_t &value) const {
  // Input that stops in another state is incomplete: nothing at all, "-", "1.", "1e" or "1e+".
  // value is left alone on every failure.
  if (state_ != State::int_digits && state_ != State::frac_digits && state_ != State::exp_digits) {
    return CodeStatus::syntax;
  }
  if (sig_len_ == 0 && !sig_long_) {
    value = 0; // only zeros, whatever the exponent
    return CodeStatus::ok;
  }
  // The value is sig_ * 10^shift, and sig_ ends in a nonzero digit, so it is
  // whole exactly when shift >= 0. zeros_ and frac_ count bytes of one line
  // and stay far below 2^62, so this does not overflow.
  std::int64_t exponent =
      exp_negative_ ? -static_cast<std::int64_t>(exp_) : static_cast<std::int64_t>(exp_);
  // For "12.50e2", sig_ is 125, zeros_ is 1, frac_ is 2 and the exponent is 2, so shift is 1 and
  // the value is 1250.
  std::int64_t shift =
      static_cast<std::int64_t>(zeros_) - static_cast<std::int64_t>(frac_) + exponent;
  // Tested before the range, so a number that is both too long and not whole is reported as a
  // fraction.
  if (shift < 0) {
    return CodeStatus::fraction;
  }
  // sig_len_ digits followed by shift zeros must come to no more than 19 digits; this also keeps
  // shift a valid index into kPow10.
  if (sig_long_ || shift > static_cast<std::int64_t>(kInt64DigitsMax - sig_len_)) {
    return CodeStatus::range;
  }
  std::uint64_t a = sig_ * kPow10[shift]; // at most 19 digits: fits
  if (a > (negative_ ? kInt64Max + 1 : kInt64Max)) {
    return CodeStatus::range;
  }
  value = static_cast<std::int64_t>(negative_ ? 0u - a : a);
  return CodeStatus::ok;
}

// Whether the eight bytes of v (little-endian) are all decimal digits.
bool eight_digits(std::uint64_t v) {
  // A digit byte has high half 3 both before and after adding 6: '9' (0x39) gives 0x3F, but ':'
  // (0x3A) gives 0x40. A carry out of a byte does no harm, since such a byte starts with F and
  // already fails.
  return ((v & 0xF0F0F0F0F0F0F0F0) | ((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4) ==
         0x3333333333333333;
}

// The value of eight digit bytes in v (little-endian, first digit lowest):
// pairs, then fours, then the eight, each step one multiply.
std::uint64_t eight_digits_value(std::uint64_t v) {
  v -= 0x3030303030303030;
  // For "12345678", bytes 0, 2, 4 and 6 now hold 12, 34, 56 and 78; the bytes between are masked
  // off next.
  v = v * 10 + (v >> 8);
  // The upper 32 bits gather 12 * 1000000 + 56 * 100 from the first product and 34 * 10000 + 78
  // from the second, together 12345678.
  v = ((v & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32)) +
       ((v >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32))) >>
      32;
  return v;
}

// A quick path for plain integers of up to 19 digits. Whatever it cannot settle, such as "1e3",
// "1.0", more digits or a value out of range, is read again from the start by CodeReader, which
// alone decides the error status.
CodeStatus read_code(std::string_view text, std::int64_t &value) {
  std::size_t i = !text.empty() && text[0] == '-';
  if (text.size() > i && text.size() - i <= kInt64DigitsMax) {
    std::uint64_t a = 0;
    std::size_t k = i;
    // The eight-byte step relies on the first character being the lowest byte; on other machines
    // the loop below reads all the digits.
    if constexpr (std::endian::native == std::endian::little) {
      for (std::uint64_t v; text.size() - k >= 8; k += 8) {
        std::memcpy(&v, text.data() + k, 8);
        // Fewer than eight digits may still start this block, so the byte loop goes on from k and
        // finds the exact place.
        if (!eight_digits(v)) {
          break;
        }
        a = a * 100000000 + eight_digits_value(v); // at most 19 digits in all: fits
      }
    }
    for (; k < text.size(); ++k) {
      auto d = static_cast<unsigned char>(text[k]) - unsigned{'0'};
      if (d > 9) {
        break;
      }
      a = a * 10 + d;
    }
    if (k == text.size() && a <= (i ? kInt64Max + 1 : kInt64Max)) {
      value = static_cast<std::int64_t>(i ? 0u - a : a);
      return CodeStatus::ok;
    }
  }
  CodeReader reader;
  reader.feed(text);
  return reader.finish(value);
}

void ByteTextReader::reset() {
  state_ = 0;
  value_ = 0;
  error_ = nullptr;
  text_.clear();
}

// The first error sticks: later pieces are ignored until reset.
void ByteTextReader::feed(std::string_view piece) {
  if (error_ != nullptr) {
    return;
  }
  switch (form_) {
  case Form::raw:
    for (char c : piece) {
      if (text_.over_long()) {
        break; // the rest cannot change the result
      }
      text_.add(static_cast<unsigned char>(c));
    }
    return;
  case Form::codes:
    error_ = feed_codes(piece, kByteCodeMax, kByteCodeRange, state_, value_, text_);
    return;
  case Form::escape:
    for (char ch : piece) {
      auto c = static_cast<unsigned char>(ch);
      // State 0 is plain text, 1 comes after a backslash, and 2 and 3 wait for the two hexadecimal
      // digits. For \x4A, value_ goes from 4 to 0x4A and the byte is added in state 3. An escape
      // may be split between pieces.
      switch (state_) {
      case 0:
        if (c == '\\') {
          state_ = 1;
        } else {
          text_.add(c);
        }
        break;
      case 1:
        state_ = 0;
        if (c == '\\' || c == 'n' || c == 'r' || c == 't') {
          text_.add(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : '\\');
        } else if (c == 'x') {
          state_ = 2;
          value_ = 0;
        } else {
          error_ = kByteEscape;
          return;
        }
        break;
      default: {
        unsigned h = hex_value(c);
        if (h > 15) {
          error_ = kByteEscape;
          return;
        }
        value_ = value_ * 16 + h;
        if (state_++ == 3) {
          text_.add(static_cast<unsigned char>(value_));
          state_ = 0;
        }
        break;
      }
      }
    }
    return;
  }
}

const char *ByteTextReader::finish() {
  if (error_ == nullptr) {
    // The last code of a list is added here, so call finish once for each text.
    if (form_ == Form::codes) {
      error_ = finish_codes(state_, value_, text_);
    } else if (form_ == Form::escape && state_ != 0) {
      error_ = kByteEscape; // cut off at the end
    }
  }
  return error_;
}

void WideTextReader::reset() {
  state_ = 0;
  more_ = 0;
  value_ = 0;
  least_ = 0;
  error_ = nullptr;
  text_.clear();
}

// more_ is the number of continuation bytes still due, and least_ the smallest value allowed for
// that length. E2 82 AC starts with value_ 2 and goes through 0x82 to 0x20AC.
void WideTextReader::utf8(unsigned char b) {
  if (more_ > 0) {
    if ((b & 0xC0) != 0x80) {
      error_ = kBadUtf8;
      return;
    }
    value_ = value_ << 6 | (b & 0x3Fu);
    if (--more_ > 0) {
      return;
    }
    // Refuses forms longer than needed (E0 80 80 gives 0, below 0x800), encoded surrogates (ED A0
    // 80 gives 0xD800) and values above the last code point.
    if (value_ < least_ || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF)) {
      error_ = kBadUtf8;
      return;
    }
    // Beyond 16 bits the character becomes two units: 0x1F600 leaves 0xF600, which splits into
    // D83D and DE00.
    if (value_ >= 0x10000) {
      std::uint32_t v = value_ - 0x10000;
      text_.add(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      text_.add(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      text_.add(static_cast<std::uint16_t>(value_));
    }
    return;
  }
  if (b < 0x80) {
    text_.add(b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    more_ = 1, value_ = b & 0x1Fu, least_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more_ = 2, value_ = b & 0x0Fu, least_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more_ = 3, value_ = b & 0x07u, least_ = 0x10000;
  } else {
    error_ = kBadUtf8;
  }
}

void WideTextReader::escape(unsigned char c) {
  switch (state_) {
  case 0:
    // A backslash in the middle of a multi-byte character goes to utf8, which refuses it as a
    // wrong continuation byte. Thus more_ is 0 throughout an escape, and value_ can serve both.
    if (c == '\\' && more_ == 0) {
      state_ = 1;
    } else {
      utf8(c);
    }
    return;
  case 1:
    state_ = 0;
    if (c == '\\' || c == 'n' || c == 'r' || c == 't') {
      text_.add(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : '\\');
    } else if (c == 'u') {
      state_ = 2;
      value_ = 0;
    } else {
      error_ = kUnitEscape;
    }
    return;
  default: {
    unsigned h = hex_value(c);
    if (h > 15) {
      error_ = kUnitEscape;
      return;
    }
    value_ = value_ * 16 + h;
    if (state_++ == 5) {
      text_.add(static_cast<std::uint16_t>(value_));
      state_ = 0;
    }
    return;
  }
  }
}

void WideTextReader::feed(std::string_view piece) {
  if (form_ == Form::codes) {
    if (error_ == nullptr) {
      error_ = feed_codes(piece, kUnitCodeMax, kUnitCodeRange, state_, value_, text_);
    }
    return;
  }
  for (char c : piece) {
    if (error_ != nullptr) {
      return;
    }
    if (form_ == Form::raw) {
      utf8(static_cast<unsigned char>(c));
    } else {
      escape(static_cast<unsigned char>(c));
    }
  }
}

const char *WideTextReader::finish() {
  if (error_ == nullptr) {
    if (form_ == Form::codes) {
      error_ = finish_codes(state_, value_, text_);
    } else if (more_ > 0) {
      error_ = kBadUtf8; // a character cut off at the end
    } else if (state_ != 0) {
      error_ = kUnitEscape;
    }
  }
  return error_;
}

std::size_t write_codes(const unsigned char *text, std::size_t n, char *out) {
  return write_code_list(text, n, out);
}

std::size_t write_codes(const std::uint16_t *text, std::size_t n, char *out) {
  return write_code_list(text, n, out);
}

// Needs up to 3 bytes of out for each unit; a pair takes 4 bytes for its two. Each lone surrogate
// becomes U+FFFD and sets clean to false, because the original unit cannot be recovered from the
// output.
std::size_t write_utf8(const std::uint16_t *text, std::size_t n, char *out, bool &clean) {
  char *p = out;
  clean = true;
  for (std::size_t i = 0; i < n; ++i) {
    bool pair;
    bool lone;
    std::uint32_t cp = next_char(text, n, i, pair, lone);
    if (lone) {
      cp = 0xFFFD;
      clean = false;
    }
    // Steps over the low half of a pair, which is already part of cp.
    i += pair;
    p = put_utf8(cp, p);
  }
  return static_cast<std::size_t>(p - out);
}

// Needs up to 4 characters of out for each byte. The result is pure ASCII, and ByteTextReader in
// its escape form reads it back to the same bytes.
std::size_t write_escaped(const unsigned char *text, std::size_t n, char *out) {
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned c = text[i];
    char *named = put_named_escape(c, p);
    if (named != p) {
      p = named;
    } else if (c >= 0x20 && c <= 0x7E) {
      *p++ = static_cast<char>(c);
    } else {
      *p++ = '\\';
      *p++ = 'x';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 15];
    }
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t write_escaped(const std::uint16_t *text, std::size_t n, char *out) {
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    bool pair;
    bool lone;
    std::uint32_t cp = next_char(text, n, i, pair, lone);
    i += pair;
    char *named = put_named_escape(cp, p);
    if (named != p) {
      p = named;
    } else if (lone || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      *p++ = '\\';
      *p++ = 'u';
      // Four digits are enough, since a pair, the one source of values above 0xFFFF, does not come
      // here.
      for (int shift = 12; shift >= 0; shift -= 4) {
        *p++ = kHex[cp >> shift & 15];
      }
    } else {
      p = put_utf8(cp, p);
    }
  }
  return static_cast<std::size_t>(p - out);
}

} // namespace textforms
