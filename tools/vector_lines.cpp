// The vector readers and writers of vector_lines.h. A line goes through the
// vector unit only when every check of it passes there; anything else goes
// to the library, so nothing here decides an error.
#include "vector_lines.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define VORLASK5_VECTOR_LINES 1
#endif

namespace vorlask5::tool::vector_lines {

#if defined(VORLASK5_VECTOR_LINES)
namespace {

__m128i load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
__m128i bytes(char c) {
  return _mm_set1_epi8(c);
}
__m128i words(std::uint16_t w) {
  return _mm_set1_epi16(static_cast<short>(w));
}
// Lane j holds j.
__m128i lane_numbers() {
  return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
// The lanes of v that are decimal digits once '0' is taken off.
__m128i digit_lanes(__m128i d) {
  return _mm_cmpeq_epi8(_mm_min_epu8(d, bytes(9)), d);
}
unsigned bits(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(v));
}
// 10 x in each byte lane (mod 256).
__m128i times10(__m128i x) {
  __m128i x2 = _mm_add_epi8(x, x);
  __m128i x4 = _mm_add_epi8(x2, x2);
  return _mm_add_epi8(_mm_add_epi8(x4, x4), x2);
}

// A code of 1 to 16 digits: the sixteen bytes that end with it, those before
// it taken as "0", pairs to fours to eights in the multiplier.
bool plain_code(const char *text, std::size_t length, std::int64_t *code) {
  if (length - 1 >= 16) {
    return false;
  }
  __m128i before = _mm_cmpgt_epi8(bytes(static_cast<char>(16 - length)), lane_numbers());
  __m128i d = _mm_andnot_si128(before, _mm_sub_epi8(load(text + length - 16), bytes('0')));
  if (bits(digit_lanes(d)) != 0xFFFF) {
    return false;
  }
  // The first digit of a pair is the lower byte of its 16-bit lane.
  __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, words(0xFF)), words(10)),
                                _mm_srli_epi16(d, 8));
  __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 | 1 << 16));
  auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  *code = static_cast<std::int64_t>(std::uint64_t{high} * 100000000 + low); // below 10^16
  return true;
}

// Strict UTF-8 of 1 to 16 bytes, each character of one or two: lead bytes
// C2 to DF each followed by one continuation byte and no other byte above
// 7F. The units start where a continuation byte does not.
bool short_utf8(const char *text, std::size_t length, std::uint16_t *out, std::size_t room,
                std::size_t *count) {
  if (length - 1 >= 16) {
    return false;
  }
  unsigned in = (1u << length) - 1;
  __m128i b = load(text);
  unsigned high = bits(b) & in;
  unsigned lead = bits(_mm_and_si128(_mm_cmpgt_epi8(b, bytes(static_cast<char>(0xC1))),
                                     _mm_cmplt_epi8(b, bytes(static_cast<char>(0xE0))))) &
                  in;
  unsigned cont = bits(_mm_cmplt_epi8(b, bytes(static_cast<char>(0xC0)))) & in;
  if ((lead | cont) != high || lead << 1 != cont) {
    return false; // a lead at the end leaves its continuation outside the text
  }
  // Each lane's unit if one starts there: the byte, or a lead and the next.
  __m128i zero = _mm_setzero_si128();
  __m128i next = load(text + 1);
  std::uint16_t units[16];
  // Units start only within the text: the upper lanes only for a longer one.
  for (int half = 0; half < (length > 8 ? 2 : 1); ++half) {
    __m128i u = half == 0 ? _mm_unpacklo_epi8(b, zero) : _mm_unpackhi_epi8(b, zero);
    __m128i t = half == 0 ? _mm_unpacklo_epi8(next, zero) : _mm_unpackhi_epi8(next, zero);
    __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(u, words(0x1F)), 6),
                               _mm_and_si128(t, words(0x3F)));
    __m128i is_lead = _mm_cmpgt_epi16(u, words(0xBF));
    u = _mm_or_si128(_mm_and_si128(is_lead, two), _mm_andnot_si128(is_lead, u));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(units + 8 * half), u);
  }
  unsigned starts = in & ~cont;
  for (std::size_t k = 0; starts != 0 && k < room; ++k, starts &= starts - 1) {
    out[k] = units[std::countr_zero(starts)];
  }
  // length less the leads, counted in bits: a popcount instruction is not
  // on every x86-64
  unsigned x = lead - (lead >> 1 & 0x5555u);
  x = (x & 0x3333u) + (x >> 2 & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  *count = length - ((x + (x >> 8)) & 0x1Fu);
  return true;
}

