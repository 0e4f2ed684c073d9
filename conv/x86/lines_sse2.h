// The line readers' SSE2 steps, inline so that each reader is one
// function: a short line is checked and converted in the vector unit, and
// whatever these steps do not take (a longer line, a sign, a rare
// character, any error) goes to the library's whole-text reader, so that
// results and errors are its own. Nothing here decides an error.
#ifndef VORLASK5_CONV_X86_LINES_SSE2_H
#define VORLASK5_CONV_X86_LINES_SSE2_H

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorlask5::conv::x86::lines {

inline __m128i load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline __m128i bytes(char c) {
  return _mm_set1_epi8(c);
}
inline __m128i words(std::uint16_t w) {
  return _mm_set1_epi16(static_cast<short>(w));
}
// Lane j holds j.
inline __m128i lane_numbers() {
  return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
// The lanes of v that are decimal digits once '0' is taken off.
inline __m128i digit_lanes(__m128i d) {
  return _mm_cmpeq_epi8(_mm_min_epu8(d, bytes(9)), d);
}
inline unsigned bits(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(v));
}
// 10 x in each byte lane (mod 256).
inline __m128i times10(__m128i x) {
  __m128i x2 = _mm_add_epi8(x, x);
  __m128i x4 = _mm_add_epi8(x2, x2);
  return _mm_add_epi8(_mm_add_epi8(x4, x4), x2);
}

// A code of 1 to 16 digits: the sixteen bytes that end with it, those before
// it taken as "0", pairs to fours to eights in the multiplier.
inline bool plain_code(const char *text, std::size_t length, std::int64_t *code) {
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
inline bool short_utf8(const char *text, std::size_t length, std::uint16_t *out, std::size_t room,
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
inline unsigned ones_in(std::uint32_t x) {
  x = x - (x >> 1 & 0x55555555u);
  x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// The codes of the lanes, when the text is a list of codes of at most
// Digits digits, none too large; else false.
template <unsigned Digits, typename Unit>
inline bool take_code_list(const CodeListLanes &c, std::size_t length, Unit *out, std::size_t room,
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
inline std::uint32_t lane_values(__m128i ones, __m128i hundreds, __m128i top,
                                 std::uint16_t *value) {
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
inline void code_list_lanes(const char *text, std::size_t length, CodeListLanes &c) {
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

// The lanes of code lists of 17 to 32 bytes with AVX2 (lines.cpp).
[[gnu::target("avx2")]] void byte_code_list_lanes_avx2(const char *text, CodeListLanes &c);
[[gnu::target("avx2")]] void unit_code_list_lanes_avx2(const char *text, CodeListLanes &c);

// A code list of 1 to 32 bytes with codes of at most Digits digits (3 for
// bytes, 5 for units).
template <unsigned Digits, bool Avx2, typename Unit>
inline bool short_code_list(const char *text, std::size_t length, Unit *out, std::size_t room,
                            std::size_t *count) {
  if (length - 1 >= 32) {
    return false;
  }
  CodeListLanes c;
  if (length > 16 && Avx2) {
    if constexpr (Digits > 3) {
      unit_code_list_lanes_avx2(text, c);
    } else {
      byte_code_list_lanes_avx2(text, c);
    }
  } else {
    code_list_lanes<Digits>(text, length, c);
  }
  return take_code_list<Digits>(c, length, out, room, count);
}

} // namespace vorlask5::conv::x86::lines

#endif
