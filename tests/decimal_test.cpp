// Decimal text: compact text, zero-mask formatting and the leading-number
// parse, each row checked in the library and in the literal model.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "model.h"
#include "numtext/decimal.h"

namespace nt = vorlask5::numtext;

namespace {

// Checks number formatting and parsing against tables of expected results, and runs the same rows
// through a separate model, so that library, model and table must agree. The compact and zero_mask
// helpers call the library on a guarded buffer and return the text as a string for the table tests
// to compare. The later tests call the rounding step, the parser and the digit counter directly.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// A character that decimal text does not use, so an overwritten guard can be told apart.
constexpr char kGuard = '#';

std::string compact(std::int64_t v) {
  // The two extra bytes leave a guard before the text and one after the longest text.
  char buf[nt::kCompactTextMax + 2];
  std::memset(buf, kGuard, sizeof buf);
  std::size_t n = nt::compact_text(v, buf + 1);
  EXPECT_EQ(buf[0], kGuard);
  EXPECT_EQ(buf[n + 1], kGuard) << "wrote past the length it returned";
  EXPECT_EQ(n, nt::compact_length(v)) << v;
  return std::string(buf + 1, n);
}

std::string zero_mask(std::int64_t v, std::size_t k) {
  char buf[nt::kZeroMaskTextMax + 2];
  std::memset(buf, kGuard, sizeof buf);
  std::size_t n = nt::zero_mask_format(v, k, buf + 1);
  EXPECT_EQ(buf[0], kGuard);
  EXPECT_EQ(buf[n + 1], kGuard) << "wrote past the length it returned";
  return std::string(buf + 1, n);
}

struct CompactCase {
  std::int64_t value;
  const char *text;
};

// Above 15 digits the text is rounded to 15 significant digits. 9000000000000014995 first becomes
// 9000000000000015000, where the 16th digit is 5 and the 15th an odd 1, so it ends as
// 9.00000000000002E+18; one less becomes 9000000000000014990 and rounds down.
const CompactCase kCompactCases[] = {
    {0, "0"},
    {7, "7"},
    {-1, "-1"},
    {65000, "65000"},
    {999999999999999, "999999999999999"},
    {-999999999999999, "-999999999999999"},
    {1000000000000000, "1E+15"},
    {-1000000000000000, "-1E+15"},
    {1000000000000001, "1E+15"},
    {1000000000000010, "1.00000000000001E+15"},
    {1200000000000000, "1.2E+15"},
    {1234567890123456, "1.23456789012346E+15"},
    // 16th digit 5 after an odd 15th digit rounds up; after an even one it stays.
    {1234567890123455, "1.23456789012346E+15"},
    {1234567890123465, "1.23456789012346E+15"},
    {9999999999999995, "1E+16"},
    // The 17th digit is never consulted.
    {10000000000000051, "1E+16"},
    {10000000000000150, "1.00000000000002E+16"},
    {10000000000000250, "1.00000000000002E+16"},
    {999999999999999499, "9.99999999999999E+17"},
    {999999999999999500, "1E+18"},
    {1000000000000000000, "1E+18"},
    // 19 digits round twice: to the working magnitude, then to 15 digits.
    {9000000000000014994, "9.00000000000001E+18"},
    {9000000000000014995, "9.00000000000002E+18"},
    {kMax, "9.22337203685478E+18"},
    {kMin, "-9.22337203685478E+18"},
    {-9999999999999995, "-1E+16"},
    {999999999999999999, "1E+18"},
};

TEST(CompactText, Table) {
  for (const auto &c : kCompactCases) {
    EXPECT_EQ(compact(c.value), c.text) << c.value;
    EXPECT_EQ(model::compact_text(c.value), c.text) << "model, " << c.value;
  }
}

struct ZeroMaskCase {
  std::int64_t value;
  std::size_t k;
  const char *text;
};

// k is the least number of digits and does not count the sign: -65 with 3 gives -065, while 65535
// with 3 keeps its five digits. Values of 19 digits are rounded to a multiple of ten first.
const ZeroMaskCase kZeroMaskCases[] = {
    {65, 3, "065"},
    {0, 3, "000"},
    {255, 3, "255"},
    {65535, 3, "65535"},
    {-1, 3, "-001"},
    {-65, 3, "-065"},
    {-12345, 3, "-12345"},
    {0, 5, "00000"},
    {65, 5, "00065"},
    {255, 5, "00255"},
    {-1, 5, "-00001"},
    {-1000, 6, "-001000"},
    {1000000000000000, 6, "1000000000000000"},
    {1234567890123456, 21, "000001234567890123456"},
    {123456789012345678, 21, "000123456789012345678"},
    {1000000000000000005, 1, "1000000000000000000"},
    {1000000000000000015, 1, "1000000000000000020"},
    {1000000000000000025, 1, "1000000000000000020"},
    {-1000000000000000025, 1, "-1000000000000000020"},
    {9000000000000014995, 1, "9000000000000015000"},
    {kMax, 21, "009223372036854775810"},
    {kMin, 3, "-9223372036854775810"},
    {kMin, 25, "-0000009223372036854775810"},
    {999999999999999999, 1, "999999999999999999"},
};

TEST(ZeroMask, Table) {
  for (const auto &c : kZeroMaskCases) {
    EXPECT_EQ(zero_mask(c.value, c.k), c.text) << c.value << " k=" << c.k;
    EXPECT_EQ(model::zero_mask_format(c.value, std::string(c.k, '0')), c.text)
        << "model, " << c.value << " k=" << c.k;
  }
}

// A magnitude of 19 digits is rounded to a multiple of ten. The result for kMax ends in 810
// instead of 807 and no longer fits int64_t, so the type is unsigned.
TEST(WorkingMagnitude, Boundaries) {
  struct {
    std::int64_t value;
    std::uint64_t magnitude;
  } const cases[] = {
      {0, 0},
      {-1, 1},
      {999999999999999999, 999999999999999999},
      {-999999999999999999, 999999999999999999},
      {1000000000000000004, 1000000000000000000},
      {1000000000000000005, 1000000000000000000}, // tie, even tens digit stays
      {1000000000000000015, 1000000000000000020}, // tie, odd tens digit rounds up
      {1000000000000000016, 1000000000000000020},
      {kMax, 9223372036854775810u},
      {kMin, 9223372036854775810u},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(nt::working_magnitude(c.value), c.magnitude) << c.value;
    EXPECT_EQ(model::working_magnitude(c.value), std::to_string(c.magnitude)) << c.value;
  }
}

// After an optional minus sign, reading stops at the first character that is not a digit: 065-001
// gives 65, and --5 gives 0 because no digit follows the first sign.
TEST(ParseLeading, Table) {
  struct {
    const char *text;
    std::int64_t value;
  } const cases[] = {
      {"049050051052053", 49050051052053},
      {"255255255255255", 255255255255255},
      {"655356553565535", 655356553565535},
      {"065-001-001-001-001", 65},
      {"-001-001-001-001-001", -1},
      {"00065", 65},
      {"000", 0},
      {"-01", -1},
      {"-00", 0},
      {"-0000", 0},
      {"1", 1},
      {"5-", 5},
      {"-", 0},
      {"", 0},
      {"--5", 0},
      {"999999999999999999", 999999999999999999},
      {"-999999999999999999", -999999999999999999},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(nt::parse_leading(c.text, std::strlen(c.text)), c.value) << '"' << c.text << '"';
    EXPECT_EQ(model::parse_leading(c.text), c.value) << "model, \"" << c.text << '"';
  }
}

// The length, not a terminator, ends the text: two characters of 12345 give 12, and a sign alone
// gives 0.
TEST(ParseLeading, StopsAtTheGivenLength) {
  EXPECT_EQ(nt::parse_leading("12345", 2), 12);
  EXPECT_EQ(nt::parse_leading("-12345", 1), 0);
  EXPECT_EQ(nt::parse_leading("12345", 0), 0);
}

TEST(CountDigits, EveryPowerOfTen) {
  EXPECT_EQ(nt::count_digits(0), 1u);
  // 10 to the power 19 is the largest that fits in 64 unsigned bits, so the loop ends there; 999
  // has 3 digits and 1000 has 4.
  for (unsigned n = 1; n < 20; ++n) {
    EXPECT_EQ(nt::count_digits(nt::pow10(n) - 1), n);
    EXPECT_EQ(nt::count_digits(nt::pow10(n)), n + 1);
  }
  EXPECT_EQ(nt::count_digits(std::numeric_limits<std::uint64_t>::max()), 20u);
}

} // namespace
