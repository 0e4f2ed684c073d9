/* vorlask5.c -- the code-number conversions as PostgreSQL functions
 * (CREATE EXTENSION vorlask5; the SQL side is vorlask5--1.0.sql and the
 * updates after it).
 *
 * A text too long for a code is an error from 2.0 on, or the code 0 with
 * the errors word 'zero' and NULL with 'null'. A database keeps the
 * functions of its extension version until ALTER EXTENSION vorlask5 UPDATE,
 * so 1.1's encoders stay here as they were, 0 for such a text, and 2.0's
 * are new C functions beside them.
 *
 * Codes are bigint; numeric and text values that are exactly whole numbers
 * within 64 bits (text in the library's code grammar, read exactly: an
 * untyped literal or parameter takes this route); or double precision
 * values that are whole and below 2^53 in magnitude, above which a double
 * may already be rounded. Wide texts go through UTF-8 in the server's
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

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

/* Each SQL-callable function unpacks its argument into plain C values, calls the library and wraps
   the result as a Datum. Decoders first bring the code to int64 through one of the code_from_*
   readers, then share desnumber5, desnumber3 or desnumber3_units whatever the argument's SQL type.
   Encoders go the other way, from a bytea, a text or an integer array to a bigint. Bad input
   leaves through ereport(ERROR), which does not return, so code after such a call may rely on the
   check having passed. No state is kept between calls. */
PG_MODULE_MAGIC;

/* One more unit than a code holds, so an over-long text is seen as such. */
#define UNITS_KEPT (VORLASK5_NUMBER3_CAPACITY + 1)
/* Codes quoted in messages are cut to this many bytes. */
#define QUOTED_MAX 40

/* Returns only when the library accepts d; the breaks and the final return 0 are never reached,
   because ereport(ERROR) jumps out. fn is the SQL function's name, which starts the message. For
   example 1.5 is refused as not whole, and 9007199254740992 (2^53) as inexact although it is
   whole. */
static int64 code_from_float8(float8 d, const char *fn) {
  int64 code;
  switch (vorlask5_code_from_double(d, &code)) {
  case VORLASK5_OK:
    return code;
  case VORLASK5_CODE_NOT_WHOLE:
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("%s: code %s is not a whole number", fn, float8out_internal(d))));
    break;
  case VORLASK5_CODE_INEXACT:
    ereport(ERROR,
            (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
             errmsg("%s: double precision code %s is 2^53 or more in magnitude, where a double "
                    "may already be rounded",
                    fn, float8out_internal(d)),
             errhint("Give the code as bigint, numeric or text.")));
    break;
  default:
    /* NaN is told apart before the range message, which is meant for the infinities. */
    if (isnan(d)) {
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("%s: code NaN is not a number", fn)));
    }
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("%s: code %s is out of the 64-bit range", fn, float8out_internal(d))));
  }
  return 0;
}

/* Reads s[0..n), a code written as text (a text argument, quoted in
 * messages, or a numeric's exact digits), in the library's code grammar. */
static int64 code_from_chars(const char *s, int n, bool is_text, const char *fn) {
  int64 code;
  vorlask5_status status = vorlask5_read_code(s, (size_t)n, &code);
  if (status == VORLASK5_OK) {
    return code;
  }
  /* s need not end in a NUL, so the messages print it by length. The cut falls between characters
     of the server encoding, so a message never holds half a character. */
  int shown = pg_mbcliplen(s, n, QUOTED_MAX);
  const char *what = is_text ? "text code \"" : "code ";
  /* The closing mark shows whether the quote was cut: a text of 50 digits appears as its first 40,
     then a quote mark and three dots, while a numeric of that length gets the dots alone. */
  const char *end = shown < n ? (is_text ? "\"..." : "...") : (is_text ? "\"" : "");
  if (status == VORLASK5_CODE_RANGE) {
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                    errmsg("%s: %s%.*s%s is out of the 64-bit range", fn, what, shown, s, end)));
  }
  if (status == VORLASK5_CODE_NOT_WHOLE) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("%s: %s%.*s%s is not a whole number", fn, what, shown, s, end)));
  }
  ereport(ERROR, (errcode(ERRCODE_INVALID_TEXT_REPRESENTATION),
                  errmsg("%s: %s%.*s%s is not a number", fn, what, shown, s, end),
                  errhint("A code written as text is an optional sign, digits with an optional "
                          "fraction and an optional exponent, with no blanks, and exactly a whole "
                          "number within 64 bits.")));
  return 0;
}

