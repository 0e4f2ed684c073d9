// The AVX2 path: four codes or texts at a time, one per 64-bit lane, with
// the portable steps for what is left and for codes off the plain path.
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
#include "numtext/fixed_point.h"

namespace vorlask5::conv::x86 {
namespace {

using portable::decode_one;
using portable::load_word;
using portable::Unit;

// Four codes at a time, one per 64-bit lane. _mm256_mul_epu32 multiplies
// the low 32 bits of each lane into a full 64-bit product, so every value
// is first brought below 2^32.
#define VORLASK5_AVX2 gnu::target("avx2")

[[VORLASK5_AVX2]] __m256i splat(std::uint64_t v) {
  return _mm256_set1_epi64x(static_cast<long long>(v));
}

// Returns floor(v / D) in each lane, for lanes v < 2^Bits: v * M >> K with
// M = ceil(2^K / D). With e = M * D - 2^K, v * M / 2^K exceeds v / D by
// v * e / (D * 2^K), which stays below the 1 / D that separates v / D from
// the next integer as long as v * e < 2^K, so whenever e <= 2^(K - Bits).
template <std::uint64_t D, unsigned Bits> [[VORLASK5_AVX2]] __m256i divide(__m256i v) {
  constexpr unsigned K = Bits + std::bit_width(D);
  constexpr std::uint64_t M = ((std::uint64_t{1} << K) + D - 1) / D;
  static_assert(M < (std::uint64_t{1} << 32) && K < 64);
  static_assert(M * D - (std::uint64_t{1} << K) <= std::uint64_t{1} << (K - Bits));
  return _mm256_srli_epi64(_mm256_mul_epu32(v, splat(M)), static_cast<int>(K));
}

// Returns v - D * q in each lane, for q * D below 2^64 and q < 2^32.
template <std::uint64_t D> [[VORLASK5_AVX2]] __m256i remainder(__m256i v, __m256i q) {
  static_assert(D < (std::uint64_t{1} << 32));
  return _mm256_sub_epi64(v, _mm256_mul_epu32(q, splat(D)));
}

// Cuts x < 2^50 (every plain code) into x = 10^9 * high + low by
// groups::split9's estimate, which is high or, all but never, high - 1;
// returns where it is one short (low then 10^9 or more), for the caller to
// send those codes the portable way rather than lengthen every group's path
// with the correction.
[[VORLASK5_AVX2]] __m256i split_at_1e9(__m256i x, __m256i &high, __m256i &low) {
  const __m256i t = _mm256_srli_epi64(x, groups::kSplit9Drop);
  high = _mm256_srli_epi64(_mm256_mul_epu32(t, splat(groups::kOver1e9)), groups::kSplit9Shift);
  low = remainder<1000000000u>(x, high); // below 2 * 10^9
  return _mm256_cmpgt_epi64(low, splat(999999999u));
}

// Returns a shuffle that moves `width` bytes from byte `from` of each lane
// to byte `to` and clears the others.
[[VORLASK5_AVX2]] __m256i mover(int from, int to, int width) {
  alignas(32) signed char m[32];
  for (int b = 0; b < 32; ++b) {
    const int k = b % 8 - to;
    m[b] = static_cast<signed char>(k >= 0 && k < width ? b / 8 * 8 + from + k : -1);
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(m));
}

// Returns the sum of the lanes' -1 where x >= t, for each t: minus the
// number of thresholds each code reaches.
template <std::uint64_t... T> [[VORLASK5_AVX2]] __m256i reached(__m256i x) {
  __m256i s = _mm256_setzero_si256();
  ((s = _mm256_add_epi64(s, _mm256_cmpgt_epi64(x, splat(T - 1)))), ...);
  return s;
}

// The texts of four plain codes, one per 64-bit lane, as Packed::lanes and
// Packed::count; and, with the sign bit, the lanes to do the portable way.
struct Cut4 {
  __m256i lanes;
  __m256i counts;
  __m256i retry;
};

template <typename Kind> struct Avx2Cut;

// The three groups of low < 10^9 by one chain of 32x32-bit products, each
// group in the high half of its lane. t = low * M, M = ceil(2^51 / 10^6),
// is low / 10^6 with 51 fraction bits, too large by delta < 10^9 * e /
// (10^6 * 2^51) for e = M * 10^6 - 2^51, so its integer part is the first
// group (exact_quotient). t >> 19 keeps that group in its high half and
// the fraction's top 32 bits below; one added to them rounds them up
// (never into the group: the fraction stays below 1 - 10^-6 + delta).
// Times 1000 the next group comes up into the high half and the fraction
// stays in the low one, too large by less than 1000 * delta + 1000 / 2^32;
// once more, by less than 10^6 * delta + 10^6 / 2^32 < 1, so each group
// read is exact. The two groups of high < 10^6 as before: high *
// ceil(2^32 / 1000), off by less than 10^6 / 2^32 < 10^-3, and its low half
// times 1000, off by less than 0.24.
struct ByteGroups {
  static constexpr std::uint64_t kOver1e6 = (std::uint64_t{1} << 51) / 1000000 + 1;
  static constexpr std::uint64_t kExcess = kOver1e6 * 1000000 - (std::uint64_t{1} << 51);
  static_assert(kOver1e6 < std::uint64_t{1} << 32 &&
                numtext::exact_quotient(kOver1e6, 51, 1000000, 1000000000));
  static_assert(1000000000 * kExcess + (std::uint64_t{1000000} << 19) < std::uint64_t{1} << 51);
  static constexpr std::uint64_t kOver1e3 = (std::uint64_t{1} << 32) / 1000 + 1;
  static_assert(numtext::exact_quotient(kOver1e3, 32, 1000, 1000000));
};

// The groups packed two 16-bit words to a 32-bit one, each lane's pairs
// taken where they lie: h0, h1 in one word, l0, l1 in another, l2 in a
// third, and one shuffle puts all five in order. The counts are four
// compares each, which the vector unit does cheaper than the general
// registers, already busy with the offsets and stores.
// The five groups of 10^9 * high + low, high < 10^6 and low < 10^9, in
// bytes 0 to 4 of each lane (h0 h1 l0 l1 l2), the bytes above them clear.
[[VORLASK5_AVX2, gnu::always_inline]] inline __m256i byte_groups(__m256i high, __m256i low) {
  const __m256i thousand = splat(1000);
  const __m256i f = _mm256_add_epi64(
      _mm256_srli_epi64(_mm256_mul_epu32(low, splat(ByteGroups::kOver1e6)), 19), splat(1));
  const __m256i tl1 = _mm256_mul_epu32(f, thousand);                       // l1 high
  const __m256i tl2 = _mm256_mul_epu32(tl1, thousand);                     // l2 high
  const __m256i th0 = _mm256_mul_epu32(high, splat(ByteGroups::kOver1e3)); // h0 high
  const __m256i th1 = _mm256_mul_epu32(th0, thousand);                     // h1 high
  // Each group below 1000, so the saturating packs keep it whole; the
  // fractions' words, saturated, are not read.
  const __m256i first = _mm256_packus_epi32(th0, f);    // words 1, 3: h0; 5, 7: l0
  const __m256i second = _mm256_packus_epi32(th1, tl1); // words 1, 3: h1; 5, 7: l1
  const __m256i pairs = _mm256_or_si256(_mm256_and_si256(first, _mm256_set1_epi16(0xFF)),
                                        _mm256_slli_epi16(second, 8));
  const __m256i all = _mm256_blend_epi16(pairs, tl2, 0x44); // words 2 (lane 0), 6 (lane 1): l2
  // The low byte of each group to its place: h0 h1 l0 l1 l2.
  const __m256i order = _mm256_setr_epi8(2, 3, 10, 11, 4, -1, -1, -1, 6, 7, 14, 15, 12, -1, -1, -1,
                                         2, 3, 10, 11, 4, -1, -1, -1, 6, 7, 14, 15, 12, -1, -1, -1);
  return _mm256_shuffle_epi8(all, order);
}

template <> struct Avx2Cut<ByteKind> {
  [[VORLASK5_AVX2, gnu::always_inline]] static Cut4 cut(__m256i x) {
    __m256i high, low;
    const __m256i retry = split_at_1e9(x, high, low);
    const __m256i lanes = byte_groups(high, low);
    const __m256i s = reached<1000u, 1000000u, 1000000000u, 1000000000000u>(x);
    // Shift out the 5 - count groups above the first: 8 * (4 + s) bits.
    const __m256i shift = _mm256_add_epi64(_mm256_slli_epi64(s, 3), splat(32));
    return {_mm256_srlv_epi64(lanes, shift), _mm256_sub_epi64(splat(1), s), retry};
  }
};

// Cuts x < 2^50 into x = 10^10 * high + low as split_at_1e9 does: with
// t = x >> 20, below 2^30, t * floor(2^65 / 10^10) / 2^45 falls short of
// x / 10^10 by less than 2^20 / 10^10 (the dropped bits of x) + 2^30 / 2^45
// (the multiplier's rounding down, at most 1, times t / 2^45): the estimate
// is high or, all but never, high - 1, and the product stays below 2^62.
// 10^10 = 5^10 * 2^10 keeps the product for the remainder 32x32 bits.
inline constexpr unsigned kSplit10Drop = 20;
inline constexpr unsigned kSplit10Shift = 45;
using Wide = unsigned __int128; // every x86-64 compiler that takes gnu::target has it
inline constexpr auto kOver1e10 =
    static_cast<std::uint64_t>((Wide{1} << (kSplit10Drop + kSplit10Shift)) / 10000000000u);
static_assert(kOver1e10 < std::uint64_t{1} << 32 && std::uint64_t{9765625} << 10 == 10000000000u);
static_assert(numtext::kPlainMax < std::uint64_t{1} << 50 && 50 - kSplit10Drop <= 30);
// Each of the two errors below 1/2, so their sum below 1.
static_assert(std::uint64_t{1} << kSplit10Drop < 10000000000u / 2 && kSplit10Shift - 30 >= 1);

[[VORLASK5_AVX2]] __m256i split_at_1e10(__m256i x, __m256i &high, __m256i &low) {
  const __m256i t = _mm256_srli_epi64(x, kSplit10Drop);
  high = _mm256_srli_epi64(_mm256_mul_epu32(t, splat(kOver1e10)), kSplit10Shift);
  low = _mm256_sub_epi64(x, _mm256_slli_epi64(_mm256_mul_epu32(high, splat(9765625u)), 10));
  return _mm256_cmpgt_epi64(low, splat(9999999999u)); // low below 2 * 10^10
}

// x = 10^10 g0 + 10^5 g1 + g2: g0 = high, and for low < 10^10,
// g1 = floor(low / 10^5) = floor((low >> 5) / 3125) with low >> 5 below
// 2^29, g2 = low - 10^5 g1. The counts by two compares each, as for bytes.
template <> struct Avx2Cut<UnitKind> {
  [[VORLASK5_AVX2, gnu::always_inline]] static Cut4 cut(__m256i x) {
    __m256i g0, low;
    const __m256i retry = split_at_1e10(x, g0, low);
    static_assert(10000000000u >> 5 < std::uint64_t{1} << 29 && 3125u << 5 == 100000u);
    const __m256i g1 = divide<3125u, 29>(_mm256_srli_epi64(low, 5));
    const __m256i g2 = remainder<100000u>(low, g1);
    const __m256i lanes = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(g0, mover(0, 0, 2)),
                                                          _mm256_shuffle_epi8(g1, mover(0, 2, 2))),
                                          _mm256_shuffle_epi8(g2, mover(0, 4, 2)));
    const __m256i s = reached<100000u, 10000000000u>(x);
    // Shift out the 3 - count groups above the first: 16 * (2 + s) bits.
    const __m256i shift = _mm256_add_epi64(_mm256_slli_epi64(s, 4), splat(32));
    return {_mm256_srlv_epi64(lanes, shift), _mm256_sub_epi64(splat(1), s), retry};
  }
};

