// Encoders and decoders.
//
// The rules are stated on decimal texts: format each code into a group, join
// the groups and parse them; pad the code number's text to whole groups, cut
// it into pieces and parse each. The same results follow exactly from integer
// arithmetic on base-10^width digits, which is what is done here; the tests
// hold it against a model that does the text steps literally.
#include "conv/codec.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <type_traits>
#include <utility>

#include "conv/groups.h"
#include "numtext/decimal.h"

namespace vorlask5::conv {
namespace {

// The group arithmetic below is written out for these two widths.
static_assert(ByteKind::kGroupWidth == 3 && UnitKind::kGroupWidth == 5);

// Base of one digit group: 1000 for three digits, 100000 for five.
template <typename Kind> constexpr std::uint64_t kGroupBase = numtext::pow10(Kind::kGroupWidth);

// Low bits of a group value that make one character (group values wrap).
template <typename Kind>
constexpr std::uint64_t kUnitMask = sizeof(typename Kind::Unit) == 1 ? 0xFFu : 0xFFFFu;

// Pieces of the longest digit text (the longest compact text rounded up to
// whole groups, after a minus sign): the first one, of width - 1 digits, and
// whole ones after it. 7 of three digits, 5 of five; either covers any
// 64-bit value, so it is also what the split of one holds.
template <typename Kind>
constexpr std::size_t kSplitGroups = ((numtext::kCompactTextMax + Kind::kGroupWidth - 1) /
                                          Kind::kGroupWidth * Kind::kGroupWidth -
                                      (Kind::kGroupWidth - 1)) /
                                         Kind::kGroupWidth
                                     + 1;
static_assert(kSplitGroups<ByteKind> == 7 && kSplitGroups<UnitKind> == 5);

// The largest value split below: the working magnitude of the smallest code.
inline constexpr std::uint64_t kSplitMax = 9223372036854775810u;

// Where a value is split in two first, so that the cuts of the two parts
// do not chain: 10^9 (10^10), the low part three groups (two).
template <typename Kind>
constexpr std::uint64_t kSplitAt = Kind::kGroupWidth == 3 ? 1000000000u : 10000000000u;

#ifdef __SIZEOF_INT128__
using Wide = unsigned __int128;

// Groups of x <= kTop by 64-bit fixed point: x * ceil(2^64 / D) carries
// x / D in its high word and the fraction in its low one, too large by
// x * e / (D * 2^64) with e = M * D - 2^64 < D; each multiplication of the
// fraction by the group base moves the next group into the high word and
// the error up by that base, to x * e / 2^64 at the last group, which
// stays below 1 (and so below every gap to the next integer) while
// x * e < 2^64. One full product a group, with no division between them.
template <std::uint64_t D, std::uint64_t kTop> struct Fraction {
  static constexpr std::uint64_t M = static_cast<std::uint64_t>((Wide{1} << 64) / D + 1);
  static_assert(Wide{kTop} * (Wide{M} * D - (Wide{1} << 64)) < (Wide{1} << 64));
};

template <std::uint64_t D, std::uint64_t kTop, std::uint64_t Base, std::size_t N>
[[gnu::always_inline]] inline void cut_fraction(std::uint64_t x, std::uint32_t *g) {
  Wide t = Wide{x} * Fraction<D, kTop>::M;
  g[0] = static_cast<std::uint32_t>(t >> 64);
  for (std::size_t k = 1; k < N; ++k) {
    t = Wide{static_cast<std::uint64_t>(t)} * Base;
    g[k] = static_cast<std::uint32_t>(t >> 64);
  }
}
#endif

// Writes the base-10^width digits of high * kSplitAt + low into
// g[kSplitGroups], most significant first, zeros above the top one; requires
// high <= kSplitMax / kSplitAt and low < kSplitAt. By the 128-bit fixed
// point where the compiler has it, by divisions otherwise.
template <typename Kind>
[[gnu::always_inline]] inline void split_parts(std::uint64_t high, std::uint64_t low,
                                               std::uint32_t *g) {
  assert(high <= kSplitMax / kSplitAt<Kind> && low < kSplitAt<Kind>);
#ifdef __SIZEOF_INT128__
  constexpr std::uint64_t at = kSplitAt<Kind>;
  if constexpr (Kind::kGroupWidth == 3) {
    cut_fraction<1000000000u, kSplitMax / at, 1000, 4>(high, g); // the top digit and three groups
    cut_fraction<1000000u, at, 1000, 3>(low, g + 4);
  } else {
    g[0] = 0;
    cut_fraction<100000u, kSplitMax / at, 100000, 2>(high, g + 1); // high is below 10^9
    cut_fraction<100000u, at, 100000, 2>(low, g + 3);
  }
#else
  if constexpr (Kind::kGroupWidth == 3) {
    const auto top = static_cast<std::uint32_t>(high / 1000000000u);
    g[0] = top;
    groups::cut3(high - std::uint64_t{top} * 1000000000u, g + 1);
    groups::cut3(low, g + 4);
  } else {
    g[0] = 0;
    g[1] = static_cast<std::uint32_t>(high / 100000);
    g[2] = static_cast<std::uint32_t>(high % 100000);
    g[3] = static_cast<std::uint32_t>(low / 100000);
    g[4] = static_cast<std::uint32_t>(low % 100000);
  }
#endif
}

template <typename Kind>
[[gnu::always_inline]] inline void split(std::uint64_t x, std::uint32_t *g) {
  assert(x <= kSplitMax);
  const std::uint64_t high = x / kSplitAt<Kind>;
  split_parts<Kind>(high, x - high * kSplitAt<Kind>, g);
}

template <typename Kind> typename Kind::Unit unit(std::uint64_t group_value) {
  return static_cast<typename Kind::Unit>(group_value & kUnitMask<Kind>);
}

// Writes the groups of x <= kPlainMax, most significant first; returns their
// count. Every group is stored, with no branch on the count, which mixed
// inputs would mispredict: the group j places from the bottom goes to
// out[n - 1 - j], and the zero groups above the top one all go to out[0]
// before the top one does.
// The places come from a table by n, which keeps the groups in registers.
template <typename Kind>
constexpr auto kPlainPlaces = [] {
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  struct Table {
    unsigned char at[all + 1][8];
  } t{};
  for (std::size_t n = 1; n <= all; ++n) {
    for (std::size_t j = 0; j < all; ++j) {
      t.at[n][j] = static_cast<unsigned char>(n + j >= all ? n + j - all : 0);
    }
  }
  return t;
}();

template <typename Kind> std::size_t decode_plain(std::uint64_t x, typename Kind::Unit *out) {
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  static_assert(all * Kind::kGroupWidth == numtext::kCompactDigits);
  const std::size_t n = groups::count<Kind>(x);
  std::uint32_t g[all];
  groups::plain_groups<Kind>(x, g);
#pragma GCC unroll 8
  for (std::size_t j = 0; j < all; ++j) {
    out[kPlainPlaces<Kind>.at[n][j]] = unit<Kind>(g[j]);
  }
  return n;
}

// The decoders' published bounds follow from the longest zero-mask texts:
// with five-digit groups the mask is at most 25 digits, 26 characters with
// the sign, six pieces; with three-digit groups it is at most 21 (a multiple
// of three, and longer than any 19-digit magnitude), 22 with the sign, eight.
static_assert((numtext::kZeroMaskTextMax + UnitKind::kGroupWidth - 1) / UnitKind::kGroupWidth ==
              UnitKind::kDecodedMax);
static_assert((numtext::kCompactTextMax + 1 + ByteKind::kGroupWidth - 1) / ByteKind::kGroupWidth ==
              ByteKind::kDecodedMax);

// Weight of the character at i in a text of n characters:
// kWeights[n][i] = base^(n - 1 - i), and 0 past the text's end.
template <typename Kind>
constexpr auto kWeights = [] {
  struct Table {
    std::uint64_t w[Kind::kCapacity + 1][Kind::kCapacity];
  } t{};
  for (std::size_t n = 1; n <= Kind::kCapacity; ++n) {
    std::uint64_t w = 1;
    for (std::size_t i = n; i-- > 0;) {
      t.w[n][i] = w;
      w *= kGroupBase<Kind>;
    }
  }
  return t;
}();

// The decoder's digit text R is a minus sign for negative codes, then the
// working magnitude A padded with zeros to L digits (the compact length
// rounded up to whole groups, or A's own length when that is longer), cut
// into pieces of `width` from the left. Counted in A's digits, the first
// piece has f = width digits, or width - 1 after a minus sign; then come m
// whole pieces and a last piece of r < width digits. So the last piece is
// A mod 10^r, the whole pieces are the m lowest base-10^width digits of
// A / 10^r, and the first piece is the digit above them.
// -12345, three-digit groups: R = "-012345", L = 6, f = 2, r = 1, m = 1:
// the pieces read "-01" (which adds nothing), "234" and "5".
// Signs, digit counts and piece counts mix in real input, so the pieces are
// written with no branch on them.

// Writes the pieces given the base-10^width digits g of A / 10^r (most
// significant first, zeros above the first piece), their count m below the
// first piece, and the last piece; returns the text's length.
template <typename Kind, std::size_t G>
[[gnu::always_inline]] inline std::size_t write_pieces(std::uint32_t (&g)[G], std::size_t m,
                                                       bool negative, std::uint64_t last,
                                                       bool has_last, typename Kind::Unit *out) {
  assert(m < G);
  const std::size_t top = G - 1 - m;
  // A first piece such as "-01" reads as -1 and adds nothing.
  const std::size_t lead = (negative & (g[top] == 1)) ^ 1u;
  const std::size_t n = lead + m + has_last;
  const std::uint32_t minus = 0u - static_cast<std::uint32_t>(negative);
  g[top] = (g[top] ^ minus) - minus; // after a minus sign the first piece is negated
  // As in decode_plain: the zero groups above the first piece, and the first
  // piece itself when it adds nothing, land on out[0] before the character
  // that belongs there.
  const auto shift = static_cast<std::ptrdiff_t>(lead) - static_cast<std::ptrdiff_t>(top) - 1;
  const auto store = [&](std::size_t j) {
    out[std::max<std::ptrdiff_t>(shift + static_cast<std::ptrdiff_t>(j), 0)] = unit<Kind>(g[j]);
  };
  // Unrolled for bytes, where the groups then stay in registers; for units
  // the loop measures faster.
  if constexpr (sizeof(typename Kind::Unit) == 1) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < G; ++j) {
      store(j);
    }
  } else {
    for (std::size_t j = 0; j < G; ++j) {
      store(j);
    }
  }
  out[n - 1] = unit<Kind>(numtext::pick(has_last, last, g[G - 1]));
  assert(n >= 1 && n <= Kind::kDecodedMax);
  return n;
}

