/* vorlask5.c -- the code-number conversions as PostgreSQL functions
 * (CREATE EXTENSION vorlask5; the SQL side is vorlask5--1.0.sql).
 *
 * Codes are bigint, or double precision and numeric values that are exactly
 * whole numbers within 64 bits. Wide texts go through UTF-8 in the server's
 * encoding; one that text cannot hold (a unit 0, a lone surrogate) is an
 * error pointing to the integer[] form of the _units functions.
 */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/float.h"
#include "utils/numeric.h"

#include "vorlask5/vorlask5.h"

PG_MODULE_MAGIC;

/* Longest UTF-8 form of a decoded wide text: three bytes a unit. */
#define UTF8_MAX (3 * VORLASK5_DESNUMBER3_MAX)
/* One more unit than a code holds, so an over-long text is seen as such. */
#define UNITS_KEPT (VORLASK5_NUMBER3_CAPACITY + 1)

static int64 code_from_float8(float8 d, const char *fn) {
  if (isnan(d)) {
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s: code NaN is not a number", fn)));
  }
  /* 2^63 itself is out: it is what 9223372036854775807 becomes as a double. */
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("%s: code %s is out of the 64-bit range", fn, float8out_internal(d))));
  }
  int64 code = (int64)d;
  if ((float8)code != d) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("%s: code %s is not a whole number", fn, float8out_internal(d))));
  }
  return code;
}

static int64 code_from_numeric(Numeric n, const char *fn) {
  if (numeric_is_nan(n)) {
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s: code NaN is not a number", fn)));
  }
  if (numeric_is_inf(n)) {
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("%s: code %s is out of the 64-bit range", fn, numeric_normalize(n))));
  }
  /* The exact decimal digits, without trailing zeros after the point:
   * "65", "-1.5", "100000000000000000000". */
  const char *s = numeric_normalize(n);
  const char *p = s + (*s == '-');
  uint64 a = 0;
  bool range = true;
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned digit = (unsigned)(*p - '0');
    if (a > (PG_UINT64_MAX - digit) / 10) {
      range = false;
      break;
    }
    a = a * 10 + digit;
  }
  if (strchr(s, '.')) {
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("%s: code %.40s%s is not a whole number", fn, s, strlen(s) > 40 ? "..." : "")));
  }
  if (!range || a > (*s == '-' ? (uint64)1 << 63 : ((uint64)1 << 63) - 1)) {
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("%s: code %.40s%s is out of the 64-bit range", fn, s,
                           strlen(s) > 40 ? "..." : "")));
  }
  return *s == '-' ? (int64)(0 - a) : (int64)a;
}

/* Decodes strict UTF-8 s[0..n) (no overlong forms, no surrogates, at most
 * U+10FFFF) into units, keeping the first UNITS_KEPT. Returns the number of
 * units, or -1 when s is not UTF-8. */
static int64 utf8_to_units(const unsigned char *s, int n, uint16 *units) {
  int64 count = 0;
  int i = 0;
  while (i < n) {
    uint32 b = s[i];
    uint32 cp;
    int extra;
    uint32 least;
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
      uint32 c = s[i + k];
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
        units[count] = (uint16)(0xD800 + (cp >> 10));
      }
      ++count;
      cp = 0xDC00 + (cp & 0x3FF);
    }
    if (count < UNITS_KEPT) {
      units[count] = (uint16)cp;
    }
    ++count;
    i += extra + 1;
  }
  return count;
}

/* Writes units[0..n) as UTF-8 at out[UTF8_MAX] and returns the length;
 * reports an error, naming fn and code, for what text cannot hold. */
static int units_to_utf8(const uint16 *u, size_t n, char *out, const char *fn, int64 code) {
  char *p = out;
  for (size_t i = 0; i < n; ++i) {
    uint32 cp = u[i];
    if (cp == 0) {
      ereport(ERROR, (errcode(ERRCODE_UNTRANSLATABLE_CHARACTER),
                      errmsg("%s: code " INT64_FORMAT " decodes to U+0000, which text cannot hold",
                             fn, code),
                      errhint("vorlask5_desnumber3_units gives its units as integer[].")));
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
        ++i;
      } else {
        ereport(ERROR, (errcode(ERRCODE_UNTRANSLATABLE_CHARACTER),
                        errmsg("%s: code " INT64_FORMAT
                               " decodes to a lone surrogate (unit %u), which text cannot hold",
                               fn, code, cp),
                        errhint("vorlask5_desnumber3_units gives its units as integer[].")));
      }
    }
    if (cp < 0x80) {
      *p++ = (char)cp;
    } else if (cp < 0x800) {
      *p++ = (char)(0xC0 | cp >> 6);
      *p++ = (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = (char)(0xE0 | cp >> 12);
      *p++ = (char)(0x80 | (cp >> 6 & 0x3F));
      *p++ = (char)(0x80 | (cp & 0x3F));
    } else {
      *p++ = (char)(0xF0 | cp >> 18);
      *p++ = (char)(0x80 | (cp >> 12 & 0x3F));
      *p++ = (char)(0x80 | (cp >> 6 & 0x3F));
      *p++ = (char)(0x80 | (cp & 0x3F));
    }
  }
  return (int)(p - out);
}

static Datum desnumber5(int64 code) {
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  size_t n = vorlask5_desnumber5(code, out);
  bytea *result = (bytea *)palloc(VARHDRSZ + n);
  SET_VARSIZE(result, VARHDRSZ + n);
  memcpy(VARDATA(result), out, n);
  PG_RETURN_BYTEA_P(result);
}

/* What a failed conversion to the server encoding is about, and the way out. */
struct conversion {
  const char *fn;
  int64 code;
};