// The codes of the lanes in others, one at a time: each text into its
// lane's slot, its length into lengths. Out of line, so that the loop over
// groups of four keeps its constants in registers.
[[gnu::noinline]] void decode_others(const std::int64_t *codes, unsigned others,
                                     std::uint64_t (&slots)[4], std::uint64_t (&lengths)[4]) {
  static_assert(ByteKind::kDecodedMax == sizeof slots[0]);
  for (; others != 0; others &= others - 1) {
    const auto k = static_cast<unsigned>(std::countr_zero(others));
    unsigned char text[ByteKind::kDecodedMax];
    lengths[k] = decode<ByteKind>(codes[k], text);
    std::memcpy(&slots[k], text, sizeof slots[k]);
  }
}

// Writes four cut texts from data + at on, their ends at ends[0, 4);
// returns the new at. Written out, in order: each store covers the last
// one's spare lanes.
template <typename Kind>
[[VORLASK5_AVX2, gnu::always_inline]] inline std::int64_t
store4(const Cut4 &c, std::int64_t *ends, typename Kind::Unit *data, std::int64_t at) {
  alignas(32) std::uint64_t lanes[4];
  alignas(32) std::uint64_t counts[4];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), c.lanes);
  _mm256_store_si256(reinterpret_cast<__m256i *>(counts), c.counts);
  asm("" : "+m"(lanes), "+m"(counts));
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (
        [&] {
          std::memcpy(data + at, &lanes[K], sizeof lanes[K]);
          at += static_cast<std::int64_t>(counts[K]);
          ends[K] = at;
        }(),
        ...);
  }
  (std::make_index_sequence<4>{});
  return at;
}

