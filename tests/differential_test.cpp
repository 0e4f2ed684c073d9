// The library against the literal model: exhaustive where the inputs are few,
// random at every digit length, and dense around every rounding boundary.
// Each sweep stops at its first mismatch and prints input, expected, actual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "code_families.h"
#include "conv/codec.h"
#include "conv/groups.h"
#include "conv/kernels.h"
#include "model.h"
#include "numtext/decimal.h"
#include "paths.h"
#include "vorlask5/vorlask5.h"

namespace nt = vorlask5::numtext;

namespace {

using Codes = std::vector<unsigned>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::string show(const Codes &codes) {
  std::ostringstream s;
  s << '{';
  for (std::size_t i = 0; i < codes.size(); ++i) {
    s << (i ? "," : "") << codes[i];
  }
  s << '}';
  return s.str();
}

::testing::AssertionResult same_number5(const Codes &text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  std::int64_t expected = model::number5(text);
  std::int64_t actual = vorlask5_number5(bytes.data(), bytes.size());
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "number5 " << show(text) << ": expected " << expected << ", actual " << actual;
}

::testing::AssertionResult same_number3(const Codes &text) {
  std::vector<std::uint16_t> units(text.begin(), text.end());
  std::int64_t expected = model::number3(text);
  std::int64_t actual = vorlask5_number3(units.data(), units.size());
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "number3 " << show(text) << ": expected " << expected << ", actual " << actual;
}

// One decoder against the model's text, into a buffer with guard units past
// the longest text: the decoders write exactly the units they count.
template <typename Unit, std::size_t Max>
::testing::AssertionResult same_decoded(const char *name, std::int64_t code,
                                        std::size_t (*decode)(std::int64_t, Unit *),
                                        const Codes &expected) {
  code_families::Guarded<Unit> out(Max, static_cast<Unit>(0xA5));
  const std::size_t n = decode(code, out.data());
  if (n > Max) {
    return ::testing::AssertionFailure() << name << " " << code << ": count " << n;
  }
  Codes actual(out.data(), out.data() + n);
  if (expected != actual) {
    return ::testing::AssertionFailure()
           << name << " " << code << ": expected " << show(expected) << ", actual " << show(actual);
  }
  if (const std::size_t at = out.first_changed(n); at != out.size()) {
    return ::testing::AssertionFailure()
           << name << " " << code << ": wrote past its count " << n << ", at " << at;
  }
  return ::testing::AssertionSuccess();
}

// Both decoders, and the two texts they are built on, for one code number.
::testing::AssertionResult same_decoding(std::int64_t code) {
  char compact[nt::kCompactTextMax];
  std::string expected_compact = model::compact_text(code);
  std::string actual_compact(compact, nt::compact_text(code, compact));
  if (expected_compact != actual_compact || nt::compact_length(code) != expected_compact.size()) {
    return ::testing::AssertionFailure()
           << "compact text " << code << ": expected \"" << expected_compact << "\", actual \""
           << actual_compact << "\" (length " << nt::compact_length(code) << ")";
  }
  char masked[nt::kZeroMaskTextMax];
  for (std::size_t k : {std::size_t{1}, std::size_t{3}, expected_compact.size(), nt::kMaskMax}) {
    std::string expected_mask = model::zero_mask_format(code, std::string(k, '0'));
    std::string actual_mask(masked, nt::zero_mask_format(code, k, masked));
    if (expected_mask != actual_mask) {
      return ::testing::AssertionFailure()
             << "zero mask " << code << " k=" << k << ": expected \"" << expected_mask
             << "\", actual \"" << actual_mask << '"';
    }
  }
  ::testing::AssertionResult same = same_decoded<unsigned char, VORLASK5_DESNUMBER5_MAX>(
      "desnumber5", code, vorlask5_desnumber5, model::desnumber5(code));
  if (!same) {
    return same;
  }
  return same_decoded<std::uint16_t, VORLASK5_DESNUMBER3_MAX>(
      "desnumber3", code, vorlask5_desnumber3, model::desnumber3(code));
}

TEST(Differential, EveryShortByteText) {
  ASSERT_TRUE(same_number5({}));
  for (unsigned a = 0; a < 256; ++a) {
    ASSERT_TRUE(same_number5({a}));
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_TRUE(same_number5({a, b}));
    }
  }
}

