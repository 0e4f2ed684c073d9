// The batch forms against the per-call functions: every digit length and
// both signs, the edges of each length, all array lengths around the exactly
// written tail, and guard bytes after every output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cases.h"
#include "code_families.h"
#include "conv/codec.h"
#include "conv/kernels.h"
#include "numtext/decimal.h"
#include "paths.h"
#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace {

constexpr std::int64_t kGuardOffset = -7;

// 10^k - 1, 10^k and 10^k + 1 for every k, both signs, the extremes and the
// documented cases.
std::vector<std::int64_t> boundary_codes() {
  std::vector<std::int64_t> v = {0,
                                 -1,
                                 cases::kMin,
                                 cases::kMax,
                                 cases::kMin + 1,
                                 cases::kMax - 1,
                                 VORLASK5_NUMBER5_CODE_MAX,
                                 VORLASK5_NUMBER3_CODE_MAX};
  // Every power of ten that fits, without stepping past 10^18.
  for (std::int64_t p = 1;; p *= 10) {
    for (std::int64_t c : {p - 1, p, p + 1}) {
      v.push_back(c);
      v.push_back(-c);
    }
    if (p > INT64_MAX / 10) {
      break;
    }
  }
  for (const auto &c : cases::kDesnumber5) {
    v.push_back(c.code);
  }
  for (const auto &c : cases::kDesnumber3) {
    v.push_back(c.code);
  }
  return v;
}

// Codes of random digit lengths 1 to 19 and random signs: the mix where a
// per-call branch on the length has nothing to learn.
std::vector<std::int64_t> random_codes(std::size_t n, std::uint64_t seed, bool with_negatives) {
  std::mt19937_64 rng(seed);
  std::vector<std::int64_t> v(n);
  for (auto &c : v) {
    const auto digits = static_cast<unsigned>(rng() % 19) + 1;
    std::uint64_t low = 1;
    for (unsigned i = 1; i < digits; ++i) {
      low *= 10;
    }
    const std::uint64_t span =
        digits == 19 ? std::uint64_t{std::numeric_limits<std::int64_t>::max()} - low : 9 * low;
    c = static_cast<std::int64_t>(low + rng() % span);
    if (with_negatives && (rng() & 1) != 0) {
      c = -c;
    }
  }
  return v;
}

// Decodes codes as one batch into buffers with guards after the room and
// after the offsets, and holds each text against the per-call decoder.
// Stops at the first mismatch.
template <typename Unit, std::size_t Max>
void check_decode(const std::vector<std::int64_t> &codes,
                  std::int64_t (*batch)(const std::int64_t *, std::size_t, std::int64_t *, Unit *),
                  std::size_t (*one)(std::int64_t, Unit *)) {
  const std::size_t n = codes.size();
  code_families::Guarded<Unit> data(n * Max, static_cast<Unit>(0xA5));
  code_families::Guarded<std::int64_t> offsets(n + 1, kGuardOffset);
  const std::int64_t total = batch(codes.data(), n, offsets.data(), data.data());
  ASSERT_EQ(offsets[0], 0);
  ASSERT_EQ(offsets[n], total);
  for (std::size_t i = 0; i < n; ++i) {
    Unit expected[Max];
    const std::size_t count = one(codes[i], expected);
    const std::vector<Unit> want(expected, expected + count);
    ASSERT_EQ(offsets[i + 1] - offsets[i], static_cast<std::int64_t>(count))
        << "code " << codes[i] << " at " << i << " of " << n;
    const std::vector<Unit> got(data.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
                                data.begin() + static_cast<std::ptrdiff_t>(offsets[i + 1]));
    ASSERT_EQ(got, want) << "code " << codes[i] << " at " << i << " of " << n;
  }
  ASSERT_EQ(data.first_changed(static_cast<std::size_t>(total)), data.size())
      << "wrote past the texts, " << n << " codes";
  ASSERT_EQ(offsets.first_changed(n + 1), offsets.size()) << "wrote past offsets[n]";
}

// Every test of a batch form runs on each path by name (tests/paths.h).
using DecodeBatch = paths::Test;
using EncodeBatch = paths::Test;
using CopyOffsets = paths::Test;
VORLASK5_ON_EVERY_PATH(DecodeBatch);
VORLASK5_ON_EVERY_PATH(EncodeBatch);
VORLASK5_ON_EVERY_PATH(CopyOffsets);

// The path under test, and the public function, which runs the active path.
void check_desnumber5(const std::vector<std::int64_t> &codes) {
  for (auto *batch : {paths::current->decode5, vorlask5_desnumber5_batch}) {
    check_decode<unsigned char, VORLASK5_DESNUMBER5_MAX>(codes, batch, vorlask5_desnumber5);
  }
}

void check_desnumber3(const std::vector<std::int64_t> &codes) {
  for (auto *batch : {paths::current->decode3, vorlask5_desnumber3_batch}) {
    check_decode<std::uint16_t, VORLASK5_DESNUMBER3_MAX>(codes, batch, vorlask5_desnumber3);
  }
}