// Cuts codes[0, 4) into c; returns whether all four are plain (their sign
// bits clear, none above kPlainMax, none split one short).
template <typename Kind>
[[VORLASK5_AVX2, gnu::always_inline]] inline bool cut_plain(const std::int64_t *codes,
                                                            __m256i plain_max, Cut4 &c) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(codes));
  c = Avx2Cut<Kind>::cut(x);
  const __m256i outside =
      _mm256_or_si256(_mm256_or_si256(x, _mm256_cmpgt_epi64(x, plain_max)), c.retry);
  return _mm256_movemask_pd(_mm256_castsi256_pd(outside)) == 0;
}

// Whether the split of x < 10^18 at D = 2^P * Odd below is exact after one
// mend: with t = x >> (P + Drop), below 2^32, t * floor(2^(Drop + Shift) /
// Odd) / 2^Shift falls short of x / D by less than 2^Drop / Odd (the
// dropped bits) plus t / 2^Shift (the multiplier's rounding down), below 1:
// the estimate is the quotient or one below, the remainder below 2 * D.
template <unsigned Drop, unsigned Shift, std::uint64_t Odd>
constexpr std::uint64_t kSplitMultiplier = (std::uint64_t{1} << (Drop + Shift)) / Odd;
template <unsigned P, std::uint64_t Odd, unsigned Drop, unsigned Shift>
constexpr bool split_fits() {
  return kSplitMultiplier<Drop, Shift, Odd> < std::uint64_t{1} << 32 &&
         Odd < std::uint64_t{1} << 32 && Drop + Shift < 64 &&
         (numtext::pow10(18) >> (P + Drop)) < std::uint64_t{1} << 32 &&
         // 2^Drop / Odd + 2^32 / 2^Shift < 1, in units of 2^-Shift.
         kSplitMultiplier<Drop, Shift, Odd> + 1 + (std::uint64_t{1} << 32) < std::uint64_t{1}
                                                                                 << Shift &&
         (numtext::pow10(18) - 1) / (Odd << P) < 1000000000u;
}
static_assert(split_fits<9, 1953125u, 19, 33>() && (std::uint64_t{1953125} << 9) == 1000000000u);
static_assert(split_fits<10, 9765625u, 18, 37>() && (std::uint64_t{9765625} << 10) == 10000000000u);

