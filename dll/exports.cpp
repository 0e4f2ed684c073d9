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
#else
// On x64 doubles are computed with SSE; the x87 state is left as it is.
constexpr vorlask5::dll::AttachHooks kHooks = {query_platform_id, nullptr};
#endif

static_assert(sizeof(OSVERSIONINFOA) == 148);

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    return vorlask5::dll::process_attach(kHooks) ? TRUE : FALSE;
  }
  return TRUE;
}

extern "C" {

double VORLASK5_CALL number5(const BSTR *text) {
  BSTR handle = *text;
  // The byte count stands in front of the content; null is the empty text.
  UINT bytes = handle == nullptr ? 0 : reinterpret_cast<const UINT *>(handle)[-1];
  // An over-long text is rejected on the count alone; the content is not read.
  return static_cast<double>(
      vorlask5_number5(reinterpret_cast<const unsigned char *>(handle), bytes));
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
  return static_cast<double>(
      vorlask5_number3(reinterpret_cast<const std::uint16_t *>(text), length));
}

BSTR VORLASK5_CALL desnumber5(const int64_t *code) {
  unsigned char text[VORLASK5_DESNUMBER5_MAX];
  std::size_t n = vorlask5_desnumber5(*code, text);
  BSTR result = SysAllocStringByteLen(nullptr, static_cast<UINT>(n));
  if (result != nullptr) { // out of memory: the null handle, nothing else
    std::memcpy(result, text, n);
  }
  return result;
}

BSTR VORLASK5_CALL desnumber3(const int64_t *code) {
  std::uint16_t text[VORLASK5_DESNUMBER3_MAX];
  std::size_t n = vorlask5_desnumber3(*code, text);
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (result != nullptr) {
    std::memcpy(result, text, n * sizeof text[0]);
  }
  return result;
}

} // extern "C"
