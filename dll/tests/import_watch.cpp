// The import-table watcher of import_watch.h.
#include "import_watch.h"

#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The fenced strings' two pages: the string at the end of the first, the
// second no-access.
constexpr unsigned char kBefore = 0x5C; // every byte of the first page before a string
// One page is reused for each fenced string. string stays null until an allocation succeeds, and
// fenced_intact relies on that.
struct Fence {
  bool on = false;
  unsigned char fill = 0;
  unsigned char *area = nullptr;
  std::size_t page = 0;
  unsigned char *string = nullptr; // the current one's content
  UINT bytes = 0;                  // and its byte count
};
Fence g_fence;

// Lays out count, content and terminator flush against the end of the first page. With a 4096-byte
// page and 5 bytes, the count is at offset 4085, the content at 4089 and the terminator at 4094.
// The largest length that fits is 4090; beyond that the result is null, as from a failed
// allocation. Refilling the page destroys the previous string.
BSTR fenced_string(UINT bytes) {
  Fence &f = g_fence;
  if (bytes > f.page - sizeof(UINT) - sizeof(OLECHAR)) {
    return nullptr;
  }
  std::memset(f.area, kBefore, f.page);
  unsigned char *end = f.area + f.page;
  f.string = end - sizeof(OLECHAR) - bytes;
  f.bytes = bytes;
  // An odd length puts the count at an unaligned address, so it is copied as bytes rather than
  // stored through a UINT pointer.
  std::memcpy(f.string - sizeof(UINT), &bytes, sizeof bytes);
  std::memset(f.string, f.fill, bytes);
  std::memset(end - sizeof(OLECHAR), 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(f.string);
}

// The call is counted before its outcome is chosen, so refused allocations count as well. Forced
// failure takes precedence over the fence.
BSTR WINAPI counted_byte_len(LPCSTR source, UINT n) {
  ++g_allocations;
  CHECK(source == nullptr && n >= 1, "SysAllocStringByteLen(%p, %u)", source, n);
  if (g_fence.on && !g_fail_allocations) {
    return fenced_string(n);
  }
  return g_fail_allocations ? nullptr : g_real_byte_len(source, n);
}

BSTR WINAPI counted_len(const OLECHAR *source, UINT n) {
  ++g_allocations;
  CHECK(source == nullptr && n >= 1, "SysAllocStringLen(%p, %u)", source, n);
  if (g_fence.on && !g_fail_allocations) {
    // The fence works in bytes while n is in characters: 3 characters ask for 6 bytes.
    return fenced_string(n * UINT{sizeof(OLECHAR)});
  }
  return g_fail_allocations ? nullptr : g_real_len(source, n);
}

// Only counts and does not forward the call, so the string remains allocated. A fenced string is
// not the OLE allocator's, and this way it never gets there from the DLL.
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
  // Works on the mapped image, where directory entries are offsets from the module base. The
  // loader has already written resolved addresses into the FirstThunk slots, so an import is
  // recognised by its address and not by its name. Both the descriptor list and each slot list end
  // with a zero entry.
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
        // Import slots may sit in a read-only page, so it is made writable for the store and then
        // given back its former protection.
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
  // Counters and real pointers are set before the matching slots are redirected, because the
  // replacements use them as soon as the DLL calls through a slot.
  g_allocations = g_frees = g_crt_allocations = 0;
  g_fail_allocations = false;
  HMODULE oleaut = GetModuleHandleA("oleaut32.dll");
  g_real_byte_len = proc<AllocByteLen>(oleaut, "SysAllocStringByteLen");
  g_real_len = proc<AllocLen>(oleaut, "SysAllocStringLen");
  redirect("SysAllocStringByteLen", address(g_real_byte_len), address(counted_byte_len), 1);
  redirect("SysAllocStringLen", address(g_real_len), address(counted_len), 1);
  redirect("SysFreeString", address(GetProcAddress(oleaut, "SysFreeString")), address(counted_free),
           -1);
  // GetModuleHandleA does not load anything: if the process has no msvcrt.dll, the three CRT
  // pointers are not set and no slot is redirected to use them. With -1, importing none of these
  // functions is also accepted.
  if (HMODULE crt = GetModuleHandleA("msvcrt.dll")) {
    g_real_malloc = proc<void *(*)(size_t)>(crt, "malloc");
    g_real_calloc = proc<void *(*)(size_t, size_t)>(crt, "calloc");
    g_real_realloc = proc<void *(*)(void *, size_t)>(crt, "realloc");
    redirect("malloc", address(g_real_malloc), address(counted_malloc), -1);
    redirect("calloc", address(g_real_calloc), address(counted_calloc), -1);
    redirect("realloc", address(g_real_realloc), address(counted_realloc), -1);
  }
}

// Runs the same patch with the two addresses swapped, newest first. Releasing the fence area
// afterwards makes any fenced string still held by a test invalid.
ImportWatch::~ImportWatch() {
  for (auto it = redirected_.rbegin(); it != redirected_.rend(); ++it) {
    patch_imports(dll_, it->second, it->first);
  }
  g_fail_allocations = false;
  g_fence.on = false;
  if (g_fence.area != nullptr) {
    VirtualFree(g_fence.area, 0, MEM_RELEASE);
    g_fence = Fence{};
  }
  g_watching = false;
}

// expected: how many slots must hold real (-1: any number, none included).
void ImportWatch::redirect(const char *name, void *real, void *replacement, int expected) {
  if (real == nullptr) {
    return;
  }
  int n = patch_imports(dll_, real, replacement);
  CHECK(expected < 0 || n == expected, "%s is imported %d times (want %d)", name, n, expected);
  // Only pairs that changed a slot are remembered, so the destructor has nothing to undo for a
  // function the DLL does not import.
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

void ImportWatch::fence_allocations(bool on, unsigned char fill) {
  Fence &f = g_fence;
  // The two pages are allocated on first use and kept when fencing is switched off, so turning it
  // on again reuses them.
  if (on && f.area == nullptr) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    f.page = si.dwPageSize;
    f.area = static_cast<unsigned char *>(
        VirtualAlloc(nullptr, 2 * f.page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    CHECK(f.area != nullptr, "VirtualAlloc for fenced strings");
    DWORD old;
    CHECK(f.area != nullptr && VirtualProtect(f.area + f.page, f.page, PAGE_NOACCESS, &old),
          "the fence page");
  }
  f.on = on && f.area != nullptr;
  f.fill = fill;
  // Forgets the current string: fenced_intact returns false for it from here on, even though its
  // bytes are still in the page.
  f.string = nullptr;
}

// Content bytes are not examined, since the DLL is expected to write them. For 5 bytes in a
// 4096-byte page, it checks the count at 4085, the zeros at 4094 and 4095, and kBefore at offsets
// 0 to 4084.
bool ImportWatch::fenced_intact(BSTR s) const {
  const Fence &f = g_fence;
  auto *p = reinterpret_cast<const unsigned char *>(s);
  if (f.string == nullptr || p != f.string) {
    return false;
  }
  UINT count;
  std::memcpy(&count, p - sizeof count, sizeof count);
  bool intact = count == f.bytes && p[f.bytes] == 0 && p[f.bytes + 1] == 0;
  for (const unsigned char *b = f.area; b < p - sizeof count; ++b) {
    intact = intact && *b == kBefore;
  }
  return intact;
}