/* Goes through the decimal digits rather than a cast to bigint, which would round: 1.5 is refused
   instead of becoming 2, while 65.00 normalizes to "65" and is accepted. NaN and the infinities
   have no digits to read, so they are handled first. */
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
  return code_from_chars(s, (int)strlen(s), false, fn);
}

/* The _ANY macros accept both the short and the full varlena header, so t may be the packed value
   that PG_GETARG_TEXT_PP returns. */
static int64 code_from_text(text *t, const char *fn) {
  return code_from_chars(VARDATA_ANY(t), (int)VARSIZE_ANY_EXHDR(t), true, fn);
}

static Datum desnumber5(int64 code) {
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  /* The text is built on the stack at its largest size, then copied into a palloc'd bytea of the
     exact size. The size stored in the header counts the header itself: 3 bytes of data give
     VARHDRSZ + 3. */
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

/* The server calls this while it reports an error raised during the conversion. It only adds a
   context line; the error's own message and code stay the server's. */
static void conversion_context(void *arg) {
  const struct conversion *c = arg;
  errcontext("%s of code " INT64_FORMAT
             ", whose text this database's encoding cannot hold; vorlask5_desnumber3_units "
             "gives its units as integer[]",
             c->fn, c->code);
}

/* Decodes to UTF-16 units, turns them into UTF-8, refuses what text cannot hold, and converts to
   the database's encoding last. The extra byte in out is for the terminator that the conversion
   branch writes. */
static Datum desnumber3(int64 code, const char *fn) {
  uint16 units[VORLASK5_DESNUMBER3_MAX];
  size_t n = vorlask5_desnumber3(code, units);
  char out[VORLASK5_UTF8_MAX(VORLASK5_DESNUMBER3_MAX) + 1];
  size_t len;
  /* On failure len is the index of the offending unit, not a byte count, which is why the message
     reads units[len]. */
  if (vorlask5_utf16_to_utf8(units, n, out, &len) != VORLASK5_OK) {
    ereport(ERROR, (errcode(ERRCODE_UNTRANSLATABLE_CHARACTER),
                    errmsg("%s: code " INT64_FORMAT
                           " decodes to a lone surrogate (unit %u), which text cannot hold",
                           fn, code, units[len]),
                    errhint("vorlask5_desnumber3_units gives its units as integer[].")));
  }
  bool nul = false;
  for (size_t i = 0; i < n; ++i) {
    nul |= units[i] == 0;
  }
  if (nul) {
    ereport(ERROR, (errcode(ERRCODE_UNTRANSLATABLE_CHARACTER),
                    errmsg("%s: code " INT64_FORMAT " decodes to U+0000, which text cannot hold",
                           fn, code),
                    errhint("vorlask5_desnumber3_units gives its units as integer[].")));
  }
  /* The terminator is needed because pg_any_to_server can hand back its input unconverted, for
     instance when the text is empty, and cstring_to_text measures with strlen. A unit 0 would end
     the text early there, so it has to be refused before this point. */
  if (GetDatabaseEncoding() != PG_UTF8) {
    out[len] = '\0';
    struct conversion what = {fn, code};
    /* The callback and its argument live in this stack frame, so the previous handler must be
       restored before returning, or a later error would call through a dead frame. If the
       conversion itself fails, the server's error recovery resets the stack. */
    ErrorContextCallback callback = {error_context_stack, conversion_context, &what};
    error_context_stack = &callback;
    char *converted = pg_any_to_server(out, (int)len, PG_UTF8); /* reports what it cannot convert */
    error_context_stack = callback.previous;
    PG_RETURN_TEXT_P(cstring_to_text(converted));
  }
  PG_RETURN_TEXT_P(cstring_to_text_with_len(out, (int)len));
}

/* Accepts every unit, including 0 and lone surrogates, since no text is made. Elements are int4
   because a unit such as 0xD800 (55296) does not fit a signed smallint. */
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

/* The errors word of a 2.0 encoder's call: its second argument, or 'raise'
 * when it has none. A NULL word is an error, not a NULL result, so that a
 * missing word never quietly turns every code into NULL. */
static vorlask5_errors errors_arg(FunctionCallInfo fcinfo, const char *fn) {
  if (PG_NARGS() < 2) {
    return VORLASK5_ERRORS_RAISE;
  }
  /* A literal word is read once a query: the call keeps a pointer to one
   * of the three words' values. Only a literal: a PL/pgSQL variable is a
   * parameter whose value changes while the call is kept. */
  static const vorlask5_errors kept[] = {VORLASK5_ERRORS_RAISE, VORLASK5_ERRORS_ZERO,
                                         VORLASK5_ERRORS_NULL};
  if (fcinfo->flinfo->fn_extra) {
    return *(const vorlask5_errors *)fcinfo->flinfo->fn_extra;
  }
  if (PG_ARGISNULL(1)) {
    ereport(ERROR,
            (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED), errmsg("%s: the errors argument is NULL", fn),
             errhint("Give 'raise' (an error), 'zero' (the code 0) or 'null' (NULL) for a "
                     "text too long for a code.")));
  }
  text *word = PG_GETARG_TEXT_PP(1);
  const char *s = VARDATA_ANY(word);
  int n = (int)VARSIZE_ANY_EXHDR(word);
  vorlask5_errors errors;
  if (vorlask5_read_errors(s, (size_t)n, &errors) != VORLASK5_OK) {
    int shown = pg_mbcliplen(s, n, QUOTED_MAX);
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("%s: errors must be 'raise', 'zero' or 'null', not '%.*s'%s", fn, shown,
                           s, shown < n ? "..." : ""),
                    errhint("'raise' makes a text too long for a code an error, 'zero' gives "
                            "the code 0, 'null' gives NULL.")));
  }
  Node *call = fcinfo->flinfo->fn_expr;
  if (call && IsA(call, FuncExpr) && list_length(((FuncExpr *)call)->args) == 2 &&
      IsA(lsecond(((FuncExpr *)call)->args), Const)) {
    fcinfo->flinfo->fn_extra = (void *)&kept[errors];
  }
  return errors;
}

