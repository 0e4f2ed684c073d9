// The line forms in the vector unit: SSE2, which every x86-64 has, and
// AVX2 for code lists of 17 to 32 bytes. A line or a column goes through
// the vector unit only when every check of it passes there; anything else
// goes to the portable forms, so nothing here decides an error or a
// result of its own.
#include "conv/kernels.h"

#ifdef VORLASK5_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "conv/lines.h"
#include "conv/portable.h"
#include "conv/x86/lines_sse2.h"
#include "conv/x86/x86.h"
#include "numtext/fixed_point.h"

namespace vorlask5::conv::x86::lines {
namespace {

#define VORLASK5_AVX2 gnu::target("avx2")

// 10 x in each byte lane (mod 256).
[[VORLASK5_AVX2]] __m256i times10_avx2(__m256i x) {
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
  __m256i d[Digits + 1];
  __m256i run = _mm256_setzero_si256();
  __m256i first = _mm256_setzero_si256();
  for (unsigned k = 0; k <= Digits; ++k) {
    d[k] = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(text - k)),
                           _mm256_set1_epi8('0'));
    __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d[k], _mm256_set1_epi8(9)), d[k]);
    is_digit = _mm256_and_si256(
        is_digit, _mm256_cmpgt_epi8(lanes, _mm256_set1_epi8(static_cast<char>(k - 1))));
    run = k == 0 ? is_digit : _mm256_and_si256(run, is_digit);
    first = k == 0 ? is_digit : first;
    d[k] = _mm256_and_si256(d[k], run);
  }
  c.digits = static_cast<std::uint32_t>(_mm256_movemask_epi8(first));
  c.commas = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text)), _mm256_set1_epi8(','))));
  c.too_long = static_cast<std::uint32_t>(_mm256_movemask_epi8(run));
  __m256i ones = _mm256_add_epi8(times10_avx2(d[1]), d[0]);
  if constexpr (Digits > 3) {
    __m256i hundreds = _mm256_add_epi8(times10_avx2(d[3]), d[2]);
    c.over = lane_values<Digits>(_mm256_castsi256_si128(ones), _mm256_castsi256_si128(hundreds),
                                 _mm256_castsi256_si128(d[4]), c.value) |
             lane_values<Digits>(_mm256_extracti128_si256(ones, 1),
                                 _mm256_extracti128_si256(hundreds, 1),
                                 _mm256_extracti128_si256(d[4], 1), c.value + 16)
                 << 16;
  } else {
    __m256i value = _mm256_add_epi8(times10_avx2(times10_avx2(d[2])), ones);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(c.byte_value), _mm256_castsi256_si128(value));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(c.byte_value + 16),
                     _mm256_extracti128_si256(value, 1));
    c.over = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpgt_epi8(d[2], _mm256_set1_epi8(2)),
                        _mm256_and_si256(_mm256_cmpeq_epi8(d[2], _mm256_set1_epi8(2)),
                                         _mm256_cmpgt_epi8(ones, _mm256_set1_epi8(55))))));
  }
}

#undef VORLASK5_AVX2

// For every unit, its code list entry as a word: the five digits, a comma,
// and in the top byte the entry's length (digits and comma); the digits
// start 6 - length bytes in. Eight units at a time: the digits by
// multiplying high (u / 10^4 is (u / 16) / 625, as (u / 16) * 839 >> 19 for
// u / 16 below 2^12; r / 100 is r * 5243 >> 19 for r below 10^4, and
// a / 10 is a * 6554 >> 16 for a below 100).
static_assert(numtext::exact_quotient(839, 19, 625, 1 << 12));
static_assert(numtext::exact_quotient(5243, 19, 100, 10000));
static_assert(numtext::exact_quotient(6554, 16, 10, 100));
void unit_code_words(const std::uint16_t *data, std::size_t total, std::uint64_t *words_out) {
  for (std::size_t k = 0; k < total; k += 8) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + k));
    __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_srli_epi16(u, 4), words(839)), 3);
    __m128i r = _mm_sub_epi16(u, _mm_mullo_epi16(q, words(10000)));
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
    __m128i length = _mm_add_epi16(words(6), shorter);
    __m128i ascii = words('0');
    __m128i w01 =
        _mm_or_si128(_mm_add_epi16(q, ascii), _mm_slli_epi16(_mm_add_epi16(a1, ascii), 8));
    __m128i w23 =
        _mm_or_si128(_mm_add_epi16(a0, ascii), _mm_slli_epi16(_mm_add_epi16(b1, ascii), 8));
    __m128i w45 = _mm_or_si128(_mm_add_epi16(b0, ascii), words(',' << 8));
    __m128i w67 = _mm_slli_epi16(length, 8);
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

