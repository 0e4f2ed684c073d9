// Process attach: refuse anything but the NT family, then fix the x87 state.
#include "attach.h"

namespace vorlask5::dll {

bool process_attach(const AttachHooks &hooks) {
  if (hooks.platform_id() != kPlatformNt) {
    return false;
  }
  // The constant masks and results are compile-time constants: nothing to set up.
  if (hooks.set_control_word != nullptr) {
    hooks.set_control_word(kX87ControlWord);
  }
  return true;
}

} // namespace vorlask5::dll
