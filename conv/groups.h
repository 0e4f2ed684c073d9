// Cutting a plain code (at most kPlainMax) into its digit groups, and the
// layout of a code of 16 to 19 digits, shared by the per-call and the batch
// decoders; and, for 32-bit targets, joining a byte text's groups into its
// code.
#ifndef VORLASK5_CONV_GROUPS_H
#define VORLASK5_CONV_GROUPS_H

#include <cstddef>
#include <cstdint>

#include "numtext/decimal.h"
#include "numtext/kinds.h"

namespace vorlask5::conv {

// Largest code that takes the decoders' short path: every code an encoder
// makes, and every other one whose compact text is its plain digits.
inline constexpr auto kPlainMax = static_cast<std::int64_t>(numtext::kPlainMax);

} // namespace vorlask5::conv

namespace vorlask5::conv::groups {

// The cuts below are written out for these two widths.
static_assert(ByteKind::kGroupWidth == 3 && UnitKind::kGroupWidth == 5);

// Three-digit groups by fixed point, one multiplication each. For y < 10^9,
// t = y * ceil(2^51 / 10^6) is y / 10^6 with 51 fraction bits plus less than
// 10^9 / 2^51 < 4.5e-7; each "times 1000" moves the next group into the
// integer part and the error with it (< 4.5e-4, then < 0.45), always below
// the gap to the next integer (10^-6, 10^-3, 1), so every group is exact.
// The same holds, with more room, for y < 10^6 and 10^3.
inline constexpr unsigned kFraction = 51;
inline constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFraction) - 1;
inline constexpr std::uint64_t kOver1e3 = (std::uint64_t{1} << kFraction) / 1000 + 1;
inline constexpr std::uint64_t kOver1e6 = (std::uint64_t{1} << kFraction) / 1000000 + 1;

// Writes the three-digit groups of y < 10^9 into g[0..3), most significant
// first.
inline void cut3(std::uint64_t y, std::uint32_t *g) {
  const std::uint64_t t0 = y * kOver1e6;
  const std::uint64_t t1 = (t0 & kFractionMask) * 1000;
  const std::uint64_t t2 = (t1 & kFractionMask) * 1000;
  g[0] = static_cast<std::uint32_t>(t0 >> kFraction);
  g[1] = static_cast<std::uint32_t>(t1 >> kFraction);
  g[2] = static_cast<std::uint32_t>(t2 >> kFraction);
}

// The same for y < 10^6, into g[0..2).
inline void cut2(std::uint64_t y, std::uint32_t *g) {
  const std::uint64_t t0 = y * kOver1e3;
  g[0] = static_cast<std::uint32_t>(t0 >> kFraction);
  g[1] = static_cast<std::uint32_t>(((t0 & kFractionMask) * 1000) >> kFraction);
}

// Groups of a plain code: five of three digits, three of five.
template <typename Kind> inline constexpr std::size_t kPlainGroups = Kind::kGroupWidth == 3 ? 5 : 3;

// Writes the kPlainGroups<Kind> groups of x <= kPlainMax, most significant
// first, zeros above the top one. One 64-bit division, then fixed-point cuts
// (three digits) or 32-bit ones (five).
template <typename Kind> void plain_groups64(std::uint64_t x, std::uint32_t *g) {
  if constexpr (Kind::kGroupWidth == 3) {
    const std::uint64_t high = x / 1000000000u; // below 10^6: two groups
    cut2(high, g);
    cut3(x - high * 1000000000u, g + 2);
  } else {
    const std::uint64_t low = x % 10000000000u;
    g[0] = static_cast<std::uint32_t>(x / 10000000000u);
    g[1] = static_cast<std::uint32_t>(low / 100000);
    g[2] = static_cast<std::uint32_t>(low % 100000);
  }
}

// A plain code as high * 10^9 + low, both below 2^32.
struct Split9 {
  std::uint32_t high; // below 10^6
  std::uint32_t low;  // below 10^9
};

