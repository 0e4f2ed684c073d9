// The AVX-512 path: the decoders eight codes at a time, with byte
// compression (VBMI2) and the 52-bit multiplications (IFMA); the encoders
// are the AVX2 path's.
#include "conv/kernels.h"

#ifdef VORLASK5_X86_KERNELS

#include <immintrin.h>

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

#include "conv/groups.h"
#include "conv/portable.h"
#include "conv/x86/x86.h"
#include "numtext/decimal.h"

namespace vorlask5::conv::x86 {
namespace {

using portable::Unit;

// Eight codes at a time where the CPU has AVX-512 with byte compression
// (VBMI2): the characters of each code are cut as above, one code per
// 64-bit lane with the groups in its low bytes, most significant first;
// the bytes that count in each lane are picked by a mask and compressed
// into one run, which a masked store writes exactly. So eight texts take
// one store of the data and one of the offsets, and none reaches past the
// texts.
#define VORLASK5_AVX512                                                                            \
  gnu::target("avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,popcnt,bmi2")
// The same with the 52-bit multiplications (IFMA), for the mixed groups.
#define VORLASK5_AVX512_IFMA                                                                       \
  gnu::target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,avx512ifma,"     \
              "popcnt,bmi2")

// GCC 12's AVX-512 headers start some results from an undefined value,
// which its own flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

[[VORLASK5_AVX512]] __m512i splat8(std::uint64_t v) {
  return _mm512_set1_epi64(static_cast<long long>(v));
}

// As mover, in each 16-byte quarter (vpshufb reads the low four bits).
[[VORLASK5_AVX512]] __m512i mover8(int from, int to, int width) {
  alignas(64) signed char m[64];
  for (int b = 0; b < 64; ++b) {
    const int k = b % 8 - to;
    m[b] = static_cast<signed char>(k >= 0 && k < width ? b % 16 / 8 * 8 + from + k : -1);
  }
  return _mm512_load_si512(m);
}

// Group counts by table, for x <= kPlainMax in each lane: the bit length
// (from the leading zeros, whose low six bits index a byte table) gives the
// count of its lowest value, and each power of 2 spans at most one power of
// the group base, so one comparison with the next power of the base settles
// it.
template <typename Kind> struct CountTables {
  alignas(64) unsigned char guess[64]; // by leading zeros mod 64: 0 is the code 0
  alignas(64) std::uint64_t next[8];   // by count: the base to that power
  alignas(64) std::uint64_t keep[8];   // by count: the bytes of that many last groups
};

template <typename Kind>
constexpr CountTables<Kind> kCountTables = [] {
  constexpr unsigned bits = 8 * sizeof(Unit<Kind>);
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  constexpr std::uint64_t base = numtext::pow10(Kind::kGroupWidth);
  CountTables<Kind> t{};
  for (unsigned zeros = 0; zeros < 64; ++zeros) {
    const std::uint64_t lowest = zeros == 0 ? 0 : std::uint64_t{1} << (63 - zeros);
    unsigned char c = 1;
    for (std::uint64_t p = base; c < all && lowest >= p; p *= base) {
      ++c;
    }
    t.guess[zeros] = c;
  }
  std::uint64_t p = 1;
  for (std::size_t c = 0; c < 8; ++c) {
    t.next[c] = c < all ? p : ~std::uint64_t{0};
    p = c < all ? p * base : p;
    const std::size_t skip = c <= all ? bits * (all - c) : 0;
    t.keep[c] = ((std::uint64_t{1} << (bits * all)) - 1) >> skip << skip;
  }
  return t;
}();

// A count and its lane's bytes that count.
struct Counts8 {
  __m512i counts;
  __mmask64 keep;
};

struct Cut8 {
  __m512i lanes; // the groups' characters in each lane's low bytes, most significant first
  Counts8 counts;
};

// Returns floor(v / D) in each lane, for lanes v < 2^Bits, as divide does
// but by one 52-bit multiplication (IFMA): the high 52 bits of v * M,
// shifted by K - 52.
template <std::uint64_t D, unsigned Bits> [[VORLASK5_AVX512_IFMA]] __m512i divide52(__m512i v) {
  using Wide = unsigned __int128; // every x86-64 compiler that takes gnu::target has it
  constexpr unsigned K = Bits + std::bit_width(D);
  constexpr auto M = static_cast<std::uint64_t>(((Wide{1} << K) + D - 1) / D);
  static_assert(Bits <= 52 && K >= 52 && M < std::uint64_t{1} << 52);
  static_assert(Wide{M} * D - (Wide{1} << K) <= Wide{1} << (K - Bits));
  return _mm512_srli_epi64(_mm512_madd52hi_epu64(_mm512_setzero_si512(), v, splat8(M)), K - 52);
}

// Returns the three-digit groups of v < 10^9 in lanes, by 52-bit fixed
// point: t = v * ceil(2^52 / 10^6) is v / 10^6 with 52 fraction bits, off by
// less than 10^9 / 2^52 < 2.3e-7 < 10^-6; each "times 1000" moves the next
// group into the high bits and the error with it (< 2.3e-4, then < 0.23).
struct Groups3 {
  __m512i g[3];
};

[[VORLASK5_AVX512_IFMA]] Groups3 groups3(__m512i v) {
  constexpr std::uint64_t kOver1e6 = (std::uint64_t{1} << 52) / 1000000u + 1;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i thousand = splat8(1000);
  const __m512i t0 = _mm512_madd52lo_epu64(zero, v, splat8(kOver1e6));
  const __m512i t1 = _mm512_madd52lo_epu64(zero, t0, thousand);
  return {{_mm512_madd52hi_epu64(zero, v, splat8(kOver1e6)),
           _mm512_madd52hi_epu64(zero, t0, thousand), _mm512_madd52hi_epu64(zero, t1, thousand)}};
}

// Returns a two-source byte permute that keeps each lane's first `at` bytes
// of the first source and puts the second's first `width` bytes after them.
[[VORLASK5_AVX512_IFMA]] __m512i joiner(int at, int width) {
  alignas(64) unsigned char m[64];
  for (int b = 0; b < 64; ++b) {
    const int k = b % 8 - at;
    m[b] = static_cast<unsigned char>(k >= 0 && k < width ? 64 + b / 8 * 8 + k : b);
  }
  return _mm512_load_si512(m);
}

// The cut of eight plain codes at once, its permutes and tables made once
// (compilers otherwise make some anew in every step of a loop).
template <typename Kind> struct PlainCut8;

// x = 10^9 * high + low, both exact (x < 2^50); high < 10^6 as two groups
// by 52-bit fixed point (off by less than 10^6 / 2^52), low as three. The
// count by table, as kCountTables describes.
template <> struct PlainCut8<ByteKind> {
  __m512i join1, join2, join4, guess, next, keep;

  [[VORLASK5_AVX512_IFMA]] PlainCut8()
      : join1(joiner(1, 1)), join2(joiner(2, 2)), join4(joiner(4, 1)),
        guess(_mm512_load_si512(kCountTables<ByteKind>.guess)),
        next(_mm512_load_si512(kCountTables<ByteKind>.next)),
        keep(_mm512_load_si512(kCountTables<ByteKind>.keep)) {}

  [[VORLASK5_AVX512_IFMA, gnu::always_inline]] Cut8 operator()(__m512i x) const {
    static_assert(numtext::kPlainMax < std::uint64_t{1} << 50);
    constexpr std::uint64_t kOver1e3 = (std::uint64_t{1} << 52) / 1000u + 1;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i high = divide52<1000000000u, 50>(x);
    const __m512i low = _mm512_sub_epi64(x, _mm512_mul_epu32(high, splat8(1000000000u)));
    const __m512i h0 = _mm512_madd52hi_epu64(zero, high, splat8(kOver1e3));
    const __m512i h1 = _mm512_madd52hi_epu64(
        zero, _mm512_madd52lo_epu64(zero, high, splat8(kOver1e3)), splat8(1000));
    const Groups3 l = groups3(low);
    const __m512i h = _mm512_permutex2var_epi8(h0, join1, h1);
    const __m512i m = _mm512_permutex2var_epi8(l.g[0], join1, l.g[1]);
    const __m512i lanes =
        _mm512_permutex2var_epi8(_mm512_permutex2var_epi8(h, join2, m), join4, l.g[2]);
    const __m512i first =
        _mm512_maskz_permutexvar_epi8(0x0101010101010101u, _mm512_lzcnt_epi64(x), guess);
    const __mmask8 more = _mm512_cmpge_epu64_mask(x, _mm512_permutexvar_epi64(first, next));
    const __m512i counts = _mm512_mask_add_epi64(first, more, first, splat8(1));
    const __m512i bytes = _mm512_permutexvar_epi64(counts, keep);
    return {lanes, {counts, _mm512_test_epi8_mask(bytes, bytes)}};
  }
};

// x = 10^5 * q + g2 (x < 2^50), then q < 10^10 by 52-bit fixed point:
// q * ceil(2^52 / 10^5) is q / 10^5 with 52 fraction bits, off by less than
// 10^10 / 2^52 < 2.3e-6 < 10^-5, and times 10^5 by less than 0.23. The
// count by two comparisons, cheaper than the table for two thresholds.
template <> struct PlainCut8<UnitKind> {
  __m512i join2, join4, keep;

  [[VORLASK5_AVX512_IFMA]] PlainCut8()
      : join2(joiner(2, 2)), join4(joiner(4, 2)),
        keep(_mm512_load_si512(kCountTables<UnitKind>.keep)) {}

  [[VORLASK5_AVX512_IFMA, gnu::always_inline]] Cut8 operator()(__m512i x) const {
    constexpr std::uint64_t kOver1e5 = (std::uint64_t{1} << 52) / 100000u + 1;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i q = divide52<100000u, 50>(x);
    const __m512i g2 = _mm512_sub_epi64(x, _mm512_mullo_epi64(q, splat8(100000u)));
    const __m512i g0 = _mm512_madd52hi_epu64(zero, q, splat8(kOver1e5));
    const __m512i g1 = _mm512_madd52hi_epu64(zero, _mm512_madd52lo_epu64(zero, q, splat8(kOver1e5)),
                                             splat8(100000u));
    const __m512i lanes =
        _mm512_permutex2var_epi8(_mm512_permutex2var_epi8(g0, join2, g1), join4, g2);
    const __m512i one = splat8(1);
    __m512i counts =
        _mm512_mask_add_epi64(one, _mm512_cmpge_epu64_mask(x, splat8(100000u)), one, one);
    counts = _mm512_mask_add_epi64(counts, _mm512_cmpge_epu64_mask(x, splat8(10000000000u)), counts,
                                   one);
    const __m512i bytes = _mm512_permutexvar_epi64(counts, keep);
    return {lanes, {counts, _mm512_test_epi8_mask(bytes, bytes)}};
  }
};

// The bytes that pick each lane's first byte into the first eight.
alignas(64) constexpr unsigned char kFirstBytes[64] = {0, 8, 16, 24, 32, 40, 48, 56};

// Writes eight texts, their characters in lanes (the bytes that count picked
// by keep) and their lengths in counts (each below 256), at data + end,
// their ends at offsets[1..8]; returns the new end. first is kFirstBytes.
// Whole, the store of the characters writes 64 bytes, for callers that know
// the texts after these to fill them.
template <typename Kind, bool Whole = false>
[[VORLASK5_AVX512_IFMA]] std::int64_t store8(__m512i lanes, __m512i counts, __mmask64 keep,
                                             std::int64_t *offsets, Unit<Kind> *data,
                                             std::int64_t end, __m512i first) {
  // The running sums of the counts as the bytes of one word: the counts as
  // its bytes, times 0x0101...01, which adds to each byte those below it
  // (at most 64 in all, so nothing carries).
  const __m512i sums =
      _mm512_mullo_epi64(_mm512_permutexvar_epi8(first, counts), splat8(0x0101010101010101u));
  const __m512i ends = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(sums));
  _mm512_storeu_si512(offsets + 1, _mm512_add_epi64(ends, splat8(static_cast<std::uint64_t>(end))));
  const auto bytes = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(keep)));
  if constexpr (Whole) {
    _mm512_storeu_si512(data + end, _mm512_maskz_compress_epi8(keep, lanes));
  } else {
    _mm512_mask_storeu_epi8(data + end, _bzhi_u64(~std::uint64_t{0}, bytes),
                            _mm512_maskz_compress_epi8(keep, lanes));
  }
  return end + static_cast<std::int64_t>(bytes / sizeof(Unit<Kind>));
}