TEST(Differential, EveryWideUnit) {
  ASSERT_TRUE(same_number3({}));
  for (unsigned u = 0; u < 65536; ++u) {
    ASSERT_TRUE(same_number3({u}));
  }
}

TEST(Differential, RandomTextsOfEveryLength) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    // Up to two characters over the capacity, to cover the rejection.
    Codes text5(static_cast<std::size_t>(rng() % 8)), text3(static_cast<std::size_t>(rng() % 6));
    for (auto &c : text5) {
      c = static_cast<unsigned>(rng() % 256);
    }
    for (auto &c : text3) {
      c = static_cast<unsigned>(rng() % 65536);
    }
    ASSERT_TRUE(same_number5(text5));
    ASSERT_TRUE(same_number3(text3));
  }
}

TEST(Differential, EverySmallCodeNumber) {
  for (std::int64_t code = -100000; code <= 1100000; ++code) {
    ASSERT_TRUE(same_decoding(code));
  }
}

TEST(Differential, RandomCodesOfEveryDigitLength) {
  std::mt19937_64 rng(42);
  for (unsigned digits = 1; digits <= 19; ++digits) {
    std::uint64_t low = digits == 1 ? 0 : nt::pow10(digits - 1);
    std::uint64_t high = digits == 19 ? static_cast<std::uint64_t>(kMax) : nt::pow10(digits) - 1;
    std::uniform_int_distribution<std::uint64_t> pick(low, high);
    for (int i = 0; i < 20000; ++i) {
      auto v = static_cast<std::int64_t>(pick(rng));
      ASSERT_TRUE(same_decoding(v));
      ASSERT_TRUE(same_decoding(-v));
    }
  }
}

// Around the places where the general path cuts the digits of a working
// magnitude (or of its tenth, after a minus sign) into groups: multiples of
// 10^9 and 10^10 and their neighbours, at 16 to 19 digits, both signs.
TEST(Differential, AroundTheGeneralPathsCuts) {
  std::mt19937_64 rng(13);
  for (unsigned digits = 16; digits <= 19; ++digits) {
    const std::uint64_t low = nt::pow10(digits - 1);
    const std::uint64_t span =
        (digits == 19 ? static_cast<std::uint64_t>(kMax) : nt::pow10(digits) - 1) - low;
    for (std::uint64_t cut : {nt::pow10(9), nt::pow10(10), nt::pow10(11)}) {
      for (int i = 0; i < 300; ++i) {
        const std::uint64_t base = (low + rng() % span) / cut * cut;
        for (std::uint64_t x : {base, base + 1, base + 5, base + 10, base + 15, base - 1, base - 5,
                                base - 10, base + cut / 2, base + cut - 1}) {
          if (x < low || x > static_cast<std::uint64_t>(kMax)) {
            continue;
          }
          ASSERT_TRUE(same_decoding(static_cast<std::int64_t>(x)));
          ASSERT_TRUE(same_decoding(-static_cast<std::int64_t>(x)));
        }
      }
    }
  }
}

// Both cuts and counts of a plain code, whichever one this target uses: the
// 32-bit one against plain division everywhere its estimate can fall one
// short (around every multiple of 10^9), and both against each other and the
// model.
namespace groups = vorlask5::conv::groups;

template <typename Kind>::testing::AssertionResult same_plain_groups(std::uint64_t x) {
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  std::uint32_t g32[all], g64[all];
  groups::plain_groups32<Kind>(x, g32);
  groups::plain_groups64<Kind>(x, g64);
  Codes cut32, cut64;
  for (std::size_t j = 0; j < all; ++j) {
    cut32.push_back(g32[j]);
    cut64.push_back(g64[j]);
  }
  if (groups::count32<Kind>(x) != groups::count64<Kind>(x)) {
    return ::testing::AssertionFailure()
           << "width " << Kind::kGroupWidth << ", code " << x << ": count "
           << groups::count64<Kind>(x) << ", 32-bit count " << groups::count32<Kind>(x);
  }
  if (cut32 != cut64) {
    return ::testing::AssertionFailure()
           << "width " << Kind::kGroupWidth << ", code " << x << ": 64-bit cut " << show(cut64)
           << ", 32-bit cut " << show(cut32);
  }
  return ::testing::AssertionSuccess();
}

