// Encoders and decoders through the C API: the documented cases, guard
// bytes around every output, and the round trip of texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "cases.h"
#include "vorlask5/vorlask5.h"

namespace {

using Codes = std::vector<unsigned>;

std::int64_t number5(const Codes &codes) {
  std::vector<unsigned char> text(codes.begin(), codes.end());
  return vorlask5_number5(text.data(), text.size());
}

std::int64_t number3(const Codes &codes) {
  std::vector<std::uint16_t> text(codes.begin(), codes.end());
  return vorlask5_number3(text.data(), text.size());
}

// Decodes into a buffer with guard units on both sides and checks them.
template <typename Unit, std::size_t Max>
Codes decoded(std::int64_t code, std::size_t (*decode)(std::int64_t, Unit *)) {
  constexpr Unit kGuard = static_cast<Unit>(0xA5);
  Unit buf[Max + 2];
  for (auto &u : buf) {
    u = kGuard;
  }
  std::size_t n = decode(code, buf + 1);
  EXPECT_GE(n, 1u) << code;
  EXPECT_LE(n, Max) << code;
  EXPECT_EQ(buf[0], kGuard) << code;
  for (std::size_t i = n + 1; i < Max + 2; ++i) {
    EXPECT_EQ(buf[i], kGuard) << "wrote past its count, code " << code;
  }
  return Codes(buf + 1, buf + 1 + (n <= Max ? n : Max));
}

Codes desnumber5(std::int64_t code) {
  return decoded<unsigned char, VORLASK5_DESNUMBER5_MAX>(code, vorlask5_desnumber5);
}

Codes desnumber3(std::int64_t code) {
  return decoded<std::uint16_t, VORLASK5_DESNUMBER3_MAX>(code, vorlask5_desnumber3);
}

TEST(Number5, Table) {
  for (const auto &c : cases::kNumber5) {
    EXPECT_EQ(number5(c.text), c.code) << "length " << c.text.size();
  }
}

TEST(Number5, OverlongIsDecidedByLengthAlone) {
  // The text is not read at all, so no valid pointer is needed.
  EXPECT_EQ(vorlask5_number5(nullptr, 6), VORLASK5_OVERLONG_CODE);
  EXPECT_EQ(vorlask5_number5(nullptr, SIZE_MAX), VORLASK5_OVERLONG_CODE);
  EXPECT_EQ(vorlask5_number5(nullptr, 0), VORLASK5_EMPTY_CODE);
}

TEST(Number3, Table) {
  for (const auto &c : cases::kNumber3) {
    EXPECT_EQ(number3(c.text), c.code) << "length " << c.text.size();
  }
  // Counted texts: a unit 0 is a character like any other.
  EXPECT_EQ(number3({0, 0, 0}), 0);
  EXPECT_EQ(number3({'A', 0}), 6500000);
  EXPECT_EQ(vorlask5_number3(nullptr, 4), VORLASK5_OVERLONG_CODE);
}

TEST(Desnumber5, Table) {
  for (const auto &c : cases::kDesnumber5) {
    EXPECT_EQ(desnumber5(c.code), c.text) << c.code;
  }
}

TEST(Desnumber3, Table) {
  for (const auto &c : cases::kDesnumber3) {
    EXPECT_EQ(desnumber3(c.code), c.text) << c.code;
  }
}

// What a text's code number decodes to: the text without the code-0
// characters at its front, or one code 0 when nothing else is left.
Codes expected_round_trip(const Codes &text) {
  std::size_t i = 0;
  while (i + 1 < text.size() && text[i] == 0) {
    ++i;
  }
  return Codes(text.begin() + static_cast<std::ptrdiff_t>(i), text.end());
}

TEST(RoundTrip, EveryByteTextUpToThreeCharacters) {
  unsigned char text[3];
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  for (std::size_t length = 1; length <= 3; ++length) {
    std::uint32_t count = 1u << (8 * length);
    for (std::uint32_t i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < length; ++j) {
        text[j] = static_cast<unsigned char>(i >> (8 * j));
      }
      std::size_t skip = 0;
      while (skip + 1 < length && text[skip] == 0) {
        ++skip;
      }
      std::size_t n = vorlask5_desnumber5(vorlask5_number5(text, length), out);
      if (n != length - skip || std::memcmp(out, text + skip, n) != 0) {
        FAIL() << "length " << length << " text index " << i;
      }
    }
  }
}

TEST(RoundTrip, EveryWideUnit) {
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
    auto unit = static_cast<std::uint16_t>(u);
    std::size_t n = vorlask5_desnumber3(vorlask5_number3(&unit, 1), out);
    ASSERT_EQ(n, 1u) << u;
    ASSERT_EQ(out[0], unit) << u;
  }
}

TEST(RoundTrip, RandomLongerTexts) {
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 200000; ++i) {
    std::size_t length5 = 1 + static_cast<std::size_t>(rng() % VORLASK5_NUMBER5_CAPACITY);
    std::size_t length3 = 1 + static_cast<std::size_t>(rng() % VORLASK5_NUMBER3_CAPACITY);
    Codes text5(length5), text3(length3);
    for (auto &c : text5) {
      // Zeros often enough that leading-zero texts are common.
      c = rng() % 4 == 0 ? 0 : static_cast<unsigned>(rng() % 256);
    }
    for (auto &c : text3) {
      c = rng() % 4 == 0 ? 0 : static_cast<unsigned>(rng() % 65536);
    }
    ASSERT_EQ(desnumber5(number5(text5)), expected_round_trip(text5));
    ASSERT_EQ(desnumber3(number3(text3)), expected_round_trip(text3));
  }
}

} // namespace