template <typename Kind>
[[VORLASK5_AVX512_IFMA]] std::int64_t store8(__m512i lanes, __m512i counts, __mmask64 keep,
                                             std::int64_t *offsets, Unit<Kind> *data,
                                             std::int64_t end) {
  return store8<Kind>(lanes, counts, keep, offsets, data, end, _mm512_load_si512(kFirstBytes));
}

// The plain loop's state and constants: where it writes, and the cut.
template <typename Kind> struct PlainRun8 {
  const std::int64_t *codes;
  std::int64_t *offsets;
  Unit<Kind> *data;
  std::int64_t end;
  PlainCut8<Kind> cut;
  __m512i first = _mm512_load_si512(kFirstBytes);
  __m512i plain_max = splat8(numtext::kPlainMax); // negative codes compare as above it

  [[VORLASK5_AVX512_IFMA]] PlainRun8(const std::int64_t *c, std::int64_t *o, Unit<Kind> *d,
                                     std::int64_t e)
      : codes(c), offsets(o), data(d), end(e) {}

  // Writes the texts of codes[i, i + 8), whose x is, as store8 does.
  template <bool Whole>
  [[VORLASK5_AVX512_IFMA, gnu::always_inline]] void step(__m512i x, std::size_t i) {
    const Cut8 c = cut(x);
    end =
        store8<Kind, Whole>(c.lanes, c.counts.counts, c.counts.keep, offsets + i, data, end, first);
  }

  // Sixteen codes a step, so that the check and the loop cost half, while
  // i + 16 <= stop and all sixteen are plain; returns where it stopped.
  template <bool Whole>
  [[VORLASK5_AVX512_IFMA, gnu::always_inline]] std::size_t sixteens(std::size_t i,
                                                                    std::size_t stop) {
    for (; i + 16 <= stop; i += 16) {
      const __m512i x = _mm512_loadu_si512(codes + i);
      const __m512i y = _mm512_loadu_si512(codes + i + 8);
      if ((_mm512_cmpgt_epu64_mask(x, plain_max) | _mm512_cmpgt_epu64_mask(y, plain_max)) != 0)
          [[unlikely]] {
        break;
      }
      step<Whole>(x, i);
      step<Whole>(y, i + 8);
    }
    return i;
  }
};

