// The paths of the vector layer for parameterised tests: each test runs
// once for every table of kernels built in, by its name, and a path this
// CPU does not run is skipped, and the skip says so.
#ifndef VORLASK5_TESTS_PATHS_H
#define VORLASK5_TESTS_PATHS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conv/kernels.h"

namespace paths {

// The table of the test running now.
inline const vorlask5::conv::Kernels *current = nullptr;

class Test : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    current = vorlask5::conv::kernels_named(GetParam());
    if (current == nullptr) {
      GTEST_SKIP() << "this CPU does not run the " << GetParam() << " path";
    }
  }
};

inline std::vector<const char *> names() {
  std::vector<const char *> v;
  for (const auto *k : vorlask5::conv::built_kernels()) {
    v.push_back(k->name);
  }
  return v;
}

inline std::string name(const ::testing::TestParamInfo<const char *> &param) {
  return param.param;
}

} // namespace paths

// Runs SUITE's TEST_Ps on every path.
#define VORLASK5_ON_EVERY_PATH(SUITE)                                                              \
  INSTANTIATE_TEST_SUITE_P(Paths, SUITE, ::testing::ValuesIn(paths::names()), paths::name)

#endif
