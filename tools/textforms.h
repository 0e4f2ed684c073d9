// textforms.h -- the command's text forms: integer and exact decimal forms of
// code numbers, code lists, UTF-8 and UTF-16, and the escape form. Every
// reader takes its input in pieces of any size and keeps only what can
// matter, so a line of any length is read in constant memory.
#ifndef VORLASK5_TOOLS_TEXTFORMS_H
#define VORLASK5_TOOLS_TEXTFORMS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorlask5/vorlask5.h"

namespace textforms {

// How a text is shown: as it is (bytes, or UTF-8 for UTF-16 texts), as
// comma-separated decimal codes, or in the escape form.
enum class Form : unsigned char { raw, codes, escape };

// Longest decimal text of a 64-bit integer: "-9223372036854775808".
inline constexpr std::size_t kInt64TextMax = 20;

// Most characters a writer below makes for one character: "65535," and
// "\uD83D" are six.
inline constexpr std::size_t kFormPerUnitMax = 6;

// Room for any decoder result in any form.
inline constexpr std::size_t kResultMax =
    kFormPerUnitMax * (VORLASK5_DESNUMBER5_MAX > VORLASK5_DESNUMBER3_MAX ? VORLASK5_DESNUMBER5_MAX
                                                                         : VORLASK5_DESNUMBER3_MAX);

// Writes v in decimal at out[kInt64TextMax]; returns the length.
std::size_t write_int64(std::int64_t v, char *out);

// What a code number's text reads as.
enum class CodeStatus : unsigned char {
  ok,
  syntax,   // not an integer or decimal form at all
  fraction, // a decimal form whose value is not a whole number
  range,    // a whole number outside the signed 64-bit range
};

// Reads a code number given as an integer ("-65", zeros in front allowed) or
// as an exact decimal form ("49050051052053.0", "4.9050051052053E13",
// "4.9050051052053e+13"). Decimal forms are worked out exactly, never through
// a binary double: "1" with a million zeros and "e-1000000" is 1.
class CodeReader {
public:
  void feed(std::string_view piece);
  // Returns how the whole text read; value is set when ok.
  CodeStatus finish(std::int64_t &value) const;

private:
  enum class State : unsigned char {
    start,
    sign,
    int_digits,
    point,
    frac_digits,
    exp_mark,
    exp_sign,
    exp_digits,
    bad
  };
  void digit(unsigned d);
  // Reads a run of digits; returns where it ends.
  const char *digits(const char *p, const char *end);

  State state_ = State::start;
  bool negative_ = false;
  bool exp_negative_ = false;
  bool sig_long_ = false;   // more significant digits than 64 bits allow
  std::uint64_t sig_ = 0;   // the significant digits up to the last nonzero one
  unsigned sig_len_ = 0;    // how many those are (0: no nonzero digit yet)
  std::uint64_t zeros_ = 0; // zeros after the last nonzero digit
  std::uint64_t frac_ = 0;  // digits after the point
  std::uint64_t exp_ = 0;   // the exponent's magnitude, saturating
};

// Reads a whole code number text as CodeReader does; plain integers, the
// common case, take a short path.
CodeStatus read_code(std::string_view text, std::int64_t &value);

// A text of bytes or UTF-16 units as read: the first Capacity units are kept,
// and one more marks it over-long, which is all an encoder needs.
template <typename Unit, std::size_t Capacity> class Text {
public:
  void clear() { length_ = 0; }
  void add(Unit u) {
    if (length_ < kKept) {
      units_[length_++] = u;
    }
  }
  const Unit *data() const { return units_; }
  // At most Capacity + 1; more than Capacity means over-long.
  std::size_t size() const { return length_; }
  bool over_long() const { return length_ > Capacity; }

private:
  static constexpr std::size_t kKept = Capacity + 1;
  Unit units_[kKept] = {};
  std::size_t length_ = 0;
};

using ByteText = Text<unsigned char, VORLASK5_NUMBER5_CAPACITY>;
using WideText = Text<std::uint16_t, VORLASK5_NUMBER3_CAPACITY>;

// Reads a byte text in one of the forms: raw bytes; codes 0 to 255; or the
// escape form, where "\\", "\n", "\r", "\t" and "\xNN" stand for bytes and
// every other byte stands for itself.
class ByteTextReader {
public:
  explicit ByteTextReader(Form form) : form_(form) {}
  void reset();
  void feed(std::string_view piece);
  // Returns nullptr, or what is wrong with the whole text.
  const char *finish();
  const ByteText &text() const { return text_; }

private:
  Form form_;
  unsigned char state_ = 0; // codes: 0 start, 1 in a code, 2 after a comma
                            // escape: 0 plain, 1 after "\", 2 and 3 in "\xNN"
  std::uint32_t value_ = 0;
  const char *error_ = nullptr;
  ByteText text_;
};

// Reads a UTF-16 text in one of the forms: strict UTF-8 (no overlong forms,
// no surrogates, at most U+10FFFF); codes 0 to 65535; or the escape form,
// UTF-8 where "\\", "\n", "\r", "\t" and "\uXXXX" stand for units.
class WideTextReader {
public:
  explicit WideTextReader(Form form) : form_(form) {}
  void reset();
  void feed(std::string_view piece);
  // Returns nullptr, or what is wrong with the whole text.
  const char *finish();
  const WideText &text() const { return text_; }

private:
  void utf8(unsigned char b);
  void escape(unsigned char b);

  Form form_;
  unsigned char state_ = 0; // codes: as for bytes; escape: 0 plain, 1 after
                            // "\", 2 to 5 in "\uXXXX"
  unsigned char more_ = 0;  // continuation bytes a UTF-8 character still needs
  std::uint32_t value_ = 0; // code point, code or escaped unit being read
  std::uint32_t least_ = 0; // smallest code point of the UTF-8 length read
  const char *error_ = nullptr;
  WideText text_;
};

// The writers put their text at out, which has room for kFormPerUnitMax
// characters a unit, and return its length.

// "65,0,66"; the empty text is "".
std::size_t write_codes(const unsigned char *text, std::size_t n, char *out);
std::size_t write_codes(const std::uint16_t *text, std::size_t n, char *out);

// UTF-8; a lone surrogate becomes U+FFFD and clears clean.
std::size_t write_utf8(const std::uint16_t *text, std::size_t n, char *out, bool &clean);

// The escape form: printable ASCII as itself, "\\", "\n", "\r", "\t", and
// "\xNN" for every other byte.
std::size_t write_escaped(const unsigned char *text, std::size_t n, char *out);
// UTF-8 for characters, "\\", "\n", "\r", "\t", and "\uXXXX" for the other
// control characters (U+0000 to U+001F, U+007F to U+009F) and lone surrogates.
std::size_t write_escaped(const std::uint16_t *text, std::size_t n, char *out);

} // namespace textforms

#endif
