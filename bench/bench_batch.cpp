// The batch forms beside the simplest loop that moves the same bytes and
// beside a loop of per-call calls, on two mixes each, in one run.
//
// The simplest loop is the floor of a batch form. For a decoder it reads
// one table entry per code (the text, its length in the top byte) and
// writes the same offsets and text bytes the decoder writes; for an encoder
// it reads the same offsets and the first word of each text and writes
// each code from a table. Mix 0 is the common input: texts of 1 to capacity
// random characters and their codes. Mix 1 is the general one: for the
// decoders, codes from mixes::general_codes (half negative, half 16 to 19
// digits); for the encoders, texts of 0 to capacity + 1 characters, so
// empty and over-long ones among them. Each runs on 65,536 codes, which stay
// in the caches, and on 2^22, which do not: there the floor is the memory's
// speed and the work per code can hide behind it. Longer arrays repeat the
// mix.
//
// VORLASK5_FORCE_IMPLEMENTATION=avx2 (or portable) runs the batch rows on
// that path, as a CPU without AVX-512 (or without AVX2) would; the context
// line "implementation" says which ran.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "conv/batch.h"
#include "mixes.h"
#include "vorlask5/vorlask5.h"

namespace {

// The mix repeated to n values.
template <typename T> std::vector<T> tiled(std::vector<T> v, std::size_t n) {
  const std::size_t period = v.size();
  v.resize(n);
  for (std::size_t i = period; i < n; ++i) {
    v[i] = v[i - period];
  }
  return v;
}

std::size_t count(const benchmark::State &state) {
  return static_cast<std::size_t>(state.range(1));
}

// The two text kinds, as the benchmarks below need them.
struct Bytes {
  using Kind = vorlask5::ByteKind;
  using Unit = unsigned char;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER5_CAPACITY;
  static constexpr std::size_t kMax = VORLASK5_DESNUMBER5_MAX;
  static constexpr auto encode = vorlask5_number5;
  static constexpr auto decode = vorlask5_desnumber5;
  static constexpr auto encode_batch = vorlask5_number5_batch;
  static constexpr auto decode_batch = vorlask5_desnumber5_batch;
};

struct Units {
  using Kind = vorlask5::UnitKind;
  using Unit = std::uint16_t;
  static constexpr std::size_t kCapacity = VORLASK5_NUMBER3_CAPACITY;
  static constexpr std::size_t kMax = VORLASK5_DESNUMBER3_MAX;
  static constexpr auto encode = vorlask5_number3;
  static constexpr auto decode = vorlask5_desnumber3;
  static constexpr auto encode_batch = vorlask5_number3_batch;
  static constexpr auto decode_batch = vorlask5_desnumber3_batch;
};

// Room past the texts for the simplest loops' whole-word reads and writes.
constexpr std::size_t kSlack = 16;

// A column of texts in the batch layout.
template <typename K> struct Column {
  explicit Column(const benchmark::State &state) {
    const std::size_t shortest = state.range(0) == 0 ? 1 : 0;
    const std::size_t longest = state.range(0) == 0 ? K::kCapacity : K::kCapacity + 1;
    const auto texts =
        tiled(mixes::mixed_texts<typename K::Unit>(shortest, longest, 7), count(state));
    for (const auto &t : texts) {
      data.insert(data.end(), t.begin(), t.end());
      offsets.push_back(static_cast<std::int64_t>(data.size()));
    }
    data.resize(data.size() + kSlack / sizeof(typename K::Unit));
  }
  std::vector<std::int64_t> offsets{0};
  std::vector<typename K::Unit> data;
};

template <typename K> std::vector<std::int64_t> codes(const benchmark::State &state) {
  if (state.range(0) == 1) {
    return tiled(mixes::general_codes(), count(state));
  }
  std::vector<std::int64_t> v;
  for (const auto &t : mixes::mixed_texts<typename K::Unit>(1, K::kCapacity)) {
    v.push_back(K::encode(t.data(), t.size()));
  }
  return tiled(v, count(state));
}

template <typename K> struct DecodeBuffers {
  explicit DecodeBuffers(std::size_t n)
      : data(n * K::kMax + kSlack / sizeof(typename K::Unit)), offsets(n + 1) {}
  std::vector<typename K::Unit> data;
  std::vector<std::int64_t> offsets;
};

template <typename K> void BM_decode_batch(benchmark::State &state) {
  const auto v = codes<K>(state);
  const std::size_t n = v.size();
  DecodeBuffers<K> out(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(K::decode_batch(v.data(), n, out.offsets.data(), out.data.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// Words of one table entry: one while text and length fit in a word.
template <std::size_t W> struct Entry { std::uint64_t w[W]; };

template <typename K, std::size_t W> void decode_floor(benchmark::State &state) {
  const auto v = codes<K>(state);
  const std::size_t n = v.size();
  DecodeBuffers<K> out(n);
  K::decode_batch(v.data(), n, out.offsets.data(), out.data.data());
  std::vector<Entry<W>> table(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto length = static_cast<std::size_t>(out.offsets[i + 1] - out.offsets[i]);
    unsigned char entry[sizeof(Entry<W>)] = {};
    std::memcpy(entry, out.data.data() + out.offsets[i], length * sizeof(typename K::Unit));
    entry[sizeof entry - 1] = static_cast<unsigned char>(length);
    std::memcpy(&table[i], entry, sizeof entry);
  }
  for (auto _ : state) {
    auto *data = out.data.data();
    auto *offsets = out.offsets.data();
    std::int64_t at = 0;
    offsets[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Entry<W> e = table[i];
      std::memcpy(data + at, &e, sizeof e);
      at += static_cast<std::int64_t>(e.w[W - 1] >> 56);
      offsets[i + 1] = at;
    }
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// The general codes' texts do not fit in one word with their length.
template <typename K> void BM_decode_floor(benchmark::State &state) {
  if (state.range(0) == 0) {
    decode_floor<K, 1>(state);
  } else {
    decode_floor<K, 2>(state);
  }
}

template <typename K> void BM_decode_loop(benchmark::State &state) {
  const auto v = codes<K>(state);
  const std::size_t n = v.size();
  DecodeBuffers<K> out(n);
  for (auto _ : state) {
    std::int64_t at = 0;
    out.offsets[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      at += static_cast<std::int64_t>(K::decode(v[i], out.data.data() + at));
      out.offsets[i + 1] = at;
    }
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

template <typename K> void BM_encode_batch(benchmark::State &state) {
  const Column<K> c(state);
  const std::size_t n = c.offsets.size() - 1;
  std::vector<std::int64_t> out(n);
  for (auto _ : state) {
    K::encode_batch(c.offsets.data(), c.data.data(), n, out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

template <typename K> void BM_encode_floor(benchmark::State &state) {
  const Column<K> c(state);
  const std::size_t n = c.offsets.size() - 1;
  std::vector<std::int64_t> table(n);
  K::encode_batch(c.offsets.data(), c.data.data(), n, table.data());
  std::vector<std::int64_t> out(n);
  for (auto _ : state) {
    const std::int64_t *offsets = c.offsets.data();
    const typename K::Unit *data = c.data.data();
    std::uint64_t sink = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t word;
      std::memcpy(&word, data + offsets[i], sizeof word);
      sink += word ^ static_cast<std::uint64_t>(offsets[i + 1] - offsets[i]);
      out[i] = table[i];
    }
    benchmark::DoNotOptimize(sink);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

template <typename K> void BM_encode_loop(benchmark::State &state) {
  const Column<K> c(state);
  const std::size_t n = c.offsets.size() - 1;
  std::vector<std::int64_t> out(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto length = static_cast<std::size_t>(c.offsets[i + 1] - c.offsets[i]);
      out[i] = K::encode(c.data.data() + c.offsets[i], length);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

#define MIX_ARGS ArgNames({"mix", "n"})->ArgsProduct({{0, 1}, {1 << 16, 1 << 22}})
BENCHMARK(BM_decode_batch<Bytes>)->Name("desnumber5_batch")->MIX_ARGS;
BENCHMARK(BM_decode_floor<Bytes>)->Name("desnumber5_floor")->MIX_ARGS;
BENCHMARK(BM_decode_loop<Bytes>)->Name("desnumber5_loop")->MIX_ARGS;
BENCHMARK(BM_decode_batch<Units>)->Name("desnumber3_batch")->MIX_ARGS;
BENCHMARK(BM_decode_floor<Units>)->Name("desnumber3_floor")->MIX_ARGS;
BENCHMARK(BM_decode_loop<Units>)->Name("desnumber3_loop")->MIX_ARGS;
BENCHMARK(BM_encode_batch<Bytes>)->Name("number5_batch")->MIX_ARGS;
BENCHMARK(BM_encode_floor<Bytes>)->Name("number5_floor")->MIX_ARGS;
BENCHMARK(BM_encode_loop<Bytes>)->Name("number5_loop")->MIX_ARGS;
BENCHMARK(BM_encode_batch<Units>)->Name("number3_batch")->MIX_ARGS;
BENCHMARK(BM_encode_floor<Units>)->Name("number3_floor")->MIX_ARGS;
BENCHMARK(BM_encode_loop<Units>)->Name("number3_loop")->MIX_ARGS;

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("implementation", vorlask5_implementation());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
