// Calls one operation N times, for counting instructions per call with
// valgrind --tool=callgrind: bench_calls OP N [FIRST-CODE]. The decoders take
// the codes FIRST-CODE - i (default: 15 digits), the encoders texts of full
// capacity. Two runs with different N give the cost of one call as the
// difference of their totals over the difference of N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vorlask5/vorlask5.h"

namespace {

std::uint64_t run_number5(long n, long long) {
  std::uint64_t sink = 0;
  unsigned char text[VORLASK5_NUMBER5_CAPACITY] = {'1', '2', '3', '4', '5'};
  for (long i = 0; i < n; ++i) {
    text[4] = static_cast<unsigned char>(i);
    sink += static_cast<std::uint64_t>(vorlask5_number5(text, sizeof text));
  }
  return sink;
}

std::uint64_t run_number3(long n, long long) {
  std::uint64_t sink = 0;
  std::uint16_t text[VORLASK5_NUMBER3_CAPACITY] = {65535, 8364, 65};
  for (long i = 0; i < n; ++i) {
    text[2] = static_cast<std::uint16_t>(i);
    sink += static_cast<std::uint64_t>(vorlask5_number3(text, 3));
  }
  return sink;
}

std::uint64_t run_desnumber5(long n, long long first) {
  std::uint64_t sink = 0;
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  for (long i = 0; i < n; ++i) {
    sink += vorlask5_desnumber5(first - i, out) + out[0];
  }
  return sink;
}

std::uint64_t run_desnumber3(long n, long long first) {
  std::uint64_t sink = 0;
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  for (long i = 0; i < n; ++i) {
    sink += vorlask5_desnumber3(first - i, out) + out[0];
  }
  return sink;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: bench_calls number5|number3|desnumber5|desnumber3 N [FIRST-CODE]\n");
    return 2;
  }
  const char *op = argv[1];
  long n = std::atol(argv[2]);
  long long first = argc == 4 ? std::atoll(argv[3]) : 0;
  std::uint64_t sink;
  if (std::strcmp(op, "number5") == 0) {
    sink = run_number5(n, first);
  } else if (std::strcmp(op, "number3") == 0) {
    sink = run_number3(n, first);
  } else if (std::strcmp(op, "desnumber5") == 0) {
    sink = run_desnumber5(n, argc == 4 ? first : 255255255255255);
  } else {
    sink = run_desnumber3(n, argc == 4 ? first : 655356553565535);
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sink));
  return 0;
}