// The units a UTF-8 writer treats apart: surrogates always, and line breaks
// (raw lines) or the units written as escapes (escape lines).
enum class Apart { kSurrogates, kLineBreaks, kEscapes };

// For every unit, its UTF-8 as a word of four bytes with the length in the
// top byte; returns whether a unit is one the writer treats apart.
bool utf8_words(const std::uint16_t *data, std::size_t total, Apart apart_too,
                std::uint64_t *words_out) {
  __m128i zero = _mm_setzero_si128();
  __m128i apart = zero;
  for (std::size_t k = 0; k < total; k += 8) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + k));
    __m128i below80 = _mm_cmpeq_epi16(_mm_subs_epu16(u, words(0x7F)), zero);
    __m128i below800 = _mm_cmpeq_epi16(_mm_subs_epu16(u, words(0x7FF)), zero);
    __m128i last = _mm_or_si128(words(0x80), _mm_and_si128(u, words(0x3F)));
    __m128i two =
        _mm_or_si128(_mm_or_si128(words(0xC0), _mm_srli_epi16(u, 6)), _mm_slli_epi16(last, 8));
    __m128i middle = _mm_or_si128(words(0x80), _mm_and_si128(_mm_srli_epi16(u, 6), words(0x3F)));
    __m128i three =
        _mm_or_si128(_mm_or_si128(words(0xE0), _mm_srli_epi16(u, 12)), _mm_slli_epi16(middle, 8));
    __m128i low = _mm_or_si128(_mm_and_si128(below80, u), _mm_andnot_si128(below80, two));
    low = _mm_or_si128(_mm_and_si128(below800, low), _mm_andnot_si128(below800, three));
    __m128i length = _mm_add_epi16(words(3), _mm_add_epi16(below80, below800));
    __m128i high = _mm_or_si128(_mm_andnot_si128(below800, last), _mm_slli_epi16(length, 8));
    auto *w = reinterpret_cast<__m128i *>(reinterpret_cast<std::uint32_t *>(words_out) + k);
    _mm_storeu_si128(w, _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(w + 1, _mm_unpackhi_epi16(low, high));
    __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(u, words(0xF800)), words(0xD800));
    if (apart_too == Apart::kEscapes) { // controls, "\" and U+007F to U+009F
      odd = _mm_or_si128(odd, _mm_cmpeq_epi16(_mm_subs_epu16(u, words(0x1F)), zero));
      odd = _mm_or_si128(odd, _mm_cmpeq_epi16(u, words('\\')));
      odd = _mm_or_si128(
          odd, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(u, words(0x7F)), words(0x20)), zero));
    } else if (apart_too == Apart::kLineBreaks) {
      odd = _mm_or_si128(
          odd, _mm_or_si128(_mm_cmpeq_epi16(u, words('\n')), _mm_cmpeq_epi16(u, words('\r'))));
    }
    std::size_t left = total - k;
    if (left < 8) { // the units past the texts
      odd = _mm_and_si128(odd, _mm_cmpgt_epi16(words(static_cast<std::uint16_t>(left)),
                                               _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    apart = _mm_or_si128(apart, odd);
  }
  return bits(apart) != 0;
}

// Texts longest a vector writer takes: whole-word copies of 8 bytes.
constexpr std::int64_t kLongestText = 8;

// Whether every text of the column is at most kLongestText units.
bool short_texts(const std::int64_t *offsets, std::size_t n) {
  std::int64_t longest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    longest = std::max(longest, offsets[i + 1] - offsets[i]);
  }
  return longest <= kLongestText;
}

