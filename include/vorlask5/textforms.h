/* textforms.h -- the text forms every face shares: codes written as text,
 * floating-point codes, 64-bit integers written, UTF-8 and UTF-16, code lists
 * and the escape form. Plain C; nothing allocates, nothing keeps state
 * outside the caller's reader structs, and any thread may call at once.
 *
 * THE CODE GRAMMAR. A code written as text is, with no blanks anywhere:
 *
 *     code     = [ "+" | "-" ] mantissa [ exponent ]
 *     mantissa = digits [ "." [ digits ] ] | "." digits
 *     exponent = ( "e" | "E" ) [ "+" | "-" ] digits
 *     digits   = one or more of "0" to "9"
 *
 * and its value must be exactly an integer from -9223372036854775808 to
 * 9223372036854775807. So "65", "+65", "0065", "65.", "65.0", ".65e2",
 * "6.5E1" and "6500e-2" are all 65; "-0" is 0. The value is worked out
 * exactly, never through a binary double: "1" followed by a million zeros
 * and "e-1000000" is 1. Refused: "1.5" and "65e-1" (not whole), "1e19" and
 * "9223372036854775808" (out of range), and "", ".", "1e", " 5", "0x41",
 * "nan", "inf", "1,000" (syntax).
 *
 * THE FLOAT RULE. A floating-point value is a code only when it is finite,
 * whole and of magnitude below 2^53: above that it may already have been
 * rounded before it reached us, so it is refused; the exact routes are an
 * integer or the code grammar. Every code an encoder makes is below 2^53.
 */
#ifndef VORLASK5_TEXTFORMS_H
#define VORLASK5_TEXTFORMS_H

#include <stddef.h>
#include <stdint.h>

#include "vorlask5/vorlask5.h"

/* What a reading gave. */
typedef enum vorlask5_status {
  VORLASK5_OK = 0,
  VORLASK5_CODE_SYNTAX,     /* not a number in the code grammar */
  VORLASK5_CODE_NOT_WHOLE,  /* a number, but not a whole one */
  VORLASK5_CODE_RANGE,      /* a whole number outside the 64-bit range */
  VORLASK5_CODE_NOT_FINITE, /* a floating-point NaN or infinity */
  VORLASK5_CODE_INEXACT,    /* a whole floating-point value of magnitude 2^53 or more */
  VORLASK5_BAD_UTF8,        /* not strict UTF-8 */
  VORLASK5_LONE_SURROGATE,  /* a UTF-16 surrogate without its partner */
  VORLASK5_BAD_CODE_LIST,   /* not a list of comma-separated decimal codes */
  VORLASK5_BYTE_CODE_RANGE, /* a code of a code list above 255 */
  VORLASK5_UNIT_CODE_RANGE, /* a code of a code list above 65535 */
  VORLASK5_BAD_BYTE_ESCAPE, /* an escape other than \\ \n \r \t \xNN */
  VORLASK5_BAD_UNIT_ESCAPE, /* an escape other than \\ \n \r \t \uXXXX */
  VORLASK5_TOO_LONG,        /* a text too long for a code, by the errors rule below */
  VORLASK5_BAD_ERRORS_WORD  /* not one of the errors rule's words */
} vorlask5_status;

/* How a text is written: as itself (bytes, or UTF-8 for UTF-16 texts), as a
 * code list ("65,0,66"; "" is the empty text), or in the escape form. */
typedef enum vorlask5_form {
  VORLASK5_FORM_RAW = 0,
  VORLASK5_FORM_CODES,
  VORLASK5_FORM_ESCAPE
} vorlask5_form;

/* Longest decimal text of a 64-bit integer: "-9223372036854775808". */
#define VORLASK5_INT64_TEXT_MAX 20
/* Room a writer below needs for n bytes or units, in any form: "65535," and
 * "\uD83D" are the longest, six characters a unit. */
#define VORLASK5_FORM_PER_UNIT_MAX 6
#define VORLASK5_FORM_MAX(n) (VORLASK5_FORM_PER_UNIT_MAX * (size_t)(n))
/* Room UTF-8 needs for n UTF-16 units: three bytes a unit at most. */
#define VORLASK5_UTF8_MAX(n) (3 * (size_t)(n))

