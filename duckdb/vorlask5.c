/* vorlask5.c -- the code-number conversions as DuckDB functions, on DuckDB's
 * stable C extension API, a whole chunk at a time through the batch forms.
 *
 *   LOAD 'vorlask5.duckdb_extension';   (in a database opened with
 *                                         allow_unsigned_extensions)
 *
 *   vorlask5_number5(blob|varchar [, errors])   -> BIGINT
 *   vorlask5_number3(varchar [, errors])        -> BIGINT   (the text's UTF-16 units)
 *   vorlask5_number3_units(varchar [, errors])  -> BIGINT   ('65,66': the units)
 *   vorlask5_desnumber5(code)                   -> BLOB
 *   vorlask5_desnumber3(code)                   -> VARCHAR
 *   vorlask5_desnumber3_units(code)             -> VARCHAR  ('0,1')
 *
 * A code is any integer type or a DECIMAL whose value is exactly a whole
 * number within 64 bits, a VARCHAR in the library's code grammar, or a
 * DOUBLE or FLOAT under the float rule. errors says what a text too long for
 * a code gives: 'raise' (the default) an error, 'zero' the code 0, 'null'
 * NULL. NULL gives NULL. Errors name the function.
 *
 * DuckDB hands a C API function flat vectors (a constant or dictionary
 * vector arrives flattened) and marks the result constant when every input
 * was; a chunk whose argument holds one value, as a flattened constant does,
 * is converted once. Nothing here keeps state, so DuckDB may fold the
 * functions and run them on every thread.
 */
#define DUCKDB_EXTENSION_NAME vorlask5
#include <duckdb_extension.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

/* DuckDB runs on little-endian machines alone; the short strings below are
 * written in their byte order. */
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "DuckDB's string_t is written here in little-endian order"
#endif

/* Rows converted at once: the batch forms' arrays stay on the stack, small
 * enough for any thread (DuckDB's chunks are 2048 rows). A multiple of 64,
 * so that a piece starts a word of a validity mask. */
#define PIECE 512
/* Bytes or units kept of a text: one more than a code holds, so that an
 * over-long text is seen as such (the library then gives 0). */
#define BYTES_KEPT (VORLASK5_NUMBER5_CAPACITY + 1)
#define UNITS_KEPT (VORLASK5_NUMBER3_CAPACITY + 1)
/* DuckDB keeps a string of at most this many bytes inside its string_t. */
#define INLINED_MAX 12
/* Codes quoted in messages are cut to this many bytes. */
#define QUOTED_MAX 40

DUCKDB_EXTENSION_EXTERN

/* What one registered function is: its name, for messages, and its work. */
typedef struct function_def {
  const char *name;
  int kind; /* one of the KIND_ values */
} function_def;

enum {
  KIND_NUMBER5,
  KIND_NUMBER3,
  KIND_NUMBER3_UNITS,
  KIND_DESNUMBER5,
  KIND_DESNUMBER3,
  KIND_DESNUMBER3_UNITS
};

/* --- Messages -------------------------------------------------------------- */

static void fail(duckdb_function_info info, const char *format, ...) {
  char what[400];
  va_list args;
  va_start(args, format);
  vsnprintf(what, sizeof what, format, args);
  va_end(args);
  char msg[480];
  const function_def *def = duckdb_scalar_function_get_extra_info(info);
  snprintf(msg, sizeof msg, "%s: %s", def->name, what);
  duckdb_scalar_function_set_error(info, msg);
}

// What a message calls the type of a code it refuses.
static const struct {
  duckdb_type type;
  const char *name;
} type_names[] = {
    {DUCKDB_TYPE_BOOLEAN, "BOOLEAN"},
    {DUCKDB_TYPE_TINYINT, "TINYINT"},
    {DUCKDB_TYPE_SMALLINT, "SMALLINT"},
    {DUCKDB_TYPE_INTEGER, "INTEGER"},
    {DUCKDB_TYPE_BIGINT, "BIGINT"},
    {DUCKDB_TYPE_UTINYINT, "UTINYINT"},
    {DUCKDB_TYPE_USMALLINT, "USMALLINT"},
    {DUCKDB_TYPE_UINTEGER, "UINTEGER"},
    {DUCKDB_TYPE_UBIGINT, "UBIGINT"},
    {DUCKDB_TYPE_HUGEINT, "HUGEINT"},
    {DUCKDB_TYPE_UHUGEINT, "UHUGEINT"},
    {DUCKDB_TYPE_FLOAT, "FLOAT"},
    {DUCKDB_TYPE_DOUBLE, "DOUBLE"},
    {DUCKDB_TYPE_DECIMAL, "DECIMAL"},
    {DUCKDB_TYPE_VARCHAR, "VARCHAR"},
    {DUCKDB_TYPE_BLOB, "BLOB"},
    {DUCKDB_TYPE_DATE, "DATE"},
    {DUCKDB_TYPE_TIME, "TIME"},
    {DUCKDB_TYPE_TIMESTAMP, "TIMESTAMP"},
    {DUCKDB_TYPE_TIMESTAMP_S, "TIMESTAMP"},
    {DUCKDB_TYPE_TIMESTAMP_MS, "TIMESTAMP"},
    {DUCKDB_TYPE_TIMESTAMP_NS, "TIMESTAMP"},
    {DUCKDB_TYPE_TIMESTAMP_TZ, "TIMESTAMP"},
    {DUCKDB_TYPE_INTERVAL, "INTERVAL"},
    {DUCKDB_TYPE_UUID, "UUID"},
    {DUCKDB_TYPE_ENUM, "ENUM"},
    {DUCKDB_TYPE_LIST, "LIST"},
    {DUCKDB_TYPE_ARRAY, "ARRAY"},
    {DUCKDB_TYPE_STRUCT, "STRUCT"},
    {DUCKDB_TYPE_MAP, "MAP"},
    {DUCKDB_TYPE_BIT, "BIT"},
    {DUCKDB_TYPE_UNION, "UNION"},
    {DUCKDB_TYPE_TIME_TZ, "TIME WITH TIME ZONE"},
    {DUCKDB_TYPE_BIGNUM, "BIGNUM"},
};

