// The command's readers and writers of short lines in the vector unit
// (SSE2, which every x86-64 has; AVX2 for code lists of 17 to 32 bytes
// where the CPU has it). Each gives exactly what the library's
// function gives: whatever the vector code does not take (a longer line, a
// sign, a rare character, any error) goes to that function, so results and
// error reports are the library's own. Elsewhere they are the library's
// functions.
#ifndef VORLASK5_TOOLS_VECTOR_LINES_H
#define VORLASK5_TOOLS_VECTOR_LINES_H

#include <cstddef>
#include <cstdint>

#include "vorlask5/textforms.h"

namespace vorlask5::tool::vector_lines {

// Bytes the readers may read before a line and after it: a read buffer
// must have them (their values do not matter).
constexpr std::size_t kBefore = 16;
constexpr std::size_t kAfter = 32;

// Whether code lists of 17 to 32 bytes go through AVX2 where the CPU has
// it (the default) or through SSE2, for the tests to run both; returns
// whether AVX2 is used.
bool prefer_avx2(bool on);

// As vorlask5_read_code.
inline vorlask5_status read_code(const char *text, std::size_t length, std::int64_t *code);

// As vorlask5_read_bytes and vorlask5_read_units.
inline vorlask5_status read_bytes(vorlask5_form form, const char *text, std::size_t length,
                                  unsigned char *out, std::size_t room, std::size_t *count);
inline vorlask5_status read_units(vorlask5_form form, const char *text, std::size_t length,
                                  std::uint16_t *out, std::size_t room, std::size_t *count);

// Writers of n decoded texts, text i at data[offsets[i], offsets[i + 1])
// with offsets[0] = 0, each followed by "\n", or only "\n" where status[i]
// is not OK. The data must have kDataPast units readable after
// offsets[n]; out must have room for the lines and kOutPast bytes more;
// scratch must hold offsets[n] + kDataPast words. Each returns the end of
// what it wrote.
constexpr std::size_t kDataPast = 16;
constexpr std::size_t kOutPast = 8;

// As vorlask5_write_unit_codes, every text of at most 8 units.
char *write_unit_code_lines(const std::uint16_t *data, const std::int64_t *offsets,
                            const vorlask5_status *status, std::size_t n, std::uint64_t *scratch,
                            char *out);

// As vorlask5_utf16_to_utf8 (escape false) or vorlask5_write_unit_escapes
// (escape true), when no text holds a unit those treat apart: a surrogate,
// and a line break (10 or 13), or with escape any unit the escape form
// changes. Returns nullptr, having written nothing, when one does, and
// always where there is no vector unit.
char *write_utf8_lines(const std::uint16_t *data, const std::int64_t *offsets,
                       const vorlask5_status *status, std::size_t n, bool escape,
                       std::uint64_t *scratch, char *out);

// As vorlask5_write_byte_escapes when every byte is printable ASCII other
// than "\", every text of at most 8 bytes; else returns nullptr, having
// written nothing (always where there is no vector unit).
char *write_plain_byte_lines(const unsigned char *data, const std::int64_t *offsets,
                             const vorlask5_status *status, std::size_t n, char *out);

} // namespace vorlask5::tool::vector_lines

#include "vector_readers.h"

#endif
