// Watches what the DLL allocates by pointing its import slots at counters:
// the OLE string allocators (which can also be made to fail), SysFreeString
// and any C runtime allocator it may import. Every slot is put back when the
// watch goes out of scope; one watch at a time.
#pragma once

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

private:
  void redirect(const char *name, void *real, void *replacement, int expected);
  HMODULE dll_;
  std::vector<std::pair<void *, void *>> redirected_; // {real, replacement}
};