static const char *type_name(duckdb_type type) {
  for (size_t i = 0; i < sizeof type_names / sizeof type_names[0]; i++)
    if (type_names[i].type == type)
      return type_names[i].name;
  return "another type";
}

/* The bytes of a string_t and their count. */
static const char *str_data(const duckdb_string_t *s) {
  return s->value.inlined.length <= INLINED_MAX ? s->value.inlined.inlined : s->value.pointer.ptr;
}

static size_t str_length(const duckdb_string_t *s) {
  return s->value.inlined.length;
}

/* The first bytes of a VARCHAR s[0..n) as a message shows them (the
 * library's vorlask5_write_shown), into out[VORLASK5_FORM_MAX(QUOTED_MAX) +
 * 1], ended by a 0; *cut says whether bytes were left out. */
static void quoted(const char *s, size_t n, char *out, int *cut) {
  out[vorlask5_write_shown(s, n, QUOTED_MAX, out, cut)] = 0;
}

/* Writes the decimal text of the 128-bit value (negative when `negative`)
 * with `scale` digits after a point into out[48]. */
static void write_u128(unsigned __int128 magnitude, int negative, unsigned scale, char *out) {
  char digits[48];
  size_t n = 0;
  do {
    digits[n++] = (char)('0' + (int)(magnitude % 10));
    magnitude /= 10;
  } while (magnitude || n <= scale);
  size_t at = 0;
  if (negative) {
    out[at++] = '-';
  }
  while (n > 0) {
    if (n == scale && scale > 0) {
      out[at++] = '.';
    }
    out[at++] = digits[--n];
  }
  out[at] = 0;
}

/* --- Validity -------------------------------------------------------------- */

static int row_valid(const uint64_t *validity, idx_t row) {
  return !validity || (validity[row / 64] >> (row % 64) & 1);
}

/* The result's validity mask, every row of n valid where each input's is
 * (inputs[0..count), a NULL mask being all valid); NULL when every row is. */
static uint64_t *result_validity(duckdb_vector result, const uint64_t *const *inputs, int count,
                                 idx_t n) {
  int any = 0;
  for (int k = 0; k < count; ++k) {
    any |= inputs[k] != NULL;
  }
  if (!any) {
    return NULL;
  }
  duckdb_vector_ensure_validity_writable(result);
  uint64_t *out = duckdb_vector_get_validity(result);
  for (idx_t w = 0; w < (n + 63) / 64; ++w) {
    uint64_t word = ~(uint64_t)0;
    for (int k = 0; k < count; ++k) {
      if (inputs[k]) {
        word &= inputs[k][w];
      }
    }
    out[w] = word;
  }
  return out;
}

static void set_null(uint64_t *validity, idx_t row) {
  validity[row / 64] &= ~((uint64_t)1 << (row % 64));
}

/* Whether all n elements of `size` bytes at data are the first one, as in a
 * constant vector DuckDB has flattened; a column of many values shows it at
 * the second element. */
static int uniform(const void *data, size_t size, idx_t n) {
  const unsigned char *p = data;
  for (idx_t i = 1; i < n; ++i) {
    if (memcmp(p, p + i * size, size) != 0) {
      return 0;
    }
  }
  return n > 1;
}

/* --- Codes ----------------------------------------------------------------- */

/* How a chunk's code column is read. */
typedef struct code_column {
  duckdb_type type; /* for a DECIMAL, the type that stores it */
  int decimal;      /* whether the column is a DECIMAL */
  uint8_t scale;    /* a DECIMAL's digits after the point */
  const void *data;
  const uint64_t *validity;
} code_column;

