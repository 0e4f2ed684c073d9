// Whole arrays of texts and codes in Arrow's large layout (n + 1 int64_t
// offsets into one data buffer), with the same results as encode and decode,
// by the table of kernels conv/kernels.h's dispatcher chose.
#ifndef VORLASK5_CONV_BATCH_H
#define VORLASK5_CONV_BATCH_H

#include <cstddef>
#include <cstdint>

#include "conv/codec.h"

namespace vorlask5::conv {

// Writes codes[i] = encode<Kind>(text i) for i < n; requires offsets
// non-decreasing from 0 and within data. Reads nothing past
// data[offsets[n]]. Every path gives the same results.
template <typename Kind>
void encode_batch(const std::int64_t *offsets, const typename Kind::Unit *data, std::size_t n,
                  std::int64_t *codes);

// As encode_batch, and in the same pass: returns the index of the first
// text too long for a code (n when none) and, where marks is not null,
// writes marks[i] = 1 for each such text and 0 for the others.
template <typename Kind>
std::size_t encode_batch_checked(const std::int64_t *offsets, const typename Kind::Unit *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks);

// Writes the texts of codes[n] one after another into data[n * kDecodedMax]
// and their offsets into offsets[n + 1], from 0; returns offsets[n]. Writes
// nothing past offsets[n]. Every path gives the same results.
template <typename Kind>
std::int64_t decode_batch(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                          typename Kind::Unit *data);

} // namespace vorlask5::conv

#endif
