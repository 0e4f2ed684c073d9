// Vorlask5.dll as a Windows program sees it: loaded with LoadLibrary, every
// export called through a thunk that checks the calling convention, results
// compared with the core linked into this program, ownership and allocation
// watched through the DLL's import table, and calls from many threads.
#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "cases.h"
#include "check.h"
#include "thunk.h"
#include "Vorlask5.h"
#include "vorlask5/vorlask5.h"
#include "x87.h"

namespace {

using Codes = std::vector<unsigned>;

HMODULE g_dll;
void *g_number5;
void *g_number3;
void *g_desnumber5;
void *g_desnumber3;
int g_convention_failures = 0;

constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t kMax = INT64_MAX;

// --- calling through the thunk ---------------------------------------------

void check_convention(const char *what, const ThunkRecord &r, std::uint32_t depth) {
  bool ok = r.sp_after == r.sp_before && r.x87_depth == depth;
  for (int i = 0; i < kThunkSaved; ++i) {
    ok = ok && r.saved[i] == (kThunkSentinels[i] & kThunkMask);
  }
#if !defined(__i386__)
  ok = ok && r.xmm_ok == 1;
#endif
  if (!ok && ++g_convention_failures <= 5) {
    CHECK(ok, "%s: stack %s, x87 depth %u (want %u), registers or xmm changed", what,
          r.sp_after == r.sp_before ? "restored" : "NOT restored", r.x87_depth, depth);
  }
}

double encode_call(void *fn, const void *arg) {
  ThunkRecord r{};
  thunk_call(fn, arg, &r);
  // x86: the value is the one x87 register left; x64: it comes in xmm0.
#if defined(__i386__)
  check_convention("encoder", r, 1);
#else
  check_convention("encoder", r, 0);
#endif
  return r.st0;
}

BSTR decode_call(void *fn, const std::int64_t *code) {
  ThunkRecord r{};
  thunk_call(fn, code, &r);
  check_convention("decoder", r, 0);
  return reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(r.result));
}

double number5(BSTR text) {
  BSTR variable = text;
  double code = encode_call(g_number5, &variable);
  CHECK(variable == text, "number5 changed the caller's variable");
  return code;
}

double number3(const Codes &text) { // zero-terminated copy
  std::vector<OLECHAR> units(text.begin(), text.end());
  units.push_back(0);
  std::vector<OLECHAR> before = units;
  double code = encode_call(g_number3, units.data());
  CHECK(units == before, "number3 wrote to its argument");
  return code;
}

Codes desnumber(void *fn, std::int64_t code, bool wide) {
  std::int64_t argument = code;
  BSTR s = decode_call(fn, &argument);
  CHECK(argument == code, "decoder changed its argument");
  CHECK(s != nullptr, "decoder returned null for %lld", static_cast<long long>(code));
  Codes text;
  if (s == nullptr) {
    return text;
  }
  UINT bytes = SysStringByteLen(s);
  if (wide) {
    CHECK(bytes % 2 == 0, "odd byte count %u", bytes);
    for (UINT i = 0; i < bytes / 2; ++i) {
      text.push_back(s[i]);
    }
    CHECK(s[bytes / 2] == 0, "wide result not terminated");
  } else {
    auto *b = reinterpret_cast<const unsigned char *>(s);
    for (UINT i = 0; i < bytes; ++i) {
      text.push_back(b[i]);
    }
    CHECK(b[bytes] == 0, "byte result not terminated");
  }
  SysFreeString(s);
  return text;
}

Codes desnumber5(std::int64_t code) {
  return desnumber(g_desnumber5, code, false);
}
Codes desnumber3(std::int64_t code) {
  return desnumber(g_desnumber3, code, true);
}

BSTR byte_string(const Codes &codes) {
  std::vector<char> bytes(codes.begin(), codes.end());
  return SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
}

Codes native5(std::int64_t code) {
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  return Codes(out, out + vorlask5_desnumber5(code, out));
}

Codes native3(std::int64_t code) {
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  return Codes(out, out + vorlask5_desnumber3(code, out));
}

// --- the import table, for counting and failing allocations ------------------

using AllocByteLen = BSTR(WINAPI *)(LPCSTR, UINT);
using AllocLen = BSTR(WINAPI *)(const OLECHAR *, UINT);
using FreeString = void(WINAPI *)(BSTR);

AllocByteLen g_real_byte_len;
AllocLen g_real_len;
long g_allocations = 0;
long g_frees = 0;
bool g_fail_allocations = false;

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