// Decodes codes[i, n) for n - i a multiple of 8 up to the first group of
// eight with a code outside the short path; returns where it stopped and
// moves at on. No calls in the loop, so that its constants stay in
// registers.
template <typename Kind>
[[VORLASK5_AVX512_IFMA]] std::size_t
decode_run_avx512(const std::int64_t *codes, std::size_t i, std::size_t n, std::int64_t *offsets,
                  typename Kind::Unit *data, std::int64_t &at) {
  PlainRun8<Kind> run(codes, offsets, data, at);
  // Every code adds a unit at least, so 64 bytes from the start of a text
  // with 64 bytes' worth of codes after it are all written by the texts:
  // there the characters' stores need no mask.
  constexpr std::size_t kAhead = 64 / sizeof(Unit<Kind>);
  const std::size_t whole = n > kAhead ? n - kAhead : 0;
  while (i < n) {
    i = run.template sixteens<true>(i, whole);
    i = run.template sixteens<false>(i, n);
    if (i == n) {
      break;
    }
    // Eight left, or a group of sixteen with a code off the short path.
    const __m512i x = _mm512_loadu_si512(codes + i);
    if (_mm512_cmpgt_epu64_mask(x, run.plain_max) != 0) [[unlikely]] {
      break;
    }
    run.template step<false>(x, i);
    i += 8;
  }
  at = run.end;
  return i;
}