// Whether the exponent form of a working magnitude a of 16 to 19 digits
// drops at least the last z of the mantissa's 15 digits: they are 0 when
// the z + 1 digits from the (16 - z)th to the 16th read 0 to 5 (no rounding
// up: the 15th is 0, even) or ten to the z + 1 less 5 to less 1 (rounding
// up: the 15th is 9, odd, and carries), that is when the 19-digit
// a * 10^(19 - own) (below 2^64) plus 5000 is below 11000 mod 10^(z + 4).
// One multiplication and one constant division, where working out the
// mantissa takes several. Only a mod 10^(z + 4) counts, so a may be any
// value congruent to it.
template <unsigned Zeros> bool mantissa_ends_in_zeros(std::uint64_t a, unsigned own) {
  return (a * numtext::pow10(19 - own) + 5000) % numtext::pow10(Zeros + 4) < 11000;
}

// A negative code of at most 15 digits: L is the sign and A's n digits
// rounded up to whole groups, so r = 1 and m = floor(n / width), at most
// kPlainGroups. The whole pieces are then the m lowest groups of A / 10, the
// last piece A's last digit, and the first piece the group above the whole
// ones (below 10^(width - 1)): A / 10^(width * m + 1).
template <typename Kind> struct NegativeShapes {
  static constexpr std::size_t kShapes = groups::kPlainGroups<Kind> + 1; // m = 0 to kPlainGroups
  // By A's bit length b (A < 2^50): m is base[b], or one more from next[b]
  // up. The powers of ten where m steps lie more than a bit apart.
  std::uint64_t next[51];
  unsigned char base[51];
  // By m, for group k of A / 10 (most significant first): its place after
  // the first piece, or m, where the last piece goes after it, for the
  // groups at and above the first piece.
  unsigned char at[kShapes][8];
#ifdef __SIZEOF_INT128__
  // By m: the first piece is the high word of A * over[m], shifted right by
  // shift[m]. With D = 10^(width * m + 1), 2^shift < D < 2^(shift + 1) and
  // over = floor(2^(64 + shift) / D) + 1 < 2^64, the product exceeds
  // A * 2^(64 + shift) / D by A * e with e <= D, which stays below
  // 2^(64 + shift) for A < 2^63: less than 1 / D after the shift, where
  // A / D is at least 1 / D below the next integer.
  std::uint64_t over[kShapes];
  unsigned char shift[kShapes];
#endif
};