// What the vector unit finds in a code list of up to 32 bytes: for every
// byte, whether it is a digit or a comma, whether more than Digits digits
// end there, and the code that would end there: its value, and whether it
// is above the largest code.
struct CodeListLanes {
  std::uint32_t digits = 0;
  std::uint32_t commas = 0;
  std::uint32_t too_long = 0;
  std::uint32_t over = 0;
  std::uint16_t value[32];      // units
  unsigned char byte_value[32]; // bytes
};

// Bits set in x: a popcount instruction is not on every x86-64.
unsigned ones_in(std::uint32_t x) {
  x = x - (x >> 1 & 0x55555555u);
  x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// The codes of the lanes, when the text is a list of codes of at most
// Digits digits, none too large; else false.
template <unsigned Digits, typename Unit>
bool take_code_list(const CodeListLanes &c, std::size_t length, Unit *out, std::size_t room,
                    std::size_t *count) {
  std::uint32_t in = length == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << length) - 1;
  std::uint32_t digits = c.digits & in;
  std::uint32_t commas = c.commas & in;
  std::uint32_t last = std::uint32_t{1} << (length - 1);
  std::uint32_t ends = digits & (commas >> 1 | last);
  if ((digits | commas) != in || (commas & (1u | last)) != 0 || (commas & commas >> 1) != 0 ||
      (c.too_long & in) != 0 || (c.over & ends) != 0) {
    return false;
  }
  std::uint32_t e = ends;
  for (std::size_t k = 0; e != 0 && k < room; ++k, e &= e - 1) {
    auto at = std::countr_zero(e);
    out[k] = static_cast<Unit>(Digits > 3 ? c.value[at] : c.byte_value[at]);
  }
  *count = ones_in(ends);
  return true;
}

// The values of sixteen lanes from their digits (ones: the last two,
// hundreds: the one or two before, top: the fifth) into value; returns the
// lanes above the largest code (255 for three digits, else 65535).
template <unsigned Digits>
std::uint32_t lane_values(__m128i ones, __m128i hundreds, __m128i top, std::uint16_t *value) {
  __m128i zero = _mm_setzero_si128();
  __m128i over[2];
  for (int h = 0; h < 2; ++h) {
    auto widen = [&](__m128i v) {
      return h == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
    };
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(widen(hundreds), words(100)), widen(ones));
    if constexpr (Digits > 3) {
      __m128i t = widen(top);
      over[h] = _mm_or_si128(
          _mm_cmpgt_epi16(t, words(6)),
          _mm_and_si128(_mm_cmpeq_epi16(t, words(6)), _mm_cmpgt_epi16(v, words(5535))));
      v = _mm_add_epi16(v, _mm_mullo_epi16(t, words(10000)));
    } else {
      over[h] = _mm_cmpgt_epi16(v, words(255));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(value + 8 * h), v);
  }
  return bits(_mm_packs_epi16(over[0], over[1]));
}

