// Encoders and decoders between short texts and code numbers. The two text
// kinds share one algorithm each way; only capacity, group width and the
// character type differ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorlask5/vorlask5.h"

namespace vorlask5::conv {

struct ByteText {
  using Unit = unsigned char;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER5_CAPACITY;
  static constexpr unsigned kGroupWidth = VORLASK5_NUMBER5_GROUP_WIDTH;
  static constexpr std::size_t kDecodedMax = VORLASK5_DESNUMBER5_MAX;
};

struct WideText {
  using Unit = std::uint16_t;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER3_CAPACITY;
  static constexpr unsigned kGroupWidth = VORLASK5_NUMBER3_GROUP_WIDTH;
  static constexpr std::size_t kDecodedMax = VORLASK5_DESNUMBER3_MAX;
};

// Returns the code number of text[0..length): -1 for the empty text, 0 for
// one longer than the kind's capacity (decided before text is read).
template <typename Kind> std::int64_t encode(const typename Kind::Unit *text, std::size_t length);

// Writes the text of code into out[Kind::kDecodedMax]; returns its length,
// at least 1.
template <typename Kind> std::size_t decode(std::int64_t code, typename Kind::Unit *out);

} // namespace vorlask5::conv