/* Reads the column's type; 0 after reporting a type that holds no codes. */
static int code_column_of(duckdb_function_info info, duckdb_vector vector, code_column *col) {
  duckdb_logical_type type = duckdb_vector_get_column_type(vector);
  col->type = duckdb_get_type_id(type);
  col->decimal = col->type == DUCKDB_TYPE_DECIMAL;
  col->scale = 0;
  if (col->decimal) {
    col->scale = duckdb_decimal_scale(type);
    col->type = duckdb_decimal_internal_type(type);
  }
  duckdb_destroy_logical_type(&type);
  col->data = duckdb_vector_get_data(vector);
  col->validity = duckdb_vector_get_validity(vector);
  switch (col->type) {
  case DUCKDB_TYPE_TINYINT:
  case DUCKDB_TYPE_SMALLINT:
  case DUCKDB_TYPE_INTEGER:
  case DUCKDB_TYPE_BIGINT:
  case DUCKDB_TYPE_UTINYINT:
  case DUCKDB_TYPE_USMALLINT:
  case DUCKDB_TYPE_UINTEGER:
  case DUCKDB_TYPE_UBIGINT:
  case DUCKDB_TYPE_HUGEINT:
  case DUCKDB_TYPE_UHUGEINT:
  case DUCKDB_TYPE_FLOAT:
  case DUCKDB_TYPE_DOUBLE:
  case DUCKDB_TYPE_VARCHAR:
  case DUCKDB_TYPE_SQLNULL:
    return 1;
  default:
    fail(info, "the code must be an integer, a DECIMAL, a DOUBLE or a VARCHAR, not %s",
         type_name(col->type));
    return 0;
  }
}

static size_t element_size(duckdb_type type) {
  switch (type) {
  case DUCKDB_TYPE_TINYINT:
  case DUCKDB_TYPE_UTINYINT:
    return 1;
  case DUCKDB_TYPE_SMALLINT:
  case DUCKDB_TYPE_USMALLINT:
    return 2;
  case DUCKDB_TYPE_INTEGER:
  case DUCKDB_TYPE_UINTEGER:
  case DUCKDB_TYPE_FLOAT:
    return 4;
  case DUCKDB_TYPE_HUGEINT:
  case DUCKDB_TYPE_UHUGEINT:
  case DUCKDB_TYPE_VARCHAR:
    return 16;
  case DUCKDB_TYPE_SQLNULL:
    return 0;
  default:
    return 8;
  }
}

/* The value of an integer row (for a DECIMAL, the integer that stores it)
 * as its sign and magnitude. */
static void integer_at(const code_column *col, idx_t row, int *negative,
                       unsigned __int128 *magnitude) {
  int64_t s = 0;
  *negative = 0;
  switch (col->type) {
  case DUCKDB_TYPE_TINYINT:
    s = ((const int8_t *)col->data)[row];
    break;
  case DUCKDB_TYPE_SMALLINT:
    s = ((const int16_t *)col->data)[row];
    break;
  case DUCKDB_TYPE_INTEGER:
    s = ((const int32_t *)col->data)[row];
    break;
  case DUCKDB_TYPE_BIGINT:
    s = ((const int64_t *)col->data)[row];
    break;
  case DUCKDB_TYPE_UTINYINT:
    *magnitude = ((const uint8_t *)col->data)[row];
    return;
  case DUCKDB_TYPE_USMALLINT:
    *magnitude = ((const uint16_t *)col->data)[row];
    return;
  case DUCKDB_TYPE_UINTEGER:
    *magnitude = ((const uint32_t *)col->data)[row];
    return;
  case DUCKDB_TYPE_UBIGINT:
    *magnitude = ((const uint64_t *)col->data)[row];
    return;
  case DUCKDB_TYPE_HUGEINT: {
    duckdb_hugeint h = ((const duckdb_hugeint *)col->data)[row];
    unsigned __int128 bits = (unsigned __int128)(uint64_t)h.upper << 64 | h.lower;
    *negative = h.upper < 0;
    *magnitude = *negative ? 0 - bits : bits;
    return;
  }
  default: { /* DUCKDB_TYPE_UHUGEINT */
    duckdb_uhugeint h = ((const duckdb_uhugeint *)col->data)[row];
    *magnitude = (unsigned __int128)h.upper << 64 | h.lower;
    return;
  }
  }
  *negative = s < 0;
  *magnitude = *negative ? 0 - (uint64_t)s : (uint64_t)s;
}

/* The code of a whole number, given as its sign and its magnitude with the
 * column's scale; 0 after reporting one that is not whole or not within 64
 * bits. */
