/* capi_test.c -- the DuckDB extension in a program linked to libduckdb.so:
 * the documented cases, and random codes and texts of every kind, with NULLs
 * among them, held against the C API's own per-call results.
 *
 * usage: capi_test EXTENSION CASES_SQL MAJOR
 *   (MAJOR: the DuckDB major version expected, so that a run meant for
 *   another libduckdb.so cannot pass on the wrong one)
 */
#include <duckdb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

static int failures;

#define CHECK(cond, ...)                                                                           \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      fprintf(stderr, "FAIL %s:%d: ", __FILE__, __LINE__);                                         \
      fprintf(stderr, __VA_ARGS__);                                                                \
      fputc('\n', stderr);                                                                         \
      if (++failures > 20) {                                                                       \
        exit(1);                                                                                   \
      }                                                                                            \
    }                                                                                              \
  } while (0)

static duckdb_connection con;

static void run(const char *sql) {
  duckdb_result result;
  if (duckdb_query(con, sql, &result) == DuckDBError) {
    fprintf(stderr, "query failed: %s\n%s\n", duckdb_result_error(&result), sql);
    exit(1);
  }
  duckdb_destroy_result(&result);
}

/* --- Reading results ------------------------------------------------------ */

typedef struct column {
  const void *data;
  const uint64_t *validity;
} column;

static column column_of(duckdb_data_chunk chunk, idx_t k) {
  duckdb_vector v = duckdb_data_chunk_get_vector(chunk, k);
  column c = {duckdb_vector_get_data(v), duckdb_vector_get_validity(v)};
  return c;
}

static int is_null(column c, idx_t row) {
  return c.validity && !(c.validity[row / 64] >> (row % 64) & 1);
}

static const char *str_of(column c, idx_t row, size_t *n) {
  const duckdb_string_t *s = &((const duckdb_string_t *)c.data)[row];
  *n = s->value.inlined.length;
  return *n <= 12 ? s->value.inlined.inlined : s->value.pointer.ptr;
}

static int64_t int64_of(column c, idx_t row) {
  return ((const int64_t *)c.data)[row];
}

/* Runs sql and calls each(chunk, rows, state) for each chunk of its result. */
static void each_chunk(const char *sql, void (*each)(duckdb_data_chunk, idx_t, void *),
                       void *state) {
  duckdb_result result;
  if (duckdb_query(con, sql, &result) == DuckDBError) {
    fprintf(stderr, "query failed: %s\n%s\n", duckdb_result_error(&result), sql);
    exit(1);
  }
  duckdb_data_chunk chunk;
  while ((chunk = duckdb_fetch_chunk(result)) != NULL) {
    each(chunk, duckdb_data_chunk_get_size(chunk), state);
    duckdb_destroy_data_chunk(&chunk);
  }
  duckdb_destroy_result(&result);
}

/* --- The documented cases ------------------------------------------------- */

static void case_rows(duckdb_data_chunk chunk, idx_t rows, void *state) {
  int *seen = state;
  column op = column_of(chunk, 0), arg = column_of(chunk, 1), expected = column_of(chunk, 2),
         got = column_of(chunk, 3), ok = column_of(chunk, 4), text_ok = column_of(chunk, 5);
  for (idx_t r = 0; r < rows; ++r, ++*seen) {
    size_t n1, n2, n3, n4;
    const char *o = str_of(op, r, &n1), *a = str_of(arg, r, &n2), *e = str_of(expected, r, &n3);
    const char *g = is_null(got, r) ? "NULL" : str_of(got, r, &n4);
    if (is_null(got, r)) {
      n4 = 4;
    }
    int fine = !is_null(ok, r) && ((const bool *)ok.data)[r] &&
               (is_null(text_ok, r) || ((const bool *)text_ok.data)[r]);
    CHECK(fine, "%.*s(%.*s): wants %.*s, got %.*s (text %s)", (int)n1, o, (int)n2, a, (int)n3, e,
          (int)n4, g,
          is_null(text_ok, r)               ? "not tried"
          : ((const bool *)text_ok.data)[r] ? "ok"
                                            : "wrong");
  }
}

static void documented_cases(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    perror(path);
    exit(1);
  }
  static char script[1 << 16];
  size_t n = fread(script, 1, sizeof script - 1, f);
  fclose(f);
  script[n] = 0;
  /* Statements end with ';' at the end of a line; the last is the query. */
  char *query = script, *end;
  while ((end = strstr(query, ";\n")) != NULL && end[2] != 0) {
    end[1] = 0;
    run(query);
    query = end + 2;
  }
  int seen = 0;
  each_chunk(query, case_rows, &seen);
  CHECK(seen > 40, "only %d documented cases", seen);
  printf("documented cases: %d\n", seen);
}

/* --- Random values against the C API -------------------------------------- */

static uint64_t rng = 0x9E3779B97F4A7C15u;

static uint64_t next(void) {
  rng ^= rng << 13;
  rng ^= rng >> 7;
  rng ^= rng << 17;
  return rng;
}

enum { ROWS = 100000 };

