/*
 * Round-trips five bytes and a UTF-16 surrogate pair through their integer codes, and returns 0
 * only if the checks at the end hold.
 */
#include <stdio.h>
#include <string.h>
#include <vorlask5/vorlask5.h>

int main(void) {
  int64_t code = vorlask5_number5((const unsigned char *)"12345", 5);
  unsigned char text[VORLASK5_DESNUMBER5_MAX];
  size_t n = vorlask5_desnumber5(code, text);
  printf("%lld -> %.*s\n", (long long)code, (int)n, (const char *)text);

  const uint16_t units[] = {0xD83D, 0xDE00}; /* U+1F600, a surrogate pair */
  uint16_t back[VORLASK5_DESNUMBER3_MAX];
  int64_t wide = vorlask5_number3(units, 2);
  size_t m = vorlask5_desnumber3(wide, back);
  printf("%lld -> %zu units\n", (long long)wide, m);
  /* Each byte fills three decimal digits: 49, 050, 051, 052, 053. */
  return code == 49050051052053 && n == 5 && memcmp(text, "12345", 5) == 0 && m == 2 ? 0 : 1;
}