TEST_P(DecodeBatch, Boundaries) {
  const auto codes = boundary_codes();
  check_desnumber5(codes);
  check_desnumber3(codes);
}

TEST_P(DecodeBatch, RandomLengthsAndSigns) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const auto codes = random_codes(20000, seed, seed % 2 == 0);
    check_desnumber5(codes);
    check_desnumber3(codes);
  }
}

TEST_P(DecodeBatch, SweepsOfSmallAndStridedCodes) {
  // Every code below 10^6, then strides through each half of a 15-digit
  // code, where the fixed-point group cuts would first go wrong.
  std::vector<std::int64_t> codes;
  for (std::int64_t c = 0; c < 1000000; ++c) {
    codes.push_back(c);
  }
  for (std::int64_t c = 0; c < 1000000000; c += 997) {
    codes.push_back(c);
    codes.push_back(999999000000000 + c);
    codes.push_back(c * 1000000 + 999999);
  }
  check_desnumber5(codes);
  check_desnumber3(codes);
}

TEST_P(DecodeBatch, SweepsOfNegativeCodesAmongOthers) {
  // Every negative code down to -10^6, then strides through 15-digit ones
  // and just past them, with a plain code and a 19-digit one in every few
  // places, so that groups of codes mix the decoders' paths lane by lane.
  std::vector<std::int64_t> codes;
  std::int64_t k = 0;
  auto add = [&codes, &k](std::int64_t c) {
    codes.push_back(c);
    if (++k % 5 == 0) {
      codes.push_back(k % 2 == 0 ? k * 7919 : cases::kMax - k);
    }
  };
  for (std::int64_t c = 1; c <= 1000000; ++c) {
    add(-c);
  }
  for (std::int64_t c = 0; c < 1000000000; c += 997) {
    add(-(999999000000000 + c));
    add(-(c * 1000000 + 999999));
    add(-(1000000000000000 + c));
  }
  check_desnumber5(codes);
  check_desnumber3(codes);
}

TEST_P(DecodeBatch, SplitsAtTenToTheNinthAndTenthInEveryLane) {
  // A plain code is cut at 10^9 (bytes) or 10^10 (units) by an estimate of
  // its high part that falls one short just above the multiples of the cut
  // (low parts below about 750000 or 1360000). Such codes, and their
  // neighbours across the cut, for high parts at the ends of their range
  // and random ones, alone in every lane of a step of four or eight among
  // ordinary plain codes, and in runs.
  std::mt19937_64 rng(31);
  std::vector<std::int64_t> edges;
  for (const std::uint64_t cut : {std::uint64_t{1000000000}, std::uint64_t{10000000000}}) {
    const std::uint64_t top = 1000000000000000u / cut - 1;
    for (int i = 0; i < 48; ++i) {
      const auto k = static_cast<std::uint64_t>(i % 4);
      const std::uint64_t high = i < 4    ? 1 + k
                                 : i < 8  ? top - k
                                 : i < 12 ? 65535 + k
                                          : 1 + rng() % top;
      for (std::uint64_t low :
           {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{999}, std::uint64_t{1000},
            std::uint64_t{65535}, std::uint64_t{262143}, std::uint64_t{262144},
            std::uint64_t{749999}, std::uint64_t{750000}, std::uint64_t{999999},
            std::uint64_t{1048575}, std::uint64_t{1048576}, std::uint64_t{1359999},
            std::uint64_t{1360000}, std::uint64_t{1400000}, rng() % 1400000}) {
        edges.push_back(static_cast<std::int64_t>(high * cut + low));
        edges.push_back(static_cast<std::int64_t>(high * cut - 1 - low));
      }
    }
  }
  std::vector<std::int64_t> codes;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const std::size_t lane = e % 8;
    for (std::size_t k = 0; k < 8; ++k) {
      codes.push_back(k == lane ? edges[e] : static_cast<std::int64_t>(rng() % 1000000000000000u));
    }
  }
  for (std::size_t shift = 0; shift < 8; ++shift) {
    codes.push_back(static_cast<std::int64_t>(shift));
    codes.insert(codes.end(), edges.begin(), edges.end());
  }
  check_desnumber5(codes);
  check_desnumber3(codes);
}