// Points every import slot of the DLL that holds `real` at `replacement`;
// returns how many it changed.
int patch_imports(HMODULE module, void *real, void *replacement) {
  auto *base = reinterpret_cast<unsigned char *>(module);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int patched = 0;
  for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    for (auto *slot = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
         slot->u1.Function != 0; ++slot) {
      if (reinterpret_cast<void *>(slot->u1.Function) == real) {
        DWORD old;
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
        slot->u1.Function = reinterpret_cast<std::uintptr_t>(replacement);
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
        ++patched;
      }
    }
  }
  return patched;
}

// Also every C runtime allocator the DLL may import: none may be called.
long g_crt_allocations = 0;
void *(*g_real_malloc)(size_t);
void *(*g_real_calloc)(size_t, size_t);
void *(*g_real_realloc)(void *, size_t);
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

void watch_allocations() {
  HMODULE oleaut = GetModuleHandleA("oleaut32.dll");
  HMODULE crt = GetModuleHandleA("msvcrt.dll");
  g_real_byte_len = proc<AllocByteLen>(oleaut, "SysAllocStringByteLen");
  g_real_len = proc<AllocLen>(oleaut, "SysAllocStringLen");
  CHECK(patch_imports(g_dll, reinterpret_cast<void *>(g_real_byte_len),
                      reinterpret_cast<void *>(counted_byte_len)) == 1,
        "SysAllocStringByteLen is imported once");
  CHECK(patch_imports(g_dll, reinterpret_cast<void *>(g_real_len),
                      reinterpret_cast<void *>(counted_len)) == 1,
        "SysAllocStringLen is imported once");
  patch_imports(g_dll, reinterpret_cast<void *>(GetProcAddress(oleaut, "SysFreeString")),
                reinterpret_cast<void *>(counted_free));
  if (crt != nullptr) {
    g_real_malloc = proc<void *(*)(size_t)>(crt, "malloc");
    g_real_calloc = proc<void *(*)(size_t, size_t)>(crt, "calloc");
    g_real_realloc = proc<void *(*)(void *, size_t)>(crt, "realloc");
    patch_imports(g_dll, reinterpret_cast<void *>(g_real_malloc),
                  reinterpret_cast<void *>(counted_malloc));
    patch_imports(g_dll, reinterpret_cast<void *>(g_real_calloc),
                  reinterpret_cast<void *>(counted_calloc));
    patch_imports(g_dll, reinterpret_cast<void *>(g_real_realloc),
                  reinterpret_cast<void *>(counted_realloc));
  }
}

// --- the tests -------------------------------------------------------------

void test_exports() {
  struct {
    const char *name;
    int ordinal;
    void **fn;
  } const exports[] = {
      {"desnumber3", VORLASK5_ORDINAL_DESNUMBER3, &g_desnumber3},
      {"desnumber5", VORLASK5_ORDINAL_DESNUMBER5, &g_desnumber5},
      {"number3", VORLASK5_ORDINAL_NUMBER3, &g_number3},
      {"number5", VORLASK5_ORDINAL_NUMBER5, &g_number5},
  };
  for (const auto &e : exports) {
    auto *by_name = reinterpret_cast<void *>(GetProcAddress(g_dll, e.name));
    auto *by_ordinal = reinterpret_cast<void *>(GetProcAddress(g_dll, MAKEINTRESOURCEA(e.ordinal)));
    CHECK(by_name != nullptr, "%s is exported", e.name);
    CHECK(by_name == by_ordinal, "%s is ordinal %d", e.name, e.ordinal);
    *e.fn = by_name;
  }
  for (const char *absent : {"_number5@4", "number5@4", "Number5", "DllMain", "DllMain@12"}) {
    CHECK(GetProcAddress(g_dll, absent) == nullptr, "%s is not exported", absent);
  }
  CHECK(GetProcAddress(g_dll, MAKEINTRESOURCEA(5)) == nullptr, "no ordinal 5");
}