static int whole_code(duckdb_function_info info, const code_column *col, int negative,
                      unsigned __int128 magnitude, int64_t *code) {
  unsigned __int128 whole = magnitude;
  const char *problem = NULL;
  if (col->scale > 0) {
    unsigned __int128 unit = 1;
    for (unsigned k = 0; k < col->scale; ++k) {
      unit *= 10;
    }
    whole = magnitude / unit;
    if (whole * unit != magnitude) {
      problem = "not a whole number";
    }
  }
  if (!problem && whole > (unsigned __int128)INT64_MAX + (unsigned)negative) {
    problem = "out of the 64-bit range";
  }
  if (problem) {
    char shown[48];
    write_u128(magnitude, negative, col->scale, shown);
    fail(info, "%s code %s is %s", col->decimal ? "DECIMAL" : type_name(col->type), shown, problem);
    return 0;
  }
  *code = negative ? (int64_t)(0 - (uint64_t)whole) : (int64_t)(uint64_t)whole;
  return 1;
}

static int double_code(duckdb_function_info info, const char *type, double d, int64_t *code) {
  switch (vorlask5_code_from_double(d, code)) {
  case VORLASK5_OK:
    return 1;
  case VORLASK5_CODE_NOT_WHOLE:
    fail(info, "%s code %.17g is not a whole number", type, d);
    return 0;
  case VORLASK5_CODE_INEXACT:
    fail(info,
         "%s code %.17g is 2^53 or more in magnitude, where a %s may already be rounded: give "
         "the code as a BIGINT, a DECIMAL or a VARCHAR",
         type, d, type);
    return 0;
  default:
    fail(info, "%s code %.17g is not a finite number", type, d);
    return 0;
  }
}

static int text_code(duckdb_function_info info, const duckdb_string_t *s, int64_t *code) {
  const char *text = str_data(s);
  size_t n = str_length(s);
  vorlask5_status status = vorlask5_read_code(text, n, code);
  if (status == VORLASK5_OK) {
    return 1;
  }
  char shown[VORLASK5_FORM_MAX(QUOTED_MAX) + 1];
  int cut;
  quoted(text, n, shown, &cut);
  fail(info, "VARCHAR code '%s'%s is %s", shown, cut ? "..." : "",
       status == VORLASK5_CODE_NOT_WHOLE ? "not a whole number"
       : status == VORLASK5_CODE_RANGE   ? "out of the 64-bit range"
                                         : "not a number");
  return 0;
}

/* Reads the codes of rows from..from+m into codes[m] (0 for a NULL row);
 * returns 0 after reporting a value that is no code. */
static int read_codes(duckdb_function_info info, const code_column *col, idx_t from, idx_t m,
                      int64_t *codes) {
  for (idx_t i = 0; i < m; ++i) {
    idx_t row = from + i;
    codes[i] = 0;
    if (col->type == DUCKDB_TYPE_SQLNULL || !row_valid(col->validity, row)) {
      continue;
    }
    int ok;
    if (col->type == DUCKDB_TYPE_FLOAT) {
      ok = double_code(info, "FLOAT", ((const float *)col->data)[row], &codes[i]);
    } else if (col->type == DUCKDB_TYPE_DOUBLE) {
      ok = double_code(info, "DOUBLE", ((const double *)col->data)[row], &codes[i]);
    } else if (col->type == DUCKDB_TYPE_VARCHAR) {
      ok = text_code(info, &((const duckdb_string_t *)col->data)[row], &codes[i]);
    } else {
      int negative;
      unsigned __int128 magnitude;
      integer_at(col, row, &negative, &magnitude);
      ok = whole_code(info, col, negative, magnitude, &codes[i]);
    }
    if (!ok) {
      return 0;
    }
  }
  return 1;
}

/* --- Decoders -------------------------------------------------------------- */

/* Writes text[0..n) as row `row` of a VARCHAR or BLOB result: inside the
 * string_t when it fits, as DuckDB keeps short strings itself, else through
 * DuckDB's copy. The INLINED_MAX bytes from text on must be readable: they
 * are read whole, and those past the text are cleared, as DuckDB's
 * comparisons of short strings expect. */
static void put_string(duckdb_vector result, duckdb_string_t *out, idx_t row, const char *text,
                       size_t n) {
  if (n > INLINED_MAX) {
    duckdb_vector_assign_string_element_len(result, row, text, n);
    return;
  }
  /* Masks of the bytes kept, without a branch on the length. */
  uint64_t keep_low = n >= 8 ? ~(uint64_t)0 : ((uint64_t)1 << (8 * n)) - 1;
  uint32_t keep_high = n <= 8 ? 0 : (uint32_t)(((uint64_t)1 << (8 * (n - 8))) - 1);
  uint32_t length = (uint32_t)n, high;
  uint64_t low;
  memcpy(&low, text, 8);
  memcpy(&high, text + 8, 4);
  low &= keep_low;
  high &= keep_high;
  unsigned char s[sizeof(duckdb_string_t)];
  memcpy(s, &length, 4);
  memcpy(s + 4, &low, 8);
  memcpy(s + 12, &high, 4);
  memcpy(&out[row], s, sizeof s);
}

