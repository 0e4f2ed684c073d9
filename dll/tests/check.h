// A minimal checker for the Windows test programs (no test framework is
// available for the cross build): CHECK counts, prints failures, and
// check_summary prints "N passed, N failed" and gives the exit status.
#pragma once

#include <cstdio>

inline int g_checks_passed = 0;
inline int g_checks_failed = 0;

#define CHECK(cond, ...)                                                                           \
  do {                                                                                             \
    if (cond) {                                                                                    \
      ++g_checks_passed;                                                                           \
    } else {                                                                                       \
      ++g_checks_failed;                                                                           \
      std::printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);                                  \
      std::printf(__VA_ARGS__);                                                                    \
      std::printf("\n");                                                                           \
    }                                                                                              \
  } while (0)

inline int check_summary(const char *program) {
  std::printf("%s: %d passed, %d failed\n", program, g_checks_passed, g_checks_failed);
  std::fflush(stdout);
  return g_checks_failed == 0 ? 0 : 1;
}