// The split in 32-bit pieces, for targets where 64-bit divisions are
// library calls and 64-bit products chains of multiplies, and in the vector
// paths' 64-bit lanes, whose products are 32x32->64 bits: one such product
// and one correction. x < 2^50, so t = x >> 18 fits 32 bits, and
// t * floor(2^61 / 10^9) / 2^43 falls short of x / 10^9 by less than
// 2^18 / 10^9 (the dropped bits of x) + 2^32 / 2^43 (the multiplier's
// rounding down, at most 1, times t / 2^43) < 7.5 * 10^-4: the estimate is
// the quotient or one below, and the remainder below 2 * 10^9 is exact in
// 32-bit arithmetic. One below needs x mod 10^9 < 750000, which an
// encoder's code reaches only with a byte 0 three places from the end, or a
// UTF-16 unit before the last of 0 to 7 mod 10^4: the correction is a
// branch that is all but never taken, where a branch-free one lengthened
// the path to every group.
inline constexpr unsigned kSplit9Drop = 18;
inline constexpr unsigned kSplit9Shift = 61 - kSplit9Drop;
inline constexpr std::uint32_t kOver1e9 =
    static_cast<std::uint32_t>((std::uint64_t{1} << 61) / 1000000000u);
static_assert(numtext::kPlainMax < std::uint64_t{1} << 50 && 50 - kSplit9Drop <= 32);
// Each of the two errors below 1/2, so their sum below 1.
static_assert(std::uint64_t{1} << kSplit9Drop < 1000000000u / 2 && kSplit9Shift - 32 >= 1);

inline Split9 split9(std::uint64_t x) {
  // From the two words, so that the product stays 32x32 bits.
  const std::uint32_t t = static_cast<std::uint32_t>(x >> 32) << (32 - kSplit9Drop) |
                          static_cast<std::uint32_t>(x) >> kSplit9Drop;
  auto high = static_cast<std::uint32_t>((std::uint64_t{t} * kOver1e9) >> kSplit9Shift);
  auto low = static_cast<std::uint32_t>(x) - high * 1000000000u; // wraps to the exact value
  if (low >= 1000000000u) [[unlikely]] {
    high += 1;
    low -= 1000000000u;
  }
  return {high, low};
}

// plain_groups64's results from split9 and 32-bit divisions by constants
// alone (each a 32x32->64 multiply-high).
template <typename Kind> void plain_groups32(std::uint64_t x, std::uint32_t *g) {
  const Split9 s = split9(x);
  if constexpr (Kind::kGroupWidth == 3) {
    g[0] = s.high / 1000;
    g[1] = s.high % 1000;
    g[2] = s.low / 1000000;
    g[3] = s.low / 1000 % 1000;
    g[4] = s.low % 1000;
  } else {
    const std::uint32_t mid = s.low / 100000; // below 10^4
    g[0] = s.high / 10;
    g[1] = s.high % 10 * 10000 + mid;
    g[2] = s.low - mid * 100000;
  }
}

// count<Kind>(x) from split9, in 32-bit comparisons.
template <typename Kind> std::size_t count32(std::uint64_t x) {
  const Split9 s = split9(x);
  const bool high = s.high != 0;
  if constexpr (Kind::kGroupWidth == 3) {
    return std::size_t{1} + (high | (s.low >= 1000u)) + (high | (s.low >= 1000000u)) + high +
           (s.high >= 1000u);
  } else {
    return std::size_t{1} + (high | (s.low >= 100000u)) + (s.high >= 10u);
  }
}

// Whether the target multiplies and divides 64-bit values natively.
// WebAssembly does, even with 32-bit pointers.
#if UINTPTR_MAX > 0xFFFFFFFFu || defined(__wasm__)
inline constexpr bool kNative64 = true;
#else
inline constexpr bool kNative64 = false;
#endif

