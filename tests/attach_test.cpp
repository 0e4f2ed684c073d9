// Process attach with the platform query injected: only the NT family loads,
// and only then is the control word set.
#include <gtest/gtest.h>

#include "dll/attach.h"

namespace {

unsigned g_platform = 0;
int g_sets = 0;
std::uint16_t g_word = 0;

unsigned fake_platform() {
  return g_platform;
}
void fake_set(std::uint16_t word) {
  ++g_sets;
  g_word = word;
}

TEST(ProcessAttach, OnlyTheNtFamilyLoads) {
  const struct {
    unsigned platform;
    bool loads;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {0xFFFFFFFF, false}};
  for (const auto &c : cases) {
    g_platform = c.platform;
    g_sets = 0;
    g_word = 0;
    EXPECT_EQ(vorlask5::dll::process_attach({fake_platform, fake_set}), c.loads) << c.platform;
    EXPECT_EQ(g_sets, c.loads ? 1 : 0) << "control word set for platform " << c.platform;
    EXPECT_EQ(g_word, c.loads ? 0x133F : 0) << c.platform;
  }
}

TEST(ProcessAttach, WithoutX87HookStillLoads) {
  g_platform = 2;
  EXPECT_TRUE(vorlask5::dll::process_attach({fake_platform, nullptr}));
}

} // namespace
