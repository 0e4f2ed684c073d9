// Decimal text of whole numbers: the compact text, zero-mask formatting and
// the leading-number parse, the steps the code-number rules are stated in.
//
// Who calls what: the decoders (conv/codec.cpp) call only the inline
// measures below (exponent_mantissa, exponent_form_length_of, pow10, pick),
// on negative codes and codes of 16 digits or more; they round to the
// working magnitude themselves, cut the padded digits arithmetically and
// never write text. The encoders and the plain decoders need none of this. The text
// forms (textforms/textforms.cpp) write their digits with write_digits,
// count_digits and pow10. The compact text, the zero mask and the parse
// (compact_text, zero_mask_format, parse_leading) are the steps done
// literally, which the tests and the fuzzer hold the inline measures and the
// conversions against.
#ifndef VORLASK5_NUMTEXT_DECIMAL_H
#define VORLASK5_NUMTEXT_DECIMAL_H

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace vorlask5::numtext {

// Longest compact text of a 64-bit value: "-9.22337203685478E+18".
inline constexpr std::size_t kCompactTextMax = 21;
// Longest zero mask in use: a 21-character compact text padded to whole
// five-digit groups.
inline constexpr std::size_t kMaskMax = 25;
// Longest zero-mask text: the mask's digits and a minus sign (a 19-digit
// working magnitude is shorter than the mask whenever it is longer than 19).
inline constexpr std::size_t kZeroMaskTextMax = kMaskMax + 1;
// Significant digits of the compact text, and of the working magnitude.
inline constexpr unsigned kCompactDigits = 15;
inline constexpr unsigned kWorkingDigits = 18;
// Largest magnitude whose compact text is its plain digits (kCompactDigits
// nines); from 10^15 on the text takes the exponent form. Non-negative codes
// up to it take the decoders' short path.
inline constexpr std::uint64_t kPlainMax = 999999999999999u;

namespace detail {
inline constexpr std::uint64_t kPow10[20] = {
    1u,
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
    10000000000000000000u,
};
} // namespace detail

// Returns c ? x : y by masks: compilers turn the plain ternary into a
// branch, which inputs of mixed lengths mispredict. The conversions use it
// for the same reason.
inline std::uint64_t pick(bool c, std::uint64_t x, std::uint64_t y) {
  std::uint64_t m = 0u - static_cast<std::uint64_t>(c);
  return (x & m) | (y & ~m);
}

// The small helpers are inline: the decoders' general path (negative codes
// and codes of 16 digits or more) uses several of them on every code.

// Returns 10^n; requires n <= 19.
constexpr std::uint64_t pow10(unsigned n) {
  assert(n < 20);
  return detail::kPow10[n];
}

// Returns the number of decimal digits of x, 1 for x == 0.
inline unsigned count_digits(std::uint64_t x) {
  // 1233 / 4096 is just above log10(2): from the bit length this guesses
  // the digit count or one more, and one comparison settles it.
  std::uint64_t y = x | 1;
  auto bits = static_cast<unsigned>(64 - std::countl_zero(y));
  unsigned guess = bits * 1233 >> 12;
  return guess + (y >= detail::kPow10[guess] ? 1 : 0);
}

// Returns the magnitude both texts write for v: |v| while it has at most 18
// digits, otherwise |v| rounded to a multiple of ten, ties to an even tens
// digit (9223372036854775808 gives 9223372036854775810).
inline std::uint64_t working_magnitude(std::int64_t v) {
  // Unsigned negation also covers -9223372036854775808.
  std::uint64_t a = v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // Both candidates are worked out and one is picked, as digit counts mix.
  // Up when the last digit is over 5, or 5 after an odd tens digit: when it
  // and the tens digit's parity add up to more than 5.
  std::uint64_t q = a / 10;
  std::uint64_t r = a - q * 10;
  std::uint64_t rounded = (q + (r + (q & 1) > 5)) * 10;
  return pick(a < detail::kPow10[kWorkingDigits], a, rounded);
}

// Length of the exponent form with all kCompactDigits digits kept:
// "d.dddddddddddddd", "E+" and a two-digit exponent.
inline constexpr unsigned kExponentFormMax = kCompactDigits + 1 + 2 + 2;

// Returns the kCompactDigits significant digits that the exponent form of a
// working magnitude a > kPlainMax of n == count_digits(a) digits (16 to 19)
// keeps, rounded as it rounds them: 10^15 when fifteen nines round up.
inline std::uint64_t exponent_mantissa(std::uint64_t a, unsigned n) {
  assert(a > kPlainMax && n >= 16 && n <= 19);
  // The first 16 digits: a made 19 digits (below 2^64), then one constant
  // division, with no branch on the digit count, which mixed inputs would
  // mispredict.
  const std::uint64_t sixteen = a * pow10(19 - n) / 1000u;
  std::uint64_t k = sixteen / 10;
  auto next = static_cast<unsigned>(sixteen % 10);
  return k + ((next > 5) | ((next == 5) & k)); // only the 16th digit decides (ties to even)
}

// The digits that the exponent form of a working magnitude a > kPlainMax
// of n == count_digits(a) digits (16 to 19) shows: the rounded mantissa
// without its trailing zeros, how many digits that leaves (1 to 15), and
// the decimal exponent (15 to 19).
struct ExponentDigits {
  std::uint64_t mantissa;
  unsigned kept;
  unsigned exponent;
};

inline ExponentDigits exponent_digits(std::uint64_t a, unsigned n) {
  std::uint64_t k = exponent_mantissa(a, n);
  // 10^15 (fifteen nines rounded up) is one more power of ten: "1E+16".
  const bool carried = k == pow10(kCompactDigits);
  unsigned kept = kCompactDigits + carried;
  while (k % 10 == 0) {
    k /= 10;
    --kept;
  }
  return {k, kept, n - 1 + carried};
}

// Length of the exponent form that keeps kept (1 to kCompactDigits)
// mantissa digits, without a sign.
constexpr unsigned exponent_form_length_of(unsigned kept) {
  return kExponentFormMax - (kCompactDigits - kept) - (kept == 1); // no point after one digit
}

// Returns the length of the exponent form "d.ddd...E+ee" that the compact
// text takes for a working magnitude a > kPlainMax of n == count_digits(a)
// digits (16 to 19), without a sign; the exponent has two digits.
inline unsigned exponent_form_length(std::uint64_t a, unsigned n) {
  return exponent_form_length_of(exponent_digits(a, n).kept);
}

// "00" to "99", two characters for each pair of digits.
extern const char kDigitPairs[201];

// Writes exactly n digits of x at out, zeros in front; requires x < 10^n.
void write_digits(std::uint64_t x, unsigned n, char *out);

// Writes the compact decimal text of v (plain digits below 10^15 in
// magnitude, else 15 significant digits in exponent form) into
// out[kCompactTextMax]; returns its length, 1 to 21.
std::size_t compact_text(std::int64_t v, char *out);

// Returns the length compact_text(v) would write, without writing anything.
std::size_t compact_length(std::int64_t v);

// Writes v's working magnitude padded on the left with "0" to mask_length
// digits, after a "-" when v is negative, into out[kZeroMaskTextMax];
// returns its length. Requires 1 <= mask_length <= kMaskMax.
std::size_t zero_mask_format(std::int64_t v, std::size_t mask_length, char *out);

// Returns the number at the start of text[0..length): one optional "-", then
// the digits up to the first other byte; 0 when there are none. Requires at
// most 18 digits in that run, so the result is exact.
inline std::int64_t parse_leading(const char *text, std::size_t length) {
  std::size_t i = 0;
  bool negative = length > 0 && text[0] == '-';
  if (negative) {
    i = 1;
  }
  std::uint64_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // "-00" reads as 0: negating zero changes nothing.
  return static_cast<std::int64_t>(negative ? 0u - value : value);
}

} // namespace vorlask5::numtext

#endif
