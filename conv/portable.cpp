// The portable path: the batch steps of conv/portable.h alone, for every
// CPU and the fallback of every other path.
#include "conv/portable.h"

#include "conv/kernels.h"

namespace vorlask5::conv::portable {
namespace {

template <typename Kind>
void encode_all(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t n,
                std::int64_t *codes) {
  // No vector loop ran before, so the batch starts at text 0. word_texts sets the switch from word
  // loads to exact reads: byte texts at offsets 0, 5, 10, ending at 15, give 2 on a little-endian
  // CPU, since a word at 10 would reach 18.
  encode_rest<Kind>(offsets, data, 0, word_texts<Kind>(offsets, n), n, codes);
}

template <typename Kind>
std::size_t encode_all_checked(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t n,
                               std::int64_t *codes, unsigned char *marks) {
  // Index 0 is a valid answer, so "none seen" needs kNone, which becomes n on return.
  TooLong t{TooLong::kNone, marks};
  encode_rest_checked<Kind>(offsets, data, 0, word_texts<Kind>(offsets, n), n, codes, t);
  return t.first == TooLong::kNone ? n : t.first;
}

template <typename Kind>
std::int64_t decode_all(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                        Unit<Kind> *data) {
  // decode_rest writes only offsets[i + 1], so the first offset is set here; with n zero it is the
  // only one written and the result is 0.
  offsets[0] = 0;
  return decode_rest<Kind>(codes, 0, word_codes<Kind>(n), n, offsets, data, 0);
}

// This table needs no special instructions, so the dispatcher can fall back to it on any CPU.
bool always() {
  return true;
}

} // namespace

void encode5(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
             std::int64_t *codes) {
  encode_all<ByteKind>(offsets, data, n, codes);
}
void encode3(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
             std::int64_t *codes) {
  encode_all<UnitKind>(offsets, data, n, codes);
}
std::size_t encode5_checked(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
                            std::int64_t *codes, unsigned char *marks) {
  return encode_all_checked<ByteKind>(offsets, data, n, codes, marks);
}
std::size_t encode3_checked(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
                            std::int64_t *codes, unsigned char *marks) {
  return encode_all_checked<UnitKind>(offsets, data, n, codes, marks);
}
std::int64_t decode5(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                     unsigned char *data) {
  return decode_all<ByteKind>(codes, n, offsets, data);
}
std::int64_t decode3(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                     std::uint16_t *data) {
  return decode_all<UnitKind>(codes, n, offsets, data);
}

// The caller sets to[0] beforehand, as from[0] is compared with it. A decrease does not stop the
// copy; it is noted in down and reported at the end. With to[0] = 0, offsets 3, 3, 2 are all
// copied and the result is false because of the last; equal neighbours, which are empty texts, are
// accepted.
bool copy_offsets(const std::int64_t *from, std::size_t n, std::int64_t *to) {
  std::uint64_t down = 0;
  for (std::size_t k = 0; k < n; ++k) {
    to[k + 1] = from[k];
    down |= static_cast<std::uint64_t>(to[k + 1] < to[k]);
  }
  return down == 0;
}

// The order must match the members of Kernels, where the checked encoders come last, after lines
// and copy_offsets.
constinit const Kernels kKernels = {"portable",      always,         encode5, encode3,
                                    decode5,         decode3,        &kLines, copy_offsets,
                                    encode5_checked, encode3_checked};

} // namespace vorlask5::conv::portable
