// The portable path: the batch steps of conv/portable.h alone, for every
// CPU and the fallback of every other path.
#include "conv/portable.h"

#include "conv/kernels.h"

namespace vorlask5::conv::portable {
namespace {

template <typename Kind>
void encode_all(const std::int64_t *offsets, const Unit<Kind> *data, std::size_t n,
                std::int64_t *codes) {
  encode_rest<Kind>(offsets, data, 0, word_texts<Kind>(offsets, n), n, codes);
}

template <typename Kind>
std::int64_t decode_all(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                        Unit<Kind> *data) {
  offsets[0] = 0;
  return decode_rest<Kind>(codes, 0, word_codes<Kind>(n), n, offsets, data, 0);
}

bool always() {
  return true;
}

} // namespace

constinit const Kernels kKernels = {"portable",           always,
                                    encode_all<ByteText>, encode_all<WideText>,
                                    decode_all<ByteText>, decode_all<WideText>};

} // namespace vorlask5::conv::portable