static void desnumber5_piece(duckdb_vector result, duckdb_string_t *out, idx_t from, idx_t m,
                             const int64_t *codes) {
  int64_t offsets[PIECE + 1];
  unsigned char data[PIECE * VORLASK5_DESNUMBER5_MAX + INLINED_MAX];
  vorlask5_desnumber5_batch(codes, m, offsets, data);
  for (idx_t i = 0; i < m; ++i) {
    put_string(result, out, from + i, (const char *)data + offsets[i],
               (size_t)(offsets[i + 1] - offsets[i]));
  }
}

/* desnumber3 as UTF-8; 0 after reporting a code whose text VARCHAR cannot
 * hold (a lone surrogate has no UTF-8). */
static int desnumber3_piece(duckdb_function_info info, duckdb_vector result, duckdb_string_t *out,
                            const uint64_t *validity, idx_t from, idx_t m, const int64_t *codes) {
  int64_t offsets[PIECE + 1], at[PIECE + 1];
  uint16_t units[PIECE * VORLASK5_DESNUMBER3_MAX + VORLASK5_LINES_DATA_PAST];
  char utf8[VORLASK5_UTF8_MAX(PIECE * VORLASK5_DESNUMBER3_MAX) + INLINED_MAX +
            VORLASK5_LINES_OUT_PAST];
  vorlask5_desnumber3_batch(codes, m, offsets, units);
  memset(units + offsets[m], 0, VORLASK5_LINES_DATA_PAST * sizeof units[0]);
  /* The texts from i on in one conversion, up to the first that holds a
   * lone surrogate: an error, unless it is a NULL row's stored value. */
  for (idx_t i = 0; i < m;) {
    size_t lone = 0;
    idx_t end = i + vorlask5_utf16_to_utf8_batch(units, offsets + i, m - i, utf8, at, &lone);
    for (idx_t r = i; r < end; ++r) {
      put_string(result, out, from + r, utf8 + at[r - i], (size_t)(at[r - i + 1] - at[r - i]));
    }
    if (end < m && row_valid(validity, from + end)) {
      fail(info,
           "code %lld decodes to a lone surrogate (unit %u), which VARCHAR cannot hold; "
           "vorlask5_desnumber3_units gives its units",
           (long long)codes[end], units[offsets[end] + (int64_t)lone]);
      return 0;
    }
    i = end + 1;
  }
  return 1;
}

/* desnumber3_units as code lists: the piece's texts written as lines of
 * code lists in one call, each row's list up to its line end. */
static void desnumber3_units_piece(duckdb_vector result, duckdb_string_t *out, idx_t from, idx_t m,
                                   const int64_t *codes) {
  int64_t offsets[PIECE + 1];
  uint16_t units[PIECE * VORLASK5_DESNUMBER3_MAX + VORLASK5_LINES_DATA_PAST];
  char lines[VORLASK5_LINES_MAX(PIECE, PIECE * VORLASK5_DESNUMBER3_MAX) + INLINED_MAX];
  size_t ends[PIECE];
  vorlask5_desnumber3_batch(codes, m, offsets, units);
  memset(units + offsets[m], 0, VORLASK5_LINES_DATA_PAST * sizeof units[0]);
  size_t length = vorlask5_write_unit_lines(VORLASK5_FORM_CODES, units, offsets, NULL, m, lines);
  vorlask5_line_ends(lines, 0, length, ends, m); /* one a text: a code list holds no line end */
  size_t start = 0;
  for (idx_t i = 0; i < m; ++i) {
    put_string(result, out, from + i, lines + start, ends[i] - start);
    start = ends[i] + 1;
  }
}

static void decode(duckdb_function_info info, duckdb_data_chunk input, duckdb_vector output) {
  const function_def *def = duckdb_scalar_function_get_extra_info(info);
  idx_t n = duckdb_data_chunk_get_size(input);
  code_column col;
  if (!code_column_of(info, duckdb_data_chunk_get_vector(input, 0), &col)) {
    return;
  }
  uint64_t *validity = result_validity(output, &col.validity, 1, n);
  if (col.type == DUCKDB_TYPE_SQLNULL) {
    duckdb_vector_ensure_validity_writable(output);
    validity = duckdb_vector_get_validity(output);
    for (idx_t row = 0; row < n; ++row) {
      set_null(validity, row);
    }
    return;
  }
  duckdb_string_t *out = duckdb_vector_get_data(output);
  idx_t rows = n;
  if (n > 1 && row_valid(col.validity, 0) && uniform(col.data, element_size(col.type), n)) {
    rows = 1;
  }
  for (idx_t from = 0; from < rows; from += PIECE) {
    idx_t m = rows - from < PIECE ? rows - from : PIECE;
    int64_t read[PIECE];
    const int64_t *codes = read;
    if (col.type == DUCKDB_TYPE_BIGINT && !col.decimal) {
      codes = (const int64_t *)col.data + from; /* a NULL row's value decodes unseen */
    } else if (!read_codes(info, &col, from, m, read)) {
      return;
    }
    if (def->kind == KIND_DESNUMBER5) {
      desnumber5_piece(output, out, from, m, codes);
    } else if (def->kind == KIND_DESNUMBER3_UNITS) {
      desnumber3_units_piece(output, out, from, m, codes);
    } else if (!desnumber3_piece(info, output, out, validity, from, m, codes)) {
      return;
    }
  }
  for (idx_t row = rows; row < n; ++row) {
    out[row] = out[0]; /* a string kept by DuckDB stays in the same vector's heap */
  }
}

