// Encoders and decoders between short texts and code numbers. The two text
// kinds share one algorithm each way; only capacity, group width and the
// character type differ.
#ifndef VORLASK5_CONV_CODEC_H
#define VORLASK5_CONV_CODEC_H

#include <cstddef>
#include <cstdint>

#include "numtext/kinds.h"

namespace vorlask5::conv {

// Returns the code number of text[0..length): -1 for the empty text, 0 for
// one longer than the kind's capacity (decided before text is read).
template <typename Kind> std::int64_t encode(const typename Kind::Unit *text, std::size_t length);

// Writes the text of code into out[Kind::kDecodedMax]; returns its length,
// at least 1.
template <typename Kind> std::size_t decode(std::int64_t code, typename Kind::Unit *out);

} // namespace vorlask5::conv

#endif
