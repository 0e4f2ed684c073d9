/* vorlask5.c -- the code-number conversions as SQLite functions.
 *
 *   .load ./vorlask5            (the entry point sqlite3_vorlask_init: SQLite
 *                                derives it from the letters of the file name)
 *
 *   vorlask5_number5(text|blob)      -> integer
 *   vorlask5_number3(text)           -> integer   (the text's UTF-16 units)
 *   vorlask5_number3_units(list)     -> integer   (list: '65,66' of units)
 *   vorlask5_desnumber5(code)        -> blob
 *   vorlask5_desnumber3(code)        -> text      (UTF-8)
 *   vorlask5_desnumber3_units(code)  -> text      ('0,1')
 *
 * A code is an INTEGER, or a REAL or TEXT that is exactly a whole number
 * within 64 bits; NULL gives NULL; anything else is an error naming the
 * function. Texts are converted here: SQLite's UTF-16 interfaces take a
 * leading U+FEFF or U+FFFE for a byte-order mark, and its conversions of
 * UTF-8 change U+FFFE and U+FFFF, so every wide text comes back exactly.
 */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <stdint.h>
#include <string.h>

#include "vorlask5/vorlask5.h"

/* Longest UTF-8 form of a decoded wide text: three bytes a unit (a
 * surrogate pair is four bytes for two units). */
#define UTF8_MAX (3 * VORLASK5_DESNUMBER3_MAX)
/* "65535," for each unit. */
#define UNITS_TEXT_MAX (6 * VORLASK5_DESNUMBER3_MAX)
/* One more unit than a code holds, so an over-long text is seen as such. */
#define UNITS_KEPT (VORLASK5_NUMBER3_CAPACITY + 1)

static void fail(sqlite3_context *ctx, const char *what) {
  char msg[320];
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
  char what[100];
  sqlite3_snprintf((int)sizeof what, what, "argument must be %s, not %s", wanted, type_name(type));
  fail(ctx, what);
}

/* Reads s[0..n) as an exact decimal number ("12", "-4.0", "1.5e3"; no
 * blanks) into *code. Returns 0, or what is wrong. Never goes through a
 * double, so 9223372036854775807 stays itself. */
static const char *parse_decimal(const unsigned char *s, int n, int64_t *code) {
  int i = 0;
  int negative = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  /* a holds the digits from the first nonzero one to the last nonzero one
   * (sig of them; big when more than 19); zeros after the last nonzero digit
   * wait in zeros; scale counts the digits after the point. */
  uint64_t a = 0;
  long sig = 0;
  long zeros = 0;
  long scale = 0;
  int big = 0;
  int seen = 0;
  int point = 0;
  for (; i < n; ++i) {
    unsigned c = s[i];
    if (c == '.' && !point) {
      point = 1;
      continue;
    }
    if (c < '0' || c > '9') {
      break;
    }
    seen = 1;
    scale -= point;
    if (c == '0') {
      zeros += sig > 0 || big;
      continue;
    }
    if (big || sig + zeros >= 19) {
      big = 1;
    } else {
      for (; zeros > 0; --zeros, ++sig) {
        a *= 10;
      }
      a = a * 10 + (c - '0');
      ++sig;
    }
    zeros = 0;
  }
  if (!seen) {
    return "TEXT code is not a number";
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    int eneg = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i == n || s[i] < '0' || s[i] > '9') {
      return "TEXT code is not a number";
    }
    long e = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (e < 1000000) { /* far beyond any digit count: saturate */
        e = e * 10 + (s[i] - '0');
      }
    }
    scale += eneg ? -e : e;
  }
  if (i != n) {
    return "TEXT code is not a number";
  }
  *code = 0;
  if (sig == 0 && !big) {
    return 0; /* zero, whatever the exponent */
  }
  long exponent = scale + zeros; /* of the last nonzero digit */
  if (exponent < 0) {
    return "TEXT code is not a whole number";
  }
  if (big || sig + exponent > 19) {
    return "TEXT code is out of the 64-bit range";
  }
  for (; exponent > 0; --exponent) {
    a *= 10; /* 19 digits at most: no overflow */
  }
  uint64_t limit = negative ? (uint64_t)1 << 63 : ((uint64_t)1 << 63) - 1;
  if (a > limit) {
    return "TEXT code is out of the 64-bit range";
  }
  *code = negative ? (int64_t)(0 - a) : (int64_t)a;
  return 0;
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
    /* 2^63 itself is out: it is what 9223372036854775807.0 rounds to. */
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
      char what[100];
      sqlite3_snprintf((int)sizeof what, what, "REAL code %!.17g is out of the 64-bit range", d);
      fail(ctx, what);
      return -1;
    }
    *code = (int64_t)d;
    if ((double)*code != d) {
      char what[100];
      sqlite3_snprintf((int)sizeof what, what, "REAL code %!.17g is not a whole number", d);
      fail(ctx, what);
      return -1;
    }
    return 1;
  }
  if (type == SQLITE_TEXT) {
    const unsigned char *s = sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    const char *error = s ? parse_decimal(s, n, code) : "out of memory";
    if (error) {
      fail(ctx, error);
      return -1;
    }
    return 1;
  }
  fail_type(ctx, "INTEGER, REAL or TEXT", type);
  return -1;
}

