// Vorlask5.dll: the entry point and the four exports, in the argument and
// result forms that existing Windows callers use.
#include <windows.h>

#include <oleauto.h>

#include <cstring>

#include "Vorlask5.h"
#include "attach.h"
#include "vorlask5/vorlask5.h"

namespace {

unsigned query_platform_id() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info; // 148 bytes
  return GetVersionExA(&info) ? info.dwPlatformId : 0;
}

#if defined(__i386__)
void load_control_word(std::uint16_t word) {
  __asm__ __volatile__("fldcw %0" : : "m"(word));
}
constexpr vorlask5::dll::AttachHooks kHooks = {query_platform_id, load_control_word};

// Whether the processor and the system have SSE2; set at process attach.
bool g_sse2 = false;

// The code as the x87 result, exact whatever the control word: fild loads
// it without rounding. The plain conversion stores edx:eax as two 4-byte
// halves and loads them with one 8-byte fild, which the store buffer cannot
// forward: the load waits until both stores reach the cache. With SSE2 the
// halves are joined in a register and stored in one piece.
inline double exact_double(std::int64_t code) {
#if defined(__SSE2__)
  return static_cast<double>(code); // the compiler joins the halves itself
#else
  if (!g_sse2) {
    return static_cast<double>(code);
  }
  const auto bits = static_cast<std::uint64_t>(code);
  double result;
  std::uint64_t slot;
  // Built without SSE, this code keeps nothing in xmm registers (and the
  // compiler accepts no clobber of them); the calling convention leaves
  // them to the callee.
  __asm__("movd %2, %%xmm0\n\t"
          "movd %3, %%xmm1\n\t"
          "punpckldq %%xmm1, %%xmm0\n\t"
          "movq %%xmm0, %1\n\t"
          "fildll %1"
          : "=t"(result), "=m"(slot)
          : "r"(static_cast<std::uint32_t>(bits)), "r"(static_cast<std::uint32_t>(bits >> 32)));
  return result;
#endif
}
#else
// On x64 doubles are computed with SSE; the x87 state is left as it is.
constexpr vorlask5::dll::AttachHooks kHooks = {query_platform_id, nullptr};

inline double exact_double(std::int64_t code) {
  return static_cast<double>(code);
}
#endif

static_assert(sizeof(OSVERSIONINFOA) == 148);

// Copies the decoded text[0..n) into a new string of n units, in pieces of
// two units at 0, 2, 4, ..., each clamped to start at n - 1 at most: no
// branch on n, which mixed lengths would mispredict, and no call (memcpy's
// own dispatch on the size cost more than the whole copy). The core stored
// the text before the allocation, so these loads find it in the cache.
// A piece at n - 1 also covers unit n, the string's terminator, with the
// spare zeroed unit of text or whatever the core left there: the
// terminator is written again after.
template <typename Pair, typename Unit, std::size_t Size>
void copy_text(Unit *to, const Unit (&text)[Size], std::size_t n) {
  static_assert(sizeof(Pair) == 2 * sizeof(Unit));
  std::size_t last = n - 1;
  // Hidden from the optimiser, which would turn each clamp into a branch.
  __asm__("" : "+r"(last));
  for (std::size_t k = 0; k + 1 < Size; k += 2) {
    const std::size_t at = k < last ? k : last;
    Pair pair;
    std::memcpy(&pair, text + at, sizeof pair);
    std::memcpy(to + at, &pair, sizeof pair);
  }
  to[n] = 0;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!vorlask5::dll::process_attach(kHooks)) {
      return FALSE;
    }
#if defined(__i386__)
    g_sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
#endif
  }
  return TRUE;
}

extern "C" {

double VORLASK5_CALL number5(const BSTR *text) {
  BSTR handle = *text;
  // The byte count stands in front of the content; null is the empty text.
  UINT bytes = handle == nullptr ? 0 : reinterpret_cast<const UINT *>(handle)[-1];
  // An over-long text is rejected on the count alone; the content is not read.
  return exact_double(vorlask5_number5(reinterpret_cast<const unsigned char *>(handle), bytes));
}

double VORLASK5_CALL number3(const OLECHAR *text) {
  // Only whether the text ends within the capacity matters: a text with no
  // terminator among its first four units is over-long whatever follows.
  std::size_t length = 0;
  if (text != nullptr) {
    while (length <= VORLASK5_NUMBER3_CAPACITY && text[length] != 0) {
      ++length;
    }
  }
  static_assert(sizeof(OLECHAR) == sizeof(std::uint16_t));
  return exact_double(vorlask5_number3(reinterpret_cast<const std::uint16_t *>(text), length));
}

BSTR VORLASK5_CALL desnumber5(const int64_t *code) {
  unsigned char text[VORLASK5_DESNUMBER5_MAX + 1] = {}; // one spare unit, see copy_text
  std::size_t n = vorlask5_desnumber5(*code, text);
  BSTR result = SysAllocStringByteLen(nullptr, static_cast<UINT>(n));
  if (result != nullptr) { // out of memory: the null handle, nothing else
    copy_text<std::uint16_t>(reinterpret_cast<unsigned char *>(result), text, n);
  }
  return result;
}

BSTR VORLASK5_CALL desnumber3(const int64_t *code) {
  std::uint16_t text[VORLASK5_DESNUMBER3_MAX + 1] = {};
  std::size_t n = vorlask5_desnumber3(*code, text);
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (result != nullptr) {
    static_assert(sizeof(OLECHAR) == sizeof(std::uint16_t));
    copy_text<std::uint32_t>(reinterpret_cast<std::uint16_t *>(result), text, n);
  }
  return result;
}

} // extern "C"
