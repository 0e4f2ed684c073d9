// Division by a constant as a multiplication and a shift, and the one proof
// that every such step cites in a static_assert beside its constants.
#ifndef VORLASK5_NUMTEXT_FIXED_POINT_H
#define VORLASK5_NUMTEXT_FIXED_POINT_H

#include <cstdint>

namespace vorlask5::numtext {

// Whether floor(x * m / 2^k) == floor(x / d) for every x < below. With
// m = ceil(2^k / d) and e = m * d - 2^k, x * m / 2^k exceeds x / d by
// x * e / (d * 2^k), which stays below the 1 / d that separates x / d from
// the next integer whenever x * e < 2^k: so for every x < below when
// (below - 1) * e < 2^k. Checked in 64-bit arithmetic (false where m * d
// would not fit); that x * m fits its lane is the caller's to state.
constexpr bool exact_quotient(std::uint64_t m, unsigned k, std::uint64_t d, std::uint64_t below) {
  if (k >= 64 || d == 0 || below == 0 || m > ~std::uint64_t{0} / d) {
    return false;
  }
  const std::uint64_t two_k = std::uint64_t{1} << k;
  if (m != (two_k + d - 1) / d) {
    return false; // not ceil(2^k / d)
  }
  const std::uint64_t e = m * d - two_k;
  return e == 0 || below - 1 <= (two_k - 1) / e;
}

static_assert(!exact_quotient(5242, 19, 100, 2)); // not the rounded-up reciprocal

} // namespace vorlask5::numtext

#endif
