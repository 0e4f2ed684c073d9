// The calling thread's x87 control word, read and set directly.
#ifndef VORLASK5_DLL_TESTS_X87_H
#define VORLASK5_DLL_TESTS_X87_H

#include <cstdint>

inline std::uint16_t control_word() {
  std::uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void set_control_word(std::uint16_t cw) {
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

#endif