/* A code of a random digit count (1 to 19), of either sign, now and then an
 * extreme. */
static int64_t random_code(void) {
  uint64_t r = next();
  if (r % 97 == 0) {
    return r & 1 ? INT64_MIN : INT64_MAX;
  }
  unsigned digits = 1 + (unsigned)(r >> 8) % 19;
  uint64_t limit = 1;
  for (unsigned k = 0; k < digits; ++k) {
    limit *= 10;
  }
  int64_t c = (int64_t)(next() % limit);
  return r & 2 ? -c : c;
}

static void decoded_rows(duckdb_data_chunk chunk, idx_t rows, void *state) {
  (void)state;
  column code = column_of(chunk, 0), bytes = column_of(chunk, 1), units = column_of(chunk, 2),
         text = column_of(chunk, 3);
  for (idx_t r = 0; r < rows; ++r) {
    if (is_null(code, r)) {
      CHECK(is_null(bytes, r) && is_null(units, r) && is_null(text, r), "NULL code, not NULL");
      continue;
    }
    int64_t c = int64_of(code, r);
    unsigned char want5[VORLASK5_DESNUMBER5_MAX];
    size_t n5 = vorlask5_desnumber5(c, want5), n;
    const char *got = str_of(bytes, r, &n);
    CHECK(!is_null(bytes, r) && n == n5 && memcmp(got, want5, n) == 0,
          "vorlask5_desnumber5(%lld) differs from the C API", (long long)c);

    uint16_t want3[VORLASK5_DESNUMBER3_MAX];
    size_t n3 = vorlask5_desnumber3(c, want3);
    char list[VORLASK5_FORM_MAX(VORLASK5_DESNUMBER3_MAX)];
    size_t len = vorlask5_write_unit_codes(want3, n3, list);
    got = str_of(units, r, &n);
    CHECK(!is_null(units, r) && n == len && memcmp(got, list, n) == 0,
          "vorlask5_desnumber3_units(%lld) differs from the C API", (long long)c);

    char utf8[VORLASK5_UTF8_MAX(VORLASK5_DESNUMBER3_MAX)];
    if (vorlask5_utf16_to_utf8(want3, n3, utf8, &len) == VORLASK5_OK) {
      got = str_of(text, r, &n);
      CHECK(!is_null(text, r) && n == len && memcmp(got, utf8, n) == 0,
            "vorlask5_desnumber3(%lld) differs from the C API", (long long)c);
    } else {
      CHECK(is_null(text, r), "vorlask5_desnumber3(%lld) holds a lone surrogate, not an error",
            (long long)c);
    }
  }
}

static void random_codes(void) {
  run("CREATE TABLE codes (id INTEGER, code BIGINT)");
  duckdb_appender appender;
  CHECK(duckdb_appender_create(con, NULL, "codes", &appender) == DuckDBSuccess, "appender");
  for (int i = 0; i < ROWS; ++i) {
    duckdb_append_int32(appender, i);
    if (next() % 10 == 0) {
      duckdb_append_null(appender);
    } else {
      duckdb_append_int64(appender, random_code());
    }
    duckdb_appender_end_row(appender);
  }
  duckdb_appender_destroy(&appender);
  /* TRY gives NULL where the function refuses: a lone surrogate. */
  each_chunk("SELECT code, vorlask5_desnumber5(code), vorlask5_desnumber3_units(code), "
             "TRY(vorlask5_desnumber3(code)) FROM codes ORDER BY id",
             decoded_rows, NULL);
}

/* A random byte text of 0 to 7 bytes (some too long), of bytes that are
 * often 0 or 255. */
static size_t random_bytes(unsigned char *out) {
  size_t n = next() % 8;
  for (size_t k = 0; k < n; ++k) {
    uint64_t r = next();
    out[k] = (unsigned char)(r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : r >> 8);
  }
  return n;
}

/* A random UTF-16 text of 0 to 5 units, lone surrogates among them. */
static size_t random_units(uint16_t *out) {
  size_t n = next() % 6;
  static const uint16_t picks[] = {0,      1,      65,     127,    0x80,   0x7FF,  0x800, 0xD800,
                                   0xDBFF, 0xDC00, 0xDFFF, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF};
  for (size_t k = 0; k < n; ++k) {
    uint64_t r = next();
    out[k] = r % 2 ? picks[(r >> 8) % (sizeof picks / sizeof picks[0])] : (uint16_t)(r >> 16);
  }
  return n;
}

typedef struct expected_codes {
  int64_t *number5, *number3;
  unsigned char *has_utf8, *too_long, *null;
} expected_codes;

