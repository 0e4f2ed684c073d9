// The mixed inputs that the benchmarks share: texts of random lengths and
// the general path's codes. Long enough that the branch predictor cannot
// learn the sequence.
#ifndef VORLASK5_BENCH_MIXES_H
#define VORLASK5_BENCH_MIXES_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace mixes {

inline constexpr std::size_t kMixed = 1 << 16;

// Texts of random lengths, shortest to longest, of random characters.
template <typename Unit>
std::vector<std::vector<Unit>> mixed_texts(std::size_t shortest, std::size_t longest,
                                           std::uint64_t seed = 3) {
  std::mt19937_64 rng(seed);
  std::vector<std::vector<Unit>> texts(kMixed);
  for (auto &t : texts) {
    t.resize(shortest + rng() % (longest - shortest + 1));
    for (auto &c : t) {
      c = static_cast<Unit>(rng());
    }
  }
  return texts;
}

// The general path's inputs: negative codes of 1 to 19 digits and positive
// ones of 16 to 19, in equal shares, lengths uniform.
inline std::vector<std::int64_t> general_codes() {
  std::mt19937_64 rng(4);
  std::vector<std::int64_t> v(kMixed);
  for (auto &c : v) {
    bool negative = rng() % 2 == 0;
    auto digits = static_cast<unsigned>(negative ? 1 + rng() % 19 : 16 + rng() % 4);
    std::uint64_t low = 1;
    for (unsigned i = 1; i < digits; ++i) {
      low *= 10;
    }
    std::uint64_t high = digits == 19 ? 9223372036854775807u : 10 * low - 1;
    c = static_cast<std::int64_t>(low + rng() % (high - low + 1));
    c = negative ? -c : c;
  }
  return v;
}

} // namespace mixes

#endif