// The lanes sixteen bytes at a time. For every byte the digits of the code
// that would end there come from loads k bytes earlier, k = 0 to Digits,
// each kept only while all the bytes after it are digits too.
template <unsigned Digits>
void code_list_lanes(const char *text, std::size_t length, CodeListLanes &c) {
  for (std::size_t half = 0; half < (length > 16 ? 2u : 1u); ++half) {
    const char *p = text + 16 * half;
    __m128i d[Digits + 1];
    __m128i run = _mm_setzero_si128();
    __m128i first = _mm_setzero_si128();
    for (unsigned k = 0; k <= Digits; ++k) {
      d[k] = _mm_sub_epi8(load(p - k), bytes('0'));
      __m128i is_digit = digit_lanes(d[k]);
      if (half == 0) { // nothing before the text is a digit of it
        is_digit = _mm_and_si128(is_digit,
                                 _mm_cmpgt_epi8(lane_numbers(), bytes(static_cast<char>(k - 1))));
      }
      run = k == 0 ? is_digit : _mm_and_si128(run, is_digit);
      first = k == 0 ? is_digit : first;
      d[k] = _mm_and_si128(d[k], run);
    }
    auto shift = static_cast<unsigned>(16 * half);
    c.digits |= bits(first) << shift;
    c.commas |= bits(_mm_cmpeq_epi8(load(p), bytes(','))) << shift;
    c.too_long |= bits(run) << shift;
    __m128i ones = _mm_add_epi8(times10(d[1]), d[0]);
    if constexpr (Digits > 3) {
      c.over |=
          lane_values<Digits>(ones, _mm_add_epi8(times10(d[3]), d[2]), d[4], c.value + 16 * half)
          << shift;
    } else { // a byte's value in its lane (mod 256), and above 255 told by the digits
      _mm_storeu_si128(reinterpret_cast<__m128i *>(c.byte_value + 16 * half),
                       _mm_add_epi8(times10(times10(d[2])), ones));
      c.over |= bits(_mm_or_si128(
                    _mm_cmpgt_epi8(d[2], bytes(2)),
                    _mm_and_si128(_mm_cmpeq_epi8(d[2], bytes(2)), _mm_cmpgt_epi8(ones, bytes(55)))))
                << shift;
    }
  }
}

#define VORLASK5_AVX2 gnu::target("avx2")

// 10 x in each byte lane (mod 256).
[[VORLASK5_AVX2]] __m256i times10(__m256i x) {
  // There is no byte multiply, so 10 x is made from additions as 8 x + 2 x.
  __m256i x2 = _mm256_add_epi8(x, x);
  __m256i x4 = _mm256_add_epi8(x2, x2);
  return _mm256_add_epi8(_mm256_add_epi8(x4, x4), x2);
}

// The same, 32 bytes at once.
template <unsigned Digits>
[[VORLASK5_AVX2]] void code_list_lanes_avx2(const char *text, CodeListLanes &c) {
  const __m256i lanes =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  // Lane j of d[k] holds the digit k places before byte j, so each lane gathers the code that
  // would end at its own byte.
  __m256i d[Digits + 1];
  __m256i run = _mm256_setzero_si256();
  __m256i first = _mm256_setzero_si256();
  for (unsigned k = 0; k <= Digits; ++k) {
    // The loads reach Digits bytes before the text and always take 32 bytes, which is why the read
    // buffer needs its margins on both sides.
    d[k] = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(text - k)),
                           _mm256_set1_epi8('0'));
    // The minimum is unsigned, so a byte below "0" wraps to a large value and fails: "," gives
    // 0xFC, which is not its own minimum with 9.
    __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d[k], _mm256_set1_epi8(9)), d[k]);
    // Lane j looks back k bytes, which is inside the text only when j >= k. For k = 0 the bound is
    // -1 and every lane passes.
    is_digit = _mm256_and_si256(
        is_digit, _mm256_cmpgt_epi8(lanes, _mm256_set1_epi8(static_cast<char>(k - 1))));
    run = k == 0 ? is_digit : _mm256_and_si256(run, is_digit);
    first = k == 0 ? is_digit : first;
    // Clearing by run rather than is_digit keeps the previous code's digits out. In "7,42" the
    // lane of "2" sees 2, 4, then the comma, which ends the run, so the 7 behind it counts as 0
    // and the value is 42.
    d[k] = _mm256_and_si256(d[k], run);
  }
  c.digits = static_cast<std::uint32_t>(_mm256_movemask_epi8(first));
  c.commas = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text)), _mm256_set1_epi8(','))));
  // After the last round run is set only where Digits + 1 digits in a row end. Bits past the
  // line's end may be set in these masks too; take_code_list cuts them off by the length.
  c.too_long = static_cast<std::uint32_t>(_mm256_movemask_epi8(run));
  __m256i ones = _mm256_add_epi8(times10(d[1]), d[0]);
  if constexpr (Digits > 3) {
    __m256i hundreds = _mm256_add_epi8(times10(d[3]), d[2]);
    // lane_values widens bytes to 16 bits in a 128-bit register, so each half goes through it
    // separately and the upper half's mask moves to bits 16 to 31.
    c.over = lane_values<Digits>(_mm256_castsi256_si128(ones), _mm256_castsi256_si128(hundreds),
                                 _mm256_castsi256_si128(d[4]), c.value) |
             lane_values<Digits>(_mm256_extracti128_si256(ones, 1),
                                 _mm256_extracti128_si256(hundreds, 1),
                                 _mm256_extracti128_si256(d[4], 1), c.value + 16)
                 << 16;
  } else {
    // The value is right only up to 255 and wraps above it: "300" gives 44. The over mask below is
    // what rejects such a code.
    __m256i value = _mm256_add_epi8(times10(times10(d[2])), ones);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(c.byte_value), _mm256_castsi256_si128(value));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(c.byte_value + 16),
                     _mm256_extracti128_si256(value, 1));
    // The test uses the digits, which cannot wrap: "256" has 2 in front and 56 > 55, "300" has 3 >
    // 2. Both parts stay below 100, so signed compares are correct.
    c.over = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpgt_epi8(d[2], _mm256_set1_epi8(2)),
                        _mm256_and_si256(_mm256_cmpeq_epi8(d[2], _mm256_set1_epi8(2)),
                                         _mm256_cmpgt_epi8(ones, _mm256_set1_epi8(55))))));
  }
}

