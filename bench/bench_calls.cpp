// Calls one operation N times on 15-digit inputs, for counting instructions
// per call with valgrind --tool=callgrind: bench_calls OP N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vorlask5/vorlask5.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_calls number5|number3|desnumber5|desnumber3 N\n");
    return 2;
  }
  const char *op = argv[1];
  long n = std::atol(argv[2]);
  std::uint64_t sink = 0;
  unsigned char bytes[VORLASK5_DESNUMBER5_MAX] = {'1', '2', '3', '4', '5'};
  std::uint16_t units[VORLASK5_DESNUMBER3_MAX] = {65535, 8364, 65};
  for (long i = 0; i < n; ++i) {
    auto k = static_cast<unsigned>(i);
    if (std::strcmp(op, "number5") == 0) {
      bytes[4] = static_cast<unsigned char>(k);
      sink += static_cast<std::uint64_t>(vorlask5_number5(bytes, 5));
    } else if (std::strcmp(op, "number3") == 0) {
      units[2] = static_cast<std::uint16_t>(k);
      sink += static_cast<std::uint64_t>(vorlask5_number3(units, 3));
    } else if (std::strcmp(op, "desnumber5") == 0) {
      sink += vorlask5_desnumber5(255255255255255 - k, bytes);
    } else {
      sink += vorlask5_desnumber3(655356553565535 - k, units);
    }
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sink));
  return 0;
}