/* --- Encoders -------------------------------------------------------------- */

/* The errors word of a row; -1 after reporting a word that is none of the
 * three. A NULL is no word either, so that a missing word never turns every
 * row into NULL. */
static int errors_of(duckdb_function_info info, const uint64_t *validity,
                     const duckdb_string_t *words, idx_t row) {
  static const char what[] = "the second argument, what a text too long for a code gives, must be "
                             "'raise' (an error), 'zero' (the code 0) or 'null' (NULL)";
  if (!row_valid(validity, row)) {
    fail(info, "%s, not NULL", what);
    return -1;
  }
  const char *word = str_data(&words[row]);
  size_t n = str_length(&words[row]);
  vorlask5_errors errors;
  if (vorlask5_read_errors(word, n, &errors) == VORLASK5_OK) {
    return (int)errors;
  }
  char shown[VORLASK5_FORM_MAX(QUOTED_MAX) + 1];
  int cut;
  quoted(word, n, shown, &cut);
  fail(info, "%s, not '%s'%s", what, shown, cut ? "..." : "");
  return -1;
}

/* The first bytes of each text, BYTES_KEPT at most, one after another in
 * data, and the whole length of each in lengths. */
static void gather_bytes(const duckdb_string_t *texts, const uint64_t *validity, idx_t from,
                         idx_t m, int64_t *offsets, unsigned char *data, size_t *lengths) {
  int64_t at = 0;
  offsets[0] = 0;
  for (idx_t i = 0; i < m; ++i) {
    const duckdb_string_t *s = &texts[from + i];
    size_t n = row_valid(validity, from + i) ? str_length(s) : 0;
    lengths[i] = n;
    /* Eight bytes at once, from the string_t's twelve or from a string of
     * more than twelve; the buffer has room past the last text for them. */
    memcpy(data + at, n <= INLINED_MAX ? s->value.inlined.inlined : s->value.pointer.ptr, 8);
    at += n < BYTES_KEPT ? (int64_t)n : BYTES_KEPT;
    offsets[i + 1] = at;
  }
}

/* The units of each text, for number3 (UTF-8) and number3_units (a code
 * list); 0 after reporting a text that is neither. */
static int gather_units(duckdb_function_info info, int kind, const duckdb_string_t *texts,
                        const uint64_t *validity, idx_t from, idx_t m, int64_t *offsets,
                        uint16_t *units, size_t *lengths) {
  int64_t at = 0;
  offsets[0] = 0;
  for (idx_t i = 0; i < m; ++i) {
    size_t count = 0;
    if (row_valid(validity, from + i)) {
      const duckdb_string_t *s = &texts[from + i];
      const char *text = str_data(s);
      size_t n = str_length(s);
      vorlask5_status status =
          kind == KIND_NUMBER3
              ? vorlask5_utf8_to_utf16(text, n, units + at, UNITS_KEPT, &count)
              : vorlask5_read_units(VORLASK5_FORM_CODES, text, n, units + at, UNITS_KEPT, &count);
      if (status == VORLASK5_UNIT_CODE_RANGE) {
        fail(info, "unit out of range (0 to 65535) at byte %zu", count);
        return 0;
      }
      if (status == VORLASK5_BAD_UTF8) {
        fail(info, "VARCHAR is not valid UTF-8 (at byte %zu)", count);
        return 0;
      }
      if (status != VORLASK5_OK) {
        fail(info, "not a list of comma-separated decimal units (at byte %zu)", count);
        return 0;
      }
    }
    lengths[i] = count;
    at += count < UNITS_KEPT ? (int64_t)count : UNITS_KEPT;
    offsets[i + 1] = at;
  }
  return 1;
}

/* Applies the errors rule to a row whose text s has `length` bytes or
 * units, more than a code holds; 0 after reporting it. */
