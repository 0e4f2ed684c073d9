// Decimal text of whole numbers, computed with integers only.
#include "numtext/decimal.h"

#include <bit>
#include <cassert>

namespace vorlask5::numtext {

const char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace {

// Writes exactly n <= 8 digits of x < 10^n (zeros in front) at out.
void write_small(std::uint32_t x, unsigned n, char *out) {
  char *p = out + n;
  while (p - out >= 2) {
    unsigned pair = x % 100 * 2;
    x /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (p > out) {
    *--p = static_cast<char>('0' + x % 10);
  }
}

} // namespace

void write_digits(std::uint64_t x, unsigned n, char *out) {
  // Eight-digit pieces are cut off first so that their digits come out
  // independently.
  while (n > 8) {
    n -= 8;
    write_small(static_cast<std::uint32_t>(x % 100000000u), 8, out + n);
    x /= 100000000u;
  }
  write_small(static_cast<std::uint32_t>(x), n, out);
}

std::size_t compact_length(std::int64_t v) {
  std::uint64_t a = working_magnitude(v);
  unsigned n = count_digits(a);
  return (v < 0 ? 1u : 0u) + (a <= kPlainMax ? n : exponent_form_length(a, n));
}

std::size_t compact_text(std::int64_t v, char *out) {
  char *p = out;
  if (v < 0) {
    *p++ = '-';
  }
  std::uint64_t a = working_magnitude(v);
  if (a <= kPlainMax) {
    unsigned n = count_digits(a);
    write_digits(a, n, p);
    return static_cast<std::size_t>(p + n - out);
  }
  const ExponentDigits f = exponent_digits(a, count_digits(a));
  write_digits(f.mantissa, f.kept, p + 1);
  p[0] = p[1]; // first digit, then the point before the others
  if (f.kept > 1) {
    p[1] = '.';
    p += f.kept + 1;
  } else {
    p += 1;
  }
  *p++ = 'E';
  *p++ = '+';
  unsigned n = count_digits(f.exponent);
  write_digits(f.exponent, n, p);
  p += n;
  assert(static_cast<std::size_t>(p - out) <= kCompactTextMax);
  return static_cast<std::size_t>(p - out);
}

std::size_t zero_mask_format(std::int64_t v, std::size_t mask_length, char *out) {
  assert(mask_length >= 1 && mask_length <= kMaskMax);
  char *p = out;
  if (v < 0) {
    *p++ = '-';
  }
  std::uint64_t a = working_magnitude(v);
  unsigned n = count_digits(a);
  unsigned width = mask_length > n ? static_cast<unsigned>(mask_length) : n;
  write_digits(a, width, p);
  return static_cast<std::size_t>(p + width - out);
}

} // namespace vorlask5::numtext
