// The import-table watcher of import_watch.h.
#include "import_watch.h"

#include <oleauto.h>

#include <cstdint>
#include <cstdlib>

#include "check.h"

namespace {

using AllocByteLen = BSTR(WINAPI *)(LPCSTR, UINT);
using AllocLen = BSTR(WINAPI *)(const OLECHAR *, UINT);

// The replacements are plain functions, so what they count lives here.
AllocByteLen g_real_byte_len;
AllocLen g_real_len;
void *(*g_real_malloc)(size_t);
void *(*g_real_calloc)(size_t, size_t);
void *(*g_real_realloc)(void *, size_t);
long g_allocations = 0;
long g_frees = 0;
long g_crt_allocations = 0;
bool g_fail_allocations = false;
bool g_watching = false;

BSTR WINAPI counted_byte_len(LPCSTR source, UINT n) {
  ++g_allocations;
  CHECK(source == nullptr && n >= 1, "SysAllocStringByteLen(%p, %u)", source, n);
  return g_fail_allocations ? nullptr : g_real_byte_len(source, n);
}

BSTR WINAPI counted_len(const OLECHAR *source, UINT n) {
  ++g_allocations;
  CHECK(source == nullptr && n >= 1, "SysAllocStringLen(%p, %u)", source, n);
  return g_fail_allocations ? nullptr : g_real_len(source, n);
}

void WINAPI counted_free(BSTR) {
  ++g_frees;
}

void *counted_malloc(size_t n) {
  return ++g_crt_allocations, g_real_malloc(n);
}
void *counted_calloc(size_t n, size_t m) {
  return ++g_crt_allocations, g_real_calloc(n, m);
}
void *counted_realloc(void *p, size_t n) {
  return ++g_crt_allocations, g_real_realloc(p, n);
}

template <typename F> F proc(HMODULE module, const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

template <typename F> void *address(F f) {
  return reinterpret_cast<void *>(f);
}

// Points every import slot of module that holds `from` at `to`; returns how
// many it changed.
int patch_imports(HMODULE module, void *from, void *to) {
  auto *base = reinterpret_cast<unsigned char *>(module);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int patched = 0;
  for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    for (auto *slot = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
         slot->u1.Function != 0; ++slot) {
      if (reinterpret_cast<void *>(slot->u1.Function) == from) {
        DWORD old;
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
        slot->u1.Function = reinterpret_cast<std::uintptr_t>(to);
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
        ++patched;
      }
    }
  }
  return patched;
}

} // namespace

ImportWatch::ImportWatch(HMODULE dll) : dll_(dll) {
  CHECK(!g_watching, "one import watch at a time");
  g_watching = true;
  g_allocations = g_frees = g_crt_allocations = 0;
  g_fail_allocations = false;
  HMODULE oleaut = GetModuleHandleA("oleaut32.dll");
  g_real_byte_len = proc<AllocByteLen>(oleaut, "SysAllocStringByteLen");
  g_real_len = proc<AllocLen>(oleaut, "SysAllocStringLen");
  redirect("SysAllocStringByteLen", address(g_real_byte_len), address(counted_byte_len), 1);
  redirect("SysAllocStringLen", address(g_real_len), address(counted_len), 1);
  redirect("SysFreeString", address(GetProcAddress(oleaut, "SysFreeString")), address(counted_free),
           -1);
  if (HMODULE crt = GetModuleHandleA("msvcrt.dll")) {
    g_real_malloc = proc<void *(*)(size_t)>(crt, "malloc");
    g_real_calloc = proc<void *(*)(size_t, size_t)>(crt, "calloc");
    g_real_realloc = proc<void *(*)(void *, size_t)>(crt, "realloc");
    redirect("malloc", address(g_real_malloc), address(counted_malloc), -1);
    redirect("calloc", address(g_real_calloc), address(counted_calloc), -1);
    redirect("realloc", address(g_real_realloc), address(counted_realloc), -1);
  }
}

ImportWatch::~ImportWatch() {
  for (auto it = redirected_.rbegin(); it != redirected_.rend(); ++it) {
    patch_imports(dll_, it->second, it->first);
  }
  g_fail_allocations = false;
  g_watching = false;
}

// expected: how many slots must hold real (-1: any number, none included).
void ImportWatch::redirect(const char *name, void *real, void *replacement, int expected) {
  if (real == nullptr) {
    return;
  }
  int n = patch_imports(dll_, real, replacement);
  CHECK(expected < 0 || n == expected, "%s is imported %d times (want %d)", name, n, expected);
  if (n > 0) {
    redirected_.emplace_back(real, replacement);
  }
}

long ImportWatch::allocations() const {
  return g_allocations;
}
long ImportWatch::frees() const {
  return g_frees;
}
long ImportWatch::crt_allocations() const {
  return g_crt_allocations;
}
void ImportWatch::fail_allocations(bool fail) {
  g_fail_allocations = fail;
}
