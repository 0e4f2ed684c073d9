/* vorlask5.c -- the code-number conversions as SQLite functions.
 *
 *   .load ./vorlask5            (the entry point sqlite3_vorlask_init: SQLite
 *                                derives it from the letters of the file name)
 *
 *   vorlask5_number5(text|blob [, errors])   -> integer
 *   vorlask5_number3(text [, errors])        -> integer   (the text's UTF-16 units)
 *   vorlask5_number3_units(list [, errors])  -> integer   (list: '65,66' of units)
 *   vorlask5_desnumber5(code)        -> blob
 *   vorlask5_desnumber3(code)        -> text      (UTF-8)
 *   vorlask5_desnumber3_units(code)  -> text      ('0,1')
 *
 * A code is an INTEGER, a TEXT in the library's code grammar, or a whole
 * REAL below 2^53 in magnitude (above that a REAL may already be rounded);
 * NULL gives NULL; anything else is an error naming the function. A text
 * too long for a code is an error, or with errors 'zero' the code 0 and with
 * 'null' NULL (the library's errors rule). Texts are
 * converted here, by the library: SQLite's UTF-16 interfaces take a leading
 * U+FEFF or U+FFFE for a byte-order mark, its conversions of UTF-8 change
 * U+FFFE and U+FFFF, and its conversion of UTF-16 joins a lone surrogate
 * with the unit after it; so every wide text comes back exactly, and in a
 * UTF-16 database the encoders read the stored units themselves.
 */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

/* One more unit than a code holds, so an over-long text is seen as such. */
#define UNITS_KEPT (VORLASK5_NUMBER3_CAPACITY + 1)
/* The same for number5 in a UTF-16 database: every unit is a byte or more. */
#define BYTE_UNITS_KEPT (VORLASK5_NUMBER5_CAPACITY + 1)
/* Codes quoted in messages are cut to this many bytes. */
#define QUOTED_MAX 40

static void fail(sqlite3_context *ctx, const char *format, ...) {
  char what[640];
  va_list args;
  va_start(args, format);
  sqlite3_vsnprintf((int)sizeof what, what, format, args);
  va_end(args);
  char msg[720];
  sqlite3_snprintf((int)sizeof msg, msg, "%s: %s", (const char *)sqlite3_user_data(ctx), what);
  sqlite3_result_error(ctx, msg, -1);
}

static const char *type_name(int type) {
  switch (type) {
  case SQLITE_INTEGER:
    return "INTEGER";
  case SQLITE_FLOAT:
    return "REAL";
  case SQLITE_TEXT:
    return "TEXT";
  case SQLITE_BLOB:
    return "BLOB";
  default:
    return "NULL";
  }
}

static void fail_type(sqlite3_context *ctx, const char *wanted, int type) {
  fail(ctx, "argument must be %s, not %s", wanted, type_name(type));
}

/* The first bytes of a TEXT s[0..n) as a message shows them (the
 * library's vorlask5_write_shown), into out[VORLASK5_FORM_MAX(QUOTED_MAX) +
 * 1], ended by a 0; *cut says whether bytes were left out. */
static void quoted(const char *s, size_t n, char *out, int *cut) {
  out[vorlask5_write_shown(s, n, QUOTED_MAX, out, cut)] = 0;
}

/* Reads the code argument v. Returns 1 with *code set, 0 when v is NULL (the
 * result is then NULL), -1 after reporting an error. */
