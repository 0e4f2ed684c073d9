// What every test group of dll_test stands on: the loaded DLL and its four
// exports, calls through the convention-checking thunk, text-handle helpers
// and the core linked into the program for comparison.
#ifndef VORLASK5_DLL_TESTS_HARNESS_H
#define VORLASK5_DLL_TESTS_HARNESS_H

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <vector>

#include "thunk.h"

using Codes = std::vector<unsigned>;

// The DLL and its exports, found by name once the program has loaded it.
struct Dll {
  HMODULE module = nullptr;
  void *number5 = nullptr;
  void *number3 = nullptr;
  void *desnumber5 = nullptr;
  void *desnumber3 = nullptr;
};

// Loads the DLL at path and looks up its exports; false (and a failed
// check) when that does not work. Only main calls it, before any group.
bool load_dll(const char *path);
// The DLL loaded by load_dll; read-only for the test groups.
const Dll &dll();
// Calls so far that broke the calling convention (checked at the end).
int convention_failures();

// Calls an encoder through the thunk, checking the convention; its result.
double encode_call(void *fn, const void *arg);
// Calls a decoder through the thunk, checking the convention; the handle.
BSTR decode_call(void *fn, const std::int64_t *code);

// The exports through the thunk, with checks that the argument is only read.
double call_number5(BSTR text);
double call_number3(const Codes &text); // passed as a zero-terminated copy
Codes call_desnumber5(std::int64_t code);
Codes call_desnumber3(std::int64_t code);

// Text handles: a byte text made with SysAllocStringByteLen, and the
// characters of a decoder's result (which it releases).
BSTR byte_string(const Codes &codes);
Codes handle_text(BSTR s, bool wide);

// The core linked into this program, for comparison.
Codes native5(std::int64_t code);
Codes native3(std::int64_t code);

#endif
