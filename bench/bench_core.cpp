// Each core operation beside the literal model, in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "model.h"
#include "vorlask5/vorlask5.h"

namespace {

constexpr std::size_t kInputs = 1024; // cycled through, so no branch is learnt once

std::vector<std::vector<unsigned char>> byte_texts() {
  std::mt19937_64 rng(1);
  std::vector<std::vector<unsigned char>> texts(kInputs);
  for (auto &t : texts) {
    t.resize(VORLASK5_NUMBER5_CAPACITY);
    for (auto &c : t) {
      c = static_cast<unsigned char>(rng());
    }
  }
  return texts;
}

std::vector<std::vector<std::uint16_t>> wide_texts() {
  std::mt19937_64 rng(2);
  std::vector<std::vector<std::uint16_t>> texts(kInputs);
  for (auto &t : texts) {
    t.resize(VORLASK5_NUMBER3_CAPACITY);
    for (auto &c : t) {
      c = static_cast<std::uint16_t>(rng());
    }
  }
  return texts;
}

// Code numbers of exactly `digits` digits (negative: with a minus sign).
std::vector<std::int64_t> codes(unsigned digits, bool negative) {
  std::mt19937_64 rng(digits);
  std::uint64_t low = 1;
  for (unsigned i = 1; i < digits; ++i) {
    low *= 10;
  }
  std::uint64_t span = digits == 19 ? 9223372036854775807u - low : 9 * low;
  std::vector<std::int64_t> v(kInputs);
  for (auto &c : v) {
    c = static_cast<std::int64_t>(low + rng() % span);
    c = negative ? -c : c;
  }
  return v;
}

template <typename T> std::vector<unsigned> as_codes(const std::vector<T> &t) {
  return std::vector<unsigned>(t.begin(), t.end());
}

void BM_number5(benchmark::State &state) {
  auto texts = byte_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto &t = texts[i++ % kInputs];
    benchmark::DoNotOptimize(vorlask5_number5(t.data(), t.size()));
  }
}

void BM_number5_model(benchmark::State &state) {
  auto texts = byte_texts();
  std::vector<std::vector<unsigned>> c;
  for (auto &t : texts) {
    c.push_back(as_codes(t));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::number5(c[i++ % kInputs]));
  }
}

void BM_number3(benchmark::State &state) {
  auto texts = wide_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto &t = texts[i++ % kInputs];
    benchmark::DoNotOptimize(vorlask5_number3(t.data(), t.size()));
  }
}

void BM_number3_model(benchmark::State &state) {
  auto texts = wide_texts();
  std::vector<std::vector<unsigned>> c;
  for (auto &t : texts) {
    c.push_back(as_codes(t));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::number3(c[i++ % kInputs]));
  }
}

void BM_desnumber5(benchmark::State &state) {
  auto v = codes(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber5(v[i++ % kInputs], out));
    benchmark::ClobberMemory();
  }
}

void BM_desnumber5_model(benchmark::State &state) {
  auto v = codes(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::desnumber5(v[i++ % kInputs]));
  }
}

void BM_desnumber3(benchmark::State &state) {
  auto v = codes(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber3(v[i++ % kInputs], out));
    benchmark::ClobberMemory();
  }
}

void BM_desnumber3_model(benchmark::State &state) {
  auto v = codes(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::desnumber3(v[i++ % kInputs]));
  }
}

// {digits, negative}: 15-digit codes (what the encoders make), negative ones
// and 19-digit ones (the literal path through the zero-mask text).
#define CODE_ARGS ArgNames({"digits", "negative"})->Args({15, 0})->Args({15, 1})->Args({19, 0})

BENCHMARK(BM_number5);
BENCHMARK(BM_number5_model);
BENCHMARK(BM_number3);
BENCHMARK(BM_number3_model);
BENCHMARK(BM_desnumber5)->CODE_ARGS;
BENCHMARK(BM_desnumber5_model)->CODE_ARGS;
BENCHMARK(BM_desnumber3)->CODE_ARGS;
BENCHMARK(BM_desnumber3_model)->CODE_ARGS;

} // namespace

BENCHMARK_MAIN();