// A constant by lane: without where the mask is clear, with where it is set.
struct Picker {
  __m256i mask;
  [[VORLASK5_AVX2, gnu::always_inline]] __m256i operator()(std::uint64_t without,
                                                           std::uint64_t with) const {
    return _mm256_blendv_epi8(splat(without), splat(with), mask);
  }
};

// Four one-byte texts of codes of which some are off the plain path, as
// Cut4 holds them, with others set to the lanes left to do one at a time:
// codes of 19 digits, and those of 16 to 18 whose mantissa may end in two
// zeros or more. Every lane is cut the same way, from one exact cut of the
// magnitude a at D = 10^9, or 10^10 after a minus sign: a = D high + rest.
// The value v the pieces cut is a, or a / 10 after a sign, and v = 10^9
// high + low with low = rest, or rest / 10 (by rest = 10^5 g1 + g2, low =
// 10^4 g1 + g2 / 10); the last digit is rest mod 10. The lane holds a zero
// byte, the six groups of v and the last digit; a text is the last c groups,
// then the last digit after a sign, where c is: for plain codes their group
// count, for negative ones of at most 15 digits the m whole pieces of
// decode_negative_plain and the first one, and 7 from 16 digits on
// (decode_exponent: up to 18 digits a is the working magnitude, and when
// the exponent form keeps every digit, L = 21 is seven pieces of a, or
// after a sign the first piece "-00", which gives 0, six whole ones of a /
// 10 and the last digit). After a sign the first piece is negated, or
// dropped when it is 1 (its text "-01" adds nothing).
[[VORLASK5_AVX2, gnu::always_inline]] inline Cut4
cut_mixed_bytes(const std::int64_t *codes, __m256i plain_max, unsigned &others) {
  static_assert(numtext::kWorkingDigits == 18 && ByteKind::kDecodedMax == 8);
  static_assert(groups::exponent_padded_length<ByteKind>(false, 18, numtext::kCompactDigits) ==
                    21 &&
                groups::exponent_padded_length<ByteKind>(true, 18, numtext::kCompactDigits) == 21);
  static_assert(groups::kFullZeros<ByteKind, false> == 2 &&
                groups::kFullZeros<ByteKind, true> >= 2);
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(codes));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i negative = _mm256_cmpgt_epi64(zero, x);
  const Picker pick{negative};
  const __m256i a = _mm256_blendv_epi8(x, _mm256_sub_epi64(zero, x), negative); // 2^63 reads < 0
  const __m256i t = _mm256_srlv_epi64(a, pick(9 + 19, 10 + 18));
  constexpr std::uint64_t kOver9 = kSplitMultiplier<19, 33, 1953125u>;
  constexpr std::uint64_t kOver10 = kSplitMultiplier<18, 37, 9765625u>;
  __m256i high = _mm256_srlv_epi64(_mm256_mul_epu32(t, pick(kOver9, kOver10)), pick(33, 37));
  __m256i rest = _mm256_sub_epi64(
      a, _mm256_sllv_epi64(_mm256_mul_epu32(high, pick(1953125u, 9765625u)), pick(9, 10)));
  const __m256i over = _mm256_cmpgt_epi64(rest, pick(999999999u, 9999999999u));
  high = _mm256_sub_epi64(high, over); // below 10^9
  rest = _mm256_sub_epi64(rest, _mm256_and_si256(over, pick(1000000000u, 10000000000u)));
  static_assert(10000000000u >> 5 < std::uint64_t{1} << 29 && 3125u << 5 == 100000u);
  const __m256i g1 = divide<3125u, 29>(_mm256_srli_epi64(rest, 5));
  const __m256i g2 = remainder<100000u>(rest, g1);
  static_assert(100000u < std::uint64_t{1} << 17);
  const __m256i tenth = divide<10u, 17>(g2);
  const __m256i last = remainder<10u>(g2, tenth);
  const __m256i low = _mm256_blendv_epi8(
      rest, _mm256_add_epi64(_mm256_mul_epu32(g1, splat(10000u)), tenth), negative);
  // byte_groups(0, y) puts the three groups of y < 10^9 in bytes 2 to 4.
  __m256i text = _mm256_or_si256(_mm256_srli_epi64(byte_groups(zero, high), 8),
                                 _mm256_slli_epi64(byte_groups(zero, low), 16));
  text = _mm256_or_si256(text, _mm256_and_si256(negative, _mm256_slli_epi64(last, 56)));
  // c: one more for each of 10^3, 10^6, ... 10^12 that a plain code
  // reaches, and each of 10^2, 10^5, ... 10^14 that a negative one's
  // magnitude reaches (ten times it reaches 10^3, ... 10^15, below 2^64);
  // 7 from 16 digits on.
  const __m256i scaled = _mm256_blendv_epi8(
      a, _mm256_add_epi64(_mm256_slli_epi64(a, 3), _mm256_slli_epi64(a, 1)), negative);
  const __m256i longer = _mm256_cmpgt_epi64(a, plain_max);
  const __m256i c = _mm256_blendv_epi8(
      _mm256_sub_epi64(
          splat(1),
          reached<1000u, 1000000u, 1000000000u, 1000000000000u, 1000000000000000u>(scaled)),
      splat(7), longer);
  text = _mm256_srlv_epi64(text, _mm256_slli_epi64(_mm256_sub_epi64(splat(7), c), 3));
  const __m256i first = _mm256_and_si256(text, splat(0xFF));
  const __m256i negated = _mm256_and_si256(_mm256_sub_epi64(zero, first), splat(0xFF));
  text = _mm256_add_epi64(text, _mm256_and_si256(negative, _mm256_sub_epi64(negated, first)));
  const __m256i drop = _mm256_and_si256(negative, _mm256_cmpeq_epi64(first, splat(1)));
  text = _mm256_srlv_epi64(text, _mm256_and_si256(drop, splat(8)));
  const __m256i counts = _mm256_add_epi64(_mm256_sub_epi64(c, negative), drop);
  // The mantissa ends in two zeros or more when (a mod 10^6) * 10^(19 - own)
  // + 5000 is below 11000 mod 10^6 (mantissa_ends_in_zeros<2>); rest is a
  // mod 10^9 or 10^10, below 2^34, and 10^6 = 2^6 * 15625.
  static_assert(10000000000u >> 6 < std::uint64_t{1} << 28);
  const __m256i six = remainder<1000000u>(rest, divide<15625u, 28>(_mm256_srli_epi64(rest, 6)));
  __m256i lift = splat(1000);
  lift = _mm256_blendv_epi8(lift, splat(100), _mm256_cmpgt_epi64(a, splat(numtext::pow10(16) - 1)));
  lift = _mm256_blendv_epi8(lift, splat(10), _mm256_cmpgt_epi64(a, splat(numtext::pow10(17) - 1)));
  static_assert(1000000u * 1000u + 5000u < std::uint64_t{1} << 30);
  const __m256i y = _mm256_add_epi64(_mm256_mul_epu32(six, lift), splat(5000));
  const __m256i ends = remainder<1000000u>(y, divide<15625u, 28>(_mm256_srli_epi64(y, 6)));
  const __m256i retry =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi64(zero, a),
                                      _mm256_cmpgt_epi64(a, splat(numtext::pow10(18) - 1))),
                      _mm256_and_si256(longer, _mm256_cmpgt_epi64(splat(11000), ends)));
  others = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(retry)));
  return {text, counts, retry};
}