template <typename Kind>
constexpr NegativeShapes<Kind> kNegativeShapes = [] {
  constexpr unsigned width = Kind::kGroupWidth;
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  static_assert(numtext::kPlainMax < std::uint64_t{1} << 50);
  NegativeShapes<Kind> t{};
  for (unsigned b = 1; b <= 50; ++b) {
    const std::uint64_t low = std::uint64_t{1} << (b - 1);
    const std::uint64_t high = (std::uint64_t{1} << b) - 1;
    unsigned steps_below = 0;
    t.next[b] = ~std::uint64_t{0};
    for (unsigned j = 1; j * width <= numtext::kCompactDigits; ++j) {
      const std::uint64_t step = numtext::pow10(j * width - 1); // n reaches j * width
      if (step <= low) {
        ++steps_below;
      } else if (step <= high) {
        t.next[b] = step;
      }
    }
    t.base[b] = static_cast<unsigned char>(steps_below);
  }
  for (std::size_t m = 0; m <= all; ++m) {
    for (std::size_t k = 0; k < 8; ++k) {
      // Group k is the one all - 1 - k places from the bottom.
      t.at[m][k] = static_cast<unsigned char>(k < all && all - 1 - k < m ? m - (all - k) : m);
    }
#ifdef __SIZEOF_INT128__
    const std::uint64_t d = numtext::pow10(static_cast<unsigned>(width * m + 1));
    const auto shift = static_cast<unsigned>(std::bit_width(d) - 1);
    t.over[m] = static_cast<std::uint64_t>((Wide{1} << (64 + shift)) / d + 1);
    t.shift[m] = static_cast<unsigned char>(shift);
#endif
  }
  return t;
}();