TEST_P(DecodeBatch, NegativeAndLongCodesInEveryLane) {
  // Among general codes, a negative code is cut by its magnitude's split at
  // 10^10 (an estimate that falls one short just above the multiples of
  // 10^10), the split of the low part at 10^5 and its last digit; the
  // layout steps where the digit count reaches a multiple of three or five,
  // and a first piece of 1 drops. Magnitudes at and around each power of
  // ten, at the ends of the split's range, with each first piece, and the
  // codes just past the shape (-10^15, INT64_MIN), each in every lane of a
  // step of four or eight, among plain codes, other short negative ones and
  // long ones.
  std::mt19937_64 rng(37);
  std::vector<std::uint64_t> magnitudes;
  for (std::uint64_t p = 1; p <= 1000000000000000u; p *= 10) {
    for (const std::uint64_t a : {p - 1, p, p + 1, 2 * p - 1, 2 * p, 9 * p + p - 1}) {
      magnitudes.push_back(a);
    }
    for (const std::uint64_t lead : {1u, 10u, 11u, 99u}) { // first pieces of 1, 10, 11, 99
      magnitudes.push_back(lead * p + rng() % p);
    }
  }
  for (std::uint64_t high = 0; high < 100000; high += 1 + high / 3 + rng() % 7) {
    for (const std::uint64_t low :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{9}, std::uint64_t{10},
          std::uint64_t{99999}, std::uint64_t{100000}, std::uint64_t{1048575},
          std::uint64_t{1048576}, std::uint64_t{1999999}, std::uint64_t{9999999999},
          rng() % 10000000000u}) {
      magnitudes.push_back(high * 10000000000u + low);
    }
  }
  // Codes of 16 to 18 digits, both signs, take the same cut at 10^9 or
  // 10^10 and a test of their mantissa's last digits: around each power of
  // ten, around multiples of either cut, and ending in runs of zeros and
  // nines.
  std::vector<std::uint64_t> longer;
  for (std::uint64_t p = 1000000000000000u; p <= 1000000000000000000u; p *= 10) {
    for (const std::uint64_t a : {p - 1, p, p + 1, 2 * p - 1}) {
      longer.push_back(a);
    }
    for (const std::uint64_t cut : {std::uint64_t{1000000000}, std::uint64_t{10000000000}}) {
      for (int i = 0; i < 6; ++i) {
        const std::uint64_t q = i == 0   ? p / cut
                                : i == 1 ? 10 * p / cut - 1
                                         : p / cut + rng() % (9 * p / cut);
        for (const std::uint64_t low : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5},
                                        std::uint64_t{1048576}, cut - 1, rng() % cut}) {
          longer.push_back(q * cut + low);
        }
      }
    }
    for (int i = 0; i < 8; ++i) {
      const std::uint64_t head = (p + rng() % (9 * p)) / 1000000 * 1000000;
      for (const std::uint64_t tail : {0u, 4u, 5u, 6u, 50u, 500u, 994u, 995u, 999u, 5000u, 9995u,
                                       99995u, 999999u, 999000u, 100000u}) {
        longer.push_back(head + tail);
      }
    }
  }
  std::vector<std::int64_t> edges = {cases::kMin, cases::kMin + 1, -1000000000000001,
                                     -1000000000000000};
  for (const std::uint64_t a : magnitudes) {
    if (a >= 1 && a <= 1000000000000000u) {
      edges.push_back(-static_cast<std::int64_t>(a));
    }
  }
  for (const std::uint64_t a : longer) {
    if (a <= std::uint64_t{INT64_MAX}) {
      edges.push_back(static_cast<std::int64_t>(a));
      edges.push_back(-static_cast<std::int64_t>(a));
    }
  }
  const auto background = [&rng](std::size_t kind) -> std::int64_t {
    switch (kind % 3) {
    case 0:
      return static_cast<std::int64_t>(rng() % 1000000000000000u);
    case 1:
      return -static_cast<std::int64_t>(1 + rng() % 999999999999999u);
    default:
      return cases::kMax - static_cast<std::int64_t>(rng() % 1000000000000u);
    }
  };
  std::vector<std::int64_t> codes;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    for (std::size_t lane = 0; lane < 8; ++lane) {
      for (std::size_t k = 0; k < 8; ++k) {
        codes.push_back(k == lane ? edges[e] : background(e + lane));
      }
    }
  }
  for (std::size_t shift = 0; shift < 8; ++shift) {
    codes.push_back(static_cast<std::int64_t>(shift));
    codes.insert(codes.end(), edges.begin(), edges.end());
  }
  check_desnumber5(codes);
  check_desnumber3(codes);
}

TEST_P(DecodeBatch, EveryShortArrayLength) {
  // Arrays around the exactly written tail, with the shortest and longest
  // texts last, where a whole-word store would reach furthest.
  const std::int64_t kinds[] = {0, 65, 999999999999999, -1, cases::kMin, 1000000000000000};
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::int64_t last : kinds) {
      std::vector<std::int64_t> codes = random_codes(n, n + 100, true);
      for (std::size_t k = 0; k < n; ++k) {
        if (k + 3 >= n) {
          codes[k] = last;
        }
      }
      check_desnumber5(codes);
      check_desnumber3(codes);
    }
  }
}

TEST_P(DecodeBatch, OneOtherCodeAtEveryPlace) {
  // Plain codes, 0 to 100 of them, with one code off the short path (or
  // none) at every place: each length and stop modulo the vector steps of
  // eight and sixteen. The second half are one-character texts, so that the
  // whole-word and whole-vector stores of the first half reach furthest.
  const std::int64_t others[] = {-1, cases::kMin, 1000000000000000, cases::kMax};
  const std::int64_t shorter[] = {1, 1000, 100000, 1000000000, 10000000000, 1000000000000};
  std::mt19937_64 rng(21);
  for (std::size_t n = 0; n <= 100; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {
      std::vector<std::int64_t> codes(n);
      for (std::size_t k = 0; k < n; ++k) {
        codes[k] = 2 * k < n ? static_cast<std::int64_t>(rng() % 1000000000000000u) /
                                   shorter[rng() % std::size(shorter)]
                             : static_cast<std::int64_t>(rng() % 1000);
      }
      if (at < n) {
        codes[at] = others[(n + at) % std::size(others)];
      }
      check_desnumber5(codes);
      check_desnumber3(codes);
    }
  }
}