void test_encoders() {
  for (const auto &c : cases::kNumber5) {
    BSTR s = byte_string(c.text);
    std::vector<char> before(reinterpret_cast<char *>(s),
                             reinterpret_cast<char *>(s) + SysStringByteLen(s));
    CHECK(number5(s) == static_cast<double>(c.code), "number5 of %zu bytes", c.text.size());
    CHECK(std::memcmp(before.data(), s, before.size()) == 0 && SysStringByteLen(s) == before.size(),
          "number5 changed the text");
    SysFreeString(s);
  }
  for (const auto &c : cases::kNumber3) {
    CHECK(number3(c.text) == static_cast<double>(c.code), "number3 of %zu units", c.text.size());
  }
  CHECK(number3({'A', 0, 'B'}) == 65.0, "the text ends at its first unit 0");

  // The boundary cases of the handle forms.
  CHECK(number5(nullptr) == -1.0, "null handle is the empty text");
  BSTR empty = SysAllocStringByteLen("", 0);
  CHECK(number5(empty) == -1.0, "byte count 0");
  SysFreeString(empty);
  BSTR wide = SysAllocString(L"AB");
  CHECK(number5(wide) == 65000066000.0, "a wide BSTR's content is read as bytes");
  SysFreeString(wide);
  CHECK(encode_call(g_number3, nullptr) == -1.0, "number3 of a null pointer");
  double top = number3({65535, 65535, 65535});
  CHECK(top == 655356553565535.0 && static_cast<std::int64_t>(top) == 655356553565535,
        "largest code exact as a double");
}

void test_decoders() {
  for (const auto &c : cases::kDesnumber5) {
    CHECK(desnumber5(c.code) == c.text, "desnumber5 of %lld", static_cast<long long>(c.code));
  }
  for (const auto &c : cases::kDesnumber3) {
    CHECK(desnumber3(c.code) == c.text, "desnumber3 of %lld", static_cast<long long>(c.code));
  }

  std::int64_t ab = 65066;
  BSTR s = decode_call(g_desnumber5, &ab);
  CHECK(s != nullptr && SysStringByteLen(s) == 2 && std::memcmp(s, "AB", 2) == 0,
        "desnumber5 of 65066 is a handle of byte count 2");
  BSTR t = decode_call(g_desnumber5, &ab);
  CHECK(t != nullptr && t != s, "two calls give two handles");
  SysFreeString(s);
  SysFreeString(t);
  std::int64_t wide_ab = 6500066;
  BSTR w = decode_call(g_desnumber3, &wide_ab);
  CHECK(w != nullptr && SysStringByteLen(w) == 4 && w[0] == 65 && w[1] == 66,
        "desnumber3 of 6500066 is a handle of byte count 4");
  SysFreeString(w);
}

// Many random and boundary inputs of all four, against the core itself.
void test_differential() {
  std::mt19937_64 rng(3);
  std::vector<std::int64_t> codes = {kMin, kMin + 1, kMax, kMax - 1, 0, -1};
  for (unsigned digits = 1; digits <= 19; ++digits) {
    std::uint64_t low = 1;
    for (unsigned i = 1; i < digits; ++i) {
      low *= 10;
    }
    for (int i = 0; i < 400; ++i) {
      auto v = static_cast<std::int64_t>(low + rng() % (digits == 19 ? 8 * low : 9 * low));
      codes.push_back(v);
      codes.push_back(-v);
      codes.push_back(static_cast<std::int64_t>(low) - 1 + i % 3);
    }
  }
  int mismatches = 0;
  for (std::int64_t code : codes) {
    if (desnumber5(code) != native5(code) || desnumber3(code) != native3(code)) {
      if (++mismatches <= 5) {
        CHECK(false, "decoders differ from the core at %lld", static_cast<long long>(code));
      }
    }
  }
  for (int i = 0; i < 20000; ++i) {
    Codes t5(static_cast<std::size_t>(rng() % 7)), t3(static_cast<std::size_t>(1 + rng() % 4));
    for (auto &c : t5) {
      c = static_cast<unsigned>(rng() % 256);
    }
    for (auto &c : t3) {
      c = 1 + static_cast<unsigned>(rng() % 65535); // no unit 0: it would end the text
    }
    std::vector<unsigned char> b(t5.begin(), t5.end());
    std::vector<std::uint16_t> u(t3.begin(), t3.end());
    BSTR s = byte_string(t5);
    bool same5 = number5(s) == static_cast<double>(vorlask5_number5(b.data(), b.size()));
    SysFreeString(s);
    bool same3 = number3(t3) == static_cast<double>(vorlask5_number3(u.data(), u.size()));
    if ((!same5 || !same3) && ++mismatches <= 5) {
      CHECK(false, "encoders differ from the core on random text %d", i);
    }
  }
  CHECK(mismatches == 0, "%d mismatches against the core", mismatches);
}