/* The error for a text too long for a code: what it is (quoted, as far as
 * it is shown), its length and the limit, and the other two words. */
static void too_long(const char *fn, const char *what, size_t length, const char *unit,
                     int capacity) {
  ereport(ERROR,
          (errcode(ERRCODE_STRING_DATA_RIGHT_TRUNCATION),
           errmsg("%s: %s is %zu %s long, more than the %d a code holds", fn, what, length, unit,
                  capacity),
           errhint("%s(x, 'zero') gives the code 0 for such a text, %s(x, 'null') NULL.", fn, fn)));
}

/* number5 of a bytea: 1.1's, with 0 for a text too long, and 2.0's, by the
 * errors rule. */
static bool number5_of(FunctionCallInfo fcinfo, vorlask5_errors errors, int64 *code) {
  bytea *b = PG_GETARG_BYTEA_PP(0);
  const unsigned char *bytes = (const unsigned char *)VARDATA_ANY(b);
  size_t n = VARSIZE_ANY_EXHDR(b);
  int64_t result = 0;
  if (vorlask5_number5_checked(bytes, n, errors, &result) == VORLASK5_OK) {
    *code = result;
    return true;
  }
  if (errors == VORLASK5_ERRORS_NULL) {
    return false;
  }
  /* The first bytes in bytea's own hex form. */
  enum { SHOWN = QUOTED_MAX / 2 };
  static const char hex[] = "0123456789abcdef";
  char what[sizeof "bytea '\\x'..." + 2 * SHOWN];
  size_t k = n < SHOWN ? n : SHOWN;
  char *p = what + sprintf(what, "bytea '\\x");
  for (size_t i = 0; i < k; ++i) {
    *p++ = hex[bytes[i] >> 4];
    *p++ = hex[bytes[i] & 15];
  }
  strcpy(p, k < n ? "'..." : "'");
  too_long("vorlask5_number5", what, n, "bytes", VORLASK5_NUMBER5_CAPACITY);
  return false;
}