// Set by a run-time initializer. Until that has run the flag is false, and longer lists take the
// SSE2 path.
bool use_avx2 = __builtin_cpu_supports("avx2");

// A code list of 1 to 32 bytes with codes of at most Digits digits (3 for
// bytes, 5 for units).
template <unsigned Digits, typename Unit>
bool short_code_list(const char *text, std::size_t length, Unit *out, std::size_t room,
                     std::size_t *count) {
  if (length - 1 >= 32) {
    return false;
  }
  CodeListLanes c;
  if (length > 16 && use_avx2) {
    code_list_lanes_avx2<Digits>(text, c);
  } else {
    code_list_lanes<Digits>(text, length, c);
  }
  return take_code_list<Digits>(c, length, out, room, count);
}

// For every unit, its code list entry as a word: the five digits, a comma,
// and in the top byte the entry's length (digits and comma); the digits
// start 6 - length bytes in. Eight units at a time: the digits by
// multiplying high (u / 10^4 is (u / 16) * 839 >> 19, and so on down).
void unit_code_words(const std::uint16_t *data, std::size_t total, std::uint64_t *words_out) {
  // Whole groups of eight are read and written: 9 units read 16 and fill 16 words. The padding
  // after the data and in the scratch covers this, and the extra words are not used.
  for (std::size_t k = 0; k < total; k += 8) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + k));
    // The high multiply drops 16 bits and the shift 3 more. The factor is exact at the edge: 9999
    // / 16 = 624 and 624 * 839 = 523536, below 2^19, gives 0; 10000 / 16 = 625 gives 524375 and so
    // 1.
    __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(u, 4), words(839)), 3);
    __m128i r = _mm_sub_epi16(u, _mm_mullo_epi16(q, words(10000)));
    // The remainder below 10000 splits into two pairs, a and b, and each pair into two digits:
    // 5535 gives 55 and 35.
    __m128i a = _mm_srli_epi16(_mm_mulhi_epu16(r, words(5243)), 3);
    __m128i b = _mm_sub_epi16(r, _mm_mullo_epi16(a, words(100)));
    __m128i a1 = _mm_mulhi_epu16(a, words(6554));
    __m128i b1 = _mm_mulhi_epu16(b, words(6554));
    __m128i a0 = _mm_sub_epi16(a, _mm_mullo_epi16(a1, words(10)));
    __m128i b0 = _mm_sub_epi16(b, _mm_mullo_epi16(b1, words(10)));
    __m128i zero = words(0);
    // length - 6: one less for each of 9, 99, 999, 9999 that u does not pass
    __m128i shorter =
        _mm_add_epi16(_mm_add_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(u, words(9)), zero),
                                    _mm_cmpeq_epi16(_mm_subs_epu16(u, words(99)), zero)),
                      _mm_add_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(u, words(999)), zero),
                                    _mm_cmpeq_epi16(_mm_subs_epu16(u, words(9999)), zero)));
    // A true compare is -1, so adding the masks subtracts. For 66 the limits 99, 999 and 9999
    // hold, and 6 - 3 = 3 is the length of "66,".
    __m128i length = _mm_add_epi16(words(6), shorter);
    __m128i ascii = words('0');
    // The low byte of a lane comes first in memory, so the earlier digit goes there and the later
    // one is shifted up by 8.
    __m128i w01 =
        _mm_or_si128(_mm_add_epi16(q, ascii), _mm_slli_epi16(_mm_add_epi16(a1, ascii), 8));
    __m128i w23 =
        _mm_or_si128(_mm_add_epi16(a0, ascii), _mm_slli_epi16(_mm_add_epi16(b1, ascii), 8));
    __m128i w45 = _mm_or_si128(_mm_add_epi16(b0, ascii), words(',' << 8));
    __m128i w67 = _mm_slli_epi16(length, 8);
    // The two rounds of interleaving bring the four 16-bit parts of one unit side by side as one
    // 64-bit word, with the units still in order.
    __m128i lo = _mm_unpacklo_epi16(w01, w23);
    __m128i hi = _mm_unpackhi_epi16(w01, w23);
    __m128i lo2 = _mm_unpacklo_epi16(w45, w67);
    __m128i hi2 = _mm_unpackhi_epi16(w45, w67);
    auto *w = reinterpret_cast<__m128i *>(words_out + k);
    _mm_storeu_si128(w, _mm_unpacklo_epi32(lo, lo2));
    _mm_storeu_si128(w + 1, _mm_unpackhi_epi32(lo, lo2));
    _mm_storeu_si128(w + 2, _mm_unpacklo_epi32(hi, hi2));
    _mm_storeu_si128(w + 3, _mm_unpackhi_epi32(hi, hi2));
  }
}