static int code_arg(sqlite3_context *ctx, sqlite3_value *v, int64_t *code) {
  int type = sqlite3_value_type(v);
  if (type == SQLITE_INTEGER) {
    *code = sqlite3_value_int64(v);
    return 1;
  }
  if (type == SQLITE_NULL) {
    return 0;
  }
  if (type == SQLITE_FLOAT) {
    double d = sqlite3_value_double(v);
    switch (vorlask5_code_from_double(d, code)) {
    case VORLASK5_OK:
      return 1;
    case VORLASK5_CODE_NOT_WHOLE:
      fail(ctx, "REAL code %!.17g is not a whole number", d);
      return -1;
    case VORLASK5_CODE_INEXACT:
      fail(ctx,
           "REAL code %!.17g is 2^53 or more in magnitude, where a REAL may already be rounded: "
           "store the code as an INTEGER (or as TEXT)",
           d);
      return -1;
    default:
      fail(ctx, "REAL code %!.17g is not a finite number", d);
      return -1;
    }
  }
  if (type == SQLITE_TEXT) {
    const char *s = (const char *)sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    if (!s) {
      sqlite3_result_error_nomem(ctx);
      return -1;
    }
    vorlask5_status status = vorlask5_read_code(s, (size_t)n, code);
    if (status == VORLASK5_OK) {
      return 1;
    }
    char shown[VORLASK5_FORM_MAX(QUOTED_MAX) + 1];
    int cut;
    quoted(s, (size_t)n, shown, &cut);
    fail(ctx, "TEXT code '%q'%s is %s", shown, cut ? "..." : "",
         status == VORLASK5_CODE_NOT_WHOLE ? "not a whole number"
         : status == VORLASK5_CODE_RANGE   ? "out of the 64-bit range"
                                           : "not a number");
    return -1;
  }
  fail_type(ctx, "INTEGER, REAL or TEXT", type);
  return -1;
}

/* The errors word of an encoder's call: its second argument, or 'raise'
 * when it has none. Returns 0 after reporting a word that is none of the
 * three; a NULL is no word either, so that a missing word never turns
 * every row into NULL. */
static int errors_arg(sqlite3_context *ctx, int argc, sqlite3_value **argv,
                      vorlask5_errors *errors) {
  *errors = VORLASK5_ERRORS_RAISE;
  if (argc < 2) {
    return 1;
  }
  /* A constant word is read once a statement: SQLite keeps what it gave
   * with the argument, here a pointer to one of the three words' values. */
  static const vorlask5_errors kept[] = {VORLASK5_ERRORS_RAISE, VORLASK5_ERRORS_ZERO,
                                         VORLASK5_ERRORS_NULL};
  const vorlask5_errors *read = sqlite3_get_auxdata(ctx, 1);
  if (read) {
    *errors = *read;
    return 1;
  }
  static const char what[] = "the second argument, what a text too long for a code gives, must be "
                             "'raise' (an error), 'zero' (the code 0) or 'null' (NULL)";
  int type = sqlite3_value_type(argv[1]);
  if (type != SQLITE_TEXT) {
    fail(ctx, "%s, not %s", what, type_name(type));
    return 0;
  }
  const char *s = (const char *)sqlite3_value_text(argv[1]);
  int n = sqlite3_value_bytes(argv[1]);
  if (!s) {
    sqlite3_result_error_nomem(ctx);
    return 0;
  }
  if (vorlask5_read_errors(s, (size_t)n, errors) == VORLASK5_OK) {
    sqlite3_set_auxdata(ctx, 1, (void *)&kept[*errors], NULL);
    return 1;
  }
  char shown[VORLASK5_FORM_MAX(QUOTED_MAX) + 1];
  int cut;
  quoted(s, (size_t)n, shown, &cut);
  fail(ctx, "%s, not '%q'%s", what, shown, cut ? "..." : "");
  return 0;
}

/* How a text too long for a code is shown: its kind ("TEXT", "BLOB", a
 * list of units), its bytes (UTF-8 for a TEXT; `more` when they are only
 * the first ones) and the unit of its length. */
struct overlong {
  const char *kind;
  const char *bytes;
  size_t n;
  int more;
  const char *unit;
};

/* Sets the result of an encoder from what vorlask5_number5_checked or
 * vorlask5_number3_checked gave: the code, NULL under 'null', or the error
 * that says how long the text is, the limit and the way to the other
 * outcomes. */
static void too_long(sqlite3_context *ctx, const struct overlong *text, int64_t length,
                     int capacity);

