/* A caller built the way MSVC builds one: clang for the *-pc-windows-msvc
 * targets, linked by lld-link against Vorlask5.lib, with no C runtime (none
 * is installed here), so the Windows declarations it needs are written out.
 * Exits 0 when every call gives the documented result. */
#include <stdint.h>

#if defined(_M_IX86)
#define WINAPI __stdcall
#else
#define WINAPI
#endif

typedef uint16_t OLECHAR;
typedef OLECHAR *BSTR;

__declspec(dllimport) BSTR WINAPI desnumber3(const int64_t *code);
__declspec(dllimport) BSTR WINAPI desnumber5(const int64_t *code);
__declspec(dllimport) double WINAPI number3(const OLECHAR *text);
__declspec(dllimport) double WINAPI number5(const BSTR *text);

__declspec(dllimport) BSTR WINAPI SysAllocStringByteLen(const char *bytes, unsigned length);
__declspec(dllimport) unsigned WINAPI SysStringByteLen(BSTR text);
__declspec(dllimport) void WINAPI SysFreeString(BSTR text);
__declspec(dllimport) void *WINAPI GetStdHandle(unsigned long which);
__declspec(dllimport) int WINAPI WriteFile(void *file, const void *data, unsigned long size,
                                           unsigned long *written, void *overlapped);
__declspec(dllimport) void WINAPI ExitProcess(unsigned code);
__declspec(dllimport) void *WINAPI GetModuleHandleA(const char *name);
__declspec(dllimport) unsigned long WINAPI
    GetModuleFileNameA(void *module, char *path, unsigned long size);

/* The compiler refers to this symbol from code that uses floating point. */
int _fltused;

static void say(const char *text) {
  unsigned long length = 0, written = 0;
  while (text[length] != 0) {
    ++length;
  }
  WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static int same_bytes(BSTR text, const char *expected, unsigned length) {
  const char *bytes = (const char *)text;
  if (text == 0 || SysStringByteLen(text) != length) {
    return 0;
  }
  for (unsigned i = 0; i < length; ++i) {
    if (bytes[i] != expected[i]) {
      return 0;
    }
  }
  return 1;
}

static unsigned run(void) {
  unsigned failed = 0;
  BSTR text = SysAllocStringByteLen("12345", 5);
  if (number5(&text) != 49050051052053.0) {
    say("FAIL: number5 of 12345\n");
    ++failed;
  }
  SysFreeString(text);

  BSTR none = 0;
  if (number5(&none) != -1.0) {
    say("FAIL: number5 of the null BSTR\n");
    ++failed;
  }

  const OLECHAR abc[] = {65, 66, 67, 0};
  if (number3(abc) != 650006600067.0) {
    say("FAIL: number3 of ABC\n");
    ++failed;
  }

  const int64_t code5 = 49050051052053;
  BSTR bytes = desnumber5(&code5);
  if (!same_bytes(bytes, "12345", 5)) {
    say("FAIL: desnumber5 of 49050051052053\n");
    ++failed;
  }
  SysFreeString(bytes);

  const int64_t code3 = 6500066;
  BSTR units = desnumber3(&code3);
  if (!same_bytes(units, "A\0B\0", 4)) {
    say("FAIL: desnumber3 of 6500066\n");
    ++failed;
  }
  SysFreeString(units);
  return failed;
}

void start(void) {
  unsigned failed = run();
  say(failed == 0 ? "msvc caller: all good\n" : "msvc caller: failures\n");
  /* Which file was loaded, for tests that run a particular copy of the DLL. */
  char path[512];
  unsigned long length = GetModuleFileNameA(GetModuleHandleA("Vorlask5.dll"), path, 511);
  path[length] = 0;
  say("loaded ");
  say(path);
  say("\n");
  ExitProcess(failed);
}