// The groups of a plain code, by the cut that suits the target.
template <typename Kind> void plain_groups(std::uint64_t x, std::uint32_t *g) {
  if constexpr (kNative64) {
    plain_groups64<Kind>(x, g);
  } else {
    plain_groups32<Kind>(x, g);
  }
}

// Returns how many groups the digits of x <= kPlainMax fill, at least one.
template <typename Kind> std::size_t count64(std::uint64_t x) {
  if constexpr (Kind::kGroupWidth == 3) {
    return std::size_t{1} + (x >= 1000u) + (x >= 1000000u) + (x >= 1000000000u) +
           (x >= 1000000000000u);
  } else {
    return std::size_t{1} + (x >= 100000u) + (x >= 10000000000u);
  }
}

// The count by the comparisons that suit the target.
template <typename Kind> std::size_t count(std::uint64_t x) {
  if constexpr (kNative64) {
    return count64<Kind>(x);
  } else {
    return count32<Kind>(x);
  }
}

// The digits after the sign of the padded text of a code of own = 16 to 19
// digits whose exponent form keeps `kept` mantissa digits: the compact
// length rounded up to whole groups, or own when that is longer. The
// layout of the pieces follows from it alone.
template <typename Kind>
constexpr unsigned exponent_padded_length(bool negative, unsigned own, unsigned kept) {
  constexpr unsigned width = Kind::kGroupWidth;
  const unsigned d = negative + numtext::exponent_form_length_of(kept);
  const unsigned mask = (d + width - 1) / width * width;
  return mask > own ? mask : own;
}

// The fewest trailing zeros of the mantissa for which the padded text is
// shorter than with all its digits: with fewer, the pieces are those of a
// full mantissa.
template <typename Kind, bool Negative>
constexpr unsigned kFullZeros = [] {
  const unsigned full = exponent_padded_length<Kind>(Negative, 19, numtext::kCompactDigits);
  for (unsigned zeros = 1;; ++zeros) {
    for (unsigned own = 16; own <= 19; ++own) {
      if (exponent_padded_length<Kind>(Negative, own, numtext::kCompactDigits - zeros) != full) {
        return zeros;
      }
    }
  }
}();

// join32's weights: for a text of n characters, each position's weight
// within the low or the high sum, 0 past the end.
struct JoinWeights {
  std::uint32_t low[ByteKind::kCapacity + 1][ByteKind::kCapacity];
  std::uint32_t high[ByteKind::kCapacity + 1][2];
};
inline constexpr JoinWeights kJoinWeights = [] {
  static_assert(ByteKind::kCapacity == 5);
  JoinWeights t{};
  for (std::size_t n = 1; n <= ByteKind::kCapacity; ++n) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t place = n - 1 - i; // groups below this character's
      const std::uint32_t weight = place % 3 == 0 ? 1 : place % 3 == 1 ? 1000 : 1000000;
      (place < 3 ? t.low[n][i] : t.high[n][i]) = weight;
    }
  }
  return t;
}();

// The code of a byte text of 1 to 5 characters in 32-bit pieces, for
// targets where each 64-bit weight costs a chain of multiplies per
// character: the last three characters' groups as one sum below 10^9, the
// ones before them as another below 10^6, joined by one 32x32->64 product.
// As in encode, every position is summed with no branch on the length: one
// past the end reads the last character again, with weight 0. Only the
// first two positions can fall in the high sum.
inline std::uint64_t join32(const ByteKind::Unit *text, std::size_t length) {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  for (std::size_t i = 0; i < ByteKind::kCapacity; ++i) {
    const std::uint32_t c = text[i < length - 1 ? i : length - 1];
    low += c * kJoinWeights.low[length][i];
    if (i < 2) {
      high += c * kJoinWeights.high[length][i];
    }
  }
  return std::uint64_t{high} * 1000000000u + low;
}

} // namespace vorlask5::conv::groups

#endif