/* The UTF-16 units of a text argument, the first UNITS_KEPT of them into
 * units; returns how many it has in all. */
static size_t text_units_of(text *t, uint16 *units) {
  const char *s = VARDATA_ANY(t);
  int n = (int)VARSIZE_ANY_EXHDR(t);
  if (GetDatabaseEncoding() != PG_UTF8) {
    const char *converted = pg_server_to_any(s, n, PG_UTF8);
    if (converted != s) {
      n = (int)strlen(converted);
    }
    s = converted;
  }
  size_t count;
  if (vorlask5_utf8_to_utf16(s, (size_t)n, units, UNITS_KEPT, &count) != VORLASK5_OK) {
    ereport(ERROR, (errcode(ERRCODE_CHARACTER_NOT_IN_REPERTOIRE),
                    errmsg("vorlask5_number3: the text is not valid UTF-8 (at byte %zu)", count),
                    errhint("vorlask5_number3_units takes any units as integer[].")));
  }
  return count;
}

/* The units of an integer[] argument, the first UNITS_KEPT of them into
 * units; returns how many it has in all. */
static size_t array_units_of(ArrayType *a, uint16 *units) {
  if (ARR_NDIM(a) > 1) {
    ereport(ERROR, (errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
                    errmsg("vorlask5_number3_units: the units must be a one-dimensional array")));
  }
  int count = ArrayGetNItems(ARR_NDIM(a), ARR_DIMS(a));
/* The server's own macros mix int and size_t. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
  /* Positions are told as the array's own subscripts. */
  int first = ARR_NDIM(a) == 1 ? ARR_LBOUND(a)[0] : 1;
  const bits8 *nulls = ARR_NULLBITMAP(a);
  const int32 *values = (const int32 *)ARR_DATA_PTR(a);
#pragma GCC diagnostic pop
  for (int i = 0; nulls && i < count; ++i) {
    if (!(nulls[i / 8] & (1 << i % 8))) {
      ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
                      errmsg("vorlask5_number3_units: the units must not contain NULL (units[%d] "
                             "is NULL)",
                             first + i)));
    }
  }
  for (int i = 0; i < count; ++i) {
    if (values[i] < 0 || values[i] > 0xFFFF) {
      ereport(ERROR,
              (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
               errmsg("vorlask5_number3_units: unit %d (units[%d]) is out of range (0 to 65535)",
                      values[i], first + i)));
    }
    if (i < UNITS_KEPT) {
      units[i] = (uint16)values[i];
    }
  }
  return (size_t)count;
}

/* number3 of the units a text or an array has, by the errors rule; s[0..n)
 * is the text as the server holds it, or NULL for an array. */
static bool number3_of(const uint16 *units, size_t count, vorlask5_errors errors, const char *fn,
                       const char *s, int n, int64 *code) {
  int64_t result = 0;
  if (vorlask5_number3_checked(units, count, errors, &result) == VORLASK5_OK) {
    *code = result;
    return true;
  }
  if (errors != VORLASK5_ERRORS_NULL) {
    /* A text quoted as far as it is shown, cut between characters. */
    int shown = s ? pg_mbcliplen(s, n, QUOTED_MAX) : 0;
    too_long(fn, s ? psprintf("text '%.*s'%s", shown, s, shown < n ? "..." : "") : "the integer[]",
             count, "UTF-16 units", VORLASK5_NUMBER3_CAPACITY);
  }
  return false;
}

/* 1.1's encoders, which a database keeps until ALTER EXTENSION vorlask5
 * UPDATE: a text too long for a code gives 0. */