// Returns x / D and x % D in each lane, for any x, where D is D0, or D1 in
// the lanes of wide (2^13 <= D0 < D1 < 2^40), by two 52-bit
// multiplications (IFMA) and one correction. The estimate
// (x >> 12) * floor(2^(K + 12) / D) / 2^K never exceeds x / D and falls
// short of it by less than 4095 / D + 2^52 / 2^K < 1 (the dropped low bits
// of x and of the multiplier; smaller for D1 than for D0), so it is q or
// q - 1. The remainder for it, below 2 * D < 2^52, is x - estimate * D
// modulo 2^52, which one 52-bit product gives: x plus the low 52 bits of
// estimate * (2^52 - D).
template <std::uint64_t D0, std::uint64_t D1>
[[VORLASK5_AVX512_IFMA]] void divide_wide8(__m512i x, __mmask8 wide, __m512i &q, __m512i &r) {
  using Wide = unsigned __int128; // every x86-64 compiler that takes gnu::target has it
  constexpr std::uint64_t kLow52 = (std::uint64_t{1} << 52) - 1;
  constexpr unsigned K = 40 + std::bit_width(D0) - 1;
  constexpr auto M0 = static_cast<std::uint64_t>((Wide{1} << (K + 12)) / D0);
  constexpr auto M1 = static_cast<std::uint64_t>((Wide{1} << (K + 12)) / D1);
  static_assert(D0 >= 8192 && D0 < D1 && D1 < (std::uint64_t{1} << 40));
  static_assert(M1 <= M0 && M0 < std::uint64_t{1} << 52);
  static_assert(Wide{4095} * (Wide{1} << K) + (Wide{1} << 52) * D0 < Wide{D0} << K);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i d = _mm512_mask_mov_epi64(splat8(D0), wide, splat8(D1));
  const __m512i estimate =
      _mm512_srli_epi64(_mm512_madd52hi_epu64(zero, _mm512_srli_epi64(x, 12),
                                              _mm512_mask_mov_epi64(splat8(M0), wide, splat8(M1))),
                        K - 52);
  const __m512i complement = _mm512_mask_mov_epi64(splat8((std::uint64_t{1} << 52) - D0), wide,
                                                   splat8((std::uint64_t{1} << 52) - D1));
  const __m512i rest =
      _mm512_and_si512(_mm512_madd52lo_epu64(x, estimate, complement), splat8(kLow52));
  const __mmask8 over = _mm512_cmpge_epu64_mask(rest, d);
  q = _mm512_mask_add_epi64(estimate, over, estimate, splat8(1));
  r = _mm512_mask_sub_epi64(rest, over, rest, d);
}

// Codes of 16 to 19 digits, either sign, that the vector path writes (the
// lanes of full): the groups to write are those of v, the working magnitude
// A, or A / 10 after a minus sign (the lanes of sign), and last is A mod 10.
// The text's layout follows from its length L alone (the compact length
// rounded up to whole groups, or A's own length when that is longer), and
// the compact length from how many digits the mantissa keeps, 15 - z for a
// mantissa ending in z zeros. With three-digit groups every z up to 1 gives
// L = 21, as z = 0 does (20 or 21 characters round up to 21); with five, z
// up to 4 gives L = 20 (16 to 20 characters), as z = 0 does without a sign,
// and with a sign z from 1 to 4 gives 20 where z = 0 gives 25 (the lanes
// of fewer). Codes with more zeros go one at a time.
// v comes cut in two: for three-digit groups v / 10^9 (high, below 10^10)
// and v mod 10^9 (low); for five-digit ones v / 10^10 (below 10^9) and
// v mod 10^10.
struct Full8 {
  __mmask8 full;
  __mmask8 sign;
  __mmask8 fewer; // five-digit groups: one piece fewer than z = 0 gives
  __mmask8 big;   // 16 to 19 digits
  __m512i magnitude;
  __m512i high, low;
  __m512i last;
};

// Whether, after a sign, every mantissa ending in 1 to below `zeros` zeros
// gives one padded length, a group shorter than a full mantissa's.
template <typename Kind> constexpr bool one_layout_fewer(unsigned zeros) {
  const unsigned full = groups::exponent_padded_length<Kind>(true, 19, numtext::kCompactDigits);
  for (unsigned z = 1; z < zeros; ++z) {
    for (unsigned own = 16; own <= 19; ++own) {
      if (groups::exponent_padded_length<Kind>(true, own, numtext::kCompactDigits - z) !=
          full - Kind::kGroupWidth) {
        return false;
      }
    }
  }
  return true;
}

