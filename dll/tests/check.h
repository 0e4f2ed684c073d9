// A minimal checker for the Windows test programs: CHECK counts, prints
// failures, and check_summary prints "N passed, N failed" and gives the exit
// status. Not GoogleTest (Debian ships its sources, but it would be one more
// library to cross-build for both Windows targets): these are small,
// statically linked programs whose checks sit right around assembly thunks
// and import-table patches, where a failed check must report and carry on,
// never throw.
#ifndef VORLASK5_DLL_TESTS_CHECK_H
#define VORLASK5_DLL_TESTS_CHECK_H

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

#endif