static void conversion_context(void *arg) {
  const struct conversion *c = arg;
  errcontext("%s of code " INT64_FORMAT
             ", whose text this database's encoding cannot hold; vorlask5_desnumber3_units "
             "gives its units as integer[]",
             c->fn, c->code);
}

static Datum desnumber3(int64 code, const char *fn) {
  uint16 units[VORLASK5_DESNUMBER3_MAX];
  size_t n = vorlask5_desnumber3(code, units);
  char out[UTF8_MAX + 1];
  int len = units_to_utf8(units, n, out, fn, code);
  if (GetDatabaseEncoding() != PG_UTF8) {
    out[len] = '\0';
    struct conversion what = {fn, code};
    ErrorContextCallback callback = {error_context_stack, conversion_context, &what};
    error_context_stack = &callback;
    char *converted = pg_any_to_server(out, len, PG_UTF8); /* reports what it cannot convert */
    error_context_stack = callback.previous;
    PG_RETURN_TEXT_P(cstring_to_text(converted));
  }
  PG_RETURN_TEXT_P(cstring_to_text_with_len(out, len));
}

static Datum desnumber3_units(int64 code) {
  uint16 units[VORLASK5_DESNUMBER3_MAX];
  size_t n = vorlask5_desnumber3(code, units);
  Datum elements[VORLASK5_DESNUMBER3_MAX];
  for (size_t i = 0; i < n; ++i) {
    elements[i] = Int32GetDatum((int32)units[i]);
  }
  PG_RETURN_ARRAYTYPE_P(
      construct_array(elements, (int)n, INT4OID, sizeof(int32), true, TYPALIGN_INT));
}

PG_FUNCTION_INFO_V1(vorlask5_number5_bytea);
Datum vorlask5_number5_bytea(PG_FUNCTION_ARGS) {
  bytea *b = PG_GETARG_BYTEA_PP(0);
  PG_RETURN_INT64(vorlask5_number5((const unsigned char *)VARDATA_ANY(b), VARSIZE_ANY_EXHDR(b)));
}

PG_FUNCTION_INFO_V1(vorlask5_number3_text);
Datum vorlask5_number3_text(PG_FUNCTION_ARGS) {
  text *t = PG_GETARG_TEXT_PP(0);
  const char *s = VARDATA_ANY(t);
  int n = (int)VARSIZE_ANY_EXHDR(t);
  if (GetDatabaseEncoding() != PG_UTF8) {
    const char *converted = pg_server_to_any(s, n, PG_UTF8);
    if (converted != s) {
      n = (int)strlen(converted);
    }
    s = converted;
  }
  uint16 units[UNITS_KEPT];
  int64 count = utf8_to_units((const unsigned char *)s, n, units);
  if (count < 0) {
    ereport(ERROR, (errcode(ERRCODE_CHARACTER_NOT_IN_REPERTOIRE),
                    errmsg("vorlask5_number3: the text is not valid UTF-8")));
  }
  PG_RETURN_INT64(vorlask5_number3(units, (size_t)(count < UNITS_KEPT ? count : UNITS_KEPT)));
}

PG_FUNCTION_INFO_V1(vorlask5_number3_units_array);
Datum vorlask5_number3_units_array(PG_FUNCTION_ARGS) {
  ArrayType *a = PG_GETARG_ARRAYTYPE_P(0);
  if (ARR_NDIM(a) > 1) {
    ereport(ERROR, (errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
                    errmsg("vorlask5_number3_units: the units must be a one-dimensional array")));
  }
  if (array_contains_nulls(a)) {
    ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                    errmsg("vorlask5_number3_units: the units must not contain NULL")));
  }
  int count = ArrayGetNItems(ARR_NDIM(a), ARR_DIMS(a));
/* The server's own macro mixes int and size_t. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
  const int32 *values = (const int32 *)ARR_DATA_PTR(a);
#pragma GCC diagnostic pop
  uint16 units[UNITS_KEPT];
  for (int i = 0; i < count; ++i) {
    if (values[i] < 0 || values[i] > 0xFFFF) {
      ereport(ERROR,
              (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
               errmsg("vorlask5_number3_units: unit %d is out of range (0 to 65535)", values[i])));
    }
    if (i < UNITS_KEPT) {
      units[i] = (uint16)values[i];
    }
  }
  PG_RETURN_INT64(vorlask5_number3(units, (size_t)(count < UNITS_KEPT ? count : UNITS_KEPT)));
}

/* The decoders, each for a bigint, double precision and numeric code. */
#define VORLASK5_DECODER(name, call)                                                               \
  PG_FUNCTION_INFO_V1(vorlask5_##name##_int8);                                                     \
  Datum vorlask5_##name##_int8(PG_FUNCTION_ARGS) {                                                 \
    int64 code = PG_GETARG_INT64(0);                                                               \
    return call;                                                                                   \
  }                                                                                                \
  PG_FUNCTION_INFO_V1(vorlask5_##name##_float8);                                                   \
  Datum vorlask5_##name##_float8(PG_FUNCTION_ARGS) {                                               \
    int64 code = code_from_float8(PG_GETARG_FLOAT8(0), "vorlask5_" #name);                         \
    return call;                                                                                   \
  }                                                                                                \
  PG_FUNCTION_INFO_V1(vorlask5_##name##_numeric);                                                  \
  Datum vorlask5_##name##_numeric(PG_FUNCTION_ARGS) {                                              \
    int64 code = code_from_numeric(PG_GETARG_NUMERIC(0), "vorlask5_" #name);                       \
    return call;                                                                                   \
  }

VORLASK5_DECODER(desnumber5, desnumber5(code))
VORLASK5_DECODER(desnumber3, desnumber3(code, "vorlask5_desnumber3"))
VORLASK5_DECODER(desnumber3_units, desnumber3_units(code))
