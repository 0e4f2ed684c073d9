// Encoders and decoders.
//
// The rules are stated on decimal texts: format each code into a group, join
// the groups and parse them; pad the code number's text to whole groups, cut
// it into pieces and parse each. The same results follow exactly from integer
// arithmetic on base-10^width digits, which is what is done here; the tests
// hold it against a model that does the text steps literally.
#include "conv/codec.h"

#include <cassert>

#include "numtext/decimal.h"

namespace vorlask5::conv {
namespace {

// Base of one digit group: 1000 for three digits, 100000 for five.
template <typename Kind>
constexpr std::uint64_t kGroupBase = Kind::kGroupWidth == 3 ? 1000u : 100000u;

// Low bits of a group value that make one character (group values wrap).
template <typename Kind>
constexpr std::uint64_t kUnitMask = sizeof(typename Kind::Unit) == 1 ? 0xFFu : 0xFFFFu;

// Largest code whose compact text is its plain digits.
constexpr std::int64_t kPlainMax = 999999999999999;

// Groups a digit text can have, most significant first: 7 of three digits
// (21, the longest), 5 of five (25).
template <typename Kind> constexpr std::size_t kSplitGroups = Kind::kGroupWidth == 3 ? 7 : 5;

// Writes the base-10^width digits of x into g[kSplitGroups]. Cuts at 10^9
// (10^10) first so that the divisions do not chain.
template <typename Kind> void split(std::uint64_t x, std::uint32_t *g) {
  if constexpr (Kind::kGroupWidth == 3) {
    std::uint64_t high = x / 1000000000u;
    auto top = static_cast<std::uint32_t>(high / 1000000000u);
    auto mid = static_cast<std::uint32_t>(high % 1000000000u);
    auto low = static_cast<std::uint32_t>(x % 1000000000u);
    g[0] = top;
    g[1] = mid / 1000000;
    g[2] = mid / 1000 % 1000;
    g[3] = mid % 1000;
    g[4] = low / 1000000;
    g[5] = low / 1000 % 1000;
    g[6] = low % 1000;
  } else {
    std::uint64_t low = x % 10000000000u;
    std::uint64_t high = x / 10000000000u; // below 2 * 10^9
    g[0] = 0;
    g[1] = static_cast<std::uint32_t>(high / 100000);
    g[2] = static_cast<std::uint32_t>(high % 100000);
    g[3] = static_cast<std::uint32_t>(low / 100000);
    g[4] = static_cast<std::uint32_t>(low % 100000);
  }
}

// Returns how many width-digit groups the digits of x < 10^15 fill.
template <typename Kind> std::size_t group_count(std::uint64_t x) {
  if constexpr (Kind::kGroupWidth == 3) {
    return std::size_t{1} + (x >= 1000u) + (x >= 1000000u) + (x >= 1000000000u) +
           (x >= 1000000000000u);
  } else {
    return std::size_t{1} + (x >= 100000u) + (x >= 10000000000u);
  }
}

template <typename Kind> typename Kind::Unit unit(std::uint64_t group_value) {
  return static_cast<typename Kind::Unit>(group_value & kUnitMask<Kind>);
}

// Writes the groups of x < 10^15, most significant first; returns their
// count. One 64-bit division, then 32-bit arithmetic on the two halves, and
// the groups go straight to their places: the last one to out[n - 1].
template <typename Kind> std::size_t decode_plain(std::uint64_t x, typename Kind::Unit *out) {
  const std::size_t n = group_count<Kind>(x);
  if constexpr (Kind::kGroupWidth == 3) {
    auto high = static_cast<std::uint32_t>(x / 1000000000u);
    auto low = static_cast<std::uint32_t>(x % 1000000000u);
    switch (n) {
    case 5:
      out[n - 5] = unit<Kind>(high / 1000);
      [[fallthrough]];
    case 4:
      out[n - 4] = unit<Kind>(high % 1000);
      [[fallthrough]];
    case 3:
      out[n - 3] = unit<Kind>(low / 1000000);
      [[fallthrough]];
    case 2:
      out[n - 2] = unit<Kind>(low / 1000 % 1000);
      [[fallthrough]];
    default:
      out[n - 1] = unit<Kind>(low % 1000);
    }
  } else {
    std::uint64_t low = x % 10000000000u;
    switch (n) {
    case 3:
      out[n - 3] = unit<Kind>(x / 10000000000u);
      [[fallthrough]];
    case 2:
      out[n - 2] = unit<Kind>(low / 100000);
      [[fallthrough]];
    default:
      out[n - 1] = unit<Kind>(low % 100000);
    }
  }
  return n;
}

// The decoders' published bounds follow from the longest zero-mask texts:
// with five-digit groups the mask is at most 25 digits, 26 characters with
// the sign, six pieces; with three-digit groups it is at most 21 (a multiple
// of three, and longer than any 19-digit magnitude), 22 with the sign, eight.
static_assert((numtext::kZeroMaskTextMax + WideText::kGroupWidth - 1) / WideText::kGroupWidth ==
              WideText::kDecodedMax);
static_assert((numtext::kCompactTextMax + 1 + ByteText::kGroupWidth - 1) / ByteText::kGroupWidth ==
              ByteText::kDecodedMax);

// Weight of each position of a text of n characters: kWeights[n - 1 - i]
// for the character at i.
template <typename Kind>
constexpr std::uint64_t kWeights[5] = {
    1, kGroupBase<Kind>, kGroupBase<Kind> *kGroupBase<Kind>,
    kGroupBase<Kind> *kGroupBase<Kind> *kGroupBase<Kind>,
    kGroupBase<Kind> *kGroupBase<Kind> *kGroupBase<Kind> *kGroupBase<Kind>};

} // namespace

template <typename Kind> std::int64_t encode(const typename Kind::Unit *text, std::size_t length) {
  static_assert(Kind::kCapacity <= 5);
  if (length > Kind::kCapacity) {
    return VORLASK5_OVERLONG_CODE;
  }
  // Each character's group is exactly width digits, and the parse of the
  // joined groups stops at the "-" of the first unused position: the result
  // is the codes read as base-10^width digits. With no character at all the
  // parse sees "-001..." and gives -1.
  if (length == 0) {
    return VORLASK5_EMPTY_CODE;
  }
  std::uint64_t code = 0;
  for (std::size_t i = 0; i < length; ++i) { // independent products, no chain
    code += text[i] * kWeights<Kind>[length - 1 - i];
  }
  return static_cast<std::int64_t>(code);
}

// The decoder's digit text R is a minus sign for negative codes, then the
// working magnitude A padded with zeros to L digits (the compact length
// rounded up to whole groups, or A's own length when that is longer), cut
// into pieces of `width` from the left. Counted in A's digits, the first
// piece has f = width digits, or width - 1 after a minus sign; then come m
// whole pieces and a last piece of r < width digits. So the last piece is
// A mod 10^r, the whole pieces are the m lowest base-10^width digits of
// A / 10^r, and the first piece is the digit above them.
// -12345, three-digit groups: R = "-012345", L = 6, f = 2, r = 1, m = 1:
// the pieces read "-01" (which adds nothing), "234" and "5".
// Kept out of line, so that the common case pays nothing for it.
template <typename Kind>
[[gnu::noinline]] std::size_t decode_pieces(std::int64_t code, typename Kind::Unit *out) {
  constexpr std::size_t width = Kind::kGroupWidth;
  const bool negative = code < 0;
  const std::uint64_t a = numtext::working_magnitude(code);
  const std::size_t d = numtext::compact_length(code);
  const std::size_t mask = (d + width - 1) / width * width;
  const std::size_t own = numtext::count_digits(a);
  const std::size_t length = mask > own ? mask : own;
  const std::size_t first = negative ? width - 1 : width;
  const std::size_t r = (length - first) % width;
  const std::size_t m = (length - first - r) / width;

  assert(m < kSplitGroups<Kind>);
  std::uint32_t g[kSplitGroups<Kind>];
  const std::uint64_t rest = numtext::drop_digits(a, static_cast<unsigned>(r));
  split<Kind>(rest, g);
  const std::size_t top = kSplitGroups<Kind> - 1 - m;
  std::size_t n = 0;
  std::uint64_t lead = negative ? 0u - static_cast<std::uint64_t>(g[top]) : g[top];
  if (lead != static_cast<std::uint64_t>(-1)) { // a first piece such as "-01" adds nothing
    out[n++] = unit<Kind>(lead);
  }
  for (std::size_t i = top + 1; i < kSplitGroups<Kind>; ++i) {
    out[n++] = unit<Kind>(g[i]);
  }
  if (r > 0) {
    out[n++] = unit<Kind>(a - rest * numtext::pow10(static_cast<unsigned>(r)));
  }
  assert(n >= 1 && n <= Kind::kDecodedMax);
  return n;
}

template <typename Kind> std::size_t decode(std::int64_t code, typename Kind::Unit *out) {
  if (code >= 0 && code <= kPlainMax) {
    // What the encoders make: the pieces are the code's own base-10^width
    // digits (f = width, r = 0); 65000 gives "065" "000".
    return decode_plain<Kind>(static_cast<std::uint64_t>(code), out);
  }
  return decode_pieces<Kind>(code, out);
}

template std::int64_t encode<ByteText>(const unsigned char *, std::size_t);
template std::int64_t encode<WideText>(const std::uint16_t *, std::size_t);
template std::size_t decode<ByteText>(std::int64_t, unsigned char *);
template std::size_t decode<WideText>(std::int64_t, std::uint16_t *);

} // namespace vorlask5::conv