// Decodes four codes of which some are off the plain path, as
// cut_mixed_bytes cuts them, the lanes it leaves one at a time over their
// cut in memory, where the stores read them word by word; returns the new
// at. Out of line, so that the plain path's loop stays as it is.
[[VORLASK5_AVX2, gnu::noinline]] std::int64_t decode_mixed_bytes(const std::int64_t *codes,
                                                                 std::int64_t *ends,
                                                                 unsigned char *data,
                                                                 std::int64_t at) {
  unsigned others;
  const Cut4 c = cut_mixed_bytes(codes, splat(numtext::kPlainMax), others);
  alignas(32) std::uint64_t lanes[4];
  alignas(32) std::uint64_t counts[4];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), c.lanes);
  _mm256_store_si256(reinterpret_cast<__m256i *>(counts), c.counts);
  if (others != 0) {
    decode_others(codes, others, lanes, counts);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    std::memcpy(data + at, &lanes[k], sizeof lanes[k]);
    at += static_cast<std::int64_t>(counts[k]);
    ends[k] = at;
  }
  return at;
}

// Decodes codes[0, n) for n a multiple of 4, as the portable loop does;
// returns the new at. The groups are cut in the vector unit; the running
// offset is moved on in the general registers, where each text's start is
// at hand for its store, without a prefix sum across the lanes. Each step
// cuts the next four codes before it stores the last four, so that the cut,
// a long chain of products, starts a step early.
template <typename Kind>
[[VORLASK5_AVX2]] std::int64_t decode_avx2(const std::int64_t *codes, std::size_t n,
                                           std::int64_t *offsets, typename Kind::Unit *data,
                                           std::int64_t at) {
  assert(n % 4 == 0);
  const __m256i plain_max = splat(numtext::kPlainMax);
  std::size_t i = 0;
  while (i < n) {
    Cut4 c;
    if (!cut_plain<Kind>(codes + i, plain_max, c)) [[unlikely]] {
      if constexpr (sizeof(typename Kind::Unit) == 1) {
        at = decode_mixed_bytes(codes + i, offsets + i + 1, data, at);
      } else {
        for (std::size_t k = i; k < i + 4; ++k) {
          at += static_cast<std::int64_t>(decode_one<Kind>(codes[k], data + at));
          offsets[k + 1] = at;
        }
      }
      i += 4;
      continue;
    }
    // c holds codes[i, i + 4), all plain.
    for (;;) {
      Cut4 next;
      const bool more = i + 4 < n;
      const bool plain = more && cut_plain<Kind>(codes + i + 4, plain_max, next);
      at = store4<Kind>(c, offsets + i + 1, data, at);
      i += 4;
      if (!plain) {
        break;
      }
      c = next;
    }
  }
  return at;
}

