// Loading Vorlask5.dll: load_test EXPECT [DLL], EXPECT "loads" or "refused".
// On the NT family the loading thread's control word becomes 0x133F and no
// other thread's changes; where loading is refused nothing changes at all.
// Run as load_test_win98.exe or load_test_win31.exe, Wine reports another
// platform to GetVersionExA.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "check.h"
#include "x87.h"

namespace {

// Bit 6 is reserved and reads back as 1 on current processors.
constexpr std::uint16_t kReservedBit = 0x40;
constexpr std::uint16_t kDefaultWord = 0x027F;

HANDLE g_loaded;
HANDLE g_ready;
std::uint16_t g_other_before, g_other_after;

DWORD WINAPI other_thread(LPVOID) {
  set_control_word(kDefaultWord);
  g_other_before = control_word();
  SetEvent(g_ready);
  WaitForSingleObject(g_loaded, INFINITE);
  g_other_after = control_word();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2 || (std::strcmp(argv[1], "loads") != 0 && std::strcmp(argv[1], "refused") != 0)) {
    std::printf("usage: load_test loads|refused [DLL]\n");
    return 2;
  }
  bool expect_load = std::strcmp(argv[1], "loads") == 0;
  const char *path = argc > 2 ? argv[2] : "Vorlask5.dll";

  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  std::printf("platform identifier %lu\n", info.dwPlatformId);

  g_loaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE other = CreateThread(nullptr, 0, other_thread, nullptr, 0, nullptr);
  WaitForSingleObject(g_ready, INFINITE);

  set_control_word(kDefaultWord);
  std::uint16_t before = control_word();
  HMODULE dll = LoadLibraryA(path);
  std::uint16_t after = control_word();
  DWORD error = GetLastError();
  SetEvent(g_loaded);
  WaitForSingleObject(other, INFINITE);

  if (expect_load) {
    CHECK(info.dwPlatformId == VER_PLATFORM_WIN32_NT, "platform is NT (%lu)", info.dwPlatformId);
    CHECK(dll != nullptr, "loads on the NT family (error %lu)", error);
#if defined(__i386__)
    CHECK((after & ~kReservedBit) == (0x133F & ~kReservedBit),
          "control word 0x133F after loading (0x%04X)", after);
#else
    // x64 computes doubles with SSE: the x87 state is left alone.
    CHECK(after == before, "control word unchanged on x64 (0x%04X)", after);
#endif
  } else {
    CHECK(info.dwPlatformId != VER_PLATFORM_WIN32_NT, "platform is not NT (%lu)",
          info.dwPlatformId);
    CHECK(dll == nullptr, "refused outside the NT family");
    CHECK(after == before, "control word unchanged (0x%04X, was 0x%04X)", after, before);
  }
  CHECK(g_other_after == g_other_before, "another thread's control word unchanged (0x%04X)",
        g_other_after);
  if (dll != nullptr) {
    CHECK(FreeLibrary(dll) == TRUE, "FreeLibrary");
  }
  return check_summary("load_test");
}