// Texts a vector writer takes at a time, and the scratch words they need.
constexpr std::size_t kGroup = 256;
constexpr std::size_t kScratch = kGroup * kLongestText + VORLASK5_LINES_DATA_PAST;

bool ok(const vorlask5_status *status, std::size_t i) {
  return status == nullptr || status[i] == VORLASK5_OK;
}

// The code lists of texts [i, j) of a column, from first = offsets[i], by
// the unit words in scratch; returns the end.
char *unit_code_lines(const std::int64_t *offsets, const vorlask5_status *status, std::size_t i,
                      std::size_t j, const std::uint64_t *scratch, char *p) {
  const std::int64_t first = offsets[i];
  for (; i < j; ++i) {
    const std::int64_t begin = offsets[i];
    const std::int64_t end = offsets[i + 1];
    if (!ok(status, i) || begin == end) {
      *p++ = '\n';
      continue;
    }
    for (std::int64_t k = begin; k < end; ++k) {
      const std::uint64_t w = scratch[k - first];
      const auto length = static_cast<unsigned>(w >> 56);
      const std::uint64_t entry = w >> (48 - 8 * length);
      std::memcpy(p, &entry, 8);
      p += length;
    }
    p[-1] = '\n'; // for the last comma
  }
  return p;
}

// The UTF-8 lines of texts [i, j), by the unit words in scratch.
char *utf8_lines(const std::int64_t *offsets, const vorlask5_status *status, std::size_t i,
                 std::size_t j, const std::uint64_t *scratch, char *p) {
  const std::int64_t first = offsets[i];
  const auto *words = reinterpret_cast<const char *>(scratch);
  for (; i < j; ++i) {
    if (ok(status, i)) {
      for (std::int64_t k = offsets[i]; k < offsets[i + 1]; ++k) {
        std::uint32_t w;
        std::memcpy(&w, words + 4 * (k - first), 4);
        std::memcpy(p, &w, 4);
        p += w >> 24;
      }
    }
    *p++ = '\n';
  }
  return p;
}

// The texts [i, j) of a column as they are, one a line. A short text's word
// reaches at most 7 bytes past its line: within the room past the lines.
char *plain_byte_lines(const unsigned char *data, const std::int64_t *offsets,
                       const vorlask5_status *status, std::size_t i, std::size_t j, char *p) {
  for (; i < j; ++i) {
    if (ok(status, i)) {
      const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
      // One word for the short texts (the room past the lines takes its
      // spare bytes), the exact bytes for the others.
      if (length <= 8) [[likely]] {
        std::memcpy(p, data + offsets[i], 8); // one move, not a call
      } else {
        std::memcpy(p, data + offsets[i], length);
      }
      p += length;
    }
    *p++ = '\n';
  }
  return p;
}

// Whether data[0, total) holds a byte below " ", DEL, a byte above it or
// "\" (with escape), or "\n" or "\r" (without).
bool odd_bytes(const unsigned char *data, std::size_t total, bool escape) {
  const auto *text = reinterpret_cast<const char *>(data);
  __m128i odd = _mm_setzero_si128();
  for (std::size_t k = 0; k < total; k += 16) {
    const __m128i b = load(text + k);
    __m128i lane;
    if (escape) { // below " " (bytes above 7F are negative here), DEL and "\"
      lane =
          _mm_or_si128(_mm_cmplt_epi8(b, bytes(' ')), _mm_or_si128(_mm_cmpeq_epi8(b, bytes(0x7F)),
                                                                   _mm_cmpeq_epi8(b, bytes('\\'))));
    } else {
      lane = _mm_or_si128(_mm_cmpeq_epi8(b, bytes('\n')), _mm_cmpeq_epi8(b, bytes('\r')));
    }
    const std::size_t left = total - k;
    if (left < 16) {
      lane = _mm_and_si128(lane, _mm_cmpgt_epi8(bytes(static_cast<char>(left)), lane_numbers()));
    }
    odd = _mm_or_si128(odd, lane);
  }
  return bits(odd) != 0;
}

