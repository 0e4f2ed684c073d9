/* csv.h -- one column of a CSV file converted in place, every other byte as
 * it was. Plain C; streams through the caller's buffers in bounded memory,
 * allocates nothing, and keeps its state in the caller's vorlask5_csv.
 *
 * The input is RFC 4180 CSV: fields separated by the delimiter, rows ended
 * by CRLF, LF or CR, fields in double quotes holding delimiters, line breaks
 * and doubled quotes. A UTF-8 byte-order mark at the start is kept. Only the
 * chosen column's cells change; the header row, every other field (quotes
 * included), every delimiter and every line end are written as they came.
 *
 * A cell of the chosen column is read without its quotes (a doubled quote
 * is one quote) and converted:
 *   - an empty cell without quotes is a missing value and stays empty;
 *   - decoders (DESNUMBER5, DESNUMBER3) read a code in the code grammar of
 *     textforms.h and write its text: raw (the bytes, or UTF-8), or in the
 *     escape form with `escape`; a raw result that is not valid UTF-8 (or a
 *     lone surrogate) is a bad cell whose message names --escape;
 *   - encoders (NUMBER5, NUMBER3) read the cell as its bytes (NUMBER3:
 *     strict UTF-8), or in the escape form with `escape`, and write the
 *     code; a text over the capacity is a bad cell, since its code 0 would
 *     lose it.
 * A result is quoted when it holds the delimiter, a quote, CR or LF.
 *
 * A bad cell is written exactly as it came, and its row is reported with its
 * row and column (VORLASK5_CSV_BAD) and counted; the message quotes the
 * cell. So is a row without the chosen column, a malformed field (a quote
 * inside an unquoted field, anything but a delimiter or line end after a
 * closing quote), a byte 0 (not a text file), and a quote left open at the
 * end of the input; such a row goes out exactly as it came, its chosen cell
 * unconverted (when the row holds more than VORLASK5_CSV_HOLD_MAX bytes
 * after that cell, the cell has gone out before the problem is read, and
 * the message says so). A decoded text the unit could not read back (a
 * byte 0, bytes that are not UTF-8, a lone surrogate) is a bad cell whose
 * message names --escape. Nothing is dropped: the output always holds
 * every input byte outside the converted cells. A header row with such a
 * problem, without the named column, or with it twice stops the conversion
 * after the header.
 *
 * vorlask5_csv_set changes these defaults for one input: bad cells written
 * empty, so that no later run reads them as values of the other kind; a
 * text too long for a code given the code 0 or a missing value; the header
 * held until it is known good, so that a failed header writes nothing.
 */
#ifndef VORLASK5_CSV_H
#define VORLASK5_CSV_H

#include <stddef.h>
#include <stdint.h>

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

/* The conversion applied to the chosen column. */
typedef enum vorlask5_csv_conversion {
  VORLASK5_CSV_NUMBER5 = 0,
  VORLASK5_CSV_NUMBER3,
  VORLASK5_CSV_DESNUMBER5,
  VORLASK5_CSV_DESNUMBER3
} vorlask5_csv_conversion;

/* The longest cell of the chosen column, quotes included, that is
 * converted; a longer one is a bad cell (no code or text of the library
 * needs near this much). Also the longest column name. */
#define VORLASK5_CSV_CELL_MAX 256

typedef struct vorlask5_csv_options {
  int conversion; /* a vorlask5_csv_conversion */
  /* The column by its name in the header row (name[0..name_length)), or,
   * when name is NULL, by its position counted from 1. */
  const char *name;
  size_t name_length;
  size_t index;
  int no_header;  /* nonzero: every row is data; needs index */
  int escape;     /* nonzero: the column's texts are in the escape form */
  char delimiter; /* 0 for ',' */
} vorlask5_csv_options;

/* The converter's state; its fields are private. */
typedef struct vorlask5_csv {
  uint64_t private_[224];
} vorlask5_csv;

/* What vorlask5_csv_convert stopped for. */
typedef enum vorlask5_csv_status {
  VORLASK5_CSV_INPUT = 0, /* every input byte is used: call again with more, or with last set */
  VORLASK5_CSV_OUTPUT,    /* the output buffer is full: call again with room */
  VORLASK5_CSV_BAD,       /* a bad row ended and is written: see vorlask5_csv_problem */
  VORLASK5_CSV_DONE,      /* the last input is converted and written */
  VORLASK5_CSV_FAILED /* the header is malformed or has no such column: see vorlask5_csv_problem */
} vorlask5_csv_status;

/* A bad row, or why the conversion failed. */
typedef struct vorlask5_csv_problem {
  uint64_t row;       /* from 1; the header row is row 1 */
  size_t column;      /* from 1; 0 when the problem is the whole header */
  uint64_t row_start; /* the row's bytes in the input: [row_start, row_end), */
  uint64_t row_end;   /* its line end included */
  const char *what;   /* the problem in words */
} vorlask5_csv_problem;

/* Output held after the chosen cell until its row ends, so that a row found
 * malformed there still goes out as it came. */
#define VORLASK5_CSV_HOLD_MAX 384
/* The longest header held with VORLASK5_CSV_HEADER_CHECKED, a byte-order
 * mark and empty lines before it included: a longer one is written before
 * it is checked, and a message about it lists no names. */