template <typename Kind>::testing::AssertionResult plain_groups_match_model(std::uint64_t x) {
  constexpr std::size_t all = groups::kPlainGroups<Kind>;
  std::uint32_t g[all];
  groups::plain_groups32<Kind>(x, g);
  const std::size_t n = groups::count32<Kind>(x);
  const unsigned mask = sizeof(typename Kind::Unit) == 1 ? 0xFFu : 0xFFFFu;
  Codes actual;
  for (std::size_t j = all - n; j < all; ++j) {
    actual.push_back(g[j] & mask);
  }
  Codes expected = model::decode(static_cast<std::int64_t>(x), Kind::kGroupWidth);
  if (actual != expected) {
    return ::testing::AssertionFailure()
           << "width " << Kind::kGroupWidth << ", code " << x << ": expected " << show(expected)
           << ", got " << show(actual);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_split(std::uint64_t x) {
  const groups::Split9 s = groups::split9(x);
  if (s.high != x / 1000000000u || s.low != x % 1000000000u) {
    return ::testing::AssertionFailure() << "code " << x << ": split " << s.high << ", " << s.low;
  }
  if (auto r = same_plain_groups<vorlask5::ByteKind>(x); !r) {
    return r;
  }
  return same_plain_groups<vorlask5::UnitKind>(x);
}

TEST(PlainGroups, AroundEveryMultipleOfTenToTheNine) {
  for (std::uint64_t q = 0; q < 1000000; ++q) {
    const std::uint64_t base = q * 1000000000u;
    for (std::uint64_t x : {base, base + 1, base + 999999999u, base + 999999998u}) {
      ASSERT_TRUE(same_split(x));
    }
    if (q > 0) {
      ASSERT_TRUE(same_split(base - 1));
    }
  }
  ASSERT_TRUE(same_split(nt::kPlainMax));
}

// The estimate falls one short only for remainders below 750000: all of
// them after a few quotients, the extremes among them.
TEST(PlainGroups, EveryRemainderWhereTheSplitIsCorrected) {
  std::mt19937_64 rng(5);
  const std::uint64_t top = nt::kPlainMax / 1000000000u;
  std::vector<std::uint64_t> quotients = {1, 2, 999, 1000, top - 1, top};
  for (int i = 0; i < 10; ++i) {
    quotients.push_back(1 + rng() % top);
  }
  std::uint64_t corrected = 0;
  for (std::uint64_t q : quotients) {
    for (std::uint64_t r = 0; r < 1000000; ++r) {
      const std::uint64_t x = q * 1000000000u + r;
      const groups::Split9 s = groups::split9(x);
      ASSERT_EQ(s.high, q) << "code " << x;
      ASSERT_EQ(s.low, r) << "code " << x;
      // Whether this one needed the correction, from the estimate alone.
      const auto t = static_cast<std::uint32_t>(x >> 18);
      corrected += (std::uint64_t{t} * groups::kOver1e9 >> 43) != q;
      if (r % 997 == 0) {
        ASSERT_TRUE(same_split(x));
      }
    }
  }
  EXPECT_GT(corrected, 0u) << "no remainder here took the correction";
}

TEST(PlainGroups, EverySmallCodeAndRandomCodesOfEveryDigitLength) {
  for (std::uint64_t x = 0; x <= 1100000; ++x) {
    ASSERT_TRUE(same_split(x));
  }
  std::mt19937_64 rng(9);
  for (unsigned digits = 1; digits <= 15; ++digits) {
    std::uniform_int_distribution<std::uint64_t> pick(digits == 1 ? 0 : nt::pow10(digits - 1),
                                                      nt::pow10(digits) - 1);
    for (int i = 0; i < 200000; ++i) {
      ASSERT_TRUE(same_split(pick(rng)));
    }
  }
}

TEST(PlainGroups, ThirtyTwoBitCutAgainstTheModel) {
  std::mt19937_64 rng(11);
  for (unsigned digits = 1; digits <= 15; ++digits) {
    std::uniform_int_distribution<std::uint64_t> pick(digits == 1 ? 0 : nt::pow10(digits - 1),
                                                      nt::pow10(digits) - 1);
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t x = pick(rng);
      ASSERT_TRUE(plain_groups_match_model<vorlask5::ByteKind>(x));
      ASSERT_TRUE(plain_groups_match_model<vorlask5::UnitKind>(x));
    }
  }
  for (std::uint64_t x = 0; x <= 200000; ++x) {
    ASSERT_TRUE(plain_groups_match_model<vorlask5::ByteKind>(x));
    ASSERT_TRUE(plain_groups_match_model<vorlask5::UnitKind>(x));
  }
  ASSERT_TRUE(plain_groups_match_model<vorlask5::ByteKind>(nt::kPlainMax));
  ASSERT_TRUE(plain_groups_match_model<vorlask5::UnitKind>(nt::kPlainMax));
}

// The 32-bit join of byte texts, whichever target: against the model on
// every text of one or two characters, on every text of up to five made of
// the extreme and digit-changing codes, and on random texts of every length.
::testing::AssertionResult same_join(const Codes &text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  const std::int64_t expected = model::number5(text);
  const auto actual = static_cast<std::int64_t>(groups::join32(bytes.data(), bytes.size()));
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "32-bit join " << show(text) << ": expected " << expected << ", actual " << actual;
}

TEST(PlainGroups, ThirtyTwoBitJoinAgainstTheModel) {
  for (unsigned a = 0; a < 256; ++a) {
    ASSERT_TRUE(same_join({a}));
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_TRUE(same_join({a, b}));
    }
  }
  const unsigned some[] = {0, 1, 9, 10, 99, 100, 254, 255};
  for (std::size_t n = 3; n <= VORLASK5_NUMBER5_CAPACITY; ++n) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < n; ++i) {
      combinations *= std::size(some);
    }
    for (std::size_t k = 0; k < combinations; ++k) {
      Codes text;
      for (std::size_t i = 0, rest = k; i < n; ++i, rest /= std::size(some)) {
        text.push_back(some[rest % std::size(some)]);
      }
      ASSERT_TRUE(same_join(text));
    }
  }
  std::mt19937_64 rng(15);
  for (int i = 0; i < 100000; ++i) {
    Codes text(1 + static_cast<std::size_t>(rng() % VORLASK5_NUMBER5_CAPACITY));
    for (auto &c : text) {
      c = static_cast<unsigned>(rng() % 256);
    }
    ASSERT_TRUE(same_join(text));
  }
}

