// The text forms' SSE2 steps (every x86-64 has SSE2, so they are chosen
// when the library is compiled): both eight-digit halves of a sixteen-digit
// read or write at once. Where the target lacks SSE2 this header defines
// nothing, and the text forms take their word-at-a-time steps.
#ifndef VORLASK5_CONV_X86_SSE2_H
#define VORLASK5_CONV_X86_SSE2_H

#if defined(__SSE2__) && defined(__x86_64__)
#define VORLASK5_SSE2_DIGITS 1

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "numtext/fixed_point.h"

namespace vorlask5::x86 {

// The value of the sixteen digit bytes of high and low (first digit lowest
// in each), or bad set: digits to pairs, pairs to fours, fours to eights.
inline std::uint64_t sixteen_digits_sse2(std::uint64_t high, std::uint64_t low, bool &bad) {
  __m128i v =
      _mm_sub_epi8(_mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high)),
                   _mm_set1_epi8('0'));
  __m128i nine = _mm_set1_epi8(9);
  bad |= _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, nine), nine)) != 0xFFFF;
  // d0 + 256 d1 in a 16-bit lane: (10 x + x / 256) mod 256 is 10 d0 + d1
  v = _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(10)), _mm_srli_epi16(v, 8)),
                    _mm_set1_epi16(0xFF));
  v = _mm_madd_epi16(v, _mm_set1_epi32(100 | 1 << 16));   // pairs to fours
  v = _mm_packs_epi32(v, v);                              // fours below 10^4: 16 bits
  v = _mm_madd_epi16(v, _mm_set1_epi32(10000 | 1 << 16)); // fours to eights
  auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
  auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
  return std::uint64_t{first} * 100000000 + second;
}

// x / 10^4 in a 64-bit lane (x below 10^8, the product 64 bits wide), y / 100
// and z / 10 in 16-bit lanes by their multiply-high (y below 10^4, z below
// 100): each the rounded-up reciprocal, exact over its range.
static_assert(numtext::exact_quotient(0xD1B71759u, 45, 10000, 100000000));
static_assert(numtext::exact_quotient(5243, 19, 100, 10000) && 5243 < 1 << 16);
static_assert(numtext::exact_quotient(6554, 16, 10, 100) && 6554 < 1 << 16);

// Stores the last n (1 to 8) of the eight digits of high and then the eight
// of low at out, and writes up to 8 - n bytes after them; returns where the
// digits end.
inline char *put_sixteen_digits_sse2(std::uint32_t high, std::uint32_t low, unsigned n, char *out) {
  __m128i v = _mm_set_epi64x(low, high);
  // x / 10^4 as x * 0xD1B71759 >> 45 in each 64-bit lane
  __m128i q = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  __m128i r = _mm_sub_epi32(v, _mm_mul_epu32(q, _mm_set1_epi32(10000)));
  v = _mm_or_si128(q, _mm_slli_epi64(r, 32)); // 32-bit lanes below 10^4
  // y / 100 as y * 5243 >> 19 in each 16-bit lane (the upper ones are 0)
  q = _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(5243)), 3);
  r = _mm_sub_epi16(v, _mm_mullo_epi16(q, _mm_set1_epi16(100)));
  v = _mm_or_si128(q, _mm_slli_epi32(r, 16)); // 16-bit lanes below 100
  // z / 10 as z * 6554 >> 16 in each 16-bit lane
  q = _mm_mulhi_epu16(v, _mm_set1_epi16(6554));
  r = _mm_sub_epi16(v, _mm_mullo_epi16(q, _mm_set1_epi16(10)));
  v = _mm_add_epi8(_mm_or_si128(q, _mm_slli_epi16(r, 8)), _mm_set1_epi8('0'));
  auto first = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)) >> (8 * (8 - n));
  auto second = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  std::memcpy(out, &first, 8);
  std::memcpy(out + n, &second, 8);
  return out + n + 8;
}

} // namespace vorlask5::x86

#endif

#endif
