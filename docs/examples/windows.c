/*
 * Encodes and decodes through BSTRs; the caller frees the strings the decoders return as well as
 * its own.
 */
#include <windows.h>

#include <oleauto.h>
#include <stdint.h>
#include <stdio.h>

#include "Vorlask5.h"

int main(void) {
  /* number5 takes the address of the variable that holds the BSTR. */
  BSTR text = SysAllocStringByteLen("12345", 5);
  double code = number5(&text);
  SysFreeString(text);
  printf("number5 12345 = %.0f\n", code);

  /* The 14-digit code is below 2^53, so the double held it exactly. */
  int64_t n = (int64_t)code;
  BSTR bytes = desnumber5(&n);
  if (bytes == NULL) {
    return 1; /* out of memory */
  }
  /* SysStringLen counts whole OLECHARs and would give 2 for these five bytes. */
  printf("desnumber5 = %.*s\n", (int)SysStringByteLen(bytes), (const char *)bytes);
  SysFreeString(bytes);

  double euro = number3(L"\u20AC");
  int64_t e = (int64_t)euro;
  BSTR wide = desnumber3(&e);
  printf("number3 euro = %.0f, back as %u units, U+%04X\n", euro, SysStringLen(wide), wide[0]);
  SysFreeString(wide);
  return 0;
}
