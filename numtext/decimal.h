// Decimal text of whole numbers: the compact text, zero-mask formatting and
// the leading-number parse that the code-number conversions are built on.
#pragma once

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

// Returns 10^n; requires n <= 19.
std::uint64_t pow10(unsigned n);

// Returns a / 10^n for n <= 4, with constant divisors (fast); requires n <= 4.
std::uint64_t drop_digits(std::uint64_t a, unsigned n);

// Returns the number of decimal digits of x, 1 for x == 0.
unsigned count_digits(std::uint64_t x);

// Returns the magnitude both texts write for v: |v| while it has at most 18
// digits, otherwise |v| rounded to a multiple of ten, ties to an even tens
// digit (9223372036854775808 gives 9223372036854775810).
std::uint64_t working_magnitude(std::int64_t v);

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