static void result_checked(sqlite3_context *ctx, vorlask5_status status, int64_t code,
                           vorlask5_errors errors, const struct overlong *text, int64_t length,
                           int capacity) {
  if (status == VORLASK5_OK) {
    sqlite3_result_int64(ctx, code);
  } else if (errors == VORLASK5_ERRORS_NULL) {
    sqlite3_result_null(ctx);
  } else {
    too_long(ctx, text, length, capacity);
  }
}

/* The error for a text too long for a code, apart from the calls' path. */
static void too_long(sqlite3_context *ctx, const struct overlong *text, int64_t length,
                     int capacity) {
  char shown[2 * QUOTED_MAX + VORLASK5_FORM_MAX(QUOTED_MAX) + 1];
  int cut;
  if (strcmp(text->kind, "BLOB") == 0) {
    /* A BLOB as SQL writes one, X'..', of its first half of the bytes shown. */
    static const char hex[] = "0123456789ABCDEF";
    size_t k = text->n < QUOTED_MAX / 2 ? text->n : QUOTED_MAX / 2;
    for (size_t i = 0; i < k; ++i) {
      shown[2 * i] = hex[(unsigned char)text->bytes[i] >> 4];
      shown[2 * i + 1] = hex[(unsigned char)text->bytes[i] & 15];
    }
    shown[2 * k] = 0;
    cut = k < text->n;
  } else {
    quoted(text->bytes, text->n, shown, &cut);
  }
  cut |= text->more;
  const char *fn = (const char *)sqlite3_user_data(ctx);
  fail(ctx,
       "%s %s'%q'%s is %lld %s long, more than the %d a code holds; %s(x, 'zero') gives the code "
       "0 for it, %s(x, 'null') NULL",
       text->kind, strcmp(text->kind, "BLOB") == 0 ? "X" : "", shown, cut ? "..." : "",
       (long long)length, text->unit, capacity, fn, fn);
}

/* The functions SQLite calls in a UTF-16LE and a UTF-16BE database, for
 * fn(ctx, argc, argv, big_endian). */
#define BOTH_BYTE_ORDERS(fn)                                                                       \
  static void fn##le(sqlite3_context *ctx, int argc, sqlite3_value **argv) {                       \
    fn(ctx, argc, argv, 0);                                                                        \
  }                                                                                                \
  static void fn##be(sqlite3_context *ctx, int argc, sqlite3_value **argv) {                       \
    fn(ctx, argc, argv, 1);                                                                        \
  }

/* Units from..from+count of the stored UTF-16 bytes s, in their byte order. */
static void load_units(const unsigned char *s, int64_t from, int64_t count, int big_endian,
                       uint16_t *units) {
  for (int64_t i = 0; i < count; ++i) {
    unsigned first = s[2 * (from + i)];
    unsigned second = s[2 * (from + i) + 1];
    units[i] = (uint16_t)(big_endian ? first << 8 | second : second << 8 | first);
  }
}

/* The UTF-16 units of a TEXT argument in a UTF-16 database, in its byte
 * order, read as they are stored: SQLite's own conversion to UTF-8 would
 * join a lone surrogate with the unit after it. Keeps the first `room` units
 * and sets *stored to all of them; returns their count, or -1 when the
 * result is decided (NULL, an error). */
static int64_t text16_arg(sqlite3_context *ctx, sqlite3_value *arg, int big_endian, uint16_t *units,
                          int64_t room, const unsigned char **stored) {
  int type = sqlite3_value_type(arg);
  if (type != SQLITE_TEXT) {
    if (type != SQLITE_NULL) {
      fail_type(ctx, "TEXT", type);
    }
    return -1;
  }
  const unsigned char *s = big_endian ? sqlite3_value_text16be(arg) : sqlite3_value_text16le(arg);
  int64_t count = sqlite3_value_bytes16(arg) / 2;
  if (!s) {
    sqlite3_result_error_nomem(ctx);
    return -1;
  }
  load_units(s, 0, count < room ? count : room, big_endian, units);
  *stored = s;
  return count;
}