// The codes of four texts from their first words, one per lane, already
// moved to the top of the capacity as encode_word moves them.
template <typename Kind> __m256i encode4(__m256i w);

// Bytes to 16-bit lanes, then pairs l0 * 1000 + l1 and l2 * 1000 + l3 in
// each half of a lane by one multiply-add (all below 2^18).
template <> [[VORLASK5_AVX2]] __m256i encode4<ByteKind>(__m256i w) {
  const __m256i spread = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,
                                          0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1);
  const __m256i pairs =
      _mm256_madd_epi16(_mm256_shuffle_epi8(w, spread), _mm256_set1_epi32(1 << 16 | 1000));
  const __m256i high = _mm256_mul_epu32(pairs, splat(1000000000u));
  const __m256i low = _mm256_mul_epu32(_mm256_srli_epi64(pairs, 32), splat(1000u));
  const __m256i last = _mm256_and_si256(_mm256_srli_epi64(w, 32), splat(0xFF));
  return _mm256_add_epi64(_mm256_add_epi64(high, low), last);
}

// u0 * 10^10 as u0 * 5^10 * 2^10, as every factor must be below 2^32.
template <> [[VORLASK5_AVX2]] __m256i encode4<UnitKind>(__m256i w) {
  const __m256i mask = splat(0xFFFF);
  const __m256i u0 = _mm256_and_si256(w, mask);
  const __m256i u1 = _mm256_and_si256(_mm256_srli_epi64(w, 16), mask);
  const __m256i u2 = _mm256_and_si256(_mm256_srli_epi64(w, 32), mask);
  const __m256i high = _mm256_slli_epi64(_mm256_mul_epu32(u0, splat(9765625u)), 10);
  return _mm256_add_epi64(_mm256_add_epi64(high, _mm256_mul_epu32(u1, splat(100000u))), u2);
}