TEST_P(DecodeBatch, MantissasEndingInZeroAmongOthers) {
  // Codes of 16 to 19 digits whose exponent form drops digits (a 15th digit
  // of 0 or 9, every 16th, and runs of zeros before them, so that every
  // mantissa length comes up), both signs, among plain, negative and other
  // long codes in random places, so that each lane of a group of eight
  // sees every case.
  std::mt19937_64 rng(23);
  std::vector<std::int64_t> codes;
  for (unsigned digits = 16; digits <= 19; ++digits) {
    for (int i = 0; i < 400; ++i) {
      const unsigned zeros = static_cast<unsigned>(rng() % 14);
      std::uint64_t head = 1 + rng() % 9; // the first digit, then zeros, then random ones
      for (unsigned k = 1; k < 14; ++k) {
        head = head * 10 + (k <= zeros ? 0 : rng() % 10);
      }
      if (digits == 19) {
        head = head % 92233720368547 < 10000000000000 ? head % 92233720368547 + 10000000000000
                                                      : head % 92233720368547;
      }
      for (std::uint64_t fifteenth : {0u, 9u}) {
        code_families::around_16th_digit(digits, head * 10 + fifteenth, {0, 4, 5, 6, 9},
                                         [&](std::uint64_t a) {
                                           const auto c = static_cast<std::int64_t>(a);
                                           codes.push_back(rng() % 2 == 0 ? c : -c);
                                         });
      }
    }
  }
  const auto others = random_codes(codes.size(), 24, true);
  std::vector<std::int64_t> mixed;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    mixed.push_back(codes[k]);
    if (rng() % 3 == 0) {
      mixed.push_back(others[k]);
    }
  }
  check_desnumber5(mixed);
  check_desnumber3(mixed);
}

TEST_P(DecodeBatch, CutsAndMantissaZerosInEveryLane) {
  // The vector path cuts each magnitude once at 10^9, 10^10 or 10^11, lets
  // the rounding of a 19-digit one carry across that cut, and picks a
  // text's layout by how many zeros its mantissa ends in (by a run of
  // zeros, or of nines that round up). Each such edge, both signs, among
  // general codes, in every lane of a group of eight and next to groups of
  // every kind.
  std::mt19937_64 rng(29);
  std::vector<std::int64_t> edges;
  const auto add = [&edges](std::uint64_t a) {
    if (a == 0 || a > std::uint64_t{1} << 63) {
      return;
    }
    edges.push_back(a == std::uint64_t{1} << 63 ? cases::kMin : static_cast<std::int64_t>(a));
    if (a < std::uint64_t{1} << 63) {
      edges.push_back(-static_cast<std::int64_t>(a));
    }
  };
  for (const std::uint64_t cut :
       {std::uint64_t{1000000000}, std::uint64_t{10000000000}, std::uint64_t{100000000000}}) {
    for (int i = 0; i < 40; ++i) {
      const std::uint64_t top = (std::uint64_t{1} << 63) / cut;
      const std::uint64_t q = i < 4 ? top - static_cast<std::uint64_t>(i) : 1 + rng() % top;
      for (std::uint64_t d : {0u, 1u, 4u, 5u, 6u, 9u, 10u, 11u, 15u}) {
        add(q * cut + d);
        add(q * cut - d);
      }
    }
  }
  for (unsigned k = 15; k <= 18; ++k) {
    const std::uint64_t p = vorlask5::numtext::pow10(k);
    for (std::uint64_t d : {0u, 1u, 4u, 5u, 6u, 9u, 10u, 11u, 15u}) {
      add(p + d);
      add(p - d);
    }
  }
  // Mantissas ending in exactly z zeros, z from 0 to 15 (15: fifteen nines
  // rounding up), for each digit count, with each 16th digit around a tie
  // and the digits after it low, high or in between.
  for (unsigned digits = 16; digits <= 19; ++digits) {
    const std::uint64_t unit16 = vorlask5::numtext::pow10(digits - 16);
    for (unsigned z = 0; z <= 15; ++z) {
      for (int nines = 0; nines < 2; ++nines) {
        for (int i = 0; i < 6; ++i) {
          // Fifteen digits: a random head, then z zeros (or z - 1 nines and
          // a digit that makes the rounding up stop there).
          std::uint64_t head = 1 + rng() % 9;
          for (unsigned j = 1; j < 15; ++j) {
            head = head * 10 + rng() % 10;
          }
          const std::uint64_t span = vorlask5::numtext::pow10(z);
          head -= head % span;
          if (nines != 0 && z > 0) {
            head += span - 1; // the last z digits nines: rounding up leaves z zeros
          }
          if (digits == 19) {
            head %= 922337203685477; // keep the code below 2^63
            head = std::max(head, std::uint64_t{100000000000000});
            head -= head % span;
            head += nines != 0 && z > 0 ? span - 1 : 0;
          }
          for (std::uint64_t sixteenth : {0u, 4u, 5u, 6u, 9u}) {
            for (std::uint64_t tail : {std::uint64_t{0}, unit16 / 2, unit16 - 1}) {
              add((head * 10 + sixteenth) * unit16 + tail);
            }
          }
        }
      }
    }
  }
  const auto general = random_codes(64, 30, true);
  std::vector<std::int64_t> codes;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const std::size_t lane = e % 8;
    for (std::size_t k = 0; k < 8; ++k) {
      codes.push_back(k == lane ? edges[e] : general[(e + k) % general.size()]);
    }
    if (e % 5 == 0) { // a group of plain codes after some
      for (std::int64_t k = 0; k < 8; ++k) {
        codes.push_back(k * 1234567);
      }
    }
  }
  // And runs of them side by side, in every lane.
  codes.insert(codes.end(), edges.begin(), edges.end());
  for (std::size_t shift = 1; shift < 8; ++shift) {
    codes.push_back(-1);
    codes.insert(codes.end(), edges.begin(), edges.begin() + 801);
  }
  check_desnumber5(codes);
  check_desnumber3(codes);
}