// For every unit, its UTF-8 as a word of four bytes with the length in the
// top byte; returns whether a unit is one the writers treat apart.
bool utf8_words(const std::uint16_t *data, std::size_t total, bool escape,
                std::uint64_t *words_out) {
  __m128i zero = _mm_setzero_si128();
  __m128i apart = zero;
  for (std::size_t k = 0; k < total; k += 8) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + k));
    // SSE2 has no unsigned 16-bit compare; a saturating subtraction that leaves 0 means u <= 0x7F.
    __m128i below80 = _mm_cmpeq_epi16(_mm_subs_epu16(u, words(0x7F)), zero);
    __m128i below800 = _mm_cmpeq_epi16(_mm_subs_epu16(u, words(0x7FF)), zero);
    __m128i last = _mm_or_si128(words(0x80), _mm_and_si128(u, words(0x3F)));
    // U+00E9 gives C3 here and A9 from last. For units from 0x800 up this value is meaningless,
    // and the selection below replaces it.
    __m128i two =
        _mm_or_si128(_mm_or_si128(words(0xC0), _mm_srli_epi16(u, 6)), _mm_slli_epi16(last, 8));
    __m128i middle = _mm_or_si128(words(0x80), _mm_and_si128(_mm_srli_epi16(u, 6), words(0x3F)));
    __m128i three =
        _mm_or_si128(_mm_or_si128(words(0xE0), _mm_srli_epi16(u, 12)), _mm_slli_epi16(middle, 8));
    __m128i low = _mm_or_si128(_mm_and_si128(below80, u), _mm_andnot_si128(below80, two));
    low = _mm_or_si128(_mm_and_si128(below800, low), _mm_andnot_si128(below800, three));
    // Both masks are -1 below 0x80, giving 1; one is below 0x800, giving 2; otherwise the length
    // stays 3.
    __m128i length = _mm_add_epi16(words(3), _mm_add_epi16(below80, below800));
    __m128i high = _mm_or_si128(_mm_andnot_si128(below800, last), _mm_slli_epi16(length, 8));
    // Entries are four bytes here, not eight as in unit_code_words, so the index counts 32-bit
    // steps and the reader must use 4 * k.
    auto *w = reinterpret_cast<__m128i *>(reinterpret_cast<std::uint32_t *>(words_out) + k);
    _mm_storeu_si128(w, _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(w + 1, _mm_unpackhi_epi16(low, high));
    __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(u, words(0xF800)), words(0xD800));
    if (escape) { // controls, "\" and U+007F to U+009F
      odd = _mm_or_si128(odd, _mm_cmpeq_epi16(_mm_subs_epu16(u, words(0x1F)), zero));
      odd = _mm_or_si128(odd, _mm_cmpeq_epi16(u, words('\\')));
      // Subtracting 0x7F first turns the range into one compare: 0x7F to 0x9F become 0 to 0x20,
      // and anything lower wraps to a large value.
      odd = _mm_or_si128(
          odd, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(u, words(0x7F)), words(0x20)), zero));
    } else {
      odd = _mm_or_si128(
          odd, _mm_or_si128(_mm_cmpeq_epi16(u, words('\n')), _mm_cmpeq_epi16(u, words('\r'))));
    }
    std::size_t left = total - k;
    if (left < 8) { // the units past the texts
      // With 3 units left only lanes 0 to 2 count. Without this mask, stray values in the padding
      // could turn down a good batch.
      odd = _mm_and_si128(odd, _mm_cmpgt_epi16(words(static_cast<std::uint16_t>(left)),
                                               _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    apart = _mm_or_si128(apart, odd);
  }
  return bits(apart) != 0;
}

} // namespace