#ifdef __cplusplus
extern "C" {
#endif

/* Returns a short English phrase for status, such as "invalid UTF-8"; never NULL. */
VORLASK5_API const char *vorlask5_status_text(vorlask5_status status);

/* --- Codes ------------------------------------------------------------- */

/* Reads text[0..length) as a code in the code grammar; sets *code when it returns VORLASK5_OK. */
VORLASK5_API vorlask5_status vorlask5_read_code(const char *text, size_t length, int64_t *code);

/* A code read in pieces of any size, in constant memory. Fields are private. */
typedef struct vorlask5_code_reader {
  uint64_t significand; /* significant digits up to the last nonzero one */
  uint64_t zeros;       /* zeros after the last nonzero digit */
  uint64_t fraction;    /* digits after the point */
  uint64_t exponent;    /* the exponent's magnitude, saturating */
  uint32_t significand_digits;
  unsigned char state, negative, exponent_negative, long_significand;
} vorlask5_code_reader;

/* Makes reader ready for a new code. */
VORLASK5_API void vorlask5_code_reader_init(vorlask5_code_reader *reader);
/* Reads the next piece of the code's text. */
VORLASK5_API void vorlask5_code_reader_feed(vorlask5_code_reader *reader, const char *piece,
                                            size_t length);
/* Returns how all the pieces read together; sets *code when VORLASK5_OK. */
VORLASK5_API vorlask5_status vorlask5_code_reader_finish(const vorlask5_code_reader *reader,
                                                         int64_t *code);

/* Takes a floating-point value as a code by the float rule: VORLASK5_OK and
 * *code set, or VORLASK5_CODE_NOT_FINITE, _NOT_WHOLE or _INEXACT. -0.0 is 0. */
VORLASK5_API vorlask5_status vorlask5_code_from_double(double value, int64_t *code);

/* Writes v in decimal ("-" for negatives, no terminator) into
 * out[VORLASK5_INT64_TEXT_MAX]; returns the length. Bytes of the room past
 * the length may be written too. */
VORLASK5_API size_t vorlask5_write_int64(int64_t v, char *out);

/* --- UTF-8 and UTF-16 -------------------------------------------------- */

/* Reads strict UTF-8 (no overlong forms, no surrogates, at most U+10FFFF)
 * from text[0..length) and writes the first `room` UTF-16 units into out
 * (NULL when room is 0). Returns VORLASK5_OK with *count the units of the
 * whole text, which may be more than room; or VORLASK5_BAD_UTF8 with *count
 * the offset of the first byte of the bad sequence. An encoder needs only
 * room = capacity + 1 to tell an over-long text. */
VORLASK5_API vorlask5_status vorlask5_utf8_to_utf16(const char *text, size_t length, uint16_t *out,
                                                    size_t room, size_t *count);

/* Writes units[0..length) as UTF-8 into out[VORLASK5_UTF8_MAX(length)].
 * Returns VORLASK5_OK with *count the bytes written, or
 * VORLASK5_LONE_SURROGATE with *count the index of the first lone unit. */
VORLASK5_API vorlask5_status vorlask5_utf16_to_utf8(const uint16_t *units, size_t length, char *out,
                                                    size_t *count);

/* The same, but a lone surrogate becomes U+FFFD; returns the bytes written
 * and sets *replaced (when not NULL) to how many units were replaced. */
VORLASK5_API size_t vorlask5_utf16_to_utf8_replacing(const uint16_t *units, size_t length,
                                                     char *out, size_t *replaced);

/* --- Texts in a form: raw, code lists, the escape form ----------------- */

/* Byte texts (number5, desnumber5):
 *   raw: the bytes themselves;
 *   codes: "65,0,66", codes 0 to 255, zeros in front allowed, no blanks;
 *   escape: "\\", "\n", "\r", "\t" and "\xNN" (either case) stand for
 *   bytes, every other byte for itself.
 * UTF-16 texts (number3, desnumber3):
 *   raw: strict UTF-8;
 *   codes: as for bytes, codes 0 to 65535;
 *   escape: strict UTF-8 where "\\", "\n", "\r", "\t" and "\uXXXX" stand
 *   for units (a lone surrogate too). */

/* A text read in pieces of any size, in constant memory: the first `room`
 * units go to the caller's buffer, the rest are only counted. Private fields. */
typedef struct vorlask5_text_reader {
  void *out;
  size_t room;
  size_t count;   /* units of the text so far */
  size_t offset;  /* bytes fed so far */
  size_t start;   /* offset where the sequence being read began */
  uint32_t value; /* code point, code or escaped unit being read */
  uint32_t least; /* smallest code point of the UTF-8 length being read */
  unsigned char form, wide, state, more;
  vorlask5_status status;
} vorlask5_text_reader;

/* Makes reader ready for a byte text in form, kept in out[room]. */
VORLASK5_API void vorlask5_text_reader_init_bytes(vorlask5_text_reader *reader, vorlask5_form form,
                                                  unsigned char *out, size_t room);
/* Makes reader ready for a UTF-16 text in form, kept in out[room]. */
VORLASK5_API void vorlask5_text_reader_init_units(vorlask5_text_reader *reader, vorlask5_form form,
                                                  uint16_t *out, size_t room);
/* Reads the next piece of the text; after an error the rest is ignored. */
VORLASK5_API void vorlask5_text_reader_feed(vorlask5_text_reader *reader, const char *piece,
                                            size_t length);
/* Ends the text. Returns VORLASK5_OK with *count its units (may be more
 * than room), or the error with *count the byte offset where it lies. */
VORLASK5_API vorlask5_status vorlask5_text_reader_finish(vorlask5_text_reader *reader,
                                                         size_t *count);

/* Whole-text readers: as a reader fed text[0..length) at once. */
VORLASK5_API vorlask5_status vorlask5_read_bytes(vorlask5_form form, const char *text,
                                                 size_t length, unsigned char *out, size_t room,
                                                 size_t *count);
VORLASK5_API vorlask5_status vorlask5_read_units(vorlask5_form form, const char *text,
                                                 size_t length, uint16_t *out, size_t room,
                                                 size_t *count);

/* Writes text[0..n) as a code list ("65,0,66"; "" for n == 0) into
 * out[VORLASK5_FORM_MAX(n)]; returns the length. Bytes of the room past the
 * length may be written too, here and in the writers below. */
VORLASK5_API size_t vorlask5_write_byte_codes(const unsigned char *text, size_t n, char *out);
/* The same for UTF-16 units. */
VORLASK5_API size_t vorlask5_write_unit_codes(const uint16_t *units, size_t n, char *out);

/* Writes text[0..n) in the escape form into out[VORLASK5_FORM_MAX(n)]:
 * printable ASCII as itself, "\\", "\n", "\r", "\t", and "\xNN" for every
 * other byte; returns the length. */
VORLASK5_API size_t vorlask5_write_byte_escapes(const unsigned char *text, size_t n, char *out);
/* Writes units[0..n) in the escape form into out[VORLASK5_FORM_MAX(n)]:
 * UTF-8 for characters, "\\", "\n", "\r", "\t", and "\uXXXX" for the other
 * controls (U+0000 to U+001F, U+007F to U+009F) and lone surrogates; returns
 * the length. */
VORLASK5_API size_t vorlask5_write_unit_escapes(const uint16_t *units, size_t n, char *out);

/* Writes the first bytes of text[0..length) as a message shows them: at
 * most `most` bytes, cut between UTF-8 characters, as they are when they
 * are valid UTF-8 without control bytes, otherwise in the byte escape form,
 * so that the message is readable UTF-8 and shows what the text holds.
 * Writes into out[VORLASK5_FORM_MAX(most)] and returns the length; sets
 * *cut (when not NULL) to 1 when bytes were left out, else to 0. */
VORLASK5_API size_t vorlask5_write_shown(const char *text, size_t length, size_t most, char *out,
                                         int *cut);

/* --- Texts too long for a code: the errors rule ------------------------ */

/* What a face gives for a text too long for a code (more than
 * VORLASK5_NUMBER5_CAPACITY bytes, or VORLASK5_NUMBER3_CAPACITY UTF-16
 * units), by the word its caller chose; the same three words on every face:
 *   "raise", the default: an error in the face's own terms that gives the
 *            text's length and the limit;
 *   "zero":  the code 0, as the C API's encoders return;
 *   "null":  the face's missing value. */
typedef enum vorlask5_errors {
  VORLASK5_ERRORS_RAISE = 0,
  VORLASK5_ERRORS_ZERO,
  VORLASK5_ERRORS_NULL
} vorlask5_errors;

/* Reads word[0..length), which is "raise", "zero" or "null" exactly (lower
 * case, no blanks). Returns VORLASK5_OK with *errors set, or
 * VORLASK5_BAD_ERRORS_WORD. */
VORLASK5_API vorlask5_status vorlask5_read_errors(const char *word, size_t length,
                                                  vorlask5_errors *errors);

/* Returns the word of errors ("raise", "zero", "null"), or NULL when errors
 * is none of the three. */
VORLASK5_API const char *vorlask5_errors_word(vorlask5_errors errors);

/* vorlask5_number5 by the errors rule. Returns VORLASK5_OK with *code set:
 * the text's code, or 0 for a text too long under VORLASK5_ERRORS_ZERO.
 * Returns VORLASK5_TOO_LONG for a text too long under the other two words,
 * *code left as it was, for the face to raise or to give its missing value.
 * Only the length of a text too long is looked at, so a face that kept
 * just its first VORLASK5_NUMBER5_CAPACITY + 1 bytes may pass those with
 * the whole length. */
VORLASK5_API vorlask5_status vorlask5_number5_checked(const unsigned char *text, size_t length,
                                                      vorlask5_errors errors, int64_t *code);
/* The same for vorlask5_number3: length counts UTF-16 units. */
VORLASK5_API vorlask5_status vorlask5_number3_checked(const uint16_t *units, size_t length,
                                                      vorlask5_errors errors, int64_t *code);

/* vorlask5_number5_batch and vorlask5_number3_batch by the errors rule, in
 * the same pass over the texts (with the contract of the batch forms):
 * codes[n] as the batch form writes it, 0 for a text too long, and
 *   *first (where first is not NULL): the index of the first text too
 *     long, or n when none is;
 *   marks[n] (where marks is not NULL): 1 for each text too long and 0 for
 *     the others, under every word: a face's missing values under
 *     VORLASK5_ERRORS_NULL, as a mask or, inverted, as a validity mask.
 * Returns VORLASK5_TOO_LONG under VORLASK5_ERRORS_RAISE when some text is
 * too long (codes, *first and marks written all the same, for the face's
 * message), VORLASK5_BAD_ERRORS_WORD when errors is none of the three
 * words (nothing written), else VORLASK5_OK. Costs a few per cent over the
 * batch form; under VORLASK5_ERRORS_ZERO with neither first nor marks it
 * is the batch form. */
VORLASK5_API vorlask5_status vorlask5_number5_batch_checked(const int64_t *offsets,
                                                            const unsigned char *data, size_t n,
                                                            vorlask5_errors errors, int64_t *codes,
                                                            unsigned char *marks, size_t *first);
/* The same for UTF-16 texts: offsets count units. */
VORLASK5_API vorlask5_status vorlask5_number3_batch_checked(const int64_t *offsets,
                                                            const uint16_t *units, size_t n,
                                                            vorlask5_errors errors, int64_t *codes,
                                                            unsigned char *marks, size_t *first);

/* --- Lines: many short texts, one a line ------------------------------- */

/* Bytes the line readers may read before a text and after it, which the
 * caller's buffer must have (their values do not matter): they look at
 * whole vectors around a short text. */
#define VORLASK5_LINE_BEFORE 16
#define VORLASK5_LINE_AFTER 32

/* As vorlask5_read_code, vorlask5_read_bytes and vorlask5_read_units, with
 * the same results and the same errors, but faster on short texts (in the
 * vector unit where the CPU has one); text needs VORLASK5_LINE_BEFORE
 * readable bytes before it and VORLASK5_LINE_AFTER after it. */
VORLASK5_API vorlask5_status vorlask5_read_code_line(const char *text, size_t length,
                                                     int64_t *code);
VORLASK5_API vorlask5_status vorlask5_read_bytes_line(vorlask5_form form, const char *text,
                                                      size_t length, unsigned char *out,
                                                      size_t room, size_t *count);
VORLASK5_API vorlask5_status vorlask5_read_units_line(vorlask5_form form, const char *text,
                                                      size_t length, uint16_t *out, size_t room,
                                                      size_t *count);

/* The readers of a block's lines: line i is text[start[i] .. start[i] +
 * length[i]), in 32-bit offsets (a block of at most 4 GiB), with the bytes
 * around it that the line readers above need.
 *
 * Reads each of the n lines as vorlask5_read_code_line does: status[i], and
 * codes[i] where it is VORLASK5_OK. */
VORLASK5_API void vorlask5_read_code_lines(const char *text, const uint32_t *start,
                                           const uint32_t *length, size_t n, int64_t *codes,
                                           vorlask5_status *status);
/* Reads each of the n lines in form as vorlask5_read_bytes_line does,
 * keeping at most `keep` bytes of each, one line after another: line i's
 * are data[offsets[i] .. offsets[i + 1]), from offsets[0] = 0, none where
 * status[i] is not VORLASK5_OK, so that data is a column in the batch
 * layout; counts[i] is the reader's count (the bytes of the whole text, or
 * where its error lies). data has room for n * keep bytes and 8 more. */
VORLASK5_API void vorlask5_read_byte_lines(vorlask5_form form, const char *text,
                                           const uint32_t *start, const uint32_t *length, size_t n,
                                           size_t keep, unsigned char *data, int64_t *offsets,
                                           size_t *counts, vorlask5_status *status);
/* The same for UTF-16 texts, as vorlask5_read_units_line reads each; data
 * has room for n * keep units. */
VORLASK5_API void vorlask5_read_unit_lines(vorlask5_form form, const char *text,
                                           const uint32_t *start, const uint32_t *length, size_t n,
                                           size_t keep, uint16_t *data, int64_t *offsets,
                                           size_t *counts, vorlask5_status *status);

/* Finds the line ends ("\n") in text[from..to): writes the offset from text
 * of each into ends, in order, at most room of them; returns how many it
 * wrote. Reads nothing outside text[from..to). */
VORLASK5_API size_t vorlask5_line_ends(const char *text, size_t from, size_t to, size_t *ends,
                                       size_t room);

/* Units a line writer may read past a column's last text, and bytes it may
 * write past the lines, which the caller's buffers must have. */
#define VORLASK5_LINES_DATA_PAST 16
#define VORLASK5_LINES_OUT_PAST 8
/* What a line writer returns, having written nothing, for a column it does
 * not write as lines. */
#define VORLASK5_LINES_APART ((size_t)-1)
/* Room the lines of n texts of `units` units in all take, in any form. */
#define VORLASK5_LINES_MAX(n, units)                                                               \
  (VORLASK5_FORM_MAX(units) + (size_t)(n) + VORLASK5_LINES_OUT_PAST)

/* Writes the n texts of a column in the batch layout (text i is
 * data[offsets[i] .. offsets[i + 1]), offsets[0] = 0) in form, each as a
 * line ended by "\n"; a text whose status[i] is not VORLASK5_OK as an empty
 * line (status may be NULL: all OK). Each line is what vorlask5_write_byte_codes,
 * vorlask5_write_byte_escapes or the bytes themselves give for the text.
 * out has room for VORLASK5_LINES_MAX(n, offsets[n]) bytes, data for
 * VORLASK5_LINES_DATA_PAST units past offsets[n]. Returns the bytes
 * written, or, in the raw form, VORLASK5_LINES_APART when a text holds
 * "\n" or "\r", which would split its line. */
VORLASK5_API size_t vorlask5_write_byte_lines(vorlask5_form form, const unsigned char *data,
                                              const int64_t *offsets, const vorlask5_status *status,
                                              size_t n, char *out);
/* The same for UTF-16 texts: lines as vorlask5_write_unit_codes,
 * vorlask5_write_unit_escapes or vorlask5_utf16_to_utf8 give them; in the
 * raw form VORLASK5_LINES_APART also when a text holds a lone surrogate,
 * which UTF-8 cannot carry. */
VORLASK5_API size_t vorlask5_write_unit_lines(vorlask5_form form, const uint16_t *data,
                                              const int64_t *offsets, const vorlask5_status *status,
                                              size_t n, char *out);

/* Writes the n UTF-16 texts of a column in the batch layout (text i is
 * data[offsets[i] .. offsets[i + 1]); here offsets[0] may be more than 0,
 * so that a column can be taken up again after any text) as a column of
 * UTF-8 texts in the same layout: text i's bytes are out[out_offsets[i] ..
 * out_offsets[i + 1]), out_offsets[0] = 0, each what vorlask5_utf16_to_utf8
 * gives for the text. out has room for VORLASK5_UTF8_MAX(offsets[n] -
 * offsets[0]) bytes and VORLASK5_LINES_OUT_PAST more, data for
 * VORLASK5_LINES_DATA_PAST units past offsets[n]. Returns n; or, when a
 * text holds a lone surrogate, which UTF-8 cannot carry, the index i of
 * the first such text, with the texts before it written, out_offsets set
 * up to [i], and *lone (when not NULL) the index in text i of its first
 * lone unit. */
VORLASK5_API size_t vorlask5_utf16_to_utf8_batch(const uint16_t *data, const int64_t *offsets,
                                                 size_t n, char *out, int64_t *out_offsets,
                                                 size_t *lone);

#ifdef __cplusplus
}
#endif

#endif