static int too_long(duckdb_function_info info, const function_def *def, int is_blob, int errors,
                    uint64_t *validity, idx_t row, const duckdb_string_t *s, size_t length) {
  if (errors == VORLASK5_ERRORS_ZERO) {
    return 1; /* the library's code for it */
  }
  if (errors == VORLASK5_ERRORS_NULL) {
    set_null(validity, row);
    return 1;
  }
  const char *text = str_data(s);
  size_t n = str_length(s);
  char shown[2 * QUOTED_MAX + VORLASK5_FORM_MAX(QUOTED_MAX) + 1];
  int cut;
  if (is_blob) {
    /* A BLOB as SQL writes one, X'..', of its first half of the bytes shown. */
    static const char hex[] = "0123456789ABCDEF";
    size_t k = n < QUOTED_MAX / 2 ? n : QUOTED_MAX / 2;
    for (size_t i = 0; i < k; ++i) {
      shown[2 * i] = hex[(unsigned char)text[i] >> 4];
      shown[2 * i + 1] = hex[(unsigned char)text[i] & 15];
    }
    shown[2 * k] = 0;
    cut = k < n;
  } else {
    quoted(text, n, shown, &cut);
  }
  int bytes = def->kind == KIND_NUMBER5;
  fail(info,
       "%s %s'%s'%s is %zu %s long, more than the %d a code holds; %s(x, 'zero') gives the code "
       "0 for it, %s(x, 'null') NULL",
       is_blob                           ? "BLOB"
       : def->kind == KIND_NUMBER3_UNITS ? "list"
                                         : "VARCHAR",
       is_blob ? "X" : "", shown, cut ? "..." : "", length,
       bytes                       ? "bytes"
       : def->kind == KIND_NUMBER3 ? "UTF-16 units"
                                   : "units",
       bytes ? VORLASK5_NUMBER5_CAPACITY : VORLASK5_NUMBER3_CAPACITY, def->name, def->name);
  return 0;
}

static void encode(duckdb_function_info info, duckdb_data_chunk input, duckdb_vector output) {
  const function_def *def = duckdb_scalar_function_get_extra_info(info);
  idx_t n = duckdb_data_chunk_get_size(input);
  duckdb_vector text_vector = duckdb_data_chunk_get_vector(input, 0);
  const duckdb_string_t *texts = duckdb_vector_get_data(text_vector);
  const uint64_t *text_validity = duckdb_vector_get_validity(text_vector);
  duckdb_logical_type type = duckdb_vector_get_column_type(text_vector);
  int is_blob = duckdb_get_type_id(type) == DUCKDB_TYPE_BLOB;
  duckdb_destroy_logical_type(&type);
  int64_t *codes = duckdb_vector_get_data(output);
  uint64_t *validity = result_validity(output, &text_validity, 1, n);

  /* One errors word for the chunk, as a constant gives, or one a row. */
  int errors = VORLASK5_ERRORS_RAISE;
  const duckdb_string_t *words = NULL;
  const uint64_t *word_validity = NULL;
  int uniform_words = 1;
  if (duckdb_data_chunk_get_column_count(input) > 1 && n > 0) {
    duckdb_vector word_vector = duckdb_data_chunk_get_vector(input, 1);
    words = duckdb_vector_get_data(word_vector);
    word_validity = duckdb_vector_get_validity(word_vector);
    uniform_words = row_valid(word_validity, 0) && (n == 1 || uniform(words, sizeof *words, n));
    for (idx_t row = 0; row < (uniform_words ? 1 : n); ++row) {
      if ((errors = errors_of(info, word_validity, words, row)) < 0) {
        return;
      }
    }
    if (!validity) { /* 'null' may make a row NULL */
      duckdb_vector_ensure_validity_writable(output);
      validity = duckdb_vector_get_validity(output);
      memset(validity, 0xFF, (n + 63) / 64 * sizeof *validity);
    }
  }

  idx_t rows = n;
  if (n > 1 && row_valid(text_validity, 0) && uniform(texts, sizeof *texts, n)) {
    rows = 1;
  }
  size_t capacity =
      def->kind == KIND_NUMBER5 ? VORLASK5_NUMBER5_CAPACITY : VORLASK5_NUMBER3_CAPACITY;
  size_t lengths[PIECE];
  for (idx_t from = 0; from < rows; from += PIECE) {
    idx_t m = rows - from < PIECE ? rows - from : PIECE;
    int64_t offsets[PIECE + 1];
    /* The first text too long comes from the encoder's own pass (a text
     * too long was kept to one unit more than a code holds); the rule is
     * applied from it on, row by row, as each row may have its own word. */
    size_t first = m;
    if (def->kind == KIND_NUMBER5) {
      unsigned char data[PIECE * BYTES_KEPT + 8];
      gather_bytes(texts, text_validity, from, m, offsets, data, lengths);
      vorlask5_number5_batch_checked(offsets, data, m, VORLASK5_ERRORS_ZERO, codes + from, NULL,
                                     &first);
    } else {
      uint16_t units[PIECE * UNITS_KEPT];
      if (!gather_units(info, def->kind, texts, text_validity, from, m, offsets, units, lengths)) {
        return;
      }
      vorlask5_number3_batch_checked(offsets, units, m, VORLASK5_ERRORS_ZERO, codes + from, NULL,
                                     &first);
    }
    for (idx_t i = first; i < m; ++i) {
      idx_t row = from + i;
      if (lengths[i] > capacity && row_valid(validity, row) &&
          !too_long(info, def, is_blob,
                    uniform_words ? errors : errors_of(info, word_validity, words, row), validity,
                    row, &texts[row], lengths[i])) {
        return;
      }
    }
  }
  /* A chunk of one text: its code and the errors rule for every row. */
  for (idx_t row = rows; row < n; ++row) {
    codes[row] = codes[0];
    if (lengths[0] > capacity && row_valid(validity, row) &&
        !too_long(info, def, is_blob,
                  uniform_words ? errors : errors_of(info, word_validity, words, row), validity,
                  row, &texts[row], lengths[0])) {
      return;
    }
  }
}