// Values whose 16th significant digit is 4, 5 or 6 after an odd and an even
// 15th digit, with zero and non-zero digits after it, at 16 to 19 digits;
// 19-digit values ending in every digit; the extremes; around 10^15..10^18.
std::vector<std::int64_t> boundary_codes() {
  std::vector<std::int64_t> codes = {kMin, kMin + 1, kMin + 5, kMax, kMax - 1, kMax - 5};
  std::mt19937_64 rng(7);
  for (unsigned digits = 16; digits <= 19; ++digits) {
    for (int i = 0; i < 2000; ++i) {
      std::uint64_t head = nt::pow10(14) + rng() % (9 * nt::pow10(14)); // 15 digits
      if (digits == 19 && head > 922337203685477) {
        head = 922337203685477 - rng() % 1000;
      }
      for (std::uint64_t fifteenth : {head & ~1ull, head | 1ull}) {
        code_families::around_16th_digit(digits, fifteenth, {4, 5, 6}, [&codes](std::uint64_t a) {
          codes.push_back(static_cast<std::int64_t>(a));
          codes.push_back(-static_cast<std::int64_t>(a));
        });
      }
    }
  }
  for (int i = 0; i < 5000; ++i) {
    std::uint64_t tens =
        nt::pow10(17) + rng() % (static_cast<std::uint64_t>(kMax) / 10 - nt::pow10(17));
    for (std::uint64_t last = 0; last < 10; ++last) {
      std::uint64_t a = tens * 10 + last;
      if (a <= static_cast<std::uint64_t>(kMax)) {
        codes.push_back(static_cast<std::int64_t>(a));
        codes.push_back(-static_cast<std::int64_t>(a));
      }
    }
  }
  for (unsigned p = 14; p <= 18; ++p) {
    auto edge = static_cast<std::int64_t>(nt::pow10(p));
    for (std::int64_t d = -600; d <= 600; ++d) {
      codes.push_back(edge + d);
      codes.push_back(-(edge + d));
    }
    // Fifteen nines followed by 4, 5, 6 at this length carry into a new digit.
    if (p >= 15) {
      std::uint64_t nines = (nt::pow10(15) - 1) * nt::pow10(p - 14);
      for (std::uint64_t d : {4u, 5u, 6u}) {
        auto v = static_cast<std::int64_t>(nines + d * nt::pow10(p - 15));
        codes.push_back(v);
        codes.push_back(-v);
      }
    }
  }
  return codes;
}