#ifdef __SIZEOF_INT128__
template <typename Kind> constexpr bool first_piece_multipliers_fit() {
  for (std::size_t m = 0; m < NegativeShapes<Kind>::kShapes; ++m) {
    const std::uint64_t d = numtext::pow10(static_cast<unsigned>(Kind::kGroupWidth * m + 1));
    const unsigned shift = kNegativeShapes<Kind>.shift[m];
    const Wide product = Wide{kNegativeShapes<Kind>.over[m]} * d;
    if (!(std::uint64_t{1} << shift < d && d >> shift == 1 && product > Wide{1} << (64 + shift) &&
          product - (Wide{1} << (64 + shift)) <= d)) {
      return false;
    }
  }
  return true;
}
static_assert(first_piece_multipliers_fit<ByteKind>() && first_piece_multipliers_fit<UnitKind>());
#endif

// Returns m = floor(n / width) for the n digits of 1 <= a <= kPlainMax.
template <typename Kind> std::size_t negative_whole_pieces(std::uint64_t a) {
  if constexpr (Kind::kGroupWidth == 3) {
    const auto bits = static_cast<unsigned>(64 - std::countl_zero(a));
    return std::size_t{kNegativeShapes<Kind>.base[bits]} + (a >= kNegativeShapes<Kind>.next[bits]);
  } else {
    return std::size_t{0} + (a >= 10000u) + (a >= 1000000000u) + (a >= 100000000000000u);
  }
}