/* number5 of the bytes it is given (a BLOB's, or a TEXT's UTF-8). */
static void number5_bytes(sqlite3_context *ctx, const char *kind, const unsigned char *bytes,
                          int64_t n, vorlask5_errors errors) {
  if (!bytes && n > 0) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  int64_t code = 0;
  vorlask5_status status = vorlask5_number5_checked(bytes, (size_t)n, errors, &code);
  struct overlong text = {kind, (const char *)bytes, (size_t)n, 0, "bytes"};
  result_checked(ctx, status, code, errors, &text, n, VORLASK5_NUMBER5_CAPACITY);
}

static void number5(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  vorlask5_errors errors;
  if (!errors_arg(ctx, argc, argv, &errors)) {
    return;
  }
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_BLOB) {
    number5_bytes(ctx, "BLOB", sqlite3_value_blob(argv[0]), sqlite3_value_bytes(argv[0]), errors);
  } else if (type == SQLITE_TEXT) {
    number5_bytes(ctx, "TEXT", sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), errors);
  } else if (type != SQLITE_NULL) {
    fail_type(ctx, "TEXT or BLOB", type);
  }
}

/* The UTF-8 length of the stored units s[0..count), or -1 with *lone the
 * index of the first lone surrogate: the library converts them a piece at a
 * time into a buffer of its own, so that a text of any length needs no copy
 * of its size. */
static int64_t utf8_length(const unsigned char *s, int64_t count, int big_endian, int64_t *lone) {
  enum { PIECE = 256 };
  uint16_t piece[PIECE];
  char utf8[VORLASK5_UTF8_MAX(PIECE)];
  int64_t total = 0;
  for (int64_t from = 0; from < count;) {
    int64_t m = count - from < PIECE ? count - from : PIECE;
    load_units(s, from, m, big_endian, piece);
    if (from + m < count && piece[m - 1] >= 0xD800 && piece[m - 1] <= 0xDBFF) {
      --m; /* a pair cut by the piece's end goes into the next piece */
    }
    size_t len;
    if (vorlask5_utf16_to_utf8(piece, (size_t)m, utf8, &len) != VORLASK5_OK) {
      *lone = from + (int64_t)len;
      return -1;
    }
    total += (int64_t)len;
    from += m;
  }
  return total;
}

/* The UTF-8 of the first stored units of s[0..count), enough for a message
 * to quote, into out[VORLASK5_UTF8_MAX(QUOTED_MAX)]; returns its length. */
static size_t quotable(const unsigned char *s, int64_t count, int big_endian, char *out) {
  uint16_t units[QUOTED_MAX];
  int64_t m = count < QUOTED_MAX ? count : QUOTED_MAX;
  load_units(s, 0, m, big_endian, units);
  return vorlask5_utf16_to_utf8_replacing(units, (size_t)m, out, NULL);
}

/* The same in a UTF-16 database: a TEXT's bytes are its UTF-8, made here
 * from the stored units, so that a lone surrogate, which has no UTF-8, is an
 * error instead of being joined with its neighbour. */