PG_FUNCTION_INFO_V1(vorlask5_number5_bytea);
Datum vorlask5_number5_bytea(PG_FUNCTION_ARGS) {
  int64 code = 0;
  number5_of(fcinfo, VORLASK5_ERRORS_ZERO, &code);
  PG_RETURN_INT64(code);
}

PG_FUNCTION_INFO_V1(vorlask5_number3_text);
Datum vorlask5_number3_text(PG_FUNCTION_ARGS) {
  uint16 units[UNITS_KEPT];
  size_t count = text_units_of(PG_GETARG_TEXT_PP(0), units);
  PG_RETURN_INT64(vorlask5_number3(units, count < UNITS_KEPT ? count : UNITS_KEPT));
}

PG_FUNCTION_INFO_V1(vorlask5_number3_units_array);
Datum vorlask5_number3_units_array(PG_FUNCTION_ARGS) {
  uint16 units[UNITS_KEPT];
  size_t count = array_units_of(PG_GETARG_ARRAYTYPE_P(0), units);
  PG_RETURN_INT64(vorlask5_number3(units, count < UNITS_KEPT ? count : UNITS_KEPT));
}

/* 2.0's encoders, for one argument (STRICT: 'raise') and for two, the
 * second the errors word (not STRICT, so that a NULL word is refused). */

PG_FUNCTION_INFO_V1(vorlask5_number5_bytea_2_0);
Datum vorlask5_number5_bytea_2_0(PG_FUNCTION_ARGS) {
  vorlask5_errors errors = errors_arg(fcinfo, "vorlask5_number5");
  int64 code;
  if (PG_ARGISNULL(0) || !number5_of(fcinfo, errors, &code)) {
    PG_RETURN_NULL();
  }
  PG_RETURN_INT64(code);
}

PG_FUNCTION_INFO_V1(vorlask5_number3_text_2_0);
Datum vorlask5_number3_text_2_0(PG_FUNCTION_ARGS) {
  vorlask5_errors errors = errors_arg(fcinfo, "vorlask5_number3");
  if (PG_ARGISNULL(0)) {
    PG_RETURN_NULL();
  }
  text *t = PG_GETARG_TEXT_PP(0);
  uint16 units[UNITS_KEPT];
  size_t count = text_units_of(t, units);
  int64 code;
  if (!number3_of(units, count, errors, "vorlask5_number3", VARDATA_ANY(t),
                  (int)VARSIZE_ANY_EXHDR(t), &code)) {
    PG_RETURN_NULL();
  }
  PG_RETURN_INT64(code);
}

PG_FUNCTION_INFO_V1(vorlask5_number3_units_array_2_0);
Datum vorlask5_number3_units_array_2_0(PG_FUNCTION_ARGS) {
  vorlask5_errors errors = errors_arg(fcinfo, "vorlask5_number3_units");
  if (PG_ARGISNULL(0)) {
    PG_RETURN_NULL();
  }
  uint16 units[UNITS_KEPT];
  size_t count = array_units_of(PG_GETARG_ARRAYTYPE_P(0), units);
  int64 code;
  if (!number3_of(units, count, errors, "vorlask5_number3_units", NULL, 0, &code)) {
    PG_RETURN_NULL();
  }
  PG_RETURN_INT64(code);
}

/* The decoders, each for a bigint, double precision, numeric and text code. */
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
  }                                                                                                \
  PG_FUNCTION_INFO_V1(vorlask5_##name##_text);                                                     \
  Datum vorlask5_##name##_text(PG_FUNCTION_ARGS) {                                                 \
    int64 code = code_from_text(PG_GETARG_TEXT_PP(0), "vorlask5_" #name);                          \
    return call;                                                                                   \
  }

/* Each use defines four functions, here vorlask5_desnumber5_int8, _float8, _numeric and _text. The
   second argument is pasted into each body and must refer to the local variable named code. The
   SQL scripts bind to these symbols, so renaming the first argument changes both the symbols and
   the name shown in error messages. */
VORLASK5_DECODER(desnumber5, desnumber5(code))
VORLASK5_DECODER(desnumber3, desnumber3(code, "vorlask5_desnumber3"))
VORLASK5_DECODER(desnumber3_units, desnumber3_units(code))