// Texts placed right before a page that may not be read.
void test_reads_stay_inside() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  std::size_t page = si.dwPageSize;
  std::size_t big = (std::size_t{16777216} * 2 + page - 1) / page * page + page;
  auto *area = static_cast<unsigned char *>(
      VirtualAlloc(nullptr, big + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  CHECK(area != nullptr, "VirtualAlloc");
  if (area == nullptr) {
    return;
  }
  DWORD old;
  VirtualProtect(area + big, page, PAGE_NOACCESS, &old);
  unsigned char *end = area + big;

  // An over-long byte text whose content lies on the no-access page.
  auto *count = reinterpret_cast<UINT *>(end - 4);
  *count = 6;
  CHECK(number5(reinterpret_cast<BSTR>(end)) == 0.0, "over-long answered from the count");
  *count = 0x7FFFFFF0;
  CHECK(number5(reinterpret_cast<BSTR>(end)) == 0.0, "huge count answered from the count");

  // A wide text ending with its terminator at the very end of readable memory.
  auto *units = reinterpret_cast<OLECHAR *>(end) - 4;
  units[0] = 'A', units[1] = 'B', units[2] = 'C', units[3] = 0;
  CHECK(encode_call(g_number3, units) == 650006600067.0, "reads no further than the zero");
  units[3] = 'D';
  CHECK(encode_call(g_number3, units) == 0.0, "four units before the page: over-long");

  // 16777216 units without a zero, then the no-access page.
  auto *all = reinterpret_cast<OLECHAR *>(end) - 16777216;
  for (std::size_t i = 0; i < 16777216; ++i) {
    all[i] = 'x';
  }
  CHECK(encode_call(g_number3, all) == 0.0, "no zero in the search: over-long");
  VirtualFree(area, 0, MEM_RELEASE);
}

void test_allocations() {
  watch_allocations();
  BSTR text = byte_string({'A', 'B'});
  BSTR six = byte_string({'1', '2', '3', '4', '5', '6'});
  std::int64_t code = 65066;
  long before = g_allocations;
  number5(text);
  number5(six);
  number5(nullptr);
  number3({'A'});
  CHECK(g_allocations == before, "encoders allocate nothing (%ld)", g_allocations - before);
  for (int i = 0; i < 3; ++i) {
    before = g_allocations;
    SysFreeString(decode_call(g_desnumber5, &code));
    CHECK(g_allocations == before + 1, "desnumber5 allocates once");
    before = g_allocations;
    SysFreeString(decode_call(g_desnumber3, &code));
    CHECK(g_allocations == before + 1, "desnumber3 allocates once");
  }
  CHECK(g_frees == 0, "the DLL releases nothing itself (%ld)", g_frees);
  CHECK(g_crt_allocations == 0, "no C runtime allocation (%ld)", g_crt_allocations);

  g_fail_allocations = true;
  std::int64_t argument = code;
  CHECK(decode_call(g_desnumber5, &argument) == nullptr, "desnumber5: null when allocation fails");
  CHECK(decode_call(g_desnumber3, &argument) == nullptr, "desnumber3: null when allocation fails");
  CHECK(argument == code, "argument unchanged");
  CHECK(number5(text) == 65066.0, "encoders do not need the allocator");
  g_fail_allocations = false;
  CHECK(desnumber5(code) == (Codes{'A', 'B'}), "works again after a failed allocation");
  SysFreeString(text);
  SysFreeString(six);
}

// The results do not depend on the caller's x87 control word: precision
// and rounding are set oddly around the calls, and the checks come after.
void test_any_control_word() {
  const std::uint16_t saved = control_word();
  BSTR text = byte_string({255, 255, 255, 255, 255});
  const OLECHAR wide[] = {65535, 65535, 65535, 0};
  std::int64_t code = 655356553565535;
  // 24-bit precision with each rounding mode, and 53-bit toward zero.
  for (std::uint16_t cw : {std::uint16_t{0x007F}, std::uint16_t{0x047F}, std::uint16_t{0x087F},
                           std::uint16_t{0x0C7F}, std::uint16_t{0x0E7F}}) {
    set_control_word(cw);
    BSTR variable = text;
    double five = reinterpret_cast<vorlask5_number5_fn>(g_number5)(&variable);
    double three = reinterpret_cast<vorlask5_number3_fn>(g_number3)(wide);
    BSTR back = reinterpret_cast<vorlask5_desnumber_fn>(g_desnumber3)(&code);
    set_control_word(saved);
    CHECK(five == 255255255255255.0 && three == 655356553565535.0,
          "encoders exact under control word 0x%04X", cw);
    CHECK(back != nullptr && SysStringLen(back) == 3 && back[0] == 65535 && back[2] == 65535,
          "decoder under control word 0x%04X", cw);
    SysFreeString(back);
  }
  SysFreeString(text);
}

// The entry point with thread notifications, called directly.
void test_thread_notifications() {
  auto *base = reinterpret_cast<unsigned char *>(g_dll);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(
      base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
  using Entry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);
  auto entry = reinterpret_cast<Entry>(base + nt->OptionalHeader.AddressOfEntryPoint);
  set_control_word(0x027F);
  CHECK(entry(g_dll, DLL_THREAD_ATTACH, nullptr) == TRUE, "thread attach returns 1");
  CHECK(entry(g_dll, DLL_THREAD_DETACH, nullptr) == TRUE, "thread detach returns 1");
  CHECK(control_word() == 0x027F, "thread notifications leave the control word alone");
}

struct ThreadWork {
  const std::vector<std::int64_t> *codes;
  std::vector<Codes> out5, out3;
  std::vector<double> enc5, enc3;
  std::uint16_t cw_before = 0, cw_after = 0;
};

// Plain calls, no thunk and no checks: safe from any thread.
Codes plain_desnumber(void *fn, std::int64_t code, bool wide) {
  BSTR s = reinterpret_cast<vorlask5_desnumber_fn>(fn)(&code);
  Codes text;
  UINT n = s == nullptr ? 0 : SysStringByteLen(s);
  for (UINT i = 0; i < (wide ? n / 2 : n); ++i) {
    text.push_back(wide ? s[i] : reinterpret_cast<const unsigned char *>(s)[i]);
  }
  SysFreeString(s);
  return text;
}

void run_work(ThreadWork &w) {
  w.cw_before = control_word();
  auto number5_fn = reinterpret_cast<vorlask5_number5_fn>(g_number5);
  auto number3_fn = reinterpret_cast<vorlask5_number3_fn>(g_number3);
  for (std::int64_t code : *w.codes) {
    w.out5.push_back(plain_desnumber(g_desnumber5, code, false));
    w.out3.push_back(plain_desnumber(g_desnumber3, code, true));
    std::vector<char> bytes(w.out5.back().begin(), w.out5.back().end());
    BSTR s = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
    w.enc5.push_back(number5_fn(&s));
    SysFreeString(s);
    std::vector<OLECHAR> u(w.out3.back().begin(), w.out3.back().end());
    u.push_back(0);
    w.enc3.push_back(number3_fn(u.data()));
  }
  w.cw_after = control_word();
}

DWORD WINAPI thread_main(LPVOID p) {
  run_work(*static_cast<ThreadWork *>(p));
  return 0;
}

void test_threads() {
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> codes;
  for (int i = 0; i < 2000; ++i) {
    codes.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 50));
  }
  ThreadWork single;
  single.codes = &codes;
  run_work(single);
  int wrong = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    wrong += single.out5[i] != native5(codes[i]) || single.out3[i] != native3(codes[i]);
  }
  CHECK(wrong == 0, "%d plain calls differ from the core", wrong);
  constexpr int kThreads = 8;
  ThreadWork work[kThreads];
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    work[i].codes = &codes;
    threads[i] = CreateThread(nullptr, 0, thread_main, &work[i], 0, nullptr);
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (int i = 0; i < kThreads; ++i) {
    CloseHandle(threads[i]);
    CHECK(work[i].out5 == single.out5 && work[i].out3 == single.out3 &&
              work[i].enc5 == single.enc5 && work[i].enc3 == single.enc3,
          "thread %d gives the same results as one thread", i);
    CHECK(work[i].cw_after == work[i].cw_before, "thread %d: its control word is unchanged", i);
  }
}

} // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "Vorlask5.dll";
  g_dll = LoadLibraryA(path);
  CHECK(g_dll != nullptr, "LoadLibrary(%s) failed: %lu", path, GetLastError());
  if (g_dll == nullptr) {
    return check_summary("dll_test");
  }
  test_exports();
  test_encoders();
  test_decoders();
  test_differential();
  test_reads_stay_inside();
  test_any_control_word();
  test_thread_notifications();
  test_threads();
  test_allocations();
  CHECK(g_convention_failures == 0, "%d calls broke the calling convention", g_convention_failures);
  CHECK(FreeLibrary(g_dll) == TRUE, "FreeLibrary");
  return check_summary("dll_test");
}