std::size_t write_byte_lines(vorlask5_form form, const unsigned char *data,
                             const std::int64_t *offsets, const vorlask5_status *status,
                             std::size_t n, char *out) {
  // The codes form has no vector writer; the escape form takes printable
  // ASCII as itself, the raw form every byte but a line break.
  if (form == VORLASK5_FORM_CODES ||
      odd_bytes(data, static_cast<std::size_t>(offsets[n]), form == VORLASK5_FORM_ESCAPE)) {
    return portable::kLines.write_byte_lines(form, data, offsets, status, n, out);
  }
  return static_cast<std::size_t>(plain_byte_lines(data, offsets, status, 0, n, out) - out);
}

std::size_t write_unit_lines(vorlask5_form form, const std::uint16_t *data,
                             const std::int64_t *offsets, const vorlask5_status *status,
                             std::size_t n, char *out) {
  if (!short_texts(offsets, n)) {
    return portable::kLines.write_unit_lines(form, data, offsets, status, n, out);
  }
  std::uint64_t scratch[kScratch];
  char *p = out;
  if (form == VORLASK5_FORM_CODES) {
    for (std::size_t i = 0; i < n; i += kGroup) {
      const std::size_t j = std::min(n, i + kGroup);
      unit_code_words(data + offsets[i], static_cast<std::size_t>(offsets[j] - offsets[i]),
                      scratch);
      p = unit_code_lines(offsets, status, i, j, scratch, p);
    }
    return static_cast<std::size_t>(p - out);
  }
  // UTF-8, as itself or in the escape form, when no unit is one those
  // treat apart; otherwise the portable writers from the start, which
  // decide what the column gives.
  const Apart apart = form == VORLASK5_FORM_ESCAPE ? Apart::kEscapes : Apart::kLineBreaks;
  for (std::size_t i = 0; i < n; i += kGroup) {
    const std::size_t j = std::min(n, i + kGroup);
    if (utf8_words(data + offsets[i], static_cast<std::size_t>(offsets[j] - offsets[i]), apart,
                   scratch)) {
      return portable::kLines.write_unit_lines(form, data, offsets, status, n, out);
    }
    p = utf8_lines(offsets, status, i, j, scratch, p);
  }
  return static_cast<std::size_t>(p - out);
}

// Whether data[0, total) is ASCII alone; if so, writes it as bytes to out,
// 8 at a time (at most 7 past them: within the room past a column's UTF-8).
bool ascii_bytes(const std::uint16_t *data, std::size_t total, char *out) {
  __m128i any = _mm_setzero_si128();
  for (std::size_t k = 0; k < total; k += 8) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + k));
    const std::size_t left = total - k;
    if (left < 8) { // the units past the texts
      u = _mm_and_si128(u, _mm_cmpgt_epi16(words(static_cast<std::uint16_t>(left)),
                                           _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    any = _mm_or_si128(any, u);
    // A unit of 0x80 or more packs to a wrong byte, but then the column is
    // not written from here.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k), _mm_packus_epi16(u, u));
  }
  return bits(_mm_cmpeq_epi16(_mm_and_si128(any, words(0xFF80)), _mm_setzero_si128())) == 0xFFFF;
}

// Each unit's UTF-8 word; returns whether a surrogate is among them.
bool unit_utf8_words(const std::uint16_t *data, std::size_t total, std::uint32_t *words) {
  return utf8_words(data, total, Apart::kSurrogates, reinterpret_cast<std::uint64_t *>(words));
}

// The line ends of text[from, to): 64 bytes at a time, whose mask holds
// the ends of several short lines, and the last bytes one at a time.
std::size_t line_ends(const char *text, std::size_t from, std::size_t to, std::size_t *ends,
                      std::size_t room) {
  std::size_t found = 0;
  std::size_t at = from;
  const __m128i lf = _mm_set1_epi8('\n');
  // While a whole window's ends fit, with no check of the room an end.
  while (to - at >= 64 && room - found >= 64) {
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i b = load(text + at + 16 * static_cast<std::size_t>(k));
      mask |= std::uint64_t{bits(_mm_cmpeq_epi8(b, lf))} << (16 * k);
    }
    for (; mask != 0; mask &= mask - 1) {
      ends[found++] = at + static_cast<std::size_t>(std::countr_zero(mask));
    }
    at += 64;
  }
  while (found < room && to - at >= 64) {
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i b = load(text + at + 16 * static_cast<std::size_t>(k));
      mask |= std::uint64_t{bits(_mm_cmpeq_epi8(b, lf))} << (16 * k);
    }
    for (; mask != 0 && found < room; mask &= mask - 1) {
      ends[found++] = at + static_cast<std::size_t>(std::countr_zero(mask));
    }
    if (mask != 0) {
      return found;
    }
    at += 64;
  }
  // The last bytes, fewer than a window, as the portable form finds them.
  return found + portable::kLines.line_ends(text, at, to, ends + found, room - found);
}