#define VORLASK5_CSV_HEADER_HOLD_MAX (VORLASK5_CSV_CELL_MAX + VORLASK5_CSV_HOLD_MAX)

/* What vorlask5_csv_set sets, and the values each takes; the first value
 * of each is the default of vorlask5_csv_init. A text too long for a code
 * is, by the errors rule: VORLASK5_ERRORS_RAISE, a bad cell whose message
 * gives its length and the limit; _ZERO, the code 0; _NULL, an empty cell. */
typedef enum vorlask5_csv_setting {
  VORLASK5_CSV_BAD_CELLS = 1, /* a bad cell of the chosen column is written: */
  VORLASK5_CSV_TOO_LONG,      /* a text too long for a code: a vorlask5_errors of textforms.h */
  VORLASK5_CSV_HEADER         /* the header row is written: */
} vorlask5_csv_setting;

enum {
  VORLASK5_CSV_KEEP = 0, /* as it came */
  VORLASK5_CSV_EMPTY = 1 /* empty (a cell longer than VORLASK5_CSV_CELL_MAX too) */
};
enum {
  VORLASK5_CSV_HEADER_AS_READ = 0, /* as it is read */
  VORLASK5_CSV_HEADER_CHECKED = 1  /* once it holds the column: a failed header writes nothing */
};

/* Room for any message of vorlask5_csv_message, its terminator included. */
#define VORLASK5_CSV_MESSAGE_MAX 400

#ifdef __cplusplus
extern "C" {
#endif

/* Makes csv ready for a new input; returns NULL, or what is wrong with the
 * options (the name is copied, so it need not outlive the call). */
VORLASK5_API const char *vorlask5_csv_init(vorlask5_csv *csv, const vorlask5_csv_options *options);

/* Reads in[0..in_length) and writes to out[0..out_capacity): sets *in_used
 * and *out_written to the bytes read and written, and returns what it
 * stopped for. last says that no input follows in. Any out_capacity of 1
 * or more makes progress. */
VORLASK5_API vorlask5_csv_status vorlask5_csv_convert(vorlask5_csv *csv, const unsigned char *in,
                                                      size_t in_length, size_t *in_used,
                                                      unsigned char *out, size_t out_capacity,
                                                      size_t *out_written, int last);

/* The problem that the last VORLASK5_CSV_BAD or _FAILED was for. */
VORLASK5_API void vorlask5_csv_problem_get(const vorlask5_csv *csv, vorlask5_csv_problem *problem);

/* Writes the problem as one line, terminated, into
 * out[VORLASK5_CSV_MESSAGE_MAX]; returns its length. A bad cell's value is
 * quoted, cut to a readable length:
 *     row 3, column 2 (code): not a 64-bit integer: "12x" */
VORLASK5_API size_t vorlask5_csv_message(const vorlask5_csv *csv, char *out);

/* Sets one of vorlask5_csv_setting to value, after vorlask5_csv_init and
 * before the first vorlask5_csv_convert; returns NULL, or what is wrong. */
VORLASK5_API const char *vorlask5_csv_set(vorlask5_csv *csv, int setting, int value);

/* Where the header row ends in the input (after its line end, a byte-order
 * mark and empty lines before it included; 0 until it has ended, and
 * without a header), and where the row being read starts: the bytes a copy
 * of the bad rows needs kept. */
VORLASK5_API void vorlask5_csv_positions(const vorlask5_csv *csv, uint64_t *header_end,
                                         uint64_t *row_start);

/* How a field read by vorlask5_csv_field ends. */
typedef enum vorlask5_csv_field_end {
  VORLASK5_CSV_FIELD_MORE = 0, /* a delimiter: another field of the row follows */
  VORLASK5_CSV_FIELD_LAST,     /* the row's line end, or the end of the bytes */
  VORLASK5_CSV_FIELD_MALFORMED /* as LAST or MORE, but the field is malformed CSV */
} vorlask5_csv_field_end;

/* Reads one field of in[0..length) from *at by the rules above (a
 * byte-order mark skipped when *at is 0), for a caller that shows a file's
 * first rows or its header's names: writes the first `room` bytes of its
 * value (without its quotes, a doubled quote as one) to value, sets
 * *value_length to the whole value's length and *at past the delimiter or
 * line end after it. A malformed field (a stray quote, a byte 0, a quote
 * never closed) sets *more to whether a delimiter follows it. An empty
 * line is one empty field. */
VORLASK5_API vorlask5_csv_field_end vorlask5_csv_field(const unsigned char *in, size_t length,
                                                       size_t *at, char delimiter,
                                                       unsigned char *value, size_t room,
                                                       size_t *value_length, int *more);

/* The data rows read so far (the header and empty lines not counted) and
 * how many of them were bad. */
VORLASK5_API void vorlask5_csv_counts(const vorlask5_csv *csv, uint64_t *rows, uint64_t *bad);

/* Writes "N of M rows were bad" ("1 of 1 row was bad"), terminated, into
 * out[VORLASK5_CSV_MESSAGE_MAX]; returns its length. */
VORLASK5_API size_t vorlask5_csv_summary(const vorlask5_csv *csv, char *out);

#ifdef __cplusplus
}
#endif

#endif