// The mantissa ends in at least z zeros exactly when the 15th to 16th
// digits extended by the z - 1 digits before them, plus 5, read 10 or less
// modulo 10^(z + 1): no rounding up with z zeros in front of a 16th digit of
// at most 5, or rounding up of z nines (a tie rounds up only after an odd
// digit, so after a 9 and never after a 0). So with the 19-digit
// Y = A * 10^(19 - own) (its three lowest digits beyond the 16th),
// (Y + 5000) mod 10^(z + 4) < 11000; z = 1 is mantissa_ends_in_zeros<1>. For
// z + 4 <= 9 that is (A mod D) * 10^(19 - own) + 5000 modulo 10^(z + 4),
// for any D that is a multiple of 10^9.
//
// Everything comes from one exact cut of the magnitude, |x| = D H + Lo, at
// the D that puts the cut of v where the groups need it: D is 10^9 for
// three-digit groups and 10^10 for five-digit ones, ten times that after a
// minus sign, where v = A / 10. Then H is already v's high piece; Lo / 10
// (with the rounding) its low one after a minus sign, and Lo mod 10 the
// last digit. The rest are 52-bit products of the pieces, side by side
// rather than in a chain.
template <typename Kind>
[[VORLASK5_AVX512_IFMA, gnu::always_inline]] inline Full8 full8(__m512i x) {
  constexpr bool bytes = Kind::kGroupWidth == 3;
  constexpr std::uint64_t kCut = bytes ? 1000000000u : 10000000000u; // D without a sign
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = splat8(1);
  const __m512i ten = splat8(10);
  const __m512i magnitude = _mm512_abs_epi64(x); // 2^63 for the smallest code, as unsigned
  const __mmask8 big = _mm512_cmpgt_epu64_mask(magnitude, splat8(numtext::kPlainMax));
  __mmask8 full = big;
  const __mmask8 sign = _mm512_cmplt_epi64_mask(x, zero);
  __m512i high, low;
  divide_wide8<kCut, 10 * kCut>(magnitude, sign, high, low);
  // H: below 2^63 / 10^9 < 10^10 (10^9 after a sign) for three-digit
  // groups, below 10^9 for five-digit ones. Lo: below 10 * kCut < 2^37.
  static_assert(std::uint64_t{1} << 63 < 10000000000u * 1000000000u);
  // The working magnitude: rounded to tens from 19 digits on, ties to an
  // even tens digit. |x| / 10 = (D / 10) H + Lo / 10 has the parity of
  // Lo / 10 (D / 10 is even).
  const __mmask8 long19 = _mm512_cmpge_epu64_mask(magnitude, splat8(numtext::pow10(18)));
  const __m512i tenth = divide52<10, 48>(low);
  const __m512i tens = _mm512_madd52lo_epu64(zero, tenth, ten);
  const __m512i digit = _mm512_sub_epi64(low, tens);
  const __mmask8 up =
      long19 &
      _mm512_cmpgt_epu64_mask(_mm512_add_epi64(digit, _mm512_and_si512(tenth, one)), splat8(5));
  // A mod D, or D.
  __m512i rounded = _mm512_mask_mov_epi64(low, long19, tens);
  rounded = _mm512_mask_add_epi64(rounded, up, rounded, ten);
  // 10^(19 - own), own the digit count (rounding never reaches another
  // power of ten).
  __m512i lift = splat8(1000);
  lift = _mm512_mask_mov_epi64(lift, _mm512_cmpge_epu64_mask(magnitude, splat8(numtext::pow10(16))),
                               splat8(100));
  lift = _mm512_mask_mov_epi64(lift, _mm512_cmpge_epu64_mask(magnitude, splat8(numtext::pow10(17))),
                               ten);
  lift = _mm512_mask_mov_epi64(lift, long19, one);
  // z of 2 or more (bytes) or 5 or more (units), where a text without a
  // sign changes its layout, goes one at a time; after a sign bytes keep
  // the full layout that far too.
  // (A mod D) * 10^(19 - own) + 5000 <= 10^11 * 1000 + 5000 < 2^47.
  constexpr unsigned kZeros = groups::kFullZeros<Kind, false>;
  static_assert(!bytes || groups::kFullZeros<Kind, true> >= kZeros);
  constexpr std::uint64_t kApart = numtext::pow10(kZeros + 4);
  static_assert(kApart <= kCut);
  static_assert(1000 * (10 * kCut) + 5000 < std::uint64_t{1} << 47);
  const __m512i y = _mm512_madd52lo_epu64(splat8(5000), rounded, lift);
  const __m512i digits =
      _mm512_sub_epi64(y, _mm512_madd52lo_epu64(zero, divide52<kApart, 47>(y), splat8(kApart)));
  full &= _mm512_cmpge_epu64_mask(digits, splat8(11000));
  __mmask8 fewer = 0;
  if constexpr (!bytes) {
    // z of 1 to 4 after a minus sign: digits < 10^9 < 2^35, modulo 10^5.
    static_assert(groups::kFullZeros<Kind, true> == 1 && one_layout_fewer<Kind>(kZeros));
    const __m512i low5 = _mm512_sub_epi64(
        digits, _mm512_madd52lo_epu64(zero, divide52<100000u, 35>(digits), splat8(100000u)));
    fewer = full & sign & _mm512_cmplt_epu64_mask(low5, splat8(11000));
  }
  // v's low piece: A mod D, or A / 10 mod (D / 10) after a sign. Where the
  // rounding reaches D (D / 10) and would carry into H, A ends in at least
  // nine zeros, so its 11th to 15th digits and the 16th are zeros (z >= 5):
  // that code goes one at a time, and the vector path needs no carry.
  low = _mm512_mask_mov_epi64(rounded, sign, _mm512_mask_add_epi64(tenth, up, tenth, one));
  // A mod 10: 0 from 19 digits on.
  const __m512i last = _mm512_maskz_mov_epi64(static_cast<__mmask8>(~long19), digit);
  return {full, sign, fewer, big, magnitude, high, low, last};
}

// The codes of the lanes in others, one at a time: each text into its
// lane's slot, its length into lengths. Out of line, so that the loop over
// groups of eight keeps its constants in registers.
[[gnu::noinline]] void decode_others(const std::int64_t *codes, unsigned others,
                                     std::uint64_t (&slots)[8], std::uint64_t (&lengths)[8]) {
  for (; others != 0; others &= others - 1) {
    const auto k = static_cast<unsigned>(std::countr_zero(others));
    unsigned char text[ByteKind::kDecodedMax];
    lengths[k] = decode<ByteKind>(codes[k], text);
    std::memcpy(&slots[k], text, sizeof slots[k]);
  }
}

// The same for two-byte texts, units 0 to 3 in slots[0], 4 and 5 in slots[1].
[[gnu::noinline]] void decode_others(const std::int64_t *codes, unsigned others,
                                     std::uint64_t (&slots)[2][8], std::uint64_t (&lengths)[8]) {
  static_assert(UnitKind::kDecodedMax <= 8);
  for (; others != 0; others &= others - 1) {
    const auto k = static_cast<unsigned>(std::countr_zero(others));
    std::uint16_t text[8] = {};
    lengths[k] = decode<UnitKind>(codes[k], text);
    std::memcpy(&slots[0][k], text, 8);
    std::memcpy(&slots[1][k], text + 4, 8);
  }
}

// The texts of eight codes before their store: characters in lanes (and
// high, for two-byte texts), lengths in counts.
struct Texts8 {
  __m512i lanes, high, counts;
  __m512i keep_low, keep_high; // the bytes of lanes and high that count
};

