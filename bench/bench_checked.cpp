// The checked batch encoders beside the plain batch form, in one run: what
// the errors rule's length test costs. Mix 0: texts of 1 to capacity
// characters, none too long; mix 1: 0 to capacity + 1, so empty and too long
// ones among them (under raise the first is found early, and the rest of the
// column is still converted). Rows: the plain form; raise, asking for the
// first; null, asking for the marks too.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mixes.h"
#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace {

template <typename Unit> struct Column {
  Column(std::size_t capacity, const benchmark::State &state) {
    const bool general = state.range(0) == 1;
    const auto texts =
        mixes::mixed_texts<Unit>(general ? 0 : 1, general ? capacity + 1 : capacity, 7);
    const auto n = static_cast<std::size_t>(state.range(1));
    for (std::size_t i = 0; i < n; ++i) {
      const auto &t = texts[i % texts.size()];
      data.insert(data.end(), t.begin(), t.end());
      offsets.push_back(static_cast<std::int64_t>(data.size()));
    }
    codes.resize(n);
    marks.resize(n);
  }
  std::vector<std::int64_t> offsets{0};
  std::vector<Unit> data;
  std::vector<std::int64_t> codes;
  std::vector<unsigned char> marks;
};

struct Bytes {
  using Unit = unsigned char;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER5_CAPACITY;
  static constexpr auto batch = vorlask5_number5_batch;
  static constexpr auto checked = vorlask5_number5_batch_checked;
};

struct Units {
  using Unit = std::uint16_t;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER3_CAPACITY;
  static constexpr auto batch = vorlask5_number3_batch;
  static constexpr auto checked = vorlask5_number3_batch_checked;
};

template <typename K> void BM_plain(benchmark::State &state) {
  Column<typename K::Unit> c(K::kCapacity, state);
  for (auto _ : state) {
    K::batch(c.offsets.data(), c.data.data(), c.codes.size(), c.codes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

template <typename K, vorlask5_errors kErrors> void BM_checked(benchmark::State &state) {
  Column<typename K::Unit> c(K::kCapacity, state);
  std::size_t first = 0;
  unsigned char *marks = kErrors == VORLASK5_ERRORS_NULL ? c.marks.data() : nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(K::checked(c.offsets.data(), c.data.data(), c.codes.size(), kErrors,
                                        c.codes.data(), marks, &first));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

#define MIX_ARGS ArgNames({"mix", "n"})->ArgsProduct({{0, 1}, {1 << 16, 1 << 22}})
BENCHMARK(BM_plain<Bytes>)->Name("number5_batch")->MIX_ARGS;
BENCHMARK(BM_checked<Bytes, VORLASK5_ERRORS_RAISE>)->Name("number5_checked_raise")->MIX_ARGS;
BENCHMARK(BM_checked<Bytes, VORLASK5_ERRORS_NULL>)->Name("number5_checked_null")->MIX_ARGS;
BENCHMARK(BM_plain<Units>)->Name("number3_batch")->MIX_ARGS;
BENCHMARK(BM_checked<Units, VORLASK5_ERRORS_RAISE>)->Name("number3_checked_raise")->MIX_ARGS;
BENCHMARK(BM_checked<Units, VORLASK5_ERRORS_NULL>)->Name("number3_checked_null")->MIX_ARGS;

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("implementation", vorlask5_implementation());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