// Writes the kPlainGroups<Kind> groups of A / 10 into g (most significant
// first, zeros above the top one) and returns A's last digit. Where 64-bit
// products are native, A is cut once, at 10^(1 + width * 2) (three-digit
// groups) or 10^(1 + width) (five): the high side is whole groups of A / 10
// and the low side the rest of them and the last digit, with no division
// by 10 in front of the cuts.
template <typename Kind> std::uint32_t negative_groups(std::uint64_t a, std::uint32_t *g) {
  if constexpr (!groups::kNative64) {
    const std::uint64_t rest = a / 10;
    groups::plain_groups<Kind>(rest, g);
    return static_cast<std::uint32_t>(a - rest * 10);
  } else if constexpr (Kind::kGroupWidth == 3) {
    const std::uint64_t high = a / 10000000u; // below 10^8: three groups
    groups::cut3(high, g);
    // Two groups and a digit by cut3's fixed point: for y < 10^7 the error,
    // below 10^7 / 2^51, grows by 10^4 to the digit and stays below 1.
    constexpr std::uint64_t over = (std::uint64_t{1} << groups::kFraction) / 10000 + 1;
    const std::uint64_t t0 = (a - high * 10000000u) * over;
    const std::uint64_t t1 = (t0 & groups::kFractionMask) * 1000;
    const std::uint64_t t2 = (t1 & groups::kFractionMask) * 10;
    g[3] = static_cast<std::uint32_t>(t0 >> groups::kFraction);
    g[4] = static_cast<std::uint32_t>(t1 >> groups::kFraction);
    return static_cast<std::uint32_t>(t2 >> groups::kFraction);
  } else {
    const std::uint64_t high = a / 1000000u; // below 10^9: two groups
    const auto h = static_cast<std::uint32_t>(high);
    const auto low = static_cast<std::uint32_t>(a - high * 1000000u); // a group and a digit
    g[0] = h / 100000u;
    g[1] = h % 100000u;
    g[2] = low / 10u;
    return low % 10u;
  }
}

// Out of line, reached by a tail call: inlined, it would make the exponent
// form's registers saved and restored on this path too.
template <typename Kind>
[[gnu::noinline]] std::size_t decode_negative_plain(std::uint64_t a, typename Kind::Unit *out) {
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  assert(a >= 1 && a <= numtext::kPlainMax);
  std::uint32_t g[all];
  const std::uint32_t last = negative_groups<Kind>(a, g);
  const std::size_t m = negative_whole_pieces<Kind>(a);
  assert(m <= all);
#ifdef __SIZEOF_INT128__
  const auto first = static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(Wide{a} * kNegativeShapes<Kind>.over[m] >> 64) >>
      kNegativeShapes<Kind>.shift[m]);
#else
  const std::uint32_t first = m < all ? g[all - 1 - m] : 0;