bool prefer_avx2(bool on) {
  // The CPU check stays in force whatever is asked for. The flag is a plain bool shared with the
  // readers, so it must not change while another thread reads lines.
  use_avx2 = on && __builtin_cpu_supports("avx2");
  return use_avx2;
}

char *write_unit_code_lines(const std::uint16_t *data, const std::int64_t *offsets,
                            const vorlask5_status *status, std::size_t n, std::uint64_t *scratch,
                            char *out) {
  // All texts are converted in one pass, those with a failed status included; the loop below skips
  // their words.
  unit_code_words(data, static_cast<std::size_t>(offsets[n]), scratch);
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    auto begin = static_cast<std::size_t>(offsets[i]);
    auto end = static_cast<std::size_t>(offsets[i + 1]);
    // An empty text needs its own branch: with no comma written, p[-1] below would overwrite the
    // previous line's end.
    if (status[i] != VORLASK5_OK || begin == end) {
      *p++ = '\n';
      continue;
    }
    for (std::size_t k = begin; k < end; ++k) {
      std::uint64_t w = scratch[k];
      auto length = static_cast<unsigned>(w >> 56);
      // Shifting right drops the leading zeros from the front in memory. For 65 the word starts
      // "00065," with length 3, and a shift of 24 bits leaves "65,".
      std::uint64_t entry = w >> (48 - 8 * length);
      // Eight bytes are stored whatever the length. The surplus is overwritten by what follows, or
      // falls in the spare room after the last line.
      std::memcpy(p, &entry, 8);
      p += length;
    }
    p[-1] = '\n'; // for the last comma
  }
  return p;
}

char *write_utf8_lines(const std::uint16_t *data, const std::int64_t *offsets,
                       const vorlask5_status *status, std::size_t n, bool escape,
                       std::uint64_t *scratch, char *out) {
  // One such unit turns down the whole batch, even in a text whose status is not OK. The scratch
  // has been overwritten by then, but out has not been touched.
  if (utf8_words(data, static_cast<std::size_t>(offsets[n]), escape, scratch)) {
    return nullptr;
  }
  const auto *words = reinterpret_cast<const char *>(scratch);
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    if (status[i] == VORLASK5_OK) {
      for (auto k = static_cast<std::size_t>(offsets[i]);
           k < static_cast<std::size_t>(offsets[i + 1]); ++k) {
        std::uint32_t w;
        std::memcpy(&w, words + 4 * k, 4);
        // The fourth byte stored is the length, not text; p moves past the UTF-8 bytes only, so
        // the next character or the line break replaces it.
        std::memcpy(p, &w, 4);
        p += w >> 24;
      }
    }
    *p++ = '\n';
  }
  return p;
}