static void number5_utf16(sqlite3_context *ctx, int argc, sqlite3_value **argv, int big_endian) {
  sqlite3_value *arg = argv[0];
  if (sqlite3_value_type(arg) != SQLITE_TEXT) {
    number5(ctx, argc, argv);
    return;
  }
  vorlask5_errors errors;
  if (!errors_arg(ctx, argc, argv, &errors)) {
    return;
  }
  uint16_t units[BYTE_UNITS_KEPT];
  const unsigned char *stored;
  int64_t n = text16_arg(ctx, arg, big_endian, units, BYTE_UNITS_KEPT, &stored);
  if (n < 0) {
    return;
  }
  /* A lone surrogate is an error whatever the errors word: it is no text
   * of bytes at all. Past the capacity only the UTF-8 length is kept. */
  char utf8[VORLASK5_UTF8_MAX(BYTE_UNITS_KEPT)];
  size_t len = 0;
  int64_t lone = -1;
  int64_t length = 0;
  if (n > BYTE_UNITS_KEPT) {
    length = utf8_length(stored, n, big_endian, &lone);
  } else if (vorlask5_utf16_to_utf8(units, (size_t)n, utf8, &len) != VORLASK5_OK) {
    lone = (int64_t)len;
  } else {
    length = (int64_t)len;
  }
  if (lone >= 0) {
    uint16_t unit;
    load_units(stored, lone, 1, big_endian, &unit);
    fail(ctx,
         "TEXT holds a lone surrogate (unit %u at index %lld), which has no UTF-8 bytes; give "
         "the bytes as a BLOB",
         unit, (long long)lone);
    return;
  }
  int64_t code = 0;
  vorlask5_status status =
      vorlask5_number5_checked((const unsigned char *)utf8, (size_t)length, errors, &code);
  char shown[VORLASK5_UTF8_MAX(QUOTED_MAX)];
  struct overlong text = {"TEXT", shown, 0, n > QUOTED_MAX, "bytes"};
  if (status != VORLASK5_OK) {
    text.n = quotable(stored, n, big_endian, shown);
  }
  result_checked(ctx, status, code, errors, &text, length, VORLASK5_NUMBER5_CAPACITY);
}

BOTH_BYTE_ORDERS(number5_utf16)

/* Returns the UTF-8 bytes of a TEXT argument and sets *n to their count;
 * NULL when the result is already decided: NULL for NULL, or an error. */
static const char *text_arg(sqlite3_context *ctx, sqlite3_value *arg, size_t *n) {
  int type = sqlite3_value_type(arg);
  if (type == SQLITE_NULL) {
    return NULL;
  }
  if (type != SQLITE_TEXT) {
    fail_type(ctx, "TEXT", type);
    return NULL;
  }
  const char *s = (const char *)sqlite3_value_text(arg);
  *n = (size_t)sqlite3_value_bytes(arg);
  if (!s) {
    sqlite3_result_error_nomem(ctx);
  }
  return s;
}

/* number3 of the first units of a text of count units, all of them when it
 * fits; text is how a message shows it. */
static void result_number3(sqlite3_context *ctx, const uint16_t *units, size_t count,
                           vorlask5_errors errors, const struct overlong *text) {
  int64_t code = 0;
  vorlask5_status status = vorlask5_number3_checked(units, count, errors, &code);
  result_checked(ctx, status, code, errors, text, (int64_t)count, VORLASK5_NUMBER3_CAPACITY);
}

static void number3(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  vorlask5_errors errors;
  if (!errors_arg(ctx, argc, argv, &errors)) {
    return;
  }
  size_t n;
  const char *s = text_arg(ctx, argv[0], &n);
  if (!s) {
    return;
  }
  uint16_t units[UNITS_KEPT];
  size_t count;
  if (vorlask5_utf8_to_utf16(s, n, units, UNITS_KEPT, &count) != VORLASK5_OK) {
    fail(ctx,
         "TEXT is not valid UTF-8 (at byte %lld); vorlask5_number3_units takes any units, lone "
         "surrogates too",
         (long long)count);
    return;
  }
  struct overlong text = {"TEXT", s, n, 0, "UTF-16 units"};
  result_number3(ctx, units, count, errors, &text);
}

/* The same in a UTF-16 database, where SQLite picks this variant: the units
 * are read as stored, lone surrogates included. */
static void number3_utf16(sqlite3_context *ctx, int argc, sqlite3_value **argv, int big_endian) {
  vorlask5_errors errors;
  if (!errors_arg(ctx, argc, argv, &errors)) {
    return;
  }
  uint16_t units[UNITS_KEPT];
  const unsigned char *stored;
  int64_t count = text16_arg(ctx, argv[0], big_endian, units, UNITS_KEPT, &stored);
  if (count < 0) {
    return;
  }
  char shown[VORLASK5_UTF8_MAX(QUOTED_MAX)];
  struct overlong text = {"TEXT", shown, 0, count > QUOTED_MAX, "UTF-16 units"};
  if (count > VORLASK5_NUMBER3_CAPACITY) {
    text.n = quotable(stored, count, big_endian, shown);
  }
  result_number3(ctx, units, (size_t)count, errors, &text);
}

