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

template <> Packed pack<ByteText>(std::uint64_t x) {
  const auto high = static_cast<std::uint32_t>(x / 1000000000u); // below 10^6
  const auto low = static_cast<std::uint32_t>(x % 1000000000u);
  const std::uint64_t lanes =
      std::uint64_t{(high / 1000) & 0xFFu} | std::uint64_t{(high % 1000) & 0xFFu} << 8 |
      std::uint64_t{(low / 1000000) & 0xFFu} << 16 |
      std::uint64_t{(low / 1000 % 1000) & 0xFFu} << 24 | std::uint64_t{(low % 1000) & 0xFFu} << 32;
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
