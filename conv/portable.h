// The portable batch steps every path shares: one code's text as one word,
// one text's code from its first word, and the loops that finish a batch
// where a vector loop stops. Codes an encoder makes (0 to 10^15 - 1) take a
// path with no branch on the digit count: all groups are cut at once,
// packed one character per lane into a 64-bit word, shifted so the first
// group that counts lands in lane 0, and stored whole; the next text's store
// covers the lanes past this one's end. The encoders read each text's first
// word whole, shift it so the text ends at the top of the capacity and give
// every lane its fixed weight, again with no branch on the length. The last
// few texts, whose first word would reach past the data, go through
// encode<Kind>; the last few codes, whose store would, through decode<Kind>.
#ifndef VORLASK5_CONV_PORTABLE_H
#define VORLASK5_CONV_PORTABLE_H

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "conv/codec.h"
#include "conv/groups.h"
#include "numtext/decimal.h"

namespace vorlask5::conv::portable {

template <typename Kind> using Unit = typename Kind::Unit;

struct Packed {
  std::uint64_t lanes; // character k in lane k, little-endian
  std::size_t count;
};

// Returns the characters of x <= kPlainMax, shifted so that the first group
// that counts is in lane 0.
template <typename Kind> [[gnu::always_inline]] inline Packed pack(std::uint64_t x) {
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  constexpr unsigned bits = 8 * sizeof(typename Kind::Unit);
  static_assert(all * bits <= 64);
  std::uint32_t g[all];
  groups::plain_groups<Kind>(x, g);
  // Written out rather than a loop, which compilers keep (and g in memory).
  const std::uint64_t lanes = [&g]<std::size_t... J>(std::index_sequence<J...>) {
    return (((std::uint64_t{g[J]} & ((std::uint64_t{1} << bits) - 1)) << (bits * J)) | ...);
  }
  (std::make_index_sequence<all>{});
  const std::size_t count = groups::count<Kind>(x);
  return {lanes >> (bits * (all - count)), count};
}

// Writes the text of code at out, with a whole-word store for plain codes
// (out needs room for a word); returns its length.
template <typename Kind>
inline std::size_t decode_one(std::int64_t code, typename Kind::Unit *out) {
  if (code >= 0 && code <= kPlainMax) [[likely]] {
    const Packed p = pack<Kind>(static_cast<std::uint64_t>(code));
    std::memcpy(out, &p.lanes, sizeof p.lanes);
    return p.count;
  }
  return decode<Kind>(code, out);
}

inline std::uint64_t load_word(const void *at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

// Returns the code of the text of `length` units whose first units are in
// w (little-endian; units past the text may hold anything). The text is
// moved to the top of the kind's capacity, with zeros in front, so that
// every unit has a fixed weight; no branch on the length, which mixes
// would mispredict. Empty and over-long texts are picked at the end.
template <typename Kind> inline std::int64_t encode_word(std::uint64_t w, std::uint64_t length) {
  constexpr unsigned bits = 8 * sizeof(Unit<Kind>);
  constexpr std::uint64_t cap = Kind::kCapacity;
  constexpr std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  static_assert(cap * bits <= 64 - bits); // an empty text's shift stays below 64
  // Over-long texts shift by some count below 64; their code is dropped.
  w <<= (bits * (cap - length)) & 63;
  std::uint64_t code;
  if constexpr (Kind::kGroupWidth == 3) {
    code = (w & mask) * 1000000000000u + ((w >> 8) & mask) * 1000000000u +
           ((w >> 16) & mask) * 1000000u + ((w >> 24) & mask) * 1000u + ((w >> 32) & mask);
  } else {
    code = (w & mask) * 10000000000u + ((w >> 16) & mask) * 100000u + ((w >> 32) & mask);
  }
  // 1 to cap units keep the code; 0 gives -1, more than cap give 0.
  return static_cast<std::int64_t>(
      numtext::pick(length - 1 < cap, code, 0u - static_cast<std::uint64_t>(length == 0)));
}
// Returns how many of the n texts have their first word within the data:
// those are read a word at a time, the few after them one unit at a time.
template <typename Kind> std::size_t word_texts(const std::int64_t *offsets, std::size_t n) {
  constexpr auto kWordUnits = static_cast<std::int64_t>(sizeof(std::uint64_t) / sizeof(Unit<Kind>));
  std::size_t fast = 0;
  if constexpr (std::endian::native == std::endian::little) {
    fast = n;
    while (fast > 0 && offsets[fast - 1] + kWordUnits > offsets[n]) {
      --fast;
    }
  }
  return fast;
}

// Encodes texts [i, n), the first `fast` of them by their first word.
template <typename Kind>
void encode_rest(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t i,
                 std::size_t fast, std::size_t n, std::int64_t *codes) {
  for (; i < fast; ++i) {
    assert(offsets[i] >= 0 && offsets[i] <= offsets[i + 1]);
    codes[i] = encode_word<Kind>(load_word(data + offsets[i]),
                                 static_cast<std::uint64_t>(offsets[i + 1] - offsets[i]));
  }
  for (; i < n; ++i) {
    assert(offsets[i] >= 0 && offsets[i] <= offsets[i + 1]);
    const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
    codes[i] = encode<Kind>(data + offsets[i], length);
  }
}

// What the checked encoders keep of the texts too long for a code as they
// pass: the first one's index, and, where marks is given, marks[i] = 1 for
// each such text and 0 for the others.
struct TooLong {
  std::size_t first; // kNone until one is seen
  unsigned char *marks;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

// Encodes texts [i, n) as encode_rest does, and notes the ones too long in
// t. Once the first is known the test for it is not taken again, so a
// column of many too long costs no mispredicted branch.
template <typename Kind>
void encode_rest_checked(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t i,
                         std::size_t fast, std::size_t n, std::int64_t *codes, TooLong &t) {
  // Kept in registers: a store of a code could alias a size_t in memory.
  std::size_t first = t.first;
  unsigned char *const marks = t.marks;
  const auto note = [&first, marks](std::size_t k, std::uint64_t length) {
    const bool over = length > Kind::kCapacity;
    if (marks != nullptr) {
      marks[k] = static_cast<unsigned char>(over);
    }
    if (first == TooLong::kNone) {
      if (over) [[unlikely]] {
        first = k;
      }
    }
  };
  for (; i < fast; ++i) {
    assert(offsets[i] >= 0 && offsets[i] <= offsets[i + 1]);
    const auto length = static_cast<std::uint64_t>(offsets[i + 1] - offsets[i]);
    codes[i] = encode_word<Kind>(load_word(data + offsets[i]), length);
    note(i, length);
  }
  for (; i < n; ++i) {
    assert(offsets[i] >= 0 && offsets[i] <= offsets[i + 1]);
    const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
    codes[i] = encode<Kind>(data + offsets[i], length);
    note(i, length);
  }
  t.first = first;
}

// Returns how many of n codes may be stored a whole word at a time. A
// whole-word store at text i reaches at most kDecodedMax units past its
// start; the texts after it are at least one unit each, so with the last
// kDecodedMax - 1 texts written exactly no store reaches past the end.
template <typename Kind> constexpr std::size_t word_codes(std::size_t n) {
  static_assert(sizeof(std::uint64_t) <= Kind::kDecodedMax * sizeof(Unit<Kind>));
  constexpr std::size_t kExactTail = Kind::kDecodedMax - 1;
  return std::endian::native == std::endian::little && n > kExactTail ? n - kExactTail : 0;
}

// Decodes codes [i, n) from data[at] on, the first `fast` of them by
// whole-word stores; returns the end of the last text.
template <typename Kind>
std::int64_t decode_rest(const std::int64_t *codes, std::size_t i, std::size_t fast, std::size_t n,
                         std::int64_t *offsets, Unit<Kind> *data, std::int64_t at) {
  for (; i < fast; ++i) {
    at += static_cast<std::int64_t>(decode_one<Kind>(codes[i], data + at));
    offsets[i + 1] = at;
  }
  for (; i < n; ++i) {
    at += static_cast<std::int64_t>(decode<Kind>(codes[i], data + at));
    offsets[i + 1] = at;
  }
  return at;
}

// The portable table's kernels, for the tables that take some of them.
bool copy_offsets(const std::int64_t *from, std::size_t n, std::int64_t *to);
void encode5(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
             std::int64_t *codes);
void encode3(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
             std::int64_t *codes);
std::size_t encode5_checked(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
                            std::int64_t *codes, unsigned char *marks);
std::size_t encode3_checked(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
                            std::int64_t *codes, unsigned char *marks);
std::int64_t decode5(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                     unsigned char *data);
std::int64_t decode3(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                     std::uint16_t *data);

} // namespace vorlask5::conv::portable

#endif