/* --- Registration ---------------------------------------------------------- */

static const function_def kNumber5 = {"vorlask5_number5", KIND_NUMBER5};
static const function_def kNumber3 = {"vorlask5_number3", KIND_NUMBER3};
static const function_def kNumber3Units = {"vorlask5_number3_units", KIND_NUMBER3_UNITS};
static const function_def kDesnumber5 = {"vorlask5_desnumber5", KIND_DESNUMBER5};
static const function_def kDesnumber3 = {"vorlask5_desnumber3", KIND_DESNUMBER3};
static const function_def kDesnumber3Units = {"vorlask5_desnumber3_units", KIND_DESNUMBER3_UNITS};

/* Adds def(argument [, errors VARCHAR]) -> result to set. */
static int add_overload(duckdb_scalar_function_set set, const function_def *def,
                        duckdb_type argument, int with_errors, duckdb_type result) {
  duckdb_scalar_function fn = duckdb_create_scalar_function();
  duckdb_scalar_function_set_name(fn, def->name);
  duckdb_logical_type type = duckdb_create_logical_type(argument);
  duckdb_scalar_function_add_parameter(fn, type);
  duckdb_destroy_logical_type(&type);
  if (with_errors) {
    type = duckdb_create_logical_type(DUCKDB_TYPE_VARCHAR);
    duckdb_scalar_function_add_parameter(fn, type);
    duckdb_destroy_logical_type(&type);
  }
  type = duckdb_create_logical_type(result);
  duckdb_scalar_function_set_return_type(fn, type);
  duckdb_destroy_logical_type(&type);
  /* The definitions are static: DuckDB need not free them. */
  duckdb_scalar_function_set_extra_info(fn, (void *)def, NULL);
  duckdb_scalar_function_set_function(fn, def->kind <= KIND_NUMBER3_UNITS ? encode : decode);
  if (with_errors) {
    /* A NULL errors word reaches the function, which refuses it. */
    duckdb_scalar_function_set_special_handling(fn);
  }
  int ok = duckdb_add_scalar_function_to_set(set, fn) == DuckDBSuccess;
  duckdb_destroy_scalar_function(&fn);
  return ok;
}

static int register_set(duckdb_connection connection, const function_def *def,
                        const duckdb_type *arguments, int count, int with_errors,
                        duckdb_type result) {
  duckdb_scalar_function_set set = duckdb_create_scalar_function_set(def->name);
  int ok = 1;
  for (int k = 0; ok && k < count; ++k) {
    ok = add_overload(set, def, arguments[k], 0, result);
    if (ok && with_errors) {
      ok = add_overload(set, def, arguments[k], 1, result);
    }
  }
  ok = ok && duckdb_register_scalar_function_set(connection, set) == DuckDBSuccess;
  duckdb_destroy_scalar_function_set(&set);
  return ok;
}

DUCKDB_EXTENSION_ENTRYPOINT(duckdb_connection connection, duckdb_extension_info info,
                            struct duckdb_extension_access *access) {
  /* A code is any type; each chunk's own type says how to read it. */
  static const duckdb_type code[] = {DUCKDB_TYPE_ANY};
  static const duckdb_type bytes[] = {DUCKDB_TYPE_BLOB, DUCKDB_TYPE_VARCHAR};
  static const duckdb_type text[] = {DUCKDB_TYPE_VARCHAR};
  static const struct {
    const function_def *def;
    const duckdb_type *arguments;
    int count, with_errors;
    duckdb_type result;
  } sets[] = {
      {&kNumber5, bytes, 2, 1, DUCKDB_TYPE_BIGINT},
      {&kNumber3, text, 1, 1, DUCKDB_TYPE_BIGINT},
      {&kNumber3Units, text, 1, 1, DUCKDB_TYPE_BIGINT},
      {&kDesnumber5, code, 1, 0, DUCKDB_TYPE_BLOB},
      {&kDesnumber3, code, 1, 0, DUCKDB_TYPE_VARCHAR},
      {&kDesnumber3Units, code, 1, 0, DUCKDB_TYPE_VARCHAR},
  };
  for (size_t k = 0; k < sizeof sets / sizeof sets[0]; ++k) {
    if (!register_set(connection, sets[k].def, sets[k].arguments, sets[k].count,
                      sets[k].with_errors, sets[k].result)) {
      char msg[128];
      snprintf(msg, sizeof msg, "vorlask5: cannot register %s", sets[k].def->name);
      access->set_error(info, msg);
      return false;
    }
  }
  return true;
}
