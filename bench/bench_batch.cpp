// The batch forms beside a loop of per-call calls over the same array, in
// one run. Codes of random lengths are the realistic mix: a per-call branch
// on the length mispredicts on them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vorlask5/vorlask5.h"

namespace {

constexpr std::size_t kCodes = 1 << 16;
constexpr auto kCodesSigned = static_cast<std::int64_t>(kCodes);

// Codes of texts of 1 to capacity random characters, as an encoder makes
// them; with negatives, also codes from -10^15 to -1.
std::vector<std::int64_t> codes(bool wide, bool with_negatives) {
  std::mt19937_64 rng(wide ? 3 : 5);
  const std::size_t capacity = wide ? VORLASK5_NUMBER3_CAPACITY : VORLASK5_NUMBER5_CAPACITY;
  std::vector<std::int64_t> v(kCodes);
  for (auto &c : v) {
    const std::size_t length = 1 + rng() % capacity;
    std::uint16_t units[VORLASK5_NUMBER5_CAPACITY];
    unsigned char bytes[VORLASK5_NUMBER5_CAPACITY];
    for (std::size_t k = 0; k < length; ++k) {
      units[k] = static_cast<std::uint16_t>(rng());
      bytes[k] = static_cast<unsigned char>(rng());
    }
    c = wide ? vorlask5_number3(units, length) : vorlask5_number5(bytes, length);
    if (with_negatives && (rng() & 1) != 0) {
      c = -c;
    }
  }
  return v;
}

void BM_desnumber5_batch(benchmark::State &state) {
  const auto v = codes(false, state.range(0) != 0);
  std::vector<unsigned char> data(kCodes * VORLASK5_DESNUMBER5_MAX);
  std::vector<std::int64_t> offsets(kCodes + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vorlask5_desnumber5_batch(v.data(), kCodes, offsets.data(), data.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCodesSigned);
}

void BM_desnumber5_loop(benchmark::State &state) {
  const auto v = codes(false, state.range(0) != 0);
  std::vector<unsigned char> data(kCodes * VORLASK5_DESNUMBER5_MAX);
  std::vector<std::int64_t> offsets(kCodes + 1);
  for (auto _ : state) {
    std::int64_t at = 0;
    offsets[0] = 0;
    for (std::size_t i = 0; i < kCodes; ++i) {
      at += static_cast<std::int64_t>(vorlask5_desnumber5(v[i], data.data() + at));
      offsets[i + 1] = at;
    }
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCodesSigned);
}

void BM_desnumber3_batch(benchmark::State &state) {
  const auto v = codes(true, state.range(0) != 0);
  std::vector<std::uint16_t> data(kCodes * VORLASK5_DESNUMBER3_MAX);
  std::vector<std::int64_t> offsets(kCodes + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vorlask5_desnumber3_batch(v.data(), kCodes, offsets.data(), data.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCodesSigned);
}

void BM_desnumber3_loop(benchmark::State &state) {
  const auto v = codes(true, state.range(0) != 0);
  std::vector<std::uint16_t> data(kCodes * VORLASK5_DESNUMBER3_MAX);
  std::vector<std::int64_t> offsets(kCodes + 1);
  for (auto _ : state) {
    std::int64_t at = 0;
    offsets[0] = 0;
    for (std::size_t i = 0; i < kCodes; ++i) {
      at += static_cast<std::int64_t>(vorlask5_desnumber3(v[i], data.data() + at));
      offsets[i + 1] = at;
    }
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCodesSigned);
}

// Texts of 1 to 5 random bytes as one column.
struct Column {
  std::vector<std::int64_t> offsets{0};
  std::vector<unsigned char> data;
};

Column texts() {
  std::mt19937_64 rng(7);
  Column c;
  for (std::size_t i = 0; i < kCodes; ++i) {
    const std::size_t length = 1 + rng() % VORLASK5_NUMBER5_CAPACITY;
    for (std::size_t k = 0; k < length; ++k) {
      c.data.push_back(static_cast<unsigned char>(rng()));
    }
    c.offsets.push_back(static_cast<std::int64_t>(c.data.size()));
  }
  return c;
}

void BM_number5_batch(benchmark::State &state) {
  const Column c = texts();
  std::vector<std::int64_t> out(kCodes);
  for (auto _ : state) {
    vorlask5_number5_batch(c.offsets.data(), c.data.data(), kCodes, out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCodesSigned);
}

void BM_number5_loop(benchmark::State &state) {
  const Column c = texts();
  std::vector<std::int64_t> out(kCodes);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCodes; ++i) {
      const auto length = static_cast<std::size_t>(c.offsets[i + 1] - c.offsets[i]);
      out[i] = vorlask5_number5(c.data.data() + c.offsets[i], length);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCodesSigned);
}

// Argument: 0 for codes an encoder makes, 1 with half of them negated.
BENCHMARK(BM_desnumber5_batch)->Arg(0)->Arg(1);
BENCHMARK(BM_desnumber5_loop)->Arg(0)->Arg(1);
BENCHMARK(BM_desnumber3_batch)->Arg(0)->Arg(1);
BENCHMARK(BM_desnumber3_loop)->Arg(0)->Arg(1);
BENCHMARK(BM_number5_batch);
BENCHMARK(BM_number5_loop);

} // namespace

BENCHMARK_MAIN();