/* Decodes strict UTF-8 s[0..n) (no overlong forms, no surrogates, at most
 * U+10FFFF) into units, keeping the first UNITS_KEPT. Returns the number of
 * units, or -1 when s is not UTF-8. */
static int64_t utf8_to_units(const unsigned char *s, int n, uint16_t *units) {
  int64_t count = 0;
  int i = 0;
  while (i < n) {
    uint32_t b = s[i];
    uint32_t cp;
    int extra;
    uint32_t least;
    if (b < 0x80) {
      cp = b, extra = 0, least = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F, extra = 1, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F, extra = 2, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07, extra = 3, least = 0x10000;
    } else {
      return -1;
    }
    if (n - i <= extra) {
      return -1;
    }
    for (int k = 1; k <= extra; ++k) {
      uint32_t c = s[i + k];
      if ((c & 0xC0) != 0x80) {
        return -1;
      }
      cp = cp << 6 | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return -1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      if (count < UNITS_KEPT) {
        units[count] = (uint16_t)(0xD800 + (cp >> 10));
      }
      ++count;
      cp = 0xDC00 + (cp & 0x3FF);
    }
    if (count < UNITS_KEPT) {
      units[count] = (uint16_t)cp;
    }
    ++count;
    i += extra + 1;
  }
  return count;
}

/* Writes well-formed units[0..n) as UTF-8 at out[UTF8_MAX]; returns the
 * length. */
static int units_to_utf8(const uint16_t *u, size_t n, unsigned char *out) {
  unsigned char *p = out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = u[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
        ++i;
      }
    }
    if (cp < 0x80) {
      *p++ = (unsigned char)cp;
    } else if (cp < 0x800) {
      *p++ = (unsigned char)(0xC0 | cp >> 6);
      *p++ = (unsigned char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = (unsigned char)(0xE0 | cp >> 12);
      *p++ = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
      *p++ = (unsigned char)(0x80 | (cp & 0x3F));
    } else {
      *p++ = (unsigned char)(0xF0 | cp >> 18);
      *p++ = (unsigned char)(0x80 | (cp >> 12 & 0x3F));
      *p++ = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
      *p++ = (unsigned char)(0x80 | (cp & 0x3F));
    }
  }
  return (int)(p - out);
}

static void number5(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  int type = sqlite3_value_type(argv[0]);
  const unsigned char *bytes;
  if (type == SQLITE_BLOB) {
    bytes = sqlite3_value_blob(argv[0]);
  } else if (type == SQLITE_TEXT) {
    bytes = sqlite3_value_text(argv[0]);
  } else if (type == SQLITE_NULL) {
    return;
  } else {
    fail_type(ctx, "TEXT or BLOB", type);
    return;
  }
  int n = sqlite3_value_bytes(argv[0]);
  if (!bytes && n > 0) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  sqlite3_result_int64(ctx, vorlask5_number5(bytes, (size_t)n));
}

/* Returns the UTF-8 bytes of a TEXT argument and sets *n to their count;
 * NULL when the result is already decided: NULL for NULL, or an error. */
static const unsigned char *text_arg(sqlite3_context *ctx, sqlite3_value *arg, int *n) {
  int type = sqlite3_value_type(arg);
  if (type == SQLITE_NULL) {
    return NULL;
  }
  if (type != SQLITE_TEXT) {
    fail_type(ctx, "TEXT", type);
    return NULL;
  }
  const unsigned char *s = sqlite3_value_text(arg);
  *n = sqlite3_value_bytes(arg);
  if (!s) {
    sqlite3_result_error_nomem(ctx);
  }
  return s;
}

static void number3(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  int n;
  const unsigned char *s = text_arg(ctx, argv[0], &n);
  if (!s) {
    return;
  }
  uint16_t units[UNITS_KEPT];
  int64_t count = utf8_to_units(s, n, units);
  if (count < 0) {
    fail(ctx, "TEXT is not valid UTF-8");
    return;
  }
  sqlite3_result_int64(ctx,
                       vorlask5_number3(units, (size_t)(count < UNITS_KEPT ? count : UNITS_KEPT)));
}

static void number3_units(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  int n;
  const unsigned char *s = text_arg(ctx, argv[0], &n);
  if (!s) {
    return;
  }
  /* "65,66,67", or "" for the empty text; every unit counts for the length. */
  uint16_t units[UNITS_KEPT];
  int64_t count = 0;
  int i = 0;
  while (i < n) {
    if (count > 0) {
      if (s[i] != ',') {
        fail(ctx, "not a list of comma-separated decimal units");
        return;
      }
      ++i;
    }
    int start = i;
    uint32_t unit = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      unit = unit * 10 + (uint32_t)(s[i] - '0');
      if (unit > 0xFFFF) {
        fail(ctx, "unit out of range (0 to 65535)");
        return;
      }
    }
    if (i == start) {
      fail(ctx, "not a list of comma-separated decimal units");
      return;
    }
    if (count < UNITS_KEPT) {
      units[count] = (uint16_t)unit;
    }
    ++count;
  }
  sqlite3_result_int64(ctx,
                       vorlask5_number3(units, (size_t)(count < UNITS_KEPT ? count : UNITS_KEPT)));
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

