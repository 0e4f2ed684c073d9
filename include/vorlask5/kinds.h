/* kinds.h -- the two kinds of text as C++ types, for callers that write one
 * template for both: ByteTexts (number5, desnumber5) and UnitTexts
 * (number3, desnumber3), each naming its unit, its bounds and its four
 * functions of vorlask5.h. Inline wrappers only, nothing to link beyond
 * vorlask5.h's functions. In C this header declares nothing.
 */
#ifndef VORLASK5_KINDS_H
#define VORLASK5_KINDS_H

#include "vorlask5/vorlask5.h"

#ifdef __cplusplus

#include <cstddef>
#include <cstdint>

namespace vorlask5 {

struct ByteTexts {
  using Unit = unsigned char;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER5_CAPACITY;
  static constexpr std::size_t kDecodedMax = VORLASK5_DESNUMBER5_MAX;

  static std::int64_t encode(const Unit *text, std::size_t n) { return vorlask5_number5(text, n); }
  static std::size_t decode(std::int64_t code, Unit *out) { return vorlask5_desnumber5(code, out); }
  static void encode_batch(const std::int64_t *offsets, const Unit *data, std::size_t n,
                           std::int64_t *codes) {
    vorlask5_number5_batch(offsets, data, n, codes);
  }
  static std::int64_t decode_batch(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                                   Unit *data) {
    return vorlask5_desnumber5_batch(codes, n, offsets, data);
  }
};

struct UnitTexts {
  using Unit = std::uint16_t;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER3_CAPACITY;
  static constexpr std::size_t kDecodedMax = VORLASK5_DESNUMBER3_MAX;

  static std::int64_t encode(const Unit *text, std::size_t n) { return vorlask5_number3(text, n); }
  static std::size_t decode(std::int64_t code, Unit *out) { return vorlask5_desnumber3(code, out); }
  static void encode_batch(const std::int64_t *offsets, const Unit *data, std::size_t n,
                           std::int64_t *codes) {
    vorlask5_number3_batch(offsets, data, n, codes);
  }
  static std::int64_t decode_batch(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                                   Unit *data) {
    return vorlask5_desnumber3_batch(codes, n, offsets, data);
  }
};

} // namespace vorlask5

#endif /* __cplusplus */

#endif /* VORLASK5_KINDS_H */