#endif
  // A first piece such as "-01" reads as -1 and adds nothing.
  const std::size_t lead = first != 1;
  out[0] = unit<Kind>(0u - first); // after a minus sign the first piece is negated
  // The whole pieces, then the last one; the groups at and above the first
  // piece land where the last one goes, before it does.
  typename Kind::Unit *const p = out + lead;
#pragma GCC unroll 8
  for (std::size_t k = 0; k < all; ++k) {
    p[kNegativeShapes<Kind>.at[m][k]] = unit<Kind>(g[k]);
  }
  p[m] = unit<Kind>(last);
  assert(lead + m + 1 <= Kind::kDecodedMax);
  return lead + m + 1;
}

// A magnitude of 16 to 19 digits whose exponent form drops digits (its
// mantissa ends in 0): d, and so r and m, follow from the sign, the digit
// count and how many digits the mantissa keeps. Only a few of the mantissa's
// trailing-zero counts change them, so the shape is looked up by how many
// of those counts it reaches: a few divisibility tests side by side, where
// counting every zero is a chain of divisions and a loop whose end
// mispredicts (the lengths from groups::exponent_padded_length).
// The counts of trailing zeros (2 to 14; kept digits 15 - zeros) at which
// some sign and digit count's text length changes.
template <typename Kind>
constexpr auto kZeroSteps = [] {
  struct Steps {
    unsigned at[numtext::kCompactDigits];
    std::size_t count;
  } t{};
  for (unsigned zeros = 2; zeros < numtext::kCompactDigits; ++zeros) {
    bool changes = false;
    for (unsigned negative = 0; negative < 2; ++negative) {
      for (unsigned own = 16; own <= 19; ++own) {
        changes |= groups::exponent_padded_length<Kind>(negative, own, 16 - zeros) !=
                   groups::exponent_padded_length<Kind>(negative, own, 15 - zeros);
      }
    }
    if (changes) {
      t.at[t.count++] = zeros;
    }
  }
  return t;
}();

template <typename Kind> struct ShortShapes {
  unsigned char r[2][4][kZeroSteps<Kind>.count + 1]; // by sign, own - 16, steps reached
  unsigned char m[2][4][kZeroSteps<Kind>.count + 1];
};

template <typename Kind>
constexpr ShortShapes<Kind> kShortShapes = [] {
  constexpr unsigned width = Kind::kGroupWidth;
  constexpr auto steps = kZeroSteps<Kind>;
  ShortShapes<Kind> t{};
  for (unsigned negative = 0; negative < 2; ++negative) {
    for (unsigned own = 16; own <= 19; ++own) {
      for (std::size_t reached = 0; reached <= steps.count; ++reached) {
        const unsigned zeros = reached == 0 ? 1 : steps.at[reached - 1];
        const unsigned length = groups::exponent_padded_length<Kind>(negative, own, 15 - zeros);
        t.r[negative][own - 16][reached] =
            static_cast<unsigned char>((length - (width - negative)) % width);
        t.m[negative][own - 16][reached] =
            static_cast<unsigned char>((length - (width - negative)) / width);
      }
    }
  }
  return t;
}();

// How many of the steps the mantissa k (ending in 0) reaches: each one a
// division by a constant.
template <typename Kind, std::size_t... I>
unsigned zero_steps_reached(std::uint64_t k, std::index_sequence<I...>) {
  return (0u + ... + (k % numtext::pow10(kZeroSteps<Kind>.at[I]) == 0));
}