char *write_plain_byte_lines(const unsigned char *data, const std::int64_t *offsets,
                             const vorlask5_status *status, std::size_t n, char *out) {
  auto total = static_cast<std::size_t>(offsets[n]);
  const auto *text = reinterpret_cast<const char *>(data);
  __m128i odd = _mm_setzero_si128();
  for (std::size_t k = 0; k < total; k += 16) {
    __m128i b = load(text + k);
    // below " " (bytes above 7F are negative here), DEL and "\"
    __m128i lane =
        _mm_or_si128(_mm_cmplt_epi8(b, bytes(' ')),
                     _mm_or_si128(_mm_cmpeq_epi8(b, bytes(0x7F)), _mm_cmpeq_epi8(b, bytes('\\'))));
    std::size_t left = total - k;
    if (left < 16) {
      lane = _mm_and_si128(lane, _mm_cmpgt_epi8(bytes(static_cast<char>(left)), lane_numbers()));
    }
    odd = _mm_or_si128(odd, lane);
  }
  if (bits(odd) != 0) {
    return nullptr;
  }
  char *p = out;
  for (std::size_t i = 0; i < n; ++i) {
    if (status[i] == VORLASK5_OK) {
      std::memcpy(p, text + offsets[i], 8); // at most 8 bytes a text
      p += offsets[i + 1] - offsets[i];
    }
    *p++ = '\n';
  }
  return p;
}

vorlask5_status read_code(const char *text, std::size_t length, std::int64_t *code) {
  return plain_code(text, length, code) ? VORLASK5_OK : vorlask5_read_code(text, length, code);
}

vorlask5_status read_bytes(vorlask5_form form, const char *text, std::size_t length,
                           unsigned char *out, std::size_t room, std::size_t *count) {
  if (form == VORLASK5_FORM_CODES && out != nullptr &&
      short_code_list<3>(text, length, out, room, count)) {
    return VORLASK5_OK;
  }
  return vorlask5_read_bytes(form, text, length, out, room, count);
}

vorlask5_status read_units(vorlask5_form form, const char *text, std::size_t length,
                           std::uint16_t *out, std::size_t room, std::size_t *count) {
  if (out != nullptr &&
      (form == VORLASK5_FORM_RAW     ? short_utf8(text, length, out, room, count)
       : form == VORLASK5_FORM_CODES ? short_code_list<5>(text, length, out, room, count)
                                     : false)) {
    return VORLASK5_OK;
  }
  return vorlask5_read_units(form, text, length, out, room, count);
}

#else

vorlask5_status read_code(const char *text, std::size_t length, std::int64_t *code) {
  return vorlask5_read_code(text, length, code);
}
vorlask5_status read_bytes(vorlask5_form form, const char *text, std::size_t length,
                           unsigned char *out, std::size_t room, std::size_t *count) {
  return vorlask5_read_bytes(form, text, length, out, room, count);
}
vorlask5_status read_units(vorlask5_form form, const char *text, std::size_t length,
                           std::uint16_t *out, std::size_t room, std::size_t *count) {
  return vorlask5_read_units(form, text, length, out, room, count);
}
char *write_unit_code_lines(const std::uint16_t *data, const std::int64_t *offsets,
                            const vorlask5_status *status, std::size_t n, std::uint64_t *,
                            char *out) {
  for (std::size_t i = 0; i < n; ++i) {
    if (status[i] == VORLASK5_OK) {
      out += vorlask5_write_unit_codes(data + offsets[i],
                                       static_cast<std::size_t>(offsets[i + 1] - offsets[i]), out);
    }
    *out++ = '\n';
  }
  return out;
}
bool prefer_avx2(bool) {
  return false;
}
char *write_utf8_lines(const std::uint16_t *, const std::int64_t *, const vorlask5_status *,
                       std::size_t, bool, std::uint64_t *, char *) {
  return nullptr;
}
char *write_plain_byte_lines(const unsigned char *, const std::int64_t *, const vorlask5_status *,
                             std::size_t, char *) {
  return nullptr;
}

#endif

} // namespace vorlask5::tool::vector_lines