TEST_P(DecodeBatch, ShortTextsBehindLongOnes) {
  // One-character texts after the longest plain ones: each store reaches
  // furthest past the text it writes.
  std::vector<std::int64_t> codes;
  for (int i = 0; i < 64; ++i) {
    codes.push_back(i % 2 == 0 ? 999999999999999 : i);
  }
  codes.insert(codes.end(), 12, 7);
  check_desnumber5(codes);
  check_desnumber3(codes);
}

// Encodes a column by the path under test and the public function, with the data copied into a
// block of exactly offsets[n] units (so that the sanitizers see any read past it) and a guard after
// codes[n], against the per-call encoder. Stops at the first mismatch.
template <typename Unit>
using PathChecked = std::size_t (*)(const std::int64_t *, const Unit *, std::size_t, std::int64_t *,
                                    unsigned char *);
template <typename Unit>
using PublicChecked = vorlask5_status (*)(const std::int64_t *, const Unit *, std::size_t,
                                          vorlask5_errors, std::int64_t *, unsigned char *,
                                          std::size_t *);

template <typename Unit> struct EncodeForms {
  void (*path_batch)(const std::int64_t *, const Unit *, std::size_t, std::int64_t *);
  void (*public_batch)(const std::int64_t *, const Unit *, std::size_t, std::int64_t *);
  PathChecked<Unit> path_checked;
  PublicChecked<Unit> public_checked;
  std::int64_t (*one)(const Unit *, std::size_t);
  std::size_t capacity;
};

constexpr unsigned char kGuardMark = 0xA5;

// The checked forms against the model: the codes of the plain form, the
// first text too long (n when none), a mark for each, and under each word
// the status the face acts on; nothing written past codes[n] or marks[n].
template <typename Unit>
void check_checked_column(const std::vector<std::int64_t> &offsets, const Unit *data,
                          const EncodeForms<Unit> &f) {
  const std::size_t n = offsets.size() - 1;
  std::vector<unsigned char> over(n);
  std::size_t first = n;
  for (std::size_t i = 0; i < n; ++i) {
    over[i] = offsets[i + 1] - offsets[i] > static_cast<std::int64_t>(f.capacity) ? 1 : 0;
    if (over[i] != 0 && first == n) {
      first = i;
    }
  }
  const auto check_codes = [&](const std::vector<std::int64_t> &codes, const char *form) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
      ASSERT_EQ(codes[i], f.one(data + offsets[i], length))
          << form << ": text " << i << " of " << n << ", " << length << " units";
    }
    ASSERT_EQ(codes[n], kGuardOffset) << form << " wrote past codes[n]";
  };
  const auto check_marks = [&](const std::vector<unsigned char> &marks, const char *form) {
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(marks[i], over[i]) << form << ": mark of text " << i << " of " << n;
    }
    ASSERT_EQ(marks[n], kGuardMark) << form << " wrote past marks[n]";
  };
  for (const bool marked : {true, false}) {
    std::vector<std::int64_t> codes(n + 1, kGuardOffset);
    std::vector<unsigned char> marks(n + 1, kGuardMark);
    ASSERT_EQ(
        f.path_checked(offsets.data(), data, n, codes.data(), marked ? marks.data() : nullptr),
        first)
        << "first text too long, of " << n;
    check_codes(codes, "path's checked form");
    if (marked) {
      check_marks(marks, "path's checked form");
    }
  }
  for (const auto errors : {VORLASK5_ERRORS_RAISE, VORLASK5_ERRORS_ZERO, VORLASK5_ERRORS_NULL}) {
    const vorlask5_status expected =
        errors == VORLASK5_ERRORS_RAISE && first < n ? VORLASK5_TOO_LONG : VORLASK5_OK;
    std::vector<std::int64_t> codes(n + 1, kGuardOffset);
    std::vector<unsigned char> marks(n + 1, kGuardMark);
    std::size_t at = n + 99;
    ASSERT_EQ(f.public_checked(offsets.data(), data, n, errors, codes.data(), marks.data(), &at),
              expected)
        << vorlask5_errors_word(errors);
    ASSERT_EQ(at, first) << vorlask5_errors_word(errors);
    check_codes(codes, vorlask5_errors_word(errors));
    check_marks(marks, vorlask5_errors_word(errors));
    // Neither first nor marks asked for: the same codes and status.
    std::vector<std::int64_t> bare(n + 1, kGuardOffset);
    ASSERT_EQ(f.public_checked(offsets.data(), data, n, errors, bare.data(), nullptr, nullptr),
              expected)
        << vorlask5_errors_word(errors);
    check_codes(bare, vorlask5_errors_word(errors));
  }
}

