// Watches what the DLL allocates by pointing its import slots at counters:
// the OLE string allocators (which can also be made to fail, or to hand out
// fenced strings), SysFreeString and any C runtime allocator it may import.
// Every slot is put back when the watch goes out of scope; one watch at a
// time.
#ifndef VORLASK5_DLL_TESTS_IMPORT_WATCH_H
#define VORLASK5_DLL_TESTS_IMPORT_WATCH_H

#include <windows.h>

#include <utility>
#include <vector>

class ImportWatch {
public:
  explicit ImportWatch(HMODULE dll);
  ~ImportWatch();
  ImportWatch(const ImportWatch &) = delete;
  ImportWatch &operator=(const ImportWatch &) = delete;

  long allocations() const;     // SysAllocStringByteLen and SysAllocStringLen calls
  long frees() const;           // SysFreeString calls by the DLL itself
  long crt_allocations() const; // malloc, calloc and realloc calls
  void fail_allocations(bool fail);

  // Fenced strings: while on, each string the DLL allocates is one made
  // here, its content filled with `fill`, its terminator zero, and the
  // terminator's last byte right before a page that may not be touched, so
  // that a write past it faults; the bytes before its count are known too.
  // There is one such string at a time: the next allocation takes its
  // place. The caller must not free it.
  void fence_allocations(bool on, unsigned char fill = 0);
  // Whether s is the current fenced string, with its count, terminator and
  // the bytes before the count as they were made.
  bool fenced_intact(BSTR s) const;

private:
  void redirect(const char *name, void *real, void *replacement, int expected);
  HMODULE dll_;
  std::vector<std::pair<void *, void *>> redirected_; // {real, replacement}
};

#endif