// Encodes texts [0, n) for n a multiple of 4, each of whose first word
// lies within the data, as encode_word does; when kChecked, notes the texts
// too long in *t from the lanes' test the codes already make.
template <typename Kind, bool kChecked = false>
[[VORLASK5_AVX2]] void encode_avx2(const std::int64_t *offsets, const Unit<Kind> *data,
                                   std::size_t n, std::int64_t *codes,
                                   portable::TooLong *t = nullptr) {
  assert(n % 4 == 0);
  constexpr int bits = 8 * sizeof(Unit<Kind>);
  constexpr auto cap = static_cast<std::int64_t>(Kind::kCapacity);
  const __m256i capacity = _mm256_set1_epi64x(cap);
  // Kept in registers: a store of a code could alias a size_t in memory.
  std::size_t first = kChecked ? t->first : 0;
  unsigned char *const marks = kChecked ? t->marks : nullptr;
  for (std::size_t i = 0; i < n; i += 4) {
    const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offsets + i));
    const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offsets + i + 1));
    const __m256i length = _mm256_sub_epi64(ends, starts);
    const __m128i w01 =
        _mm_insert_epi64(_mm_cvtsi64_si128(static_cast<long long>(load_word(data + offsets[i]))),
                         static_cast<long long>(load_word(data + offsets[i + 1])), 1);
    const __m128i w23 = _mm_insert_epi64(
        _mm_cvtsi64_si128(static_cast<long long>(load_word(data + offsets[i + 2]))),
        static_cast<long long>(load_word(data + offsets[i + 3])), 1);
    // Over-long texts shift by a negative count, which clears the lane: 0
    // as required; the empty ones shift everything out and become -1.
    const __m256i shift =
        _mm256_slli_epi64(_mm256_sub_epi64(capacity, length), std::countr_zero(unsigned{bits}));
    const __m256i w = _mm256_sllv_epi64(_mm256_set_m128i(w23, w01), shift);
    const __m256i code = encode4<Kind>(w);
    const __m256i over = _mm256_cmpgt_epi64(length, capacity);
    const __m256i empty = _mm256_cmpeq_epi64(length, _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(codes + i),
                        _mm256_or_si256(_mm256_andnot_si256(over, code), empty));
    if constexpr (kChecked) {
      const auto lanes = static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(over)));
      if (marks != nullptr) {
        // Bit k to byte k: the four shifted copies land on distinct bits.
        const std::uint32_t bytes = (lanes * 0x204081u) & 0x01010101u;
        std::memcpy(marks + i, &bytes, sizeof bytes);
      }
      if (first == portable::TooLong::kNone) {
        if (lanes != 0) [[unlikely]] {
          first = i + static_cast<std::size_t>(std::countr_zero(lanes));
        }
      }
    }
  }
  if constexpr (kChecked) {
    t->first = first;
  }
}

