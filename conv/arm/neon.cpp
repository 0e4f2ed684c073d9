// The NEON path (every AArch64 CPU has it): four codes or texts at a time,
// with the portable steps for what is left and for codes off the plain
// path. A plain code is split at 10^9 into two 32-bit lanes' worth, so that
// the digit groups of four codes are cut in one register each; a text's
// bytes are gathered into 32-bit lanes by table lookups and weighted there.
#include "conv/kernels.h"

#ifdef VORLASK5_ARM_KERNELS

#include <arm_neon.h>

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "conv/groups.h"
#include "conv/lines.h"
#include "conv/portable.h"
#include "numtext/decimal.h"
#include "numtext/fixed_point.h"

namespace vorlask5::conv::arm {
namespace {

using portable::Unit;

// Returns floor(a / D) in each lane, for 0 <= a < Below <= 2^31, by the
// doubling multiply-high: (2 * a * M) >> 32 = floor(a * M / 2^31), with
// M = ceil(2^K / D) < 2^31 (both operands non-negative as signed lanes, so
// nothing saturates), then shifted by K - 31.
template <std::uint32_t D, std::uint64_t Below, unsigned K> struct Quotient {
  static constexpr std::uint64_t M = ((std::uint64_t{1} << K) + D - 1) / D;
  static_assert(K >= 31 && M < std::uint64_t{1} << 31 && Below <= std::uint64_t{1} << 31);
  static_assert(numtext::exact_quotient(M, K, D, Below));
  int32x4_t m = vdupq_n_s32(static_cast<std::int32_t>(M));
  int32x4_t d = vdupq_n_s32(static_cast<std::int32_t>(D));

  [[gnu::always_inline]] uint32x4_t operator()(uint32x4_t a) const {
    const uint32x4_t high = vreinterpretq_u32_s32(vqdmulhq_s32(vreinterpretq_s32_u32(a), m));
    if constexpr (K == 31) {
      return high;
    } else {
      return vshrq_n_u32(high, K - 31);
    }
  }
  // a - D * q, for q = (*this)(a).
  [[gnu::always_inline]] uint32x4_t rest(uint32x4_t a, uint32x4_t q) const {
    return vmlsq_u32(a, q, vreinterpretq_u32_s32(d));
  }
};

// Four plain codes x < 2^50 (in two registers) as x = 10^9 * high + low, in
// 32-bit lanes. t = x >> 19 < 2^31, and t * floor(2^60 / 10^9) / 2^41 falls
// short of x / 10^9 by less than 2^19 / 10^9 (the dropped bits of x) +
// 2^31 / 2^41 (the multiplier's rounding down, times t / 2^41): the
// estimate is the quotient or one below, and the remainder, below
// 2 * 10^9 < 2^32, is exact in 32-bit arithmetic; one compare puts it right.
constexpr unsigned kSplitDrop = 19;
constexpr std::uint64_t kOver1e9 = (std::uint64_t{1} << 60) / 1000000000u;
static_assert(numtext::kPlainMax >> kSplitDrop < std::uint64_t{1} << 31);
static_assert(kOver1e9 < std::uint64_t{1} << 31);
// Each of the two errors below 1/2, so their sum below 1.
static_assert(std::uint64_t{1} << kSplitDrop < 1000000000u / 2 && 31 + 1 < 60 - kSplitDrop);

struct Split {
  uint32x4_t high; // below 10^6
  uint32x4_t low;  // below 10^9
};

// The split's constants, made once before a loop (compilers otherwise make
// some anew in every step).
struct Splitter {
  int32x4_t over1e9 = vdupq_n_s32(static_cast<std::int32_t>(kOver1e9));
  uint32x4_t e9 = vdupq_n_u32(1000000000u);
  uint32x4_t below_e9 = vdupq_n_u32(999999999u);