template <bool Avx2>
vorlask5_status read_bytes(vorlask5_form form, const char *text, std::size_t length,
                           unsigned char *out, std::size_t room, std::size_t *count) {
  if (form == VORLASK5_FORM_CODES && out != nullptr &&
      short_code_list<3, Avx2>(text, length, out, room, count)) {
    return VORLASK5_OK;
  }
  return vorlask5_read_bytes(form, text, length, out, room, count);
}

template <bool Avx2>
vorlask5_status read_units(vorlask5_form form, const char *text, std::size_t length,
                           std::uint16_t *out, std::size_t room, std::size_t *count) {
  if (out != nullptr &&
      (form == VORLASK5_FORM_RAW     ? short_utf8(text, length, out, room, count)
       : form == VORLASK5_FORM_CODES ? short_code_list<5, Avx2>(text, length, out, room, count)
                                     : false)) {
    return VORLASK5_OK;
  }
  return vorlask5_read_units(form, text, length, out, room, count);
}

vorlask5_status read_code(const char *text, std::size_t length, std::int64_t *code) {
  return plain_code(text, length, code) ? VORLASK5_OK : vorlask5_read_code(text, length, code);
}

} // namespace

void byte_code_list_lanes_avx2(const char *text, CodeListLanes &c) {
  code_list_lanes_avx2<3>(text, c);
}
void unit_code_list_lanes_avx2(const char *text, CodeListLanes &c) {
  code_list_lanes_avx2<5>(text, c);
}

} // namespace vorlask5::conv::x86::lines

namespace vorlask5::conv::x86 {

template <bool Avx2>
constexpr LineKernels line_kernels = {
    lines::read_code,
    lines::read_bytes<Avx2>,
    lines::read_units<Avx2>,
    lines::line_ends,
    line_blocks::read_code_lines<lines::read_code>,
    line_blocks::read_text_lines<unsigned char, lines::read_bytes<Avx2>>,
    line_blocks::read_text_lines<std::uint16_t, lines::read_units<Avx2>>,
    lines::write_byte_lines,
    lines::write_unit_lines,
    line_blocks::utf16_to_utf8_groups<lines::ascii_bytes, lines::unit_utf8_words>};

constinit const LineKernels kLinesSse2 = line_kernels<false>;
constinit const LineKernels kLinesAvx2 = line_kernels<true>;

namespace {
bool always() {
  return true;
}
} // namespace

constinit const Kernels kSse2 = {"sse2",
                                 always,
                                 portable::encode5,
                                 portable::encode3,
                                 portable::decode5,
                                 portable::decode3,
                                 &kLinesSse2,
                                 portable::copy_offsets,
                                 portable::encode5_checked,
                                 portable::encode3_checked};

} // namespace vorlask5::conv::x86

#endif // VORLASK5_X86_KERNELS