static void encoded_rows(duckdb_data_chunk chunk, idx_t rows, void *state) {
  expected_codes *want = state;
  column id = column_of(chunk, 0), blob = column_of(chunk, 1), list = column_of(chunk, 2),
         text = column_of(chunk, 3), nulls = column_of(chunk, 4);
  for (idx_t r = 0; r < rows; ++r) {
    int32_t i = ((const int32_t *)id.data)[r];
    if (want->null[i]) {
      CHECK(is_null(blob, r) && is_null(list, r) && is_null(text, r) && is_null(nulls, r),
            "row %d: NULL texts, not NULL codes", i);
      continue;
    }
    CHECK(!is_null(blob, r) && int64_of(blob, r) == want->number5[i],
          "row %d: vorlask5_number5 of the BLOB differs from the C API", i);
    CHECK(!is_null(list, r) && int64_of(list, r) == want->number3[i],
          "row %d: vorlask5_number3_units differs from the C API", i);
    if (want->has_utf8[i]) {
      CHECK(!is_null(text, r) && int64_of(text, r) == want->number3[i],
            "row %d: vorlask5_number3 of the VARCHAR differs from the C API", i);
    }
    CHECK(is_null(nulls, r) == want->too_long[i], "row %d: 'null' gives %s", i,
          is_null(nulls, r) ? "NULL" : "a code");
  }
}

static void random_texts(void) {
  run("CREATE TABLE texts (id INTEGER, bytes BLOB, list VARCHAR, text VARCHAR)");
  duckdb_appender appender;
  CHECK(duckdb_appender_create(con, NULL, "texts", &appender) == DuckDBSuccess, "appender");
  expected_codes want = {malloc(ROWS * sizeof(int64_t)), malloc(ROWS * sizeof(int64_t)),
                         malloc(ROWS), malloc(ROWS), malloc(ROWS)};
  for (int i = 0; i < ROWS; ++i) {
    unsigned char bytes[8];
    uint16_t units[8];
    size_t n5 = random_bytes(bytes);
    size_t n3 = random_units(units);
    /* Both too long or neither, so that one 'null' column checks both. */
    if ((n5 > VORLASK5_NUMBER5_CAPACITY) != (n3 > VORLASK5_NUMBER3_CAPACITY)) {
      n5 = n5 > VORLASK5_NUMBER5_CAPACITY ? VORLASK5_NUMBER5_CAPACITY : n5;
      n3 = n3 > VORLASK5_NUMBER3_CAPACITY ? VORLASK5_NUMBER3_CAPACITY : n3;
    }
    want.number5[i] = vorlask5_number5(bytes, n5);
    want.number3[i] = vorlask5_number3(units, n3);
    want.too_long[i] = n5 > VORLASK5_NUMBER5_CAPACITY;
    want.null[i] = next() % 16 == 0;
    char list[VORLASK5_FORM_MAX(8) + 1], utf8[VORLASK5_UTF8_MAX(8) + 1];
    list[vorlask5_write_unit_codes(units, n3, list)] = 0;
    size_t len;
    want.has_utf8[i] = vorlask5_utf16_to_utf8(units, n3, utf8, &len) == VORLASK5_OK;
    duckdb_append_int32(appender, i);
    if (want.null[i]) {
      duckdb_append_null(appender);
      duckdb_append_null(appender);
      duckdb_append_null(appender);
      duckdb_appender_end_row(appender);
      continue;
    }
    duckdb_append_blob(appender, bytes, n5);
    duckdb_append_varchar(appender, list);
    if (want.has_utf8[i]) {
      duckdb_append_varchar_length(appender, utf8, len);
    } else {
      duckdb_append_null(appender);
    }
    duckdb_appender_end_row(appender);
  }
  duckdb_appender_destroy(&appender);
  each_chunk("SELECT id, vorlask5_number5(bytes, 'zero'), vorlask5_number3_units(list, 'zero'), "
             "vorlask5_number3(text, 'zero'), "
             "vorlask5_number5(bytes, 'null') + vorlask5_number3_units(list, 'null') "
             "FROM texts ORDER BY id",
             encoded_rows, &want);
  free(want.number5);
  free(want.number3);
  free(want.has_utf8);
  free(want.too_long);
  free(want.null);
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: capi_test EXTENSION CASES_SQL MAJOR\n");
    return 2;
  }
  const char *version = duckdb_library_version();
  char major[16];
  snprintf(major, sizeof major, "v%s.", argv[3]);
  if (strncmp(version, major, strlen(major)) != 0) {
    fprintf(stderr, "libduckdb.so is DuckDB %s, not %s\n", version, major);
    return 1;
  }
  printf("DuckDB %s\n", version);

  duckdb_config config;
  duckdb_create_config(&config);
  duckdb_set_config(config, "allow_unsigned_extensions", "true");
  duckdb_database db;
  char *error = NULL;
  if (duckdb_open_ext(NULL, &db, config, &error) == DuckDBError) {
    fprintf(stderr, "cannot open DuckDB: %s\n", error ? error : "?");
    return 1;
  }
  duckdb_destroy_config(&config);
  duckdb_connect(db, &con);
  char load[4096];
  snprintf(load, sizeof load, "LOAD '%s'", argv[1]);
  run(load);

  documented_cases(argv[2]);
  random_codes();
  random_texts();

  duckdb_disconnect(&con);
  duckdb_close(&db);
  printf("%s\n", failures ? "FAILED" : "all passed");
  return failures ? 1 : 0;
}
