// Encoders and decoders, and the C API over them.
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

// Largest code number whose compact text is its plain digits.
constexpr std::int64_t kPlainMax = 999999999999999;

// The decoders' published bounds follow from the longest zero-mask texts:
// with five-digit groups the mask is at most 25 digits, 26 characters with
// the sign, six pieces; with three-digit groups it is at most 21 (a multiple
// of three, and longer than any 19-digit magnitude), 22 with the sign, eight.
static_assert((numtext::kZeroMaskTextMax + WideText::kGroupWidth - 1) / WideText::kGroupWidth ==
              WideText::kDecodedMax);
static_assert((numtext::kCompactTextMax + 1 + ByteText::kGroupWidth - 1) / ByteText::kGroupWidth ==
              ByteText::kDecodedMax);

} // namespace

template <typename Kind>
std::int64_t encode(const typename Kind::Unit *text, std::size_t length) {
  if (length > Kind::kCapacity) {
    return VORLASK5_OVERLONG_CODE;
  }
  // The groups of the text's characters are exactly kGroupWidth digits each,
  // and the parse of the joined groups stops at the "-" of the first unused
  // position: the result is the codes read as base-10^width digits. With no
  // character at all the parse sees "-001..." and gives -1.
  if (length == 0) {
    return VORLASK5_EMPTY_CODE;
  }
  std::int64_t code = 0;
  for (std::size_t i = 0; i < length; ++i) {
    code = code * static_cast<std::int64_t>(kGroupBase<Kind>) + text[i];
  }
  return code;
}

template <typename Kind>
std::size_t decode(std::int64_t code, typename Kind::Unit *out) {
  using Unit = typename Kind::Unit;
  constexpr unsigned width = Kind::kGroupWidth;
  if (code >= 0 && code <= kPlainMax) {
    // Plain digits padded to whole groups: each group is one base-10^width
    // digit of the code, the first carrying the restored zeros.
    unsigned digits = numtext::count_digits(static_cast<std::uint64_t>(code));
    std::size_t groups = (digits + width - 1) / width;
    auto rest = static_cast<std::uint64_t>(code);
    for (std::size_t i = groups; i > 0; --i) {
      out[i - 1] = static_cast<Unit>(rest % kGroupBase<Kind> & kUnitMask<Kind>);
      rest /= kGroupBase<Kind>;
    }
    return groups;
  }
  // Negative codes shift every piece by the sign, and large ones are padded
  // according to their exponent form: cut the zero-mask text literally.
  std::size_t d = numtext::compact_length(code);
  std::size_t mask = d + (width - d % width) % width;
  char digits[numtext::kZeroMaskTextMax];
  std::size_t length = numtext::zero_mask_format(code, mask, digits);
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < length; pos += width) {
    std::size_t piece = length - pos < width ? length - pos : width;
    std::int64_t v = numtext::parse_leading(digits + pos, piece);
    if (v != -1) { // a first piece such as "-01" adds nothing
      out[n++] = static_cast<Unit>(static_cast<std::uint64_t>(v) & kUnitMask<Kind>);
    }
  }
  assert(n >= 1 && n <= Kind::kDecodedMax);
  return n;
}

template std::int64_t encode<ByteText>(const unsigned char *, std::size_t);
template std::int64_t encode<WideText>(const std::uint16_t *, std::size_t);
template std::size_t decode<ByteText>(std::int64_t, unsigned char *);
template std::size_t decode<WideText>(std::int64_t, std::uint16_t *);

} // namespace vorlask5::conv

extern "C" {

int64_t vorlask5_number5(const unsigned char *text, size_t length) {
  return vorlask5::conv::encode<vorlask5::conv::ByteText>(text, length);
}

int64_t vorlask5_number3(const uint16_t *units, size_t length) {
  return vorlask5::conv::encode<vorlask5::conv::WideText>(units, length);
}

size_t vorlask5_desnumber5(int64_t code, unsigned char *out) {
  return vorlask5::conv::decode<vorlask5::conv::ByteText>(code, out);
}

size_t vorlask5_desnumber3(int64_t code, uint16_t *out) {
  return vorlask5::conv::decode<vorlask5::conv::WideText>(code, out);
}

const char *vorlask5_version(void) { return VORLASK5_VERSION_STRING; }

} // extern "C"
