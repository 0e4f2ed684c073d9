// What the library does when a process loads it, apart from the Windows calls
// themselves, so that it can be tested with any platform answer.
#ifndef VORLASK5_DLL_ATTACH_H
#define VORLASK5_DLL_ATTACH_H

#include <cstdint>

namespace vorlask5::dll {

// Platform identifier of the NT family in the version query.
inline constexpr unsigned kPlatformNt = 2;
// x87 control word set on the loading thread: all exceptions masked, 64-bit
// significand, round to nearest (the raw word, as fldcw loads it).
inline constexpr std::uint16_t kX87ControlWord = 0x133F;

struct AttachHooks {
  // Returns the platform identifier, or 0 when the query fails.
  unsigned (*platform_id)();
  // Loads the x87 control word; null where the x87 unit governs nothing.
  void (*set_control_word)(std::uint16_t word);
};

// Returns whether loading may go on. Outside the NT family nothing else is
// done, the control word included.
bool process_attach(const AttachHooks &hooks);

} // namespace vorlask5::dll

#endif