  [[gnu::always_inline]] Split operator()(uint64x2_t x01, uint64x2_t x23) const {
    const uint32x4_t t = vshrn_high_n_u64(vshrn_n_u64(x01, kSplitDrop), x23, kSplitDrop);
    const uint32x4_t estimate =
        vshrq_n_u32(vreinterpretq_u32_s32(vqdmulhq_s32(vreinterpretq_s32_u32(t), over1e9)),
                    60 - kSplitDrop - 31);
    // x mod 2^32, the low halves of the lanes, less estimate * 10^9 (mod 2^32).
    const uint32x4_t rest =
        vmlsq_u32(vuzp1q_u32(vreinterpretq_u32_u64(x01), vreinterpretq_u32_u64(x23)), estimate, e9);
    const uint32x4_t short_by_one = vcgtq_u32(rest, below_e9); // all ones there
    return {vsubq_u32(estimate, short_by_one), vmlaq_u32(rest, short_by_one, e9)};
  }
};

// The texts of four plain codes: each text's units in the low end of a
// 64-bit lane (two registers), the units past it anything, and its length.
struct Texts4 {
  uint64x2_t words01, words23;
  uint32x4_t counts;
};

// Shifts each word right by `skip` groups of units, given as minus_skip in
// 32-bit lanes (-4 to 0), so that the first group that counts lands at the
// bottom: a negative left shift shifts right.
template <unsigned UnitBits>
[[gnu::always_inline]] inline void drop_leading(uint64x2_t &words01, uint64x2_t &words23,
                                                int32x4_t minus_skip) {
  constexpr int kLog = UnitBits == 8 ? 3 : 4;
  static_assert(UnitBits == 1 << kLog);
  words01 = vshlq_u64(words01, vshll_n_s32(vget_low_s32(minus_skip), kLog));
  words23 = vshlq_u64(words23, vshll_high_n_s32(minus_skip, kLog));
}

template <typename Kind> struct Cut4;

// Groups h0 h1 of high < 10^6 and l0 l1 l2 of low < 10^9, each the low
// byte of a character. The count is one more than the thresholds 10^3,
// 10^6, 10^9 and 10^12 that x reaches: l1, l0, high or h0 not zero, with
// the groups above.
template <> struct Cut4<ByteKind> {
  Splitter split;
  Quotient<1000, 1000000, 31> by1e3;
  Quotient<1000000, 1000000000, 50> by1e6;
  int32x4_t one = vdupq_n_s32(1), minus_four = vdupq_n_s32(-4);

  [[gnu::always_inline]] Texts4 operator()(uint64x2_t x01, uint64x2_t x23) const {
    const Split s = split(x01, x23);
    const uint32x4_t h0 = by1e3(s.high);
    const uint32x4_t h1 = by1e3.rest(s.high, h0);
    const uint32x4_t l0 = by1e6(s.low);
    const uint32x4_t rest = by1e6.rest(s.low, l0);
    const uint32x4_t l1 = by1e3(rest);
    const uint32x4_t l2 = by1e3.rest(rest, l1);
    // h0 h1 l0 l1 as the bytes of a 32-bit lane, l2 above them.
    const uint32x4_t first4 = vsliq_n_u32(vsliq_n_u32(vsliq_n_u32(h0, h1, 8), l0, 16), l1, 24);
    uint64x2_t words01 = vreinterpretq_u64_u32(vzip1q_u32(first4, l2));
    uint64x2_t words23 = vreinterpretq_u64_u32(vzip2q_u32(first4, l2));
    const uint32x4_t above_l1 = vorrq_u32(s.high, l0);
    const uint32x4_t above_l2 = vorrq_u32(above_l1, l1);
    // Each test is all ones (-1) where it holds: minus the thresholds reached.
    const int32x4_t minus_reached = vreinterpretq_s32_u32(
        vaddq_u32(vaddq_u32(vtstq_u32(h0, h0), vtstq_u32(s.high, s.high)),
                  vaddq_u32(vtstq_u32(above_l1, above_l1), vtstq_u32(above_l2, above_l2))));
    // 4 - reached groups above the first that counts.
    drop_leading<8>(words01, words23, vsubq_s32(minus_four, minus_reached));
    return {words01, words23, vreinterpretq_u32_s32(vsubq_s32(one, minus_reached))};
  }
};

// x = 10^10 g0 + 10^5 g1 + g2 from x = 10^9 high + low: g0 = high / 10,
// g1 = 10^4 (high % 10) + low / 10^5, g2 = low % 10^5, each one unit. The
// count is one more than the thresholds 10^5 and 10^10 that x reaches:
// high or low / 10^5 not zero, and g0 not zero.
template <> struct Cut4<UnitKind> {
  Splitter split;
  Quotient<10, 1000000, 31> by10;
  Quotient<100000, 1000000000, 47> by1e5;
  uint32x4_t e4 = vdupq_n_u32(10000);
  int32x4_t one = vdupq_n_s32(1), minus_two = vdupq_n_s32(-2);

  [[gnu::always_inline]] Texts4 operator()(uint64x2_t x01, uint64x2_t x23) const {
    const Split s = split(x01, x23);
    const uint32x4_t g0 = by10(s.high);
    const uint32x4_t mid = by1e5(s.low); // below 10^4
    const uint32x4_t g1 = vmlaq_u32(mid, by10.rest(s.high, g0), e4);
    const uint32x4_t g2 = by1e5.rest(s.low, mid);
    const uint32x4_t first2 = vsliq_n_u32(g0, g1, 16);
    uint64x2_t words01 = vreinterpretq_u64_u32(vzip1q_u32(first2, g2));
    uint64x2_t words23 = vreinterpretq_u64_u32(vzip2q_u32(first2, g2));
    const uint32x4_t above = vorrq_u32(s.high, mid);
    const int32x4_t minus_reached =
        vreinterpretq_s32_u32(vaddq_u32(vtstq_u32(g0, g0), vtstq_u32(above, above)));
    // 2 - reached groups above the first that counts.
    drop_leading<16>(words01, words23, vsubq_s32(minus_two, minus_reached));
    return {words01, words23, vreinterpretq_u32_s32(vsubq_s32(one, minus_reached))};
  }
};

void store_word(unsigned char *at, uint64x1_t word) {
  vst1_u8(at, vreinterpret_u8_u64(word));
}

void store_word(std::uint16_t *at, uint64x1_t word) {
  vst1_u16(at, vreinterpret_u16_u64(word));
}

// Decodes the groups of four from codes[i] on, i < n, n - i a multiple of
// 4, up to the first with a code off the plain path; returns where it
// stopped and moves at on. No calls in the loop, so that its constants
// stay in registers. The groups are cut in the vector unit; the running
// offset is moved on in the general registers, where each text's start is
// at hand for its store.
template <typename Kind>
std::size_t decode_run(const std::int64_t *codes, std::size_t i, std::size_t n,
                       std::int64_t *offsets, Unit<Kind> *data, std::int64_t &end) {
  const uint64x2_t plain_max = vdupq_n_u64(numtext::kPlainMax); // negative codes are above it
  const Cut4<Kind> cut;
  std::int64_t at = end;
  for (; i < n; i += 4) {
    const uint64x2_t x01 = vreinterpretq_u64_s64(vld1q_s64(codes + i));
    const uint64x2_t x23 = vreinterpretq_u64_s64(vld1q_s64(codes + i + 2));
    const uint64x2_t outside = vorrq_u64(vcgtq_u64(x01, plain_max), vcgtq_u64(x23, plain_max));
    if (vmaxvq_u32(vreinterpretq_u32_u64(outside)) != 0) [[unlikely]] {
      break;
    }
    const Texts4 t = cut(x01, x23);
    // In order: each store covers the last one's spare units.
    store_word(data + at, vget_low_u64(t.words01));
    at += vgetq_lane_u32(t.counts, 0);
    offsets[i + 1] = at;
    store_word(data + at, vget_high_u64(t.words01));
    at += vgetq_lane_u32(t.counts, 1);
    offsets[i + 2] = at;
    store_word(data + at, vget_low_u64(t.words23));
    at += vgetq_lane_u32(t.counts, 2);
    offsets[i + 3] = at;
    store_word(data + at, vget_high_u64(t.words23));
    at += vgetq_lane_u32(t.counts, 3);
    offsets[i + 4] = at;
  }
  end = at;
  return i;
}

// Decodes codes[0, n) for n a multiple of 4, as the portable loop does;
// returns the new at. A group of four with a code off the plain path goes
// one code at a time.
template <typename Kind>
std::int64_t decode_neon(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                         Unit<Kind> *data, std::int64_t at) {
  assert(n % 4 == 0);
  for (std::size_t i = decode_run<Kind>(codes, 0, n, offsets, data, at); i < n;
       i = decode_run<Kind>(codes, i + 4, n, offsets, data, at)) {
    for (std::size_t k = i; k < i + 4; ++k) {
      at += static_cast<std::int64_t>(portable::decode_one<Kind>(codes[k], data + at));
      offsets[k + 1] = at;
    }
  }
  return at;
}

// The table lookups that gather unit k of four texts into the 32-bit lanes,
// `up` bytes up: lanes 0 and 1 from the words of texts 0 and 1, then lanes
// 2 and 3 from those of texts 2 and 3 by the lookup that keeps the bytes
// whose index is past the table (0xFF). One register a lookup, so that
// compilers need no run of registers for a table.
struct Gather {
  std::uint8_t first[16];  // lanes 0 and 1; zeros elsewhere
  std::uint8_t second[16]; // lanes 2 and 3; the rest kept
};

constexpr Gather gather(unsigned unit_bytes, unsigned k, unsigned up) {
  Gather g{};
  for (unsigned b = 0; b < 16; ++b) {
    const unsigned lane = b / 4, byte = b % 4;
    const bool in = byte >= up && byte - up < unit_bytes;
    const auto at = static_cast<std::uint8_t>(8 * (lane % 2) + unit_bytes * k + byte - up);
    g.first[b] = in && lane < 2 ? at : 0xFF;
    g.second[b] = in && lane >= 2 ? at : 0xFF;
  }
  return g;
}

// A text's units, moved up as encode_word moves them, as the bytes of a
// 64-bit lane: texts 0 and 1 in w01, 2 and 3 in w23.
struct Words4 {
  uint8x16_t w01, w23;
};

template <unsigned UnitBytes, unsigned K, unsigned Up> struct Unit4 {
  static constexpr Gather kIndex = gather(UnitBytes, K, Up);
  uint8x16_t first, second;

  // (Not in default member initializers, where clang's vld1q_u8, a
  // statement expression, is not allowed.)
  Unit4() : first(vld1q_u8(kIndex.first)), second(vld1q_u8(kIndex.second)) {}

  [[gnu::always_inline]] uint32x4_t operator()(Words4 w) const {
    return vreinterpretq_u32_u8(vqtbx1q_u8(vqtbl1q_u8(w.w01, first), w.w23, second));
  }
};

template <typename Kind> struct Weigh4;

// b0 10^12 + b1 10^9 + b2 10^6 + b3 10^3 + b4 as (b0 10^3 + b1) 10^9 plus
// the rest, both below 2^32.
template <> struct Weigh4<ByteKind> {
  static_assert(std::uint64_t{255} * 1000000 + 255 * 1000 + 255 < std::uint64_t{1} << 32);
  Unit4<1, 0, 0> b0;
  Unit4<1, 1, 0> b1;
  Unit4<1, 2, 0> b2;
  Unit4<1, 3, 0> b3;
  Unit4<1, 4, 0> b4;
  uint32x4_t e3 = vdupq_n_u32(1000), e6 = vdupq_n_u32(1000000);
  uint32x2_t e9 = vdup_n_u32(1000000000u);

  [[gnu::always_inline]] void operator()(Words4 w, int64x2_t &code01, int64x2_t &code23) const {
    const uint32x4_t top = vmlaq_u32(b1(w), b0(w), e3);
    const uint32x4_t rest = vmlaq_u32(vmlaq_u32(b4(w), b3(w), e3), b2(w), e6);
    code01 = vreinterpretq_s64_u64(vmlal_u32(vmovl_u32(vget_low_u32(rest)), vget_low_u32(top), e9));
    code23 = vreinterpretq_s64_u64(vmlal_high_u32(vmovl_high_u32(rest), top, vcombine_u32(e9, e9)));
  }
};

// u0 10^10 + u1 10^5 + u2, with u0 gathered a byte up (u0 * 2^8, below
// 2^24) so that its weight, 10^10 / 2^8, fits 32 bits.
template <> struct Weigh4<UnitKind> {
  static constexpr std::uint32_t kTopWeight = 39062500;
  static_assert(std::uint64_t{kTopWeight} << 8 == 10000000000u);
  Unit4<2, 0, 1> u0;
  Unit4<2, 1, 0> u1;
  Unit4<2, 2, 0> u2;
  uint32x4_t top = vdupq_n_u32(kTopWeight), e5 = vdupq_n_u32(100000);

  [[gnu::always_inline]] void operator()(Words4 w, int64x2_t &code01, int64x2_t &code23) const {
    const uint32x4_t v0 = u0(w), v1 = u1(w), v2 = u2(w);
    const uint64x2_t low = vmlal_u32(vmull_u32(vget_low_u32(v0), vget_low_u32(top)),
                                     vget_low_u32(v1), vget_low_u32(e5));
    const uint64x2_t high = vmlal_high_u32(vmull_high_u32(v0, top), v1, e5);
    code01 = vreinterpretq_s64_u64(vaddw_u32(low, vget_low_u32(v2)));
    code23 = vreinterpretq_s64_u64(vaddw_high_u32(high, v2));
  }
};

// Encodes texts [0, n) for n a multiple of 4, each of whose first word lies
// within the data, as encode_word does: each word moved up so that the
// text ends at the top of the capacity, then weighed.
// When kChecked, notes the texts too long in *t from the lanes' test the
// codes already make.
template <typename Kind, bool kChecked = false>
void encode_neon(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t n,
                 std::int64_t *codes, portable::TooLong *t = nullptr) {
  assert(n % 4 == 0);
  constexpr int bits = 8 * sizeof(Unit<Kind>);
  constexpr int log_bits = bits == 8 ? 3 : 4;
  const int64x2_t capacity = vdupq_n_s64(static_cast<std::int64_t>(Kind::kCapacity));
  const Weigh4<Kind> weigh;
  // Kept in registers: a store of a code could alias a size_t in memory.
  std::size_t first = kChecked ? t->first : 0;
  unsigned char *const marks = kChecked ? t->marks : nullptr;
  for (std::size_t i = 0; i < n; i += 4) {
    const int64x2_t length01 = vsubq_s64(vld1q_s64(offsets + i + 1), vld1q_s64(offsets + i));
    const int64x2_t length23 = vsubq_s64(vld1q_s64(offsets + i + 3), vld1q_s64(offsets + i + 2));
    const auto word = [&](std::size_t k) {
      return vcreate_u64(portable::load_word(data + offsets[i + k]));
    };
    // Over-long texts shift by some count (a negative one shifts right):
    // their code is dropped below, as is that of the empty ones.
    const uint64x2_t w01 = vshlq_u64(vcombine_u64(word(0), word(1)),
                                     vshlq_n_s64(vsubq_s64(capacity, length01), log_bits));
    const uint64x2_t w23 = vshlq_u64(vcombine_u64(word(2), word(3)),
                                     vshlq_n_s64(vsubq_s64(capacity, length23), log_bits));
    int64x2_t code01, code23;
    weigh({vreinterpretq_u8_u64(w01), vreinterpretq_u8_u64(w23)}, code01, code23);
    // 1 to capacity units keep the code; 0 gives -1, more than capacity 0.
    const uint64x2_t over01 = vcgtq_s64(length01, capacity);
    const uint64x2_t over23 = vcgtq_s64(length23, capacity);
    const auto pick = [&](int64x2_t code, uint64x2_t over, int64x2_t length) {
      return vorrq_s64(vbicq_s64(code, vreinterpretq_s64_u64(over)),
                       vreinterpretq_s64_u64(vceqzq_s64(length)));
    };
    vst1q_s64(codes + i, pick(code01, over01, length01));
    vst1q_s64(codes + i + 2, pick(code23, over23, length23));
    if constexpr (kChecked) {
      // One byte per lane, 1 where the text is too long: the low byte of
      // each 32-bit half of the narrowed masks.
      const uint32x4_t over = vcombine_u32(vmovn_u64(over01), vmovn_u64(over23));
      const uint8x8_t narrow = vmovn_u16(vcombine_u16(vmovn_u32(over), vdup_n_u16(0)));
      const std::uint32_t bytes =
          vget_lane_u32(vreinterpret_u32_u8(vand_u8(narrow, vdup_n_u8(1))), 0);
      if (marks != nullptr) {
        std::memcpy(marks + i, &bytes, sizeof bytes);
      }
      if (first == portable::TooLong::kNone) {
        if (bytes != 0) [[unlikely]] {
          first = i + static_cast<std::size_t>(std::countr_zero(bytes)) / 8;
        }
      }
    }
  }
  if constexpr (kChecked) {
    t->first = first;
  }
}

template <typename Kind>
void encode_all(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t n,
                std::int64_t *codes) {
  const std::size_t fast = portable::word_texts<Kind>(offsets, n);
  const std::size_t i = fast / 4 * 4;
  encode_neon<Kind>(offsets, data, i, codes);
  portable::encode_rest<Kind>(offsets, data, i, fast, n, codes);
}

template <typename Kind>
std::size_t encode_all_checked(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t n,
                               std::int64_t *codes, unsigned char *marks) {
  portable::TooLong t{portable::TooLong::kNone, marks};
  const std::size_t fast = portable::word_texts<Kind>(offsets, n);
  const std::size_t i = fast / 4 * 4;
  encode_neon<Kind, true>(offsets, data, i, codes, &t);
  portable::encode_rest_checked<Kind>(offsets, data, i, fast, n, codes, t);
  return t.first == portable::TooLong::kNone ? n : t.first;
}

template <typename Kind>
std::int64_t decode_all(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                        Unit<Kind> *data) {
  offsets[0] = 0;
  const std::size_t fast = portable::word_codes<Kind>(n);
  const std::size_t i = fast / 4 * 4;
  const std::int64_t at = decode_neon<Kind>(codes, i, offsets, data, 0);
  return portable::decode_rest<Kind>(codes, i, fast, n, offsets, data, at);
}

// Whether units[0, total) is ASCII alone; if so, they are written as
// bytes to out, 8 at a time (at most 7 past them).
bool ascii_bytes(const std::uint16_t *data, std::size_t total, char *out) {
  const uint16x8_t lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  uint16x8_t any = vdupq_n_u16(0);
  for (std::size_t k = 0; k < total; k += 8) {
    uint16x8_t u = vld1q_u16(data + k);
    const std::size_t left = total - k;
    if (left < 8) { // the units past the texts
      u = vandq_u16(u, vcltq_u16(lanes, vdupq_n_u16(static_cast<std::uint16_t>(left))));
    }
    any = vorrq_u16(any, u);
    // A unit of 0x80 or more narrows to a wrong byte, but then the column
    // is not written from here.
    vst1_u8(reinterpret_cast<std::uint8_t *>(out + k), vmovn_u16(u));
  }
  return vmaxvq_u16(any) < 0x80;
}

// For every unit, its UTF-8 as a word of four bytes with the length in the
// top byte, 8 units at a time; returns whether a surrogate is among them.
bool unit_utf8_words(const std::uint16_t *data, std::size_t total, std::uint32_t *words) {
  const uint16x8_t lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  uint16x8_t surrogates = vdupq_n_u16(0);
  for (std::size_t k = 0; k < total; k += 8) {
    const uint16x8_t u = vld1q_u16(data + k);
    const uint16x8_t below80 = vcltq_u16(u, vdupq_n_u16(0x80));
    const uint16x8_t below800 = vcltq_u16(u, vdupq_n_u16(0x800));
    const uint16x8_t last = vorrq_u16(vdupq_n_u16(0x80), vandq_u16(u, vdupq_n_u16(0x3F)));
    const uint16x8_t two =
        vorrq_u16(vorrq_u16(vdupq_n_u16(0xC0), vshrq_n_u16(u, 6)), vshlq_n_u16(last, 8));
    const uint16x8_t middle =
        vorrq_u16(vdupq_n_u16(0x80), vandq_u16(vshrq_n_u16(u, 6), vdupq_n_u16(0x3F)));
    const uint16x8_t three =
        vorrq_u16(vorrq_u16(vdupq_n_u16(0xE0), vshrq_n_u16(u, 12)), vshlq_n_u16(middle, 8));
    // 3 bytes, one less below 0x800 and one less again below 0x80 (a true
    // lane is all ones, -1)
    const uint16x8_t length = vaddq_u16(vdupq_n_u16(3), vaddq_u16(below80, below800));
    uint16x8x2_t w;
    w.val[0] = vbslq_u16(below80, u, vbslq_u16(below800, two, three));
    w.val[1] = vorrq_u16(vbicq_u16(last, below800), vshlq_n_u16(length, 8));
    vst2q_u16(reinterpret_cast<std::uint16_t *>(words + k), w);
    uint16x8_t odd = vceqq_u16(vandq_u16(u, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800));
    const std::size_t left = total - k;
    if (left < 8) { // the units past the texts
      odd = vandq_u16(odd, vcltq_u16(lanes, vdupq_n_u16(static_cast<std::uint16_t>(left))));
    }
    surrogates = vorrq_u16(surrogates, odd);
  }
  return vmaxvq_u16(surrogates) != 0;
}

// Advanced SIMD is part of every AArch64 CPU.
bool always() {
  return true;
}

} // namespace

// The portable line forms, but the UTF-8 column in NEON.
constinit const LineKernels kLinesNeon = {
    vorlask5_read_code,
    vorlask5_read_bytes,
    vorlask5_read_units,
    portable::line_ends,
    line_blocks::read_code_lines<vorlask5_read_code>,
    line_blocks::read_text_lines<unsigned char, vorlask5_read_bytes>,
    line_blocks::read_text_lines<std::uint16_t, vorlask5_read_units>,
    portable::write_byte_lines,
    portable::write_unit_lines,
    line_blocks::utf16_to_utf8_groups<ascii_bytes, unit_utf8_words>};

constinit const Kernels kNeon = {"neon",
                                 always,
                                 encode_all<ByteKind>,
                                 encode_all<UnitKind>,
                                 decode_all<ByteKind>,
                                 decode_all<UnitKind>,
                                 &kLinesNeon,
                                 nullptr, // the portable copy of offsets
                                 encode_all_checked<ByteKind>,
                                 encode_all_checked<UnitKind>};

} // namespace vorlask5::conv::arm

#endif // VORLASK5_ARM_KERNELS
