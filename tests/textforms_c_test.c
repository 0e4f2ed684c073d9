/* textforms.h from plain C: it compiles as C99 with -pedantic, and a few
 * calls give what the C++ tests check in depth. */
#include <stdio.h>
#include <string.h>

#include "vorlask5/textforms.h"

/* Runs a fixed series of calls through the number readers, the streaming readers, the UTF
   converters, the writers and the checked encoders, comparing each status and result with a known
   value. A failed check is printed and counted but does not stop the run, and the count decides
   the exit status. The checks share their buffers, so some depend on what an earlier one left
   there. */
static int failures = 0;

static void expect(int ok, const char *what) {
  if (!ok) {
    printf("FAIL %s\n", what);
    ++failures;
  }
}

int main(void) {
  int64_t code = 0;
  size_t count = 0;
  char text[VORLASK5_FORM_MAX(VORLASK5_DESNUMBER3_MAX)];
  uint16_t units[VORLASK5_NUMBER3_CAPACITY + 1];
  unsigned char bytes[VORLASK5_NUMBER5_CAPACITY + 1];
  vorlask5_code_reader reader;
  vorlask5_text_reader text_reader;

  expect(vorlask5_read_code(".65e2", 5, &code) == VORLASK5_OK && code == 65, "read_code");
  expect(vorlask5_read_code("6.5", 3, &code) == VORLASK5_CODE_NOT_WHOLE, "not whole");
  vorlask5_code_reader_init(&reader);
  /* The cut falls inside the digits, so the reader must carry its state across feeds:
     9.223372036854775808 has 18 decimals, and e18 makes it exactly INT64_MIN. */
  vorlask5_code_reader_feed(&reader, "-9.2233720368547758", 19);
  vorlask5_code_reader_feed(&reader, "08e18", 5);
  expect(vorlask5_code_reader_finish(&reader, &code) == VORLASK5_OK && code == INT64_MIN,
         "code reader");
  /* From 2^53 on a double no longer pins down one integer, since 2^53 + 1 rounds to this same
     value. */
  expect(vorlask5_code_from_double(9007199254740992.0, &code) == VORLASK5_CODE_INEXACT, "2^53");
  expect(vorlask5_write_int64(INT64_MIN, text) == 20 &&
             memcmp(text, "-9223372036854775808", 20) == 0,
         "write_int64");
  /* One, three and four bytes give 1 + 1 + 2 units, the last two a surrogate pair, which exactly
     fills the room of 4. */
  expect(vorlask5_utf8_to_utf16("A\xe2\x82\xac\xf0\x9f\x98\x80", 8, units, 4, &count) ==
                 VORLASK5_OK &&
             count == 4 && units[1] == 8364 && units[2] == 0xD83D,
         "utf8_to_utf16");
  units[0] = 65;
  units[1] = 0xD83D;
  /* On this error count is the index of the unpaired unit, here 1, just after the A. */
  expect(vorlask5_utf16_to_utf8(units, 2, text, &count) == VORLASK5_LONE_SURROGATE && count == 1,
         "lone surrogate");
  vorlask5_text_reader_init_bytes(&text_reader, VORLASK5_FORM_CODES, bytes, sizeof bytes);
  vorlask5_text_reader_feed(&text_reader, "65,0", 4);
  vorlask5_text_reader_feed(&text_reader, ",66", 3);
  expect(vorlask5_text_reader_finish(&text_reader, &count) == VORLASK5_OK && count == 3 &&
             bytes[2] == 66,
         "code list");
  /* Needs the bytes 65, 0, 66 left by the code list above; the zero byte becomes the four
     characters \x00, so 1 + 4 + 1 = 6. */
  expect(vorlask5_write_byte_escapes(bytes, 3, text) == 6 && memcmp(text, "A\\x00B", 6) == 0,
         "escape form");
  expect(strcmp(vorlask5_status_text(VORLASK5_BAD_UTF8), "invalid UTF-8") == 0, "status text");
  {
    vorlask5_errors errors = VORLASK5_ERRORS_RAISE;
    expect(vorlask5_read_errors("null", 4, &errors) == VORLASK5_OK &&
               errors == VORLASK5_ERRORS_NULL && strcmp(vorlask5_errors_word(errors), "null") == 0,
           "errors word");
    /* A sentinel: the raising call must leave it alone, and the zero mode below must overwrite it. */
    code = 7;
    expect(vorlask5_number5_checked(bytes, 6, VORLASK5_ERRORS_RAISE, &code) == VORLASK5_TOO_LONG &&
               code == 7,
           "too long");
    expect(vorlask5_number3_checked(units, 4, VORLASK5_ERRORS_ZERO, &code) == VORLASK5_OK &&
               code == 0,
           "too long under zero");
  }
  printf("textforms from C: %d failed\n", failures);
  /* Reduced to 0 or 1, so no count can be cut down to a zero exit status. */
  return failures != 0;
}
