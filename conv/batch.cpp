// The batch forms. Codes an encoder makes (0 to 10^15 - 1) take a path with
// no branch on the digit count: all groups are cut at once, packed one
// character per lane into a 64-bit word, shifted so the first group that
// counts lands in lane 0, and stored whole; the next text's store covers the
// lanes past this one's end. Other codes go through decode<Kind>.
#include "conv/batch.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace vorlask5::conv {
namespace {

// Largest code whose compact text is its plain digits.
constexpr std::int64_t kPlainMax = 999999999999999;

struct Packed {
  std::uint64_t lanes; // character k in lane k, little-endian
  std::size_t count;
};

// Returns the characters of x <= kPlainMax.
template <typename Kind> Packed pack(std::uint64_t x);

// Three-digit groups by fixed point, one multiplication each. For y < 10^9,
// t = y * ceil(2^51 / 10^6) is y / 10^6 with 51 fraction bits plus less than
// 10^9 / 2^51 < 4.5e-7; each "times 1000" moves the next group into the
// integer part and the error with it (< 4.5e-4, then < 0.45), always below
// the gap to the next integer (10^-6, 10^-3, 1), so every group is exact.
// The same holds, with more room, for y < 10^6 and 10^3.
constexpr unsigned kFraction = 51;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFraction) - 1;
constexpr std::uint64_t kOver1e3 = (std::uint64_t{1} << kFraction) / 1000 + 1;
constexpr std::uint64_t kOver1e6 = (std::uint64_t{1} << kFraction) / 1000000 + 1;

// Returns the low 8 bits of the integer part of the fixed-point value t.
std::uint64_t byte_of(std::uint64_t t) {
  return (t >> kFraction) & 0xFFu;
}

template <> Packed pack<ByteText>(std::uint64_t x) {
  const std::uint64_t high = x / 1000000000u; // below 10^6: two groups
  const std::uint64_t low = x % 1000000000u;  // three groups
  const std::uint64_t h0 = high * kOver1e3;
  const std::uint64_t h1 = (h0 & kFractionMask) * 1000;
  const std::uint64_t l0 = low * kOver1e6;
  const std::uint64_t l1 = (l0 & kFractionMask) * 1000;
  const std::uint64_t l2 = (l1 & kFractionMask) * 1000;
  const std::uint64_t lanes =
      byte_of(h0) | byte_of(h1) << 8 | byte_of(l0) << 16 | byte_of(l1) << 24 | byte_of(l2) << 32;
  const std::size_t count =
      std::size_t{1} + (x >= 1000u) + (x >= 1000000u) + (x >= 1000000000u) + (x >= 1000000000000u);
  return {lanes >> (8 * (5 - count)), count};
}

template <> Packed pack<WideText>(std::uint64_t x) {
  const std::uint64_t low = x % 10000000000u;
  const std::uint64_t lanes = ((x / 10000000000u) & 0xFFFFu) | ((low / 100000) & 0xFFFFu) << 16 |
                              ((low % 100000) & 0xFFFFu) << 32;
  const std::size_t count = std::size_t{1} + (x >= 100000u) + (x >= 10000000000u);
  return {lanes >> (16 * (3 - count)), count};
}

} // namespace

template <typename Kind>
void encode_batch(const std::int64_t *offsets, const typename Kind::Unit *data, std::size_t n,
                  std::int64_t *codes) {
  for (std::size_t i = 0; i < n; ++i) {
    assert(offsets[i] >= 0 && offsets[i] <= offsets[i + 1]);
    const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
    codes[i] = encode<Kind>(data + offsets[i], length);
  }
}

template <typename Kind>
std::int64_t decode_batch(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                          typename Kind::Unit *data) {
  using Unit = typename Kind::Unit;
  static_assert(sizeof(std::uint64_t) <= Kind::kDecodedMax * sizeof(Unit));
  // A whole-word store at text i reaches at most kDecodedMax units past its
  // start; the texts after it are at least one unit each, so with the last
  // kDecodedMax - 1 texts written exactly no store reaches past the end.
  constexpr std::size_t kExactTail = Kind::kDecodedMax - 1;
  const std::size_t fast =
      std::endian::native == std::endian::little && n > kExactTail ? n - kExactTail : 0;
  std::int64_t at = 0;
  offsets[0] = 0;
  std::size_t i = 0;
  for (; i < fast; ++i) {
    const std::int64_t code = codes[i];
    std::size_t count;
    if (code >= 0 && code <= kPlainMax) [[likely]] {
      const Packed p = pack<Kind>(static_cast<std::uint64_t>(code));
      std::memcpy(data + at, &p.lanes, sizeof p.lanes);
      count = p.count;
    } else {
      count = decode<Kind>(code, data + at);
    }
    at += static_cast<std::int64_t>(count);
    offsets[i + 1] = at;
  }
  for (; i < n; ++i) {
    at += static_cast<std::int64_t>(decode<Kind>(codes[i], data + at));
    offsets[i + 1] = at;
  }
  return at;
}

template void encode_batch<ByteText>(const std::int64_t *, const unsigned char *, std::size_t,
                                     std::int64_t *);
template void encode_batch<WideText>(const std::int64_t *, const std::uint16_t *, std::size_t,
                                     std::int64_t *);
template std::int64_t decode_batch<ByteText>(const std::int64_t *, std::size_t, std::int64_t *,
                                             unsigned char *);
template std::int64_t decode_batch<WideText>(const std::int64_t *, std::size_t, std::int64_t *,
                                             std::uint16_t *);

} // namespace vorlask5::conv