BOTH_BYTE_ORDERS(number3_utf16)

static void number3_units(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  vorlask5_errors errors;
  if (!errors_arg(ctx, argc, argv, &errors)) {
    return;
  }
  size_t n;
  const char *s = text_arg(ctx, argv[0], &n);
  if (!s) {
    return;
  }
  /* "65,66,67", or "" for the empty text; every unit counts for the length. */
  uint16_t units[UNITS_KEPT];
  size_t count;
  vorlask5_status status =
      vorlask5_read_units(VORLASK5_FORM_CODES, s, n, units, UNITS_KEPT, &count);
  if (status == VORLASK5_UNIT_CODE_RANGE) {
    fail(ctx, "unit out of range (0 to 65535) at byte %lld", (long long)count);
  } else if (status != VORLASK5_OK) {
    fail(ctx, "not a list of comma-separated decimal units (at byte %lld)", (long long)count);
  } else {
    struct overlong text = {"list", s, n, 0, "units"};
    result_number3(ctx, units, count, errors, &text);
  }
}

static void desnumber5(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  int64_t code;
  if (code_arg(ctx, argv[0], &code) <= 0) {
    return;
  }
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  size_t n = vorlask5_desnumber5(code, out);
  sqlite3_result_blob(ctx, out, (int)n, SQLITE_TRANSIENT);
}

/* Decodes the code argument into units[VORLASK5_DESNUMBER3_MAX] and their
 * UTF-8 into utf8[VORLASK5_UTF8_MAX(VORLASK5_DESNUMBER3_MAX) + 1], ended by
 * a 0, for a TEXT result. Returns the unit count and sets *len, or returns 0
 * when the result is NULL or an error. */
static size_t text_units(sqlite3_context *ctx, sqlite3_value *arg, uint16_t *units, char *utf8,
                         size_t *len) {
  int64_t code;
  if (code_arg(ctx, arg, &code) <= 0) {
    return 0;
  }
  size_t n = vorlask5_desnumber3(code, units);
  if (vorlask5_utf16_to_utf8(units, n, utf8, len) != VORLASK5_OK) {
    fail(ctx,
         "code %lld decodes to a lone surrogate (unit %u), which TEXT cannot hold; "
         "vorlask5_desnumber3_units gives its units",
         (long long)code, units[*len]);
    return 0;
  }
  utf8[*len] = 0;
  return n;
}

