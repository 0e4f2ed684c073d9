// The test groups' common ground: see harness.h.
#include "harness.h"

#include "check.h"
#include "vorlask5/vorlask5.h"

namespace {

// Calls the loaded DLL's four exports through the recording thunk and turns their results into
// plain code lists that can be compared with those of the linked core. load_dll must fill g_dll
// first, since the call helpers take their function pointers from it. Each thunk call passes its
// record to check_convention, which keeps a running failure count, so a broken convention is noted
// while the result still goes back to the caller.
Dll g_dll;
int g_convention_failures = 0;

// The count rises on each bad call, but only the first five reach CHECK; later ones show only in
// convention_failures(). The mask cuts the 64-bit sentinels down to register width on x86.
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

Codes desnumber(void *fn, std::int64_t code, bool wide) {
  std::int64_t argument = code;
  BSTR s = decode_call(fn, &argument);
  CHECK(argument == code, "decoder changed its argument");
  CHECK(s != nullptr, "decoder returned null for %lld", static_cast<long long>(code));
  return handle_text(s, wide);
}

} // namespace

bool load_dll(const char *path) {
  g_dll.module = LoadLibraryA(path);
  CHECK(g_dll.module != nullptr, "LoadLibrary(%s) failed: %lu", path, GetLastError());
  if (g_dll.module == nullptr) {
    return false;
  }
  auto find = [](const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(g_dll.module, name));
  };
  g_dll.number5 = find("number5");
  g_dll.number3 = find("number3");
  g_dll.desnumber5 = find("desnumber5");
  g_dll.desnumber3 = find("desnumber3");
  bool all = g_dll.number5 && g_dll.number3 && g_dll.desnumber5 && g_dll.desnumber3;
  CHECK(all, "the four exports are found by name");
  return all;
}

const Dll &dll() {
  return g_dll;
}

int convention_failures() {
  return g_convention_failures;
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

// The export gets the address of a local copy of the handle, so the check notices a replaced
// pointer, not edited characters.
double call_number5(BSTR text) {
  BSTR variable = text;
  double code = encode_call(g_dll.number5, &variable);
  CHECK(variable == text, "number5 changed the caller's variable");
  return code;
}

double call_number3(const Codes &text) {
  std::vector<OLECHAR> units(text.begin(), text.end());
  units.push_back(0);
  // The snapshot includes the terminator, so overwriting that zero is caught too.
  std::vector<OLECHAR> before = units;
  double code = encode_call(g_dll.number3, units.data());
  CHECK(units == before, "number3 wrote to its argument");
  return code;
}

Codes call_desnumber5(std::int64_t code) {
  return desnumber(g_dll.desnumber5, code, false);
}

Codes call_desnumber3(std::int64_t code) {
  return desnumber(g_dll.desnumber3, code, true);
}

// Each code is narrowed to one byte. The length is passed explicitly, so zero bytes inside the
// text survive.
BSTR byte_string(const Codes &codes) {
  std::vector<char> bytes(codes.begin(), codes.end());
  return SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Takes ownership of s and frees it after copying; null gives an empty list. Lengths are in bytes:
// a wide result of 6 bytes yields s[0] to s[2], with the terminator expected at s[3].
Codes handle_text(BSTR s, bool wide) {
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

Codes native5(std::int64_t code) {
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  // The core's return value serves as the element count, so only that part of the buffer is
  // copied.
  return Codes(out, out + vorlask5_desnumber5(code, out));
}

Codes native3(std::int64_t code) {
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  return Codes(out, out + vorlask5_desnumber3(code, out));
}