template <typename Unit>
void check_encode_column(const std::vector<std::int64_t> &offsets, const std::vector<Unit> &data,
                         const EncodeForms<Unit> &f) {
  const std::size_t n = offsets.size() - 1;
  const auto size = static_cast<std::size_t>(offsets[n]);
  ASSERT_LE(size, data.size());
  const std::unique_ptr<Unit[]> exact(new Unit[size]);
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size), exact.get());
  for (auto *batch : {f.path_batch, f.public_batch}) {
    std::vector<std::int64_t> codes(n + 1, kGuardOffset);
    batch(offsets.data(), exact.get(), n, codes.data());
    for (std::size_t i = 0; i < n; ++i) {
      const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
      ASSERT_EQ(codes[i], f.one(exact.get() + offsets[i], length))
          << "text " << i << " of " << n << ", " << length << " units";
    }
    ASSERT_EQ(codes[n], kGuardOffset) << "wrote past codes[n]";
  }
  check_checked_column(offsets, exact.get(), f);
}

EncodeForms<unsigned char> number5_forms() {
  return {paths::current->encode5,        vorlask5_number5_batch, paths::current->encode5_checked,
          vorlask5_number5_batch_checked, vorlask5_number5,       VORLASK5_NUMBER5_CAPACITY};
}

EncodeForms<std::uint16_t> number3_forms() {
  return {paths::current->encode3,        vorlask5_number3_batch, paths::current->encode3_checked,
          vorlask5_number3_batch_checked, vorlask5_number3,       VORLASK5_NUMBER3_CAPACITY};
}

void check_number5_column(const std::vector<std::int64_t> &offsets,
                          const std::vector<unsigned char> &data) {
  check_encode_column<unsigned char>(offsets, data, number5_forms());
}

void check_number3_column(const std::vector<std::int64_t> &offsets,
                          const std::vector<std::uint16_t> &data) {
  check_encode_column<std::uint16_t>(offsets, data, number3_forms());
}

// A column of texts of the given lengths, laid out from a nonzero first
// offset (a slice of a larger column); small codes often, so that units 0
// and short groups are common.
template <typename Unit>
void make_column(const std::vector<std::size_t> &lengths, std::mt19937_64 &rng,
                 std::vector<std::int64_t> &offsets, std::vector<Unit> &data) {
  data.assign(3, static_cast<Unit>(0x5A));
  offsets.assign(1, static_cast<std::int64_t>(data.size()));
  for (const std::size_t length : lengths) {
    for (std::size_t k = 0; k < length; ++k) {
      const auto r = rng();
      data.push_back(static_cast<Unit>((r & 3) == 0 ? (r >> 8) % 3 : r >> 8));
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
  }
}

template <typename Unit>
void check_random_column(std::size_t capacity, std::uint64_t seed,
                         void (*check)(const std::vector<std::int64_t> &,
                                       const std::vector<Unit> &)) {
  std::mt19937_64 rng(seed);
  std::vector<std::size_t> lengths(5000);
  for (auto &length : lengths) {
    length = static_cast<std::size_t>(rng() % (capacity + 3));
  }
  std::vector<std::int64_t> offsets;
  std::vector<Unit> data;
  make_column(lengths, rng, offsets, data);
  check(offsets, data);
}

TEST_P(EncodeBatch, RandomTextsOfEveryLength) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    check_random_column<unsigned char>(VORLASK5_NUMBER5_CAPACITY, seed, check_number5_column);
    check_random_column<std::uint16_t>(VORLASK5_NUMBER3_CAPACITY, seed, check_number3_column);
  }
}