// Eight codes of which some are off the short path, for one-byte texts
// (every text fits a lane). Every lane is
// cut the same way: the seven groups of v (the magnitude, or its tenth after
// a minus sign, as full8 gives them) in bytes 0 to 6 and the last digit in
// byte 7. A text is the last c groups, then the last digit after a minus
// sign, where c is the number of pieces before the last one: for plain codes
// their group count, for negative ones of at most 15 digits the m whole
// pieces of decode_negative_plain and the first one, and 7 from 16 digits
// on (decode_exponent: L = 21 is seven pieces of A, or after a minus sign the
// first piece "-0" of A / 10, which gives 0, six whole ones and the last
// digit). After a minus sign the first piece is negated, or dropped when it
// is 1 (its text "-01" adds nothing). The codes whose mantissa ends in more
// zeros go one at a time.
[[VORLASK5_AVX512_IFMA, gnu::always_inline]] inline Texts8 texts8(const std::int64_t *codes,
                                                                  const unsigned char *) {
  static_assert(ByteKind::kDecodedMax == 8);
  const __m512i x = _mm512_loadu_si512(codes);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = splat8(1);
  const Full8 f = full8<ByteKind>(x);
  const __mmask8 sign = f.sign;
  // v = 10^9 * (10^9 * top + middle) + low; top < 10 as v < 10^19.
  const __m512i top = divide52<1000000000u, 34>(f.high);
  const __m512i middle = _mm512_sub_epi64(f.high, _mm512_mul_epu32(top, splat8(1000000000u)));
  const Groups3 gm = groups3(middle);
  const Groups3 gl = groups3(f.low);
  const __m512i g[8] = {top, gm.g[0], gm.g[1], gm.g[2], gl.g[0], gl.g[1], gl.g[2], f.last};
  __m512i text = _mm512_and_si512(top, splat8(0xFF));
  for (int k = 1; k < 8; ++k) {
    text =
        _mm512_mask_shuffle_epi8(text, __mmask64{0x0101010101010101u} << k, g[k], mover8(0, k, 1));
  }
  // c: one more for each of 10^3, 10^6, ... 10^12 that a plain code
  // reaches, and each of 10^2, 10^5, ... 10^14 that a negative one's
  // magnitude reaches (that is, ten times it reaches 10^3, ... 10^15; below
  // 10^15 that stays below 2^64). 16 digits or more: 7.
  const __m512i magnitude = f.magnitude;
  const __m512i scaled = _mm512_mask_add_epi64(magnitude, sign, _mm512_slli_epi64(magnitude, 3),
                                               _mm512_slli_epi64(magnitude, 1));
  __m512i c = one;
  constexpr std::uint64_t kPieces[] = {1000u, 1000000u, 1000000000u, 1000000000000u,
                                       1000000000000000u};
  for (const std::uint64_t t : kPieces) {
    c = _mm512_mask_add_epi64(c, _mm512_cmpge_epu64_mask(scaled, splat8(t)), c, one);
  }
  c = _mm512_mask_mov_epi64(c, f.big, splat8(7));
  const __m512i at = _mm512_slli_epi64(_mm512_sub_epi64(splat8(7), c), 3); // in bits
  const __m512i first = _mm512_and_si512(_mm512_srlv_epi64(text, at), splat8(0xFF));
  const __mmask8 drop = sign & _mm512_cmpeq_epu64_mask(first, one);
  const __m512i negated = _mm512_and_si512(_mm512_sub_epi64(zero, first), splat8(0xFF));
  text = _mm512_mask_add_epi64(text, sign, text,
                               _mm512_sllv_epi64(_mm512_sub_epi64(negated, first), at));
  // The text starts skip bits into the lane and ends at byte 6, or 7 after
  // a sign: its bytes are picked where they lie, with no shift.
  const __m512i ones = splat8(~std::uint64_t{0});
  const __m512i skip = _mm512_mask_add_epi64(at, drop, at, splat8(8));
  __m512i keep =
      _mm512_and_si512(_mm512_sllv_epi64(ones, skip),
                       _mm512_mask_mov_epi64(splat8(~std::uint64_t{0} >> 8), sign, ones));
  __m512i counts = _mm512_mask_add_epi64(c, sign, c, one);
  counts = _mm512_mask_sub_epi64(counts, drop, counts, one);
  // The rest one at a time, each into its lane from byte 0.
  const auto others = static_cast<__mmask8>(f.big & ~f.full);
  alignas(64) std::uint64_t slots[8];
  alignas(64) std::uint64_t lengths[8];
  if (others != 0) [[unlikely]] {
    decode_others(codes, others, slots, lengths);
    text = _mm512_mask_load_epi64(text, others, slots);
    counts = _mm512_mask_load_epi64(counts, others, lengths);
    // The low `count` bytes of the lane (count 1 to 8).
    keep = _mm512_mask_srlv_epi64(keep, others, ones,
                                  _mm512_sub_epi64(splat8(64), _mm512_slli_epi64(counts, 3)));
  }
  return {text, zero, counts, keep, zero};
}

[[VORLASK5_AVX512_IFMA, gnu::always_inline]] inline std::int64_t
store_texts8(Texts8 t, std::int64_t *offsets, unsigned char *data, std::int64_t end) {
  const __m512i keep = t.keep_low;
  return store8<ByteKind>(t.lanes, t.counts, _mm512_test_epi8_mask(keep, keep), offsets, data, end);
}