// Out of line, as few codes come here, so that its registers are not saved
// on the common paths.
template <typename Kind>
[[gnu::noinline]] std::size_t decode_short_mantissa(std::uint64_t a, unsigned own, bool negative,
                                                    typename Kind::Unit *out) {
  constexpr unsigned width = Kind::kGroupWidth;
  assert(own >= 16 && own <= 19);
  // 10^15 (fifteen nines rounded up) keeps one digit, as every step does.
  const unsigned reached = zero_steps_reached<Kind>(
      numtext::exponent_mantissa(a, own), std::make_index_sequence<kZeroSteps<Kind>.count>());
  const unsigned r = kShortShapes<Kind>.r[negative][own - 16][reached];
  const unsigned m = kShortShapes<Kind>.m[negative][own - 16][reached];
  std::uint64_t rest = a; // a / 10^r, picked from constant divisions
  for (unsigned i = 1; i < width; ++i) {
    rest = numtext::pick(r == i, a / numtext::pow10(i), rest);
  }
  std::uint32_t g[kSplitGroups<Kind>];
  split<Kind>(rest, g);
  return write_pieces<Kind>(g, m, negative, a - rest * numtext::pow10(r), r != 0, out);
}

// A code of 16 to 19 digits: the magnitude a, its digit count own. When its
// exponent form keeps all its digits, d is the sign and kExponentFormMax,
// and L is d rounded up to whole groups, more than 19 digits. So every piece
// has a fixed place: without a sign they are A's own base-10^width digits;
// after one, the first piece is all zeros ("-00", "-0000", which read 0),
// then come the digits of A / 10 and A's last digit. A mantissa that drops
// fewer than groups::kFullZeros digits rounds d up to the same L and so to
// the same pieces (all but about one code in 10^kFullZeros); the rest go to
// decode_short_mantissa.
// The working magnitude A differs from a only at 19 digits, by less than
// 10: the cut starts from a at once, and the rounding joins only at the low
// part. It carries out of that part only from ...9995 to ...0000, whose
// mantissa ends in at least five zeros (the 11th to the 16th of 19 digits
// are 0), so decode_short_mantissa takes it. Worked out first, the rounding
// would lengthen the path to every group.
template <typename Kind, bool Negative>
std::size_t decode_exponent(std::uint64_t a, unsigned own, typename Kind::Unit *out) {
  constexpr unsigned width = Kind::kGroupWidth;
  constexpr unsigned length = (Negative + numtext::kExponentFormMax + width - 1) / width * width;
  static_assert(length > 19 && (length - (width - Negative)) % width == Negative);
  constexpr std::size_t n = Negative + (length - (width - Negative)) / width + 1;
  constexpr std::uint64_t cut = kSplitAt<Kind>;
  const std::uint64_t tens = a / 10;
  const std::uint64_t digit = a - tens * 10;
  // A = (tens + up) * 10 at 19 digits, a below.
  const bool nineteen = a >= numtext::pow10(numtext::kWorkingDigits);
  const std::uint64_t up = nineteen & (digit + (tens & 1) > 5);
  // The value the pieces cut: A / 10 after a sign, A without one; and A's
  // last digit, which is 0 at 19 digits.
  std::uint64_t high;
  std::uint64_t low;
  std::uint64_t last = 0;
  if constexpr (Negative) {
    static_assert(length - (width - 1) - 1 >= 18); // the first piece lies above A / 10
    high = a / (cut * 10);
    low = tens - high * cut + up;
    last = numtext::pick(nineteen, 0, digit);
  } else {
    high = a / cut;
    low = a - high * cut - numtext::pick(nineteen, digit, 0) + up * 10;
  }
  // The low part is A mod 10^9 or more: enough for the test.
  constexpr unsigned zeros = groups::kFullZeros<Kind, Negative>;
  static_assert(numtext::pow10(zeros + 4) <= cut);
  static_assert(zeros <= 5); // so a rounding that carries out of the low part goes there too
  const std::uint64_t a_low = Negative ? low * 10 + last : low;
  if (mantissa_ends_in_zeros<zeros>(a_low, own)) [[unlikely]] {
    assert(low <= cut);
    const std::uint64_t working = Negative ? (high * cut + low) * 10 + last : high * cut + low;
    return decode_short_mantissa<Kind>(working, own, Negative, out);
  }
  // The pieces are the groups from split_parts, from the first one after a
  // sign (which is 0 there), from the second without one (which is 0 for
  // five digits).
  std::uint32_t g[kSplitGroups<Kind>];
  split_parts<Kind>(high, low, g);
  constexpr std::size_t skip = width == 5 && !Negative;
  static_assert(n == kSplitGroups<Kind> - skip + Negative);
  for (std::size_t k = 0; k + skip < kSplitGroups<Kind>; ++k) {
    out[k] = unit<Kind>(g[k + skip]);
  }
  if constexpr (Negative) {
    assert(g[0] == 0);
    out[n - 1] = unit<Kind>(last);
  }
  return n;
}