TEST(Differential, RoundingBoundaries) {
  for (std::int64_t code : boundary_codes()) {
    ASSERT_TRUE(same_decoding(code));
  }
}

// Where the exponent form's mantissa ends in 0 or just misses it: a 15th
// digit of 0 or 9, then every 16th digit, with zero and non-zero digits
// after it, at 16 to 19 digits, both signs.
// Every length of the exponent form's mantissa (1 to 15 kept digits) at
// every digit count from 16 to 19, both signs, reached by keeping the 16th
// digit below 5 and by rounding up into the mantissa from just below it.
TEST(Differential, EveryMantissaLength) {
  std::mt19937_64 rng(12);
  for (unsigned digits = 16; digits <= 19; ++digits) {
    const std::uint64_t below = nt::pow10(digits - 15); // the digits after the 15th
    const std::uint64_t top =
        digits == 19 ? static_cast<std::uint64_t>(kMax) / below : nt::pow10(15) - 1;
    for (unsigned kept = 1; kept <= 15; ++kept) {
      const std::uint64_t step = nt::pow10(15 - kept);
      for (int i = 0; i < 200; ++i) {
        // kept digits, the last one not 0, then zeros to 15 digits.
        std::uint64_t k = nt::pow10(kept - 1) + rng() % (9 * nt::pow10(kept - 1));
        k += k % 10 == 0;
        if (k * step > top || k * step < nt::pow10(14)) {
          continue;
        }
        const std::uint64_t mantissa = k * step;
        for (std::uint64_t a : {mantissa * below + rng() % (below / 2),
                                (mantissa - 1) * below + below / 2 + 1 + rng() % (below / 2 - 1)}) {
          if (a > static_cast<std::uint64_t>(kMax)) {
            continue;
          }
          ASSERT_TRUE(same_decoding(static_cast<std::int64_t>(a)));
          ASSERT_TRUE(same_decoding(-static_cast<std::int64_t>(a)));
        }
      }
    }
  }
}

TEST(Differential, MantissasEndingInZero) {
  std::mt19937_64 rng(11);
  for (unsigned digits = 16; digits <= 19; ++digits) {
    std::uint64_t unit16 = nt::pow10(digits - 16);
    for (int i = 0; i < 500; ++i) {
      std::uint64_t head = nt::pow10(13) + rng() % (9 * nt::pow10(13)); // 14 digits
      if (digits == 19) {
        head = nt::pow10(13) + rng() % (922337203685477 / 10 - nt::pow10(13));
      }
      for (std::uint64_t fifteenth : {0u, 9u}) {
        for (std::uint64_t sixteenth = 0; sixteenth < 10; ++sixteenth) {
          for (std::uint64_t tail : {std::uint64_t{0}, unit16 / 2, unit16 - 1}) {
            std::uint64_t a = ((head * 10 + fifteenth) * 10 + sixteenth) * unit16 + tail;
            ASSERT_LE(a, static_cast<std::uint64_t>(kMax));
            ASSERT_TRUE(same_decoding(static_cast<std::int64_t>(a)));
            ASSERT_TRUE(same_decoding(-static_cast<std::int64_t>(a)));
          }
        }
      }
    }
  }
}