// The same for two-byte texts, which take up to twelve bytes: each text in
// two lanes, units 0 to 3 in low and 4 and 5 in high, its length in counts.
// Every lane is cut the same way: a zero unit, the four groups of v (as
// full8 gives them) and the last digit, six units. A text is the last c
// pieces before the last digit, then the last digit after a minus sign,
// where c is: for plain codes their group count, for negative ones of at
// most 15 digits the m whole pieces of decode_negative_plain and the first
// one; from 16 digits on 4 (decode_exponent: L = 20), and after a minus sign 5
// (L = 25: "-0000", which gives 0, four whole pieces and the last digit),
// or 4 where L is 20 (the lanes of fewer). After a minus sign the first
// piece is negated, or dropped when it is 1 ("-0001" adds nothing). The
// codes whose mantissa ends in more zeros go one at a time.
[[VORLASK5_AVX512_IFMA, gnu::always_inline]] inline Texts8 texts8(const std::int64_t *codes,
                                                                  const std::uint16_t *) {
  static_assert(UnitKind::kDecodedMax == 6);
  const __m512i x = _mm512_loadu_si512(codes);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i one = splat8(1);
  const __m512i units = splat8(0xFFFF);
  const Full8 f = full8<UnitKind>(x);
  const __mmask8 sign = f.sign;
  // above < 10^9, rest < 10^10: each one 52-bit product from its groups.
  const __m512i above = f.high, rest = f.low;
  const __m512i g1 = divide52<100000u, 35>(above);
  const __m512i g3 = divide52<100000u, 35>(rest);
  const __m512i g2 = _mm512_sub_epi64(above, _mm512_madd52lo_epu64(zero, g1, splat8(100000u)));
  const __m512i g4 = _mm512_sub_epi64(rest, _mm512_madd52lo_epu64(zero, g3, splat8(100000u)));
  __m512i low = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi64(_mm512_and_si512(g1, units), 16),
                                                _mm512_slli_epi64(_mm512_and_si512(g2, units), 32)),
                                _mm512_slli_epi64(g3, 48));
  __m512i high = _mm512_or_si512(_mm512_and_si512(g4, units), _mm512_slli_epi64(f.last, 16));
  // c: one more for each of 10^5 and 10^10 that a plain code reaches, and
  // each of 10^4, 10^9 and 10^14 that a negative one's magnitude reaches
  // (ten times it reaches 10^5, 10^10, 10^15; below 10^15 that stays below
  // 2^64).
  const __m512i magnitude = f.magnitude;
  const __m512i scaled = _mm512_mask_add_epi64(magnitude, sign, _mm512_slli_epi64(magnitude, 3),
                                               _mm512_slli_epi64(magnitude, 1));
  __m512i c = one;
  constexpr std::uint64_t kPieces[] = {100000u, 10000000000u, 1000000000000000u};
  for (const std::uint64_t t : kPieces) {
    c = _mm512_mask_add_epi64(c, _mm512_cmpge_epu64_mask(scaled, splat8(t)), c, one);
  }
  c = _mm512_mask_mov_epi64(c, f.big, _mm512_mask_mov_epi64(splat8(4), sign, splat8(5)));
  // The first piece is unit 5 - c of the pair, at bit at (0 to 64): shifts
  // of 64 or more (and so of "negative" counts) give 0.
  const __m512i at = _mm512_slli_epi64(_mm512_sub_epi64(splat8(5), c), 4);
  const __m512i sixty_four = splat8(64);
  const __m512i first =
      _mm512_and_si512(_mm512_or_si512(_mm512_srlv_epi64(low, at),
                                       _mm512_sllv_epi64(high, _mm512_sub_epi64(sixty_four, at))),
                       units);
  const __mmask8 drop = sign & _mm512_cmpeq_epu64_mask(first, one);
  const __m512i change =
      _mm512_sub_epi64(_mm512_and_si512(_mm512_sub_epi64(zero, first), units), first);
  low = _mm512_mask_add_epi64(low, sign, low, _mm512_sllv_epi64(change, at));
  high = _mm512_mask_add_epi64(high, sign, high,
                               _mm512_sllv_epi64(change, _mm512_sub_epi64(at, sixty_four)));
  // The text starts skip bits (0 to 80) into the pair, and ends at unit 4,
  // or 5 after a sign: its bytes are picked where they lie, with no shift.
  const __m512i ones = splat8(~std::uint64_t{0});
  const __m512i skip = _mm512_mask_add_epi64(at, drop, at, splat8(16));
  __m512i keep_low = _mm512_sllv_epi64(ones, skip);
  __m512i keep_high =
      _mm512_mask_mov_epi64(_mm512_mask_mov_epi64(splat8(0xFFFF), sign, splat8(0xFFFFFFFF)),
                            _mm512_cmpeq_epu64_mask(skip, splat8(80)), splat8(0xFFFF0000));
  __m512i counts = _mm512_mask_add_epi64(c, sign, c, one);
  counts = _mm512_mask_sub_epi64(counts, drop, counts, one);
  // The lanes of fewer (after a sign) start at the first group, g1 < 10^4,
  // negated or dropped, rather than at the zero unit: worked out beside the
  // rest and picked last, so that the cut does not wait for the test of the
  // mantissa's zeros.
  {
    const __mmask8 gone = f.fewer & _mm512_cmpeq_epu64_mask(g1, one);
    const __m512i negated = _mm512_and_si512(_mm512_sub_epi64(zero, g1), units);
    low = _mm512_mask_add_epi64(low, f.fewer, low,
                                _mm512_slli_epi64(_mm512_sub_epi64(negated, g1), 16));
    keep_low = _mm512_mask_mov_epi64(keep_low, f.fewer, splat8(~std::uint64_t{0} << 16));
    keep_low = _mm512_mask_mov_epi64(keep_low, gone, splat8(~std::uint64_t{0} << 32));
    counts = _mm512_mask_mov_epi64(counts, f.fewer, splat8(5));
    counts = _mm512_mask_mov_epi64(counts, gone, splat8(4));
  }
  // The rest one at a time, each into its pair of lanes from unit 0.
  const auto others = static_cast<__mmask8>(f.big & ~f.full);
  alignas(64) std::uint64_t slots[2][8];
  alignas(64) std::uint64_t lengths[8];
  if (others != 0) [[unlikely]] {
    decode_others(codes, others, slots, lengths);
    low = _mm512_mask_load_epi64(low, others, slots[0]);
    high = _mm512_mask_load_epi64(high, others, slots[1]);
    counts = _mm512_mask_load_epi64(counts, others, lengths);
    // The low 2 * count bytes of each pair.
    const __m512i bytes = _mm512_slli_epi64(counts, 1);
    keep_low = _mm512_mask_srlv_epi64(
        keep_low, others, ones,
        _mm512_sub_epi64(sixty_four, _mm512_slli_epi64(_mm512_min_epu64(bytes, splat8(8)), 3)));
    keep_high = _mm512_mask_srlv_epi64(
        keep_high, others, ones,
        _mm512_sub_epi64(
            sixty_four,
            _mm512_slli_epi64(_mm512_sub_epi64(_mm512_max_epu64(bytes, splat8(8)), splat8(8)), 3)));
  }
  return {low, high, counts, keep_low, keep_high};
}

