// Included ahead of GoogleTest in the MinGW cross builds. GoogleTest's own
// Notification needs std::mutex, which the Windows thread model of MinGW's
// GCC lacks; it waits only for threads GoogleTest starts itself, which these
// tests never ask for, so a flag does.
#ifndef VORLASK5_TESTS_MINGW_GTEST_H
#define VORLASK5_TESTS_MINGW_GTEST_H

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

private:
  std::atomic<bool> notified_{false};
};

} // namespace testing::internal

#endif
