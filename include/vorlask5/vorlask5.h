/* vorlask5.h -- short texts to decimal code numbers and back: the native C API.
 *
 * A byte text of up to five characters (three digits per byte) or a UTF-16
 * text of up to three units (five digits per unit) is one code number of at
 * most fifteen digits. The decoders accept every 64-bit value.
 */
#ifndef VORLASK5_VORLASK5_H
#define VORLASK5_VORLASK5_H

#include <stddef.h>
#include <stdint.h>

#include "vorlask5/version.h"

#if defined(_WIN32)
#define VORLASK5_API
#elif defined(__GNUC__)
#define VORLASK5_API __attribute__((visibility("default")))
#else
#define VORLASK5_API
#endif

/* Characters one code number holds. */
#define VORLASK5_NUMBER5_CAPACITY 5
#define VORLASK5_NUMBER3_CAPACITY 3

/* Decimal digits of one character inside a code number. */
#define VORLASK5_NUMBER5_GROUP_WIDTH 3
#define VORLASK5_NUMBER3_GROUP_WIDTH 5

/* What the encoders return: -1 for the empty text, 0 for an over-long one,
 * and at most these values otherwise (every unit at its largest code). */
#define VORLASK5_EMPTY_CODE (-1)
#define VORLASK5_OVERLONG_CODE 0
#define VORLASK5_NUMBER5_CODE_MAX INT64_C(255255255255255)
#define VORLASK5_NUMBER3_CODE_MAX INT64_C(655356553565535)

/* The most characters a decoder writes, over all 64-bit code numbers. */
#define VORLASK5_DESNUMBER5_MAX 8
#define VORLASK5_DESNUMBER3_MAX 6

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the code number of text[0..length): -1 when length is 0, 0 when
 * length is over VORLASK5_NUMBER5_CAPACITY. text may be NULL when length is 0. */
VORLASK5_API int64_t vorlask5_number5(const unsigned char *text, size_t length);

/* The same for UTF-16 units; a unit 0 inside is a character with code 0. */
VORLASK5_API int64_t vorlask5_number3(const uint16_t *units, size_t length);

/* Writes the byte text of code into out[VORLASK5_DESNUMBER5_MAX]; returns how
 * many bytes it wrote, at least 1. */
VORLASK5_API size_t vorlask5_desnumber5(int64_t code, unsigned char *out);

/* Writes the UTF-16 text of code into out[VORLASK5_DESNUMBER3_MAX]; returns
 * how many units it wrote, at least 1. */
VORLASK5_API size_t vorlask5_desnumber3(int64_t code, uint16_t *out);

/* Batch forms, over whole arrays in the layout of Arrow's large binary type:
 * text i is data[offsets[i] .. offsets[i + 1]), so n texts take n + 1
 * offsets. Offsets are int64_t, as in Arrow's large layout and pandas' and
 * databases' 64-bit lengths: one width for every column, and no column of
 * more than 2 GiB of text can overflow one. Results equal the per-call
 * functions element by element; nothing allocates, nothing keeps state, and
 * any thread may call at once. Element i of every array is independent of
 * the others, so a caller may split a column and convert the pieces on
 * several threads. */

/* Writes the code of each of the n texts into codes[n]; requires
 * 0 <= offsets[0] <= ... <= offsets[n], all within data. */
VORLASK5_API void vorlask5_number5_batch(const int64_t *offsets, const unsigned char *data,
                                         size_t n, int64_t *codes);

/* The same for UTF-16 texts: offsets count units. */
VORLASK5_API void vorlask5_number3_batch(const int64_t *offsets, const uint16_t *units, size_t n,
                                         int64_t *codes);

/* Writes the texts of codes[n] one after another into data, which has room
 * for n * VORLASK5_DESNUMBER5_MAX bytes, and offsets[n + 1] starting at 0;
 * returns offsets[n], the bytes written. Nothing past them is written. */
VORLASK5_API int64_t vorlask5_desnumber5_batch(const int64_t *codes, size_t n, int64_t *offsets,
                                               unsigned char *data);

/* The same for UTF-16: units has room for n * VORLASK5_DESNUMBER3_MAX units,
 * offsets count units, and the units written are returned. */
VORLASK5_API int64_t vorlask5_desnumber3_batch(const int64_t *codes, size_t n, int64_t *offsets,
                                               uint16_t *units);

/* Copies from[0..n) into to[1..n] (to[0] is the caller's) and returns 1 when
 * to[0..n] never falls, each entry at least the one before it, else 0. Each
 * entry is read once, so what was checked is what was copied: a caller
 * whose offsets another thread may write checks and then uses the copy. */
VORLASK5_API int vorlask5_copy_offsets(const int64_t *from, size_t n, int64_t *to);

/* Returns the name of the path the batch forms run: "avx512", "avx2",
 * "neon" or "portable". It is the best this CPU runs, chosen once when the
 * library is loaded; the environment variable
 * VORLASK5_FORCE_IMPLEMENTATION=NAME picks a slower one instead, where the
 * CPU runs it (a name it cannot run gives the best). Every path gives the
 * same results. */
VORLASK5_API const char *vorlask5_implementation(void);

/* Returns VORLASK5_VERSION_STRING of the library actually linked. */
VORLASK5_API const char *vorlask5_version(void);

#ifdef __cplusplus
}
#endif

#endif