TEST_P(EncodeBatch, EveryShortArrayLength) {
  // Arrays of 0 to 20 texts, ending in texts of one length each (where the
  // word reads come nearest the end of the data), after random ones.
  std::mt19937_64 rng(11);
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::size_t last = 0; last <= VORLASK5_NUMBER5_CAPACITY + 1; ++last) {
      for (std::size_t tail = 1; tail <= 9; tail += 4) {
        std::vector<std::size_t> lengths(n);
        for (std::size_t k = 0; k < n; ++k) {
          lengths[k] = k + tail >= n
                           ? last
                           : static_cast<std::size_t>(rng() % (VORLASK5_NUMBER5_CAPACITY + 2));
        }
        std::vector<std::int64_t> offsets;
        std::vector<unsigned char> bytes;
        make_column(lengths, rng, offsets, bytes);
        check_number5_column(offsets, bytes);
        for (auto &length : lengths) {
          length = std::min<std::size_t>(length, VORLASK5_NUMBER3_CAPACITY + 1);
        }
        std::vector<std::uint16_t> units;
        make_column(lengths, rng, offsets, units);
        check_number3_column(offsets, units);
      }
    }
  }
}

TEST_P(EncodeBatch, TextsTooLongAtEveryPlace) {
  // Arrays around the vector steps whose short texts have one or two too
  // long among them at every place (each lane of a step, the word-read
  // tail, the exact tail), or all too long, or none: the first is the one
  // reported and each is marked.
  std::mt19937_64 rng(13);
  const auto run = [&rng]<typename Unit>(std::size_t capacity, auto check) {
    for (std::size_t n = 1; n <= 24; ++n) {
      for (std::size_t at = 0; at <= n + 1; ++at) {
        for (const std::size_t second : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
          std::vector<std::size_t> lengths(n);
          for (std::size_t k = 0; k < n; ++k) {
            const bool over = at == n + 1 || k == at || (second != 0 && k == at + second);
            lengths[k] = over ? capacity + 1 + static_cast<std::size_t>(rng() % 3)
                              : static_cast<std::size_t>(rng() % (capacity + 1));
          }
          std::vector<std::int64_t> offsets;
          std::vector<Unit> data;
          make_column(lengths, rng, offsets, data);
          check(offsets, data);
        }
      }
    }
  };
  run.template operator()<unsigned char>(VORLASK5_NUMBER5_CAPACITY, check_number5_column);
  run.template operator()<std::uint16_t>(VORLASK5_NUMBER3_CAPACITY, check_number3_column);
}

TEST_P(EncodeBatch, CheckedFormsRefuseAWordNotOfTheRule) {
  const unsigned char text[] = "abcdefg";
  const std::int64_t offsets[] = {0, 7};
  std::int64_t code = kGuardOffset;
  unsigned char mark = kGuardMark;
  std::size_t first = 99;
  EXPECT_EQ(vorlask5_number5_batch_checked(offsets, text, 1, static_cast<vorlask5_errors>(3), &code,
                                           &mark, &first),
            VORLASK5_BAD_ERRORS_WORD);
  const std::uint16_t units[7] = {};
  EXPECT_EQ(vorlask5_number3_batch_checked(offsets, units, 1, static_cast<vorlask5_errors>(3),
                                           &code, &mark, &first),
            VORLASK5_BAD_ERRORS_WORD);
  EXPECT_EQ(code, kGuardOffset);
  EXPECT_EQ(mark, kGuardMark);
  EXPECT_EQ(first, 99u);
  // No texts: nothing read, none too long.
  const std::int64_t start[] = {0};
  EXPECT_EQ(vorlask5_number5_batch_checked(start, nullptr, 0, VORLASK5_ERRORS_RAISE, &code, &mark,
                                           &first),
            VORLASK5_OK);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(code, kGuardOffset);
  EXPECT_EQ(mark, kGuardMark);
}

TEST_P(EncodeBatch, EveryUnitAtEveryPlace) {
  // Each unit value at each place of texts of every length, the other
  // places random: each lane of the word and vector forms carries every
  // value, the extremes among them.
  std::mt19937_64 rng(12);
  std::vector<std::int64_t> offsets = {0};
  std::vector<unsigned char> bytes;
  for (unsigned v = 0; v < 256; ++v) {
    for (std::size_t length = 1; length <= VORLASK5_NUMBER5_CAPACITY; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (std::size_t k = 0; k < length; ++k) {
          bytes.push_back(static_cast<unsigned char>(k == at ? v : rng()));
        }
        offsets.push_back(static_cast<std::int64_t>(bytes.size()));
      }
    }
  }
  check_number5_column(offsets, bytes);
  offsets.assign(1, 0);
  std::vector<std::uint16_t> units;
  for (unsigned v = 0; v < 65536; v += v < 300 || v > 65235 ? 1 : 97) {
    for (std::size_t length = 1; length <= VORLASK5_NUMBER3_CAPACITY; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        for (std::size_t k = 0; k < length; ++k) {
          units.push_back(static_cast<std::uint16_t>(k == at ? v : rng()));
        }
        offsets.push_back(static_cast<std::int64_t>(units.size()));
      }
    }
  }
  check_number3_column(offsets, units);
}