[[VORLASK5_AVX512_IFMA, gnu::always_inline]] inline std::int64_t
store_texts8(Texts8 t, std::int64_t *offsets, std::uint16_t *data, std::int64_t end) {
  const __m512i low = t.lanes, high = t.high, counts = t.counts;
  const __m512i keep_low = t.keep_low, keep_high = t.keep_high;
  const __m512i zero = _mm512_setzero_si512();
  // The pairs in text order, four texts to a register, the bytes that count
  // in each compressed and stored exactly.
  const __m512i first4 = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i last4 = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  // Ends: end plus the running sums of the counts.
  __m512i ends = _mm512_add_epi64(counts, _mm512_alignr_epi64(counts, zero, 7));
  ends = _mm512_add_epi64(ends, _mm512_alignr_epi64(ends, zero, 6));
  ends = _mm512_add_epi64(ends, _mm512_alignr_epi64(ends, zero, 4));
  _mm512_storeu_si512(offsets + 1, _mm512_add_epi64(ends, splat8(static_cast<std::uint64_t>(end))));
  auto *to = reinterpret_cast<unsigned char *>(data + end);
  std::uint64_t written = 0;
  const __m512i orders[] = {first4, last4};
  for (const __m512i order : orders) {
    const __m512i keep = _mm512_permutex2var_epi64(keep_low, order, keep_high);
    const __mmask64 picked = _mm512_test_epi8_mask(keep, keep);
    const auto n = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(picked)));
    _mm512_mask_storeu_epi8(
        to + written, _bzhi_u64(~std::uint64_t{0}, n),
        _mm512_maskz_compress_epi8(picked, _mm512_permutex2var_epi64(low, order, high)));
    written += n;
  }
  return end + static_cast<std::int64_t>(written / sizeof(std::uint16_t));
}

// Decodes the groups of eight from codes[i] on, i < n, for as long as each
// has a code off the short path (as on general codes); returns where it
// stopped and moves at on. No calls in the loop but the rare one for the
// codes left over, so that its constants stay in registers.
template <typename Kind>
[[VORLASK5_AVX512_IFMA, gnu::noinline]] std::size_t
decode_mixed_run(const std::int64_t *codes, std::size_t i, std::size_t n, std::int64_t *offsets,
                 typename Kind::Unit *data, std::int64_t &at) {
  const __m512i plain_max = splat8(numtext::kPlainMax); // negative codes compare as above it
  std::int64_t end = at;
  // Two groups at a time while both are mixed: their cuts side by side.
  while (i + 16 <= n &&
         _mm512_cmpgt_epu64_mask(_mm512_loadu_si512(codes + i + 8), plain_max) != 0) {
    const Texts8 t0 = texts8(codes + i, data);
    const Texts8 t1 = texts8(codes + i + 8, data);
    end = store_texts8(t0, offsets + i, data, end);
    end = store_texts8(t1, offsets + i + 8, data, end);
    i += 16;
    if (i == n || _mm512_cmpgt_epu64_mask(_mm512_loadu_si512(codes + i), plain_max) == 0) {
      at = end;
      return i;
    }
  }
  do {
    end = store_texts8(texts8(codes + i, data), offsets + i, data, end);
    i += 8;
  } while (i < n && _mm512_cmpgt_epu64_mask(_mm512_loadu_si512(codes + i), plain_max) != 0);
  at = end;
  return i;
}

// Decodes codes[0, n) for n a multiple of 8, as the portable loop does;
// returns the new at.
template <typename Kind>
[[VORLASK5_AVX512_IFMA]] std::int64_t decode_avx512(const std::int64_t *codes, std::size_t n,
                                                    std::int64_t *offsets,
                                                    typename Kind::Unit *data, std::int64_t at) {
  assert(n % 8 == 0);
  std::size_t i = 0;
  while (i < n) {
    i = decode_run_avx512<Kind>(codes, i, n, offsets, data, at);
    if (i < n) {
      i = decode_mixed_run<Kind>(codes, i, n, offsets, data, at);
    }
  }
  return at;
}

template <typename Kind>
[[VORLASK5_AVX512_IFMA]] std::int64_t decode_all(const std::int64_t *codes, std::size_t n,
                                                 std::int64_t *offsets, Unit<Kind> *data) {
  offsets[0] = 0;
  const std::size_t fast = portable::word_codes<Kind>(n);
  const std::size_t i = fast / 8 * 8;
  const std::int64_t at = decode_avx512<Kind>(codes, i, offsets, data, 0);
  return portable::decode_rest<Kind>(codes, i, fast, n, offsets, data, at);
}

// What the decoders use, the AVX2 encoders besides.
bool runs_avx512() {
  __builtin_cpu_init(); // may run before the constructors, from the dispatcher's
  return runs_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("avx512ifma") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

constinit const Kernels kAvx512 = {"avx512",
                                   runs_avx512,
                                   encode5_avx2,
                                   encode3_avx2,
                                   decode_all<ByteKind>,
                                   decode_all<UnitKind>,
                                   &kLinesAvx2,
                                   copy_offsets_avx2,
                                   encode5_checked_avx2,
                                   encode3_checked_avx2};

} // namespace vorlask5::conv::x86

#undef VORLASK5_AVX512
#undef VORLASK5_AVX512_IFMA

#endif // VORLASK5_X86_KERNELS
