// Each core operation beside the literal model, in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mixes.h"
#include "model.h"
#include "vorlask5/vorlask5.h"

namespace {

// Times the encoders and decoders on prepared pools of inputs, pairing every benchmark with a twin
// that runs the model on the same values. The generators use fixed seeds, so both sides of a pair,
// and repeated runs, see the same sequence. Each benchmark builds its pool before the timed loop
// and walks it with a wrapping index, so generation is never timed. There are two pool sizes,
// kInputs for inputs of one fixed shape and kMixed for mixed ones, and the modulus in a loop must
// match the size of the pool it indexes.
constexpr std::size_t kInputs = 1024; // cycled through, so no branch is learnt once

std::vector<std::vector<unsigned char>> byte_texts() {
  std::mt19937_64 rng(1);
  std::vector<std::vector<unsigned char>> texts(kInputs);
  for (auto &t : texts) {
    t.resize(VORLASK5_NUMBER5_CAPACITY);
    for (auto &c : t) {
      // The cast keeps the low 8 bits of each draw, so all 256 values can occur, zero included.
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
  // Seeding with the digit count gives the positive and negative runs of one length the same
  // magnitudes.
  std::mt19937_64 rng(digits);
  // The loop leaves 10^(digits - 1) here, the smallest number with that many digits: 15 gives
  // 10^14. The count must be 1 to 19, since 10^19 no longer fits in a signed 64-bit code.
  std::uint64_t low = 1;
  for (unsigned i = 1; i < digits; ++i) {
    low *= 10;
  }
  // Usually 9 * low values have the wanted length: for 15 digits, 10^14 to 10^15 - 1. With 19
  // digits that would run past the signed maximum, so the span is cut there and the largest code
  // is 9223372036854775806. Negating any of these cannot overflow.
  std::uint64_t span = digits == 19 ? 9223372036854775807u - low : 9 * low;
  std::vector<std::int64_t> v(kInputs);
  for (auto &c : v) {
    c = static_cast<std::int64_t>(low + rng() % span);
    c = negative ? -c : c;
  }
  return v;
}

// Widens each character to unsigned, the element type the model benchmarks pass. Callers do this
// before their timed loop, so the conversion does not count against the model.
template <typename T> std::vector<unsigned> as_codes(const std::vector<T> &t) {
  return std::vector<unsigned>(t.begin(), t.end());
}

void BM_number5(benchmark::State &state) {
  auto texts = byte_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto &t = texts[i++ % kInputs];
    // DoNotOptimize counts the result as used; without it the compiler could drop work whose value
    // nobody reads.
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

// Reads the digit count from range(0) and the sign from range(1), so it has to be registered with
// CODE_ARGS or another pair of arguments.
void BM_desnumber5(benchmark::State &state) {
  auto v = codes(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber5(v[i++ % kInputs], out));
    // The text goes to out, which nothing here reads; the clobber makes the compiler treat that
    // memory as observed in every iteration.
    benchmark::ClobberMemory();
  }
}

void BM_desnumber5_model(benchmark::State &state) {
  auto v = codes(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    // The model takes only the code and hands back its result, so there is no output buffer to
    // clobber.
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

// Realistic mixes, where mispredicted branches cost most; each call takes
// the next.
using mixes::kMixed;

// Texts of random lengths, 1 to the capacity, of random characters.
template <typename Unit> std::vector<std::vector<Unit>> mixed_texts(std::size_t capacity) {
  // Uses the default seed, so every call with the same unit and capacity returns the same texts;
  // the benchmark pairs and mixed_codes rely on that.
  return mixes::mixed_texts<Unit>(1, capacity);
}

// The same texts one after another in one buffer, as a caller would keep
// them, so that the core's calls are not timed on scattered memory.
template <typename Unit> struct Packed {
  explicit Packed(const std::vector<std::vector<Unit>> &texts) {
    for (const auto &t : texts) {
      // The start is noted before the text is appended: texts of 2 and 3 units start at 0 and 2.
      // Indices are kept rather than pointers because data may move as it grows.
      start.push_back(data.size());
      length.push_back(t.size());
      data.insert(data.end(), t.begin(), t.end());
    }
  }
  // k must be below the number of texts packed; the pointer holds only while data is unchanged.
  const Unit *text(std::size_t k) const { return data.data() + start[k]; }
  std::vector<Unit> data;
  std::vector<std::size_t> start, length;
};

// mix 0: the codes of texts of random lengths; 1: random general codes.
std::vector<std::int64_t> mixed_codes(std::int64_t mix, bool bytes) {
  if (mix == 1) {
    return mixes::general_codes();
  }
  std::vector<std::int64_t> v;
  if (bytes) {
    for (auto &t : mixed_texts<unsigned char>(VORLASK5_NUMBER5_CAPACITY)) {
      v.push_back(vorlask5_number5(t.data(), t.size()));
    }
  } else {
    for (auto &t : mixed_texts<std::uint16_t>(VORLASK5_NUMBER3_CAPACITY)) {
      v.push_back(vorlask5_number3(t.data(), t.size()));
    }
  }
  return v;
}

void BM_number5_mixed(benchmark::State &state) {
  Packed<unsigned char> texts(mixed_texts<unsigned char>(VORLASK5_NUMBER5_CAPACITY));
  std::size_t i = 0;
  for (auto _ : state) {
    // The index is taken once, so that the start and the length belong to the same text.
    std::size_t k = i++ % kMixed;
    benchmark::DoNotOptimize(vorlask5_number5(texts.text(k), texts.length[k]));
  }
}

void BM_number5_mixed_model(benchmark::State &state) {
  std::vector<std::vector<unsigned>> c;
  for (auto &t : mixed_texts<unsigned char>(VORLASK5_NUMBER5_CAPACITY)) {
    c.push_back(as_codes(t));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::number5(c[i++ % kMixed]));
  }
}

void BM_number3_mixed(benchmark::State &state) {
  Packed<std::uint16_t> texts(mixed_texts<std::uint16_t>(VORLASK5_NUMBER3_CAPACITY));
  std::size_t i = 0;
  for (auto _ : state) {
    std::size_t k = i++ % kMixed;
    benchmark::DoNotOptimize(vorlask5_number3(texts.text(k), texts.length[k]));
  }
}

void BM_number3_mixed_model(benchmark::State &state) {
  std::vector<std::vector<unsigned>> c;
  for (auto &t : mixed_texts<std::uint16_t>(VORLASK5_NUMBER3_CAPACITY)) {
    c.push_back(as_codes(t));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::number3(c[i++ % kMixed]));
  }
}

void BM_desnumber5_mixed(benchmark::State &state) {
  auto v = mixed_codes(state.range(0), true);
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber5(v[i++ % kMixed], out));
    benchmark::ClobberMemory();
  }
}

void BM_desnumber5_mixed_model(benchmark::State &state) {
  auto v = mixed_codes(state.range(0), true);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::desnumber5(v[i++ % kMixed]));
  }
}