TEST_P(EncodeBatch, Table) {
  for (const auto &c : cases::kNumber5) {
    const std::vector<unsigned char> text(c.text.begin(), c.text.end());
    const std::int64_t offsets[] = {0, static_cast<std::int64_t>(text.size())};
    std::int64_t code = kGuardOffset;
    vorlask5_number5_batch(offsets, text.data(), 1, &code);
    EXPECT_EQ(code, c.code) << "length " << text.size();
  }
  for (const auto &c : cases::kNumber3) {
    const std::vector<std::uint16_t> text(c.text.begin(), c.text.end());
    const std::int64_t offsets[] = {0, static_cast<std::int64_t>(text.size())};
    std::int64_t code = kGuardOffset;
    vorlask5_number3_batch(offsets, text.data(), 1, &code);
    EXPECT_EQ(code, c.code) << "length " << text.size();
  }
  // No texts: nothing read, nothing written.
  std::int64_t untouched = kGuardOffset;
  const std::int64_t start[] = {0};
  vorlask5_number5_batch(start, nullptr, 0, &untouched);
  EXPECT_EQ(untouched, kGuardOffset);
}

TEST_P(CopyOffsets, EveryFallAtEveryPlace) {
  // Rising offsets of every length around the vector steps, with one fall
  // (by 1, or to the lowest value) at every place or none, and equal
  // neighbours, which do not fall; the copy is exact either way.
  const auto copy_of = vorlask5::conv::copy_offsets_of(*paths::current);
  std::mt19937_64 rng(31);
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {
      for (std::int64_t fall : {std::int64_t{1}, std::numeric_limits<std::int64_t>::max()}) {
        std::vector<std::int64_t> from(n);
        std::int64_t v = static_cast<std::int64_t>(rng() % 5);
        for (auto &o : from) {
          v += static_cast<std::int64_t>(rng() % 3); // 0: equal neighbours
          o = v;
        }
        const std::int64_t first = static_cast<std::int64_t>(rng() % 2);
        if (at < n) {
          from[at] = (at == 0 ? first : from[at - 1]) - std::min(fall, std::int64_t{1} << 62);
        }
        std::vector<std::int64_t> to(n + 2, kGuardOffset);
        to[0] = first;
        const bool rising = copy_of(from.data(), n, to.data());
        bool want = true;
        for (std::size_t k = 0; k < n; ++k) {
          want = want && from[k] >= (k == 0 ? first : from[k - 1]);
          ASSERT_EQ(to[k + 1], from[k]) << "n " << n << " at " << k;
        }
        ASSERT_EQ(rising, want) << "n " << n << ", fall at " << at;
        ASSERT_EQ(vorlask5_copy_offsets(from.data(), n, to.data()), want ? 1 : 0);
        ASSERT_EQ(to[n + 1], kGuardOffset) << "wrote past to[n]";
      }
    }
  }
}

TEST(Implementation, NamesTheActivePath) {
  // The best path this CPU runs, or the one VORLASK5_FORCE_IMPLEMENTATION
  // names where the CPU runs it (Windows builds read no environment).
  const std::string active = vorlask5_implementation();
  const vorlask5::conv::Kernels *best = nullptr;
  for (const auto *k : vorlask5::conv::built_kernels()) {
    if (best == nullptr && k->runs_here()) {
      best = k;
    }
  }
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(std::string(vorlask5::conv::built_kernels().back()->name), "portable");
  std::string expected = best->name;
#ifndef _WIN32
  if (const char *forced = std::getenv("VORLASK5_FORCE_IMPLEMENTATION")) {
    if (vorlask5::conv::kernels_named(forced) != nullptr) {
      expected = forced;
    }
  }
#endif
  EXPECT_EQ(active, expected);
  EXPECT_EQ(&vorlask5::conv::active_kernels(), vorlask5::conv::kernels_named(active));
  EXPECT_EQ(vorlask5::conv::kernels_named("nonesuch"), nullptr);
  EXPECT_EQ(vorlask5::conv::kernels_named(""), nullptr);
}

TEST(RoundTrip, EncodedColumnsComeBack) {
  // Texts whose first unit is not 0 come back unchanged through both batches.
  std::mt19937_64 rng(9);
  std::vector<unsigned char> data;
  std::vector<std::int64_t> offsets = {0};
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = 1 + static_cast<std::size_t>(rng() % VORLASK5_NUMBER5_CAPACITY);
    data.push_back(static_cast<unsigned char>(1 + rng() % 255));
    for (std::size_t k = 1; k < length; ++k) {
      data.push_back(static_cast<unsigned char>(rng()));
    }
    offsets.push_back(static_cast<std::int64_t>(data.size()));
  }
  const std::size_t n = offsets.size() - 1;
  std::vector<std::int64_t> codes(n);
  vorlask5_number5_batch(offsets.data(), data.data(), n, codes.data());
  std::vector<unsigned char> back(n * VORLASK5_DESNUMBER5_MAX);
  std::vector<std::int64_t> back_offsets(n + 1);
  ASSERT_EQ(vorlask5_desnumber5_batch(codes.data(), n, back_offsets.data(), back.data()),
            static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(back_offsets, offsets);
  back.resize(data.size());
  EXPECT_EQ(back, data);
}

} // namespace
