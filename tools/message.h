// One message line of the command for standard error, made in a fixed
// buffer (cut short rather than overrun) and written with one call.
#ifndef VORLASK5_TOOLS_MESSAGE_H
#define VORLASK5_TOOLS_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform.h"
#include "vorlask5/csv.h"
#include "vorlask5/textforms.h"

namespace vorlask5::tool {

class Message {
public:
  Message() { add("vorlask5: "); }
  Message &add(std::string_view s) {
    std::size_t n = s.size() < kRoom - used_ ? s.size() : kRoom - used_;
    std::memcpy(buf_ + used_, s.data(), n);
    used_ += n;
    return *this;
  }
  Message &add(std::uint64_t v) {
    char digits[VORLASK5_INT64_TEXT_MAX];
    return add(
        std::string_view(digits, vorlask5_write_int64(static_cast<std::int64_t>(v), digits)));
  }
  void say() {
    buf_[used_] = '\n';
    platform::write_message(buf_, used_ + 1);
  }

private:
  // Room for a CSV unit's message and what the command adds to it.
  static constexpr std::size_t kRoom = 2 * VORLASK5_CSV_MESSAGE_MAX;
  char buf_[kRoom + 1];
  std::size_t used_ = 0;
};

} // namespace vorlask5::tool

#endif