/* Decodes the code argument into units[VORLASK5_DESNUMBER3_MAX] for a TEXT
 * result. Returns the count, or 0 when the result is NULL or an error. */
static size_t text_units(sqlite3_context *ctx, sqlite3_value *arg, uint16_t *units) {
  int64_t code;
  if (code_arg(ctx, arg, &code) <= 0) {
    return 0;
  }
  size_t n = vorlask5_desnumber3(code, units);
  for (size_t i = 0; i < n; ++i) {
    unsigned u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      char what[160];
      sqlite3_snprintf((int)sizeof what, what,
                       "code %lld decodes to a lone surrogate (unit %u), which TEXT cannot hold; "
                       "vorlask5_desnumber3_units gives its units",
                       (long long)code, u);
      fail(ctx, what);
      return 0;
    }
  }
  return n;
}

static void result_utf8(sqlite3_context *ctx, const uint16_t *units, size_t n) {
  unsigned char out[UTF8_MAX + 1];
  int len = units_to_utf8(units, n, out);
  out[len] = 0;
  if (memchr(out, 0, (size_t)len)) {
    /* A unit 0 stays in the TEXT as a byte 0: the value keeps it (its
     * bytes, comparisons, vorlask5_number3), though length() stops there. */
    sqlite3_result_text64(ctx, (const char *)out, (sqlite3_uint64)len, SQLITE_TRANSIENT,
                          SQLITE_UTF8);
  } else {
    /* Length -1: SQLite then knows the copy ends in a 0 and need not grow it
     * again to add one when the text is read, which costs more than the
     * whole conversion. */
    sqlite3_result_text(ctx, (const char *)out, -1, SQLITE_TRANSIENT);
  }
}

static void desnumber3(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  uint16_t units[VORLASK5_DESNUMBER3_MAX];
  size_t n = text_units(ctx, argv[0], units);
  if (n > 0) {
    result_utf8(ctx, units, n);
  }
}

/* The same in a UTF-16 database, where SQLite picks this variant. Its
 * conversion of UTF-8 results turns U+FFFE and U+FFFF into U+FFFD, so the
 * units go in as UTF-16; its UTF-16 result interface takes a leading U+FEFF
 * or U+FFFE for a byte-order mark and drops it, so a text that starts with
 * one of those goes in behind a byte-order mark of its own, the one dropped. */
static void desnumber3_utf16(sqlite3_context *ctx, sqlite3_value *arg, int big_endian) {
  uint16_t units[VORLASK5_DESNUMBER3_MAX];
  size_t n = text_units(ctx, arg, units);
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

static void desnumber3_utf16le(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  desnumber3_utf16(ctx, argv[0], 0);
}

static void desnumber3_utf16be(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  desnumber3_utf16(ctx, argv[0], 1);
}

static void desnumber3_units(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  (void)argc;
  int64_t code;
  if (code_arg(ctx, argv[0], &code) <= 0) {
    return;
  }
  uint16_t units[VORLASK5_DESNUMBER3_MAX];
  size_t n = vorlask5_desnumber3(code, units);
  char out[UNITS_TEXT_MAX + 1];
  char *p = out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      *p++ = ',';
    }
    unsigned v = units[i];
    int w = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
    for (int k = w - 1; k >= 0; --k) {
      p[k] = (char)('0' + v % 10);
      v /= 10;
    }
    p += w;
  }
  *p = 0;
  sqlite3_result_text(ctx, out, -1, SQLITE_TRANSIENT); /* -1: see result_utf8 */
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
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
  } functions[] = {
      {"vorlask5_number5", SQLITE_UTF8, number5},
      {"vorlask5_number3", SQLITE_UTF8, number3},
      {"vorlask5_number3_units", SQLITE_UTF8, number3_units},
      {"vorlask5_desnumber5", SQLITE_UTF8, desnumber5},
      {"vorlask5_desnumber3", SQLITE_UTF8, desnumber3},
      {"vorlask5_desnumber3", SQLITE_UTF16LE, desnumber3_utf16le},
      {"vorlask5_desnumber3", SQLITE_UTF16BE, desnumber3_utf16be},
      {"vorlask5_desnumber3_units", SQLITE_UTF8, desnumber3_units},
  };
  for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i) {
    int flags = functions[i].encoding | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function(db, functions[i].name, 1, flags, (void *)functions[i].name,
                                     functions[i].fn, 0, 0);
    if (rc != SQLITE_OK) {
      if (error) {
        *error = sqlite3_mprintf("vorlask5: cannot register %s: %s", functions[i].name,
                                 sqlite3_errmsg(db));
      }
      return rc;
    }
  }
  return SQLITE_OK;
}