static void desnumber3(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  uint16_t units[VORLASK5_DESNUMBER3_MAX];
  char out[VORLASK5_UTF8_MAX(VORLASK5_DESNUMBER3_MAX) + 1];
  size_t len;
  if (text_units(ctx, argv[0], units, out, &len) == 0) {
    return;
  }
  if (memchr(out, 0, len)) {
    /* A unit 0 stays in the TEXT as a byte 0: the value keeps it (its
     * bytes, comparisons, vorlask5_number3), though length() stops there. */
    sqlite3_result_text64(ctx, out, (sqlite3_uint64)len, SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    /* Length -1: SQLite then knows the copy ends in a 0 and need not grow it
     * again to add one when the text is read, which costs more than the
     * whole conversion. */
    sqlite3_result_text(ctx, out, -1, SQLITE_TRANSIENT);
  }
}

/* The same in a UTF-16 database, where SQLite picks this variant. Its
 * conversion of UTF-8 results turns U+FFFE and U+FFFF into U+FFFD, so the
 * units go in as UTF-16; its UTF-16 result interface takes a leading U+FEFF
 * or U+FFFE for a byte-order mark and drops it, so a text that starts with
 * one of those goes in behind a byte-order mark of its own, the one dropped. */
static void desnumber3_utf16(sqlite3_context *ctx, int argc, sqlite3_value **argv, int big_endian) {
  (void)argc;
  sqlite3_value *arg = argv[0];
  uint16_t units[VORLASK5_DESNUMBER3_MAX];
  char utf8[VORLASK5_UTF8_MAX(VORLASK5_DESNUMBER3_MAX) + 1];
  size_t len;
  size_t n = text_units(ctx, arg, units, utf8, &len);
  if (n == 0) {
    return;
  }
  unsigned char out[2 * (VORLASK5_DESNUMBER3_MAX + 1)];
  size_t at = 0;
  if (units[0] == 0xFEFF || units[0] == 0xFFFE) {
    out[(size_t)big_endian] = 0xFF; /* U+FEFF in the database's byte order */
    out[(size_t)!big_endian] = 0xFE;
    at = 2;
  }
  for (size_t i = 0; i < n; ++i, at += 2) {
    out[at + (size_t)big_endian] = (unsigned char)(units[i] & 0xFF);
    out[at + (size_t)!big_endian] = (unsigned char)(units[i] >> 8);
  }
  sqlite3_result_text64(ctx, (const char *)out, at, SQLITE_TRANSIENT,
                        big_endian ? SQLITE_UTF16BE : SQLITE_UTF16LE);
}

BOTH_BYTE_ORDERS(desnumber3_utf16)

static void desnumber3_units(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  int64_t code;
  if (code_arg(ctx, argv[0], &code) <= 0) {
    return;
  }
  uint16_t units[VORLASK5_DESNUMBER3_MAX];
  size_t n = vorlask5_desnumber3(code, units);
  char out[VORLASK5_FORM_MAX(VORLASK5_DESNUMBER3_MAX) + 1];
  out[vorlask5_write_unit_codes(units, n, out)] = 0;
  sqlite3_result_text(ctx, out, -1, SQLITE_TRANSIENT); /* -1: see desnumber3 */
}

/* SQLite looks the entry point up from the file name's letters: vorlask5.so
 * gives sqlite3_vorlask_init. */
#ifdef _WIN32
#define VORLASK5_SQLITE_ENTRY __declspec(dllexport)
#else
#define VORLASK5_SQLITE_ENTRY __attribute__((visibility("default")))
#endif

VORLASK5_SQLITE_ENTRY
int sqlite3_vorlask_init(sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  SQLITE_EXTENSION_INIT2(api);
  static const struct {
    const char *name;
    int encoding;
    int most_args; /* the encoders take the errors word as a second argument */
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
  } functions[] = {
      {"vorlask5_number5", SQLITE_UTF8, 2, number5},
      {"vorlask5_number5", SQLITE_UTF16LE, 2, number5_utf16le},
      {"vorlask5_number5", SQLITE_UTF16BE, 2, number5_utf16be},
      {"vorlask5_number3", SQLITE_UTF8, 2, number3},
      {"vorlask5_number3", SQLITE_UTF16LE, 2, number3_utf16le},
      {"vorlask5_number3", SQLITE_UTF16BE, 2, number3_utf16be},
      {"vorlask5_number3_units", SQLITE_UTF8, 2, number3_units},
      {"vorlask5_desnumber5", SQLITE_UTF8, 1, desnumber5},
      {"vorlask5_desnumber3", SQLITE_UTF8, 1, desnumber3},
      {"vorlask5_desnumber3", SQLITE_UTF16LE, 1, desnumber3_utf16le},
      {"vorlask5_desnumber3", SQLITE_UTF16BE, 1, desnumber3_utf16be},
      {"vorlask5_desnumber3_units", SQLITE_UTF8, 1, desnumber3_units},
  };
  for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i) {
    int flags = functions[i].encoding | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (int args = 1; args <= functions[i].most_args; ++args) {
      int rc = sqlite3_create_function(db, functions[i].name, args, flags,
                                       (void *)functions[i].name, functions[i].fn, 0, 0);
      if (rc != SQLITE_OK) {
        if (error) {
          *error = sqlite3_mprintf("vorlask5: cannot register %s: %s", functions[i].name,
                                   sqlite3_errmsg(db));
        }
        return rc;
      }
    }
  }
  return SQLITE_OK;
}
