// What the x86-64 paths share across their files: the AVX2 encoders, which
// the AVX-512 table uses too, and the CPU tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlask5::conv::x86 {

bool runs_avx2();

void encode5_avx2(const std::int64_t *offsets, const unsigned char *data, std::size_t n,
                  std::int64_t *codes);
void encode3_avx2(const std::int64_t *offsets, const std::uint16_t *data, std::size_t n,
                  std::int64_t *codes);

} // namespace vorlask5::conv::x86