#undef VORLASK5_AVX2
template <typename Kind>
[[gnu::target("avx2")]] void encode_all(const std::int64_t *offsets, const Unit<Kind> *data,
                                        std::size_t n, std::int64_t *codes) {
  const std::size_t fast = portable::word_texts<Kind>(offsets, n);
  const std::size_t i = fast / 4 * 4;
  encode_avx2<Kind>(offsets, data, i, codes);
  portable::encode_rest<Kind>(offsets, data, i, fast, n, codes);
}

template <typename Kind>
[[gnu::target("avx2")]] std::size_t encode_all_checked(const std::int64_t *offsets,
                                                       const Unit<Kind> *data, std::size_t n,
                                                       std::int64_t *codes, unsigned char *marks) {
  portable::TooLong t{portable::TooLong::kNone, marks};
  const std::size_t fast = portable::word_texts<Kind>(offsets, n);
  const std::size_t i = fast / 4 * 4;
  encode_avx2<Kind, true>(offsets, data, i, codes, &t);
  portable::encode_rest_checked<Kind>(offsets, data, i, fast, n, codes, t);
  return t.first == portable::TooLong::kNone ? n : t.first;
}

template <typename Kind>
[[gnu::target("avx2")]] std::int64_t decode_all(const std::int64_t *codes, std::size_t n,
                                                std::int64_t *offsets, Unit<Kind> *data) {
  offsets[0] = 0;
  const std::size_t fast = portable::word_codes<Kind>(n);
  const std::size_t i = fast / 4 * 4;
  const std::int64_t at = decode_avx2<Kind>(codes, i, offsets, data, 0);
  return portable::decode_rest<Kind>(codes, i, fast, n, offsets, data, at);
}

// As portable::copy_offsets, four at a time: each value is compared with
// the one before it in the same registers it is stored from.
[[gnu::target("avx2")]] bool copy_offsets(const std::int64_t *from, std::size_t n,
                                          std::int64_t *to) {
  __m256i down = _mm256_setzero_si256();
  __m256i last = _mm256_set1_epi64x(to[0]);
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 1 + k), now);
    // (last, now[0], now[1], now[2]): each lane's predecessor.
    const __m256i before = _mm256_blend_epi32(_mm256_permute4x64_epi64(now, 0x90), last, 0x03);
    down = _mm256_or_si256(down, _mm256_cmpgt_epi64(before, now));
    last = _mm256_permute4x64_epi64(now, 0xFF);
  }
  const bool tail = portable::copy_offsets(from + k, n - k, to + k); // copied whatever came before
  return _mm256_testz_si256(down, down) != 0 && tail;
}

} // namespace

bool copy_offsets_avx2(const std::int64_t *from, std::size_t n, std::int64_t *to) {
  return copy_offsets(from, n, to);
}

bool runs_avx2() {
  __builtin_cpu_init(); // may run before the constructors, from the dispatcher's
  return __builtin_cpu_supports("avx2");
}

void encode5_avx2(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
                  std::int64_t *codes) {
  encode_all<ByteKind>(offsets, data, n, codes);
}

void encode3_avx2(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
                  std::int64_t *codes) {
  encode_all<UnitKind>(offsets, data, n, codes);
}

std::size_t encode5_checked_avx2(const std::int64_t *offsets, const unsigned char *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks) {
  return encode_all_checked<ByteKind>(offsets, data, n, codes, marks);
}

std::size_t encode3_checked_avx2(const std::int64_t *offsets, const std::uint16_t *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks) {
  return encode_all_checked<UnitKind>(offsets, data, n, codes, marks);
}

constinit const Kernels kAvx2 = {"avx2",
                                 runs_avx2,
                                 encode5_avx2,
                                 encode3_avx2,
                                 decode_all<ByteKind>,
                                 decode_all<UnitKind>,
                                 &kLinesAvx2,
                                 copy_offsets_avx2,
                                 encode5_checked_avx2,
                                 encode3_checked_avx2};

} // namespace vorlask5::conv::x86

#endif // VORLASK5_X86_KERNELS
