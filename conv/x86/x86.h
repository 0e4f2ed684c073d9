// What the x86-64 paths share across their files: the AVX2 encoders, which
// the AVX-512 table uses too, the line forms, and the CPU tests.
#ifndef VORLASK5_CONV_X86_X86_H
#define VORLASK5_CONV_X86_X86_H

#include <cstddef>
#include <cstdint>

#include "conv/kernels.h"

namespace vorlask5::conv::x86 {

bool runs_avx2();

bool copy_offsets_avx2(const std::int64_t *from, std::size_t n, std::int64_t *to);

void encode5_avx2(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
                  std::int64_t *codes);
void encode3_avx2(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
                  std::int64_t *codes);
std::size_t encode5_checked_avx2(const std::int64_t *offsets, const unsigned char *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks);
std::size_t encode3_checked_avx2(const std::int64_t *offsets, const std::uint16_t *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks);

// The line forms in SSE2 (every x86-64 has it), and with AVX2 for code
// lists of 17 to 32 bytes.
extern const LineKernels kLinesSse2;
extern const LineKernels kLinesAvx2;

} // namespace vorlask5::conv::x86

#endif