TEST(Bounds, DecodersNeverPassTheirPublishedMaxima) {
  // The maxima are reached, not just respected.
  unsigned char bytes[VORLASK5_DESNUMBER5_MAX];
  std::uint16_t units[VORLASK5_DESNUMBER3_MAX];
  EXPECT_EQ(vorlask5_desnumber5(kMin, bytes), std::size_t{VORLASK5_DESNUMBER5_MAX});
  EXPECT_EQ(vorlask5_desnumber3(kMin, units), std::size_t{VORLASK5_DESNUMBER3_MAX});
  std::size_t most5 = 0, most3 = 0;
  for (std::int64_t code : boundary_codes()) {
    most5 = std::max(most5, model::desnumber5(code).size());
    most3 = std::max(most3, model::desnumber3(code).size());
  }
  EXPECT_LE(most5, std::size_t{VORLASK5_DESNUMBER5_MAX});
  EXPECT_LE(most3, std::size_t{VORLASK5_DESNUMBER3_MAX});
}

// The batch forms of each path built in, by name, against the model: codes
// of every digit length and both signs, texts of every length. A path this
// CPU does not run is skipped, and the skip says so.
using BatchPath = paths::Test;
VORLASK5_ON_EVERY_PATH(BatchPath);

// The text of code i of a decoded batch.
template <typename Unit>
Codes text_at(const std::vector<std::int64_t> &offsets, const std::vector<Unit> &data,
              std::size_t i) {
  return Codes(data.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
               data.begin() + static_cast<std::ptrdiff_t>(offsets[i + 1]));
}

TEST_P(BatchPath, RandomCodesOfEveryDigitLength) {
  std::mt19937_64 rng(43);
  std::vector<std::int64_t> codes;
  for (unsigned digits = 1; digits <= 19; ++digits) {
    std::uint64_t low = digits == 1 ? 0 : nt::pow10(digits - 1);
    std::uint64_t high = digits == 19 ? static_cast<std::uint64_t>(kMax) : nt::pow10(digits) - 1;
    std::uniform_int_distribution<std::uint64_t> pick(low, high);
    for (int i = 0; i < 2000; ++i) {
      auto v = static_cast<std::int64_t>(pick(rng));
      codes.push_back(rng() % 2 == 0 ? v : -v);
    }
  }
  codes.push_back(kMin);
  std::shuffle(codes.begin(), codes.end(), rng);
  const std::size_t n = codes.size();
  std::vector<std::int64_t> offsets(n + 1);
  std::vector<unsigned char> bytes(n * VORLASK5_DESNUMBER5_MAX);
  std::vector<std::uint16_t> units(n * VORLASK5_DESNUMBER3_MAX);
  paths::current->decode5(codes.data(), n, offsets.data(), bytes.data());
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(text_at(offsets, bytes, i), model::desnumber5(codes[i])) << "code " << codes[i];
  }
  paths::current->decode3(codes.data(), n, offsets.data(), units.data());
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(text_at(offsets, units, i), model::desnumber3(codes[i])) << "code " << codes[i];
  }
}

TEST_P(BatchPath, RandomTextsOfEveryLength) {
  std::mt19937_64 rng(6);
  std::vector<Codes> texts5, texts3;
  std::vector<std::int64_t> offsets5 = {0}, offsets3 = {0};
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> units;
  for (int i = 0; i < 20000; ++i) {
    // Up to two characters over the capacity, to cover the rejection.
    Codes text5(static_cast<std::size_t>(rng() % 8)), text3(static_cast<std::size_t>(rng() % 6));
    for (auto &c : text5) {
      c = static_cast<unsigned>(rng() % 256);
      bytes.push_back(static_cast<unsigned char>(c));
    }
    for (auto &c : text3) {
      c = static_cast<unsigned>(rng() % 65536);
      units.push_back(static_cast<std::uint16_t>(c));
    }
    offsets5.push_back(static_cast<std::int64_t>(bytes.size()));
    offsets3.push_back(static_cast<std::int64_t>(units.size()));
    texts5.push_back(text5);
    texts3.push_back(text3);
  }
  const std::size_t n = texts5.size();
  std::vector<std::int64_t> codes(n);
  paths::current->encode5(offsets5.data(), bytes.data(), n, codes.data());
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(codes[i], model::number5(texts5[i])) << "number5 " << show(texts5[i]);
  }
  paths::current->encode3(offsets3.data(), units.data(), n, codes.data());
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(codes[i], model::number3(texts3[i])) << "number3 " << show(texts3[i]);
  }
}

} // namespace