// Kept out of line, so that the common case pays nothing for it.
template <typename Kind>
[[gnu::noinline]] std::size_t decode_pieces(std::int64_t code, typename Kind::Unit *out) {
  const bool negative = code < 0;
  if (negative && code >= -kPlainMax) { // magnitude exact, no rounding to work out
    return decode_negative_plain<Kind>(0u - static_cast<std::uint64_t>(code), out);
  }
  // 16 to 19 digits, the compact text in exponent form. The digit count
  // comes from |code|: rounding never reaches another power of ten.
  const std::uint64_t magnitude =
      negative ? 0u - static_cast<std::uint64_t>(code) : static_cast<std::uint64_t>(code);
  // Each comparison as the top bit of a difference (magnitude is at most
  // 2^63), so that the compiler cannot branch on the digit count, which
  // mixed inputs would mispredict.
  const auto reached = [magnitude](unsigned n) {
    return static_cast<unsigned>((numtext::pow10(n) - 1 - magnitude) >> 63);
  };
  const unsigned own = 16u + reached(16) + reached(17) + reached(18);
  return negative ? decode_exponent<Kind, true>(magnitude, own, out)
                  : decode_exponent<Kind, false>(magnitude, own, out);
}

} // namespace

template <typename Kind> std::int64_t encode(const typename Kind::Unit *text, std::size_t length) {
  static_assert(Kind::kCapacity <= 5);
  if (length > Kind::kCapacity) {
    return VORLASK5_OVERLONG_CODE;
  }
  // Each character's group is exactly width digits, and the parse of the
  // joined groups stops at the "-" of the first unused position: the result
  // is the codes read as base-10^width digits. With no character at all the
  // parse sees "-001..." and gives -1.
  if (length == 0) {
    return VORLASK5_EMPTY_CODE;
  }
  if constexpr (std::is_same_v<Kind, ByteKind> && !groups::kNative64) {
    return static_cast<std::int64_t>(groups::join32(text, length));
  }
  // Every position is summed, with no branch on the length, which mixed
  // inputs would mispredict: one past the end reads the last character
  // again, with weight 0.
  std::uint64_t code = 0;
  for (std::size_t i = 0; i < Kind::kCapacity; ++i) { // independent products, no chain
    code += text[std::min(i, length - 1)] * kWeights<Kind>.w[length][i];
  }
  return static_cast<std::int64_t>(code);
}

template <typename Kind> std::size_t decode(std::int64_t code, typename Kind::Unit *out) {
  if (code >= 0 && code <= kPlainMax) {
    // What the encoders make: the pieces are the code's own base-10^width
    // digits (f = width, r = 0); 65000 gives "065" "000".
    return decode_plain<Kind>(static_cast<std::uint64_t>(code), out);
  }
  return decode_pieces<Kind>(code, out);
}

template std::int64_t encode<ByteKind>(const unsigned char *, std::size_t);
template std::int64_t encode<UnitKind>(const std::uint16_t *, std::size_t);
template std::size_t decode<ByteKind>(std::int64_t, unsigned char *);
template std::size_t decode<UnitKind>(std::int64_t, std::uint16_t *);

} // namespace vorlask5::conv