void BM_desnumber3_mixed(benchmark::State &state) {
  auto v = mixed_codes(state.range(0), false);
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber3(v[i++ % kMixed], out));
    benchmark::ClobberMemory();
  }
}

void BM_desnumber3_mixed_model(benchmark::State &state) {
  auto v = mixed_codes(state.range(0), false);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::desnumber3(v[i++ % kMixed]));
  }
}

// Negative codes of 1 to 15 digits, the count uniform: the decoders' short
// negative path alone, where the choice among piece counts cannot be learnt.
std::vector<std::int64_t> short_negative_codes() {
  std::mt19937_64 rng(5);
  std::vector<std::int64_t> v(kMixed);
  for (auto &c : v) {
    std::int64_t low = 1;
    // Multiplies digits - 1 times, so 3 digits give low = 100 and codes from -999 to -100. The
    // largest low is 10^14, and 9 * low stays well inside 64 bits. Zero never occurs.
    for (auto digits = 1 + rng() % 15; digits > 1; --digits) {
      low *= 10;
    }
    c = -(low + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(9 * low)));
  }
  return v;
}

void BM_desnumber5_short_negative(benchmark::State &state) {
  auto v = short_negative_codes();
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber5(v[i++ % kMixed], out));
    benchmark::ClobberMemory();
  }
}

void BM_desnumber5_short_negative_model(benchmark::State &state) {
  auto v = short_negative_codes();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::desnumber5(v[i++ % kMixed]));
  }
}

void BM_desnumber3_short_negative(benchmark::State &state) {
  auto v = short_negative_codes();
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlask5_desnumber3(v[i++ % kMixed], out));
    benchmark::ClobberMemory();
  }
}

void BM_desnumber3_short_negative_model(benchmark::State &state) {
  auto v = short_negative_codes();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(model::desnumber3(v[i++ % kMixed]));
  }
}

// {digits, negative}: 15-digit codes (what the encoders make), negative ones
// and 19-digit ones (the literal path through the zero-mask text).
#define CODE_ARGS ArgNames({"digits", "negative"})->Args({15, 0})->Args({15, 1})->Args({19, 0})

BENCHMARK(BM_number5);
BENCHMARK(BM_number5_model);
BENCHMARK(BM_number3);
BENCHMARK(BM_number3_model);
// The macro begins with a member call, so it only works after an arrow; it yields three runs per
// benchmark.
BENCHMARK(BM_desnumber5)->CODE_ARGS;
BENCHMARK(BM_desnumber5_model)->CODE_ARGS;
BENCHMARK(BM_desnumber3)->CODE_ARGS;
BENCHMARK(BM_desnumber3_model)->CODE_ARGS;
#define MIX_ARGS ArgName("mix")->Arg(0)->Arg(1)
// The encoders' mixed runs take no argument, as the second mix consists of codes and only decoders
// can read it.
BENCHMARK(BM_number5_mixed);
BENCHMARK(BM_number5_mixed_model);
BENCHMARK(BM_number3_mixed);
BENCHMARK(BM_number3_mixed_model);
BENCHMARK(BM_desnumber5_mixed)->MIX_ARGS;
BENCHMARK(BM_desnumber5_mixed_model)->MIX_ARGS;
BENCHMARK(BM_desnumber3_mixed)->MIX_ARGS;
BENCHMARK(BM_desnumber3_mixed_model)->MIX_ARGS;
BENCHMARK(BM_desnumber5_short_negative);
BENCHMARK(BM_desnumber5_short_negative_model);
BENCHMARK(BM_desnumber3_short_negative);
BENCHMARK(BM_desnumber3_short_negative_model);

} // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
