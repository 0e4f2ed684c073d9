// Tests of the text forms of textforms.h: tables of cases, every way of
// cutting a text into pieces, round trips, and slow readings beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "textforms_model.h"
#include "textforms_pieces.h"
#include "vorlask5/textforms.h"

namespace {

using Form = vorlask5_form;
constexpr Form kRaw = VORLASK5_FORM_RAW;
constexpr Form kCodes = VORLASK5_FORM_CODES;
constexpr Form kEscape = VORLASK5_FORM_ESCAPE;

// The byte laid down past the end of an output room. A writer that strays past its room shows up
// as a changed guard, unless the stray byte happens to have this same value.
constexpr char kGuard = '\x5A';

// Reads s with the streaming code reader in pieces, and checks that the
// whole-text reader with its short path agrees.
vorlask5_status read_code(const std::string &s, std::int64_t &value, std::size_t piece = 0) {
  // Each call reads the same text twice, once through the streaming reader and once through the
  // one-call reader, so a test that calls this helper compares both at no extra cost.
  vorlask5_code_reader reader;
  vorlask5_code_reader_init(&reader);
  // Feeding gives no verdict here. An error met in an early piece has to survive the later pieces,
  // because only finish reports it.
  feed_in_pieces(s, piece,
                 [&](const char *p, std::size_t n) { vorlask5_code_reader_feed(&reader, p, n); });
  vorlask5_status status = vorlask5_code_reader_finish(&reader, &value);
  std::int64_t whole = 0;
  // EXPECT is used here, not ASSERT, because a fatal gtest assertion returns without a value and
  // so compiles only in functions returning void. The callers assert on the returned status
  // instead.
  EXPECT_EQ(vorlask5_read_code(s.data(), s.size(), &whole), status) << s;
  // The two numbers are compared only after a good reading, since a failed one promises no number
  // to compare.
  if (status == VORLASK5_OK) {
    EXPECT_EQ(whole, value) << s;
  }
  return status;
}

using Reading = PieceReading;

// Reads s in pieces; checks the guards and that the whole-text reader agrees.
Reading read_text(bool wide, Form form, const std::string &s, std::size_t piece, std::size_t room) {
  // The kept units are not compared here. The callers do that, each against its own source: a
  // table row, a model or the text that was written.
  Reading r = read_in_pieces(wide, form, s, piece, room);
  EXPECT_TRUE(r.guards_kept) << s;
  EXPECT_EQ(r.whole_status, r.status) << s;
  EXPECT_EQ(r.whole_count, r.count) << s;
  return r;
}

TEST(WriteInt64, EdgesAndRandom) {
  // The edges are those where the text changes length or the sign needs care: 99 to 100,
  // 999999999999999999 (18 digits) to 1000000000000000000 (19 digits), and INT64_MIN, whose
  // magnitude does not fit in int64.
  std::vector<std::int64_t> values = {0,
                                      1,
                                      -1,
                                      9,
                                      10,
                                      -10,
                                      99,
                                      100,
                                      INT64_MAX,
                                      INT64_MIN,
                                      INT64_MIN + 1,
                                      999999999999999999,
                                      1000000000000000000};
  std::mt19937_64 rng(5);
  for (int i = 0; i < 100000; ++i) {
    // The random shift of 0 to 63 bits spreads the numbers over all magnitudes. A shift of 60, for
    // example, leaves at most 15. Without it nearly all values would have 18 or more digits.
    values.push_back(static_cast<std::int64_t>(rng() >> (rng() % 64)) * (i % 2 ? -1 : 1));
  }
  for (std::int64_t v : values) {
    // The array is one byte longer than the promised maximum, and that last byte holds the guard.
    // INT64_MIN is the tightest case, with 19 digits and a minus sign.
    char out[VORLASK5_INT64_TEXT_MAX + 1];
    out[VORLASK5_INT64_TEXT_MAX] = kGuard;
    std::size_t n = vorlask5_write_int64(v, out);
    char want[32];
    std::snprintf(want, sizeof want, "%" PRId64, v);
    // The string is built from the returned length, so the writer need not end its text with a 0
    // byte.
    ASSERT_EQ(std::string(out, n), want);
    ASSERT_EQ(out[VORLASK5_INT64_TEXT_MAX], kGuard);
  }
}

// The code counts only in rows with status OK. Failing rows carry a filler 0, and the test checks
// there that the caller's variable kept its old value.
struct FloatCase {
  double value;
  vorlask5_status status;
  std::int64_t code;
};

TEST(CodeFromDouble, TableAndAgainstModel) {
  // From 2^53 on, neighbouring doubles are 2 apart, so 2^53 + 1 rounds to 2^53 and a double no
  // longer tells which integer was meant. The largest accepted magnitude is therefore 2^53 - 1,
  // and 2^53 itself is already refused as inexact.
  const double two53 = 9007199254740992.0;
  const FloatCase cases[] = {
      {0.0, VORLASK5_OK, 0},
      {-0.0, VORLASK5_OK, 0},
      {65.0, VORLASK5_OK, 65},
      {-1.0, VORLASK5_OK, -1},
      {1.0, VORLASK5_OK, 1},
      {655356553565535.0, VORLASK5_OK, VORLASK5_NUMBER3_CODE_MAX},
      {two53 - 1, VORLASK5_OK, 9007199254740991},
      {-(two53 - 1), VORLASK5_OK, -9007199254740991},
      {4503599627370496.0, VORLASK5_OK, 4503599627370496}, // 2^52: the last bit is the ones
      {4503599627370497.0, VORLASK5_OK, 4503599627370497},
      {two53, VORLASK5_CODE_INEXACT, 0},
      {-two53, VORLASK5_CODE_INEXACT, 0},
      {two53 + 2, VORLASK5_CODE_INEXACT, 0},
      {1e300, VORLASK5_CODE_INEXACT, 0},
      {9223372036854775808.0, VORLASK5_CODE_INEXACT, 0},
      {0.5, VORLASK5_CODE_NOT_WHOLE, 0},
      {-0.5, VORLASK5_CODE_NOT_WHOLE, 0},
      {1.5, VORLASK5_CODE_NOT_WHOLE, 0},
      {4503599627370495.5, VORLASK5_CODE_NOT_WHOLE, 0},
      {1e-300, VORLASK5_CODE_NOT_WHOLE, 0},
      {4.9e-324, VORLASK5_CODE_NOT_WHOLE, 0},
      {INFINITY, VORLASK5_CODE_NOT_FINITE, 0},
      {-INFINITY, VORLASK5_CODE_NOT_FINITE, 0},
      {NAN, VORLASK5_CODE_NOT_FINITE, 0},
  };
  for (const FloatCase &c : cases) {
    // The marker equals no code in the table, so a conversion that wrote 0 before failing would be
    // told apart from one that left the variable alone.
    std::int64_t code = 12345;
    ASSERT_EQ(vorlask5_code_from_double(c.value, &code), c.status) << c.value;
    if (c.status == VORLASK5_OK) {
      ASSERT_EQ(code, c.code) << c.value;
    } else {
      ASSERT_EQ(code, 12345) << "set on failure: " << c.value;
    }
  }
  // Random bit patterns, and whole values and near misses at every magnitude.
  std::mt19937_64 rng(53);
  for (int i = 0; i < 1000000; ++i) {
    double v;
    if (i % 2 == 0) {
      // Raw bit patterns reach NaNs, infinities and subnormals, but hardly ever a whole number of
      // moderate size. The other branch is there to produce those. memcpy is the defined way to
      // view the bits as a double.
      std::uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
    } else {
      auto whole = static_cast<double>(static_cast<std::int64_t>(rng() >> (rng() % 64)));
      // The added 0.5 vanishes by rounding once the magnitude reaches 2^53, so large values stay
      // whole while small ones become halves.
      v = (rng() % 2 ? -whole : whole) + (rng() % 4 == 0 ? 0.5 : 0.0);
      // One step to the neighbouring double gives the closest possible miss: 65 becomes about
      // 65.00000000000001. From 2^52 up the neighbour away from zero is itself a whole number, so
      // the model has to decide which status is right.
      v = rng() % 8 == 0 ? std::nextafter(v, rng() % 2 ? INFINITY : -INFINITY) : v;
    }
    std::int64_t got = 0;
    std::int64_t want = 0;
    vorlask5_status status = textforms_model::code_from_double(v, want);
    ASSERT_EQ(vorlask5_code_from_double(v, &got), status) << v;
    if (status == VORLASK5_OK) {
      ASSERT_EQ(got, want) << v;
    }
  }
}

TEST(StatusText, EveryStatusHasItsOwnPhrase) {
  std::vector<std::string> seen;
  // The loop walks the numeric range between these two enumerators. A status added after the last
  // one is not visited until this bound is moved.
  for (int s = VORLASK5_OK; s <= VORLASK5_BAD_ERRORS_WORD; ++s) {
    std::string text = vorlask5_status_text(static_cast<vorlask5_status>(s));
    ASSERT_FALSE(text.empty());
    // The search covers the phrases gathered so far, so a repeated phrase fails at the second
    // status that uses it.
    ASSERT_EQ(std::find(seen.begin(), seen.end(), text), seen.end()) << text;
    seen.push_back(text);
  }
}

// The word is a std::string so that a row can hold a 0 byte inside its length, as the five-byte
// "zero\0" does. The errors field matters only in rows with status OK.
struct ErrorsWordCase {
  std::string word;
  vorlask5_status status;
  vorlask5_errors errors;
};

const ErrorsWordCase kErrorsWords[] = {
    // the three words
    {"raise", VORLASK5_OK, VORLASK5_ERRORS_RAISE},
    {"zero", VORLASK5_OK, VORLASK5_ERRORS_ZERO},
    {"null", VORLASK5_OK, VORLASK5_ERRORS_NULL},
    // anything else, also near misses: case, blanks, prefixes, a byte 0
    {"", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"Zero", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"NULL", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {" zero", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"zero ", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"zer", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"zeros", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {std::string("zero\0", 5), VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"ignore", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"strict", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
    {"0", VORLASK5_BAD_ERRORS_WORD, VORLASK5_ERRORS_RAISE},
};

TEST(ErrorsRule, WordsTable) {
  for (const auto &c : kErrorsWords) {
    // A word is read by its length, not up to a 0: a guard follows it.
    std::string buffer = c.word + "zero";
    // The value 3 belongs to none of the three words, which makes it a usable mark for "not
    // written".
    auto errors = static_cast<vorlask5_errors>(3);
    // Only the word's own length is passed. For the empty word the buffer is just "zero" with
    // length 0, so a reader that looked at the bytes without minding the length would accept it.
    ASSERT_EQ(vorlask5_read_errors(buffer.data(), c.word.size(), &errors), c.status) << c.word;
    if (c.status == VORLASK5_OK) {
      ASSERT_EQ(errors, c.errors) << c.word;
      // The way back from value to word must give the same spelling, so the two functions cannot
      // drift apart.
      ASSERT_STREQ(vorlask5_errors_word(errors), c.word.c_str());
    } else {
      ASSERT_EQ(errors, static_cast<vorlask5_errors>(3)) << c.word << ": left as it was";
    }
  }
  // A value outside the three has no word, and the function answers with a null pointer. A caller
  // holding an unchecked value must test for that before printing it.
  ASSERT_EQ(vorlask5_errors_word(static_cast<vorlask5_errors>(3)), nullptr);
}

TEST(ErrorsRule, TooLongByLengthAloneUnderEachWord) {
  // A mark for a code that was not written. It lets the checks below tell "left alone" from "set
  // to 0", which is the very difference between the words.
  constexpr std::int64_t kUntouched = 1234;
  // Seven bytes and five units are more than the capacities tried below, so the loops up to the
  // capacity read within the arrays.
  const unsigned char bytes[] = {'1', '2', '3', '4', '5', '6', '7'};
  const std::uint16_t units[] = {65, 66, 67, 68, 69};
  for (auto e : {VORLASK5_ERRORS_RAISE, VORLASK5_ERRORS_ZERO, VORLASK5_ERRORS_NULL}) {
    // The messages below print only the length n. The trace adds which word was being tried.
    SCOPED_TRACE(vorlask5_errors_word(e));
    // Up to the capacity: the code itself, whatever the word.
    for (std::size_t n = 0; n <= VORLASK5_NUMBER5_CAPACITY; ++n) {
      std::int64_t code = kUntouched;
      ASSERT_EQ(vorlask5_number5_checked(bytes, n, e, &code), VORLASK5_OK) << n;
      // The checked function is held to the unchecked one, so a text that fits gives the same code
      // under all three words.
      ASSERT_EQ(code, vorlask5_number5(bytes, n)) << n;
    }
    for (std::size_t n = 0; n <= VORLASK5_NUMBER3_CAPACITY; ++n) {
      std::int64_t code = kUntouched;
      ASSERT_EQ(vorlask5_number3_checked(units, n, e, &code), VORLASK5_OK) << n;
      ASSERT_EQ(code, vorlask5_number3(units, n)) << n;
    }
    // A byte 0 alone is the code 0 too, but fits: never taken for too long.
    std::int64_t code = kUntouched;
    const unsigned char zero = 0;
    ASSERT_EQ(vorlask5_number5_checked(&zero, 1, e, &code), VORLASK5_OK);
    ASSERT_EQ(code, 0);
    // Past it: 0 under zero, otherwise the status and the code left alone.
    // The text is not read, so a null pointer with a huge length is fine.
    for (std::size_t n : {std::size_t{VORLASK5_NUMBER5_CAPACITY + 1}, SIZE_MAX / 2, SIZE_MAX}) {
      // The mark is set again for each length, because under zero the previous round has
      // overwritten it.
      code = kUntouched;
      // SIZE_MAX turns into -1 when taken as signed and wraps to 0 when 1 is added, so a length
      // check done with either kind of arithmetic would let it through and then read the null
      // pointer.
      vorlask5_status s = vorlask5_number5_checked(nullptr, n, e, &code);
      // raise and null are not told apart at this level: both return TOO_LONG and leave the code
      // as it was. What a caller makes of that status is its own matter.
      ASSERT_EQ(s, e == VORLASK5_ERRORS_ZERO ? VORLASK5_OK : VORLASK5_TOO_LONG) << n;
      ASSERT_EQ(code, e == VORLASK5_ERRORS_ZERO ? VORLASK5_OVERLONG_CODE : kUntouched) << n;
    }
    for (std::size_t n : {std::size_t{VORLASK5_NUMBER3_CAPACITY + 1}, SIZE_MAX / 2, SIZE_MAX}) {
      code = kUntouched;
      vorlask5_status s = vorlask5_number3_checked(nullptr, n, e, &code);
      ASSERT_EQ(s, e == VORLASK5_ERRORS_ZERO ? VORLASK5_OK : VORLASK5_TOO_LONG) << n;
      ASSERT_EQ(code, e == VORLASK5_ERRORS_ZERO ? VORLASK5_OVERLONG_CODE : kUntouched) << n;
    }
  }
  // A value that is none of the words never quietly gives 0.
  std::int64_t code = kUntouched;
  // The length 6 is one past the capacity, and the text is real. The unknown value has to follow
  // the refusing path, not the one that writes 0.
  ASSERT_EQ(vorlask5_number5_checked(bytes, 6, static_cast<vorlask5_errors>(3), &code),
            VORLASK5_TOO_LONG);
  ASSERT_EQ(code, kUntouched);
}

// The value is read only in rows with status OK; elsewhere it is a filler 0.
struct CodeCase {
  const char *text;
  vorlask5_status status;
  std::int64_t value;
};

// Range and wholeness are judged on the final value, not on the digits as they arrive.
// 92233720368547758070.e-1 overflows int64 before its exponent is applied, yet reads as INT64_MAX,
// while the same form ending in 80 is one too large. When a number is both too large and not
// whole, as 12345678901234567890.5, not whole wins. A zero stays zero under a huge exponent, and
// 1e-99999999999999999999 shows that the exponent must not wrap round.
const CodeCase kCodeCases[] = {
    // basic integers
    {"0", VORLASK5_OK, 0},
    {"65", VORLASK5_OK, 65},
    {"-65", VORLASK5_OK, -65},
    {"-0", VORLASK5_OK, 0},
    {"0000000000000000000000065", VORLASK5_OK, 65},
    {"9223372036854775807", VORLASK5_OK, INT64_MAX},
    {"-9223372036854775808", VORLASK5_OK, INT64_MIN},
    {"-00009223372036854775808", VORLASK5_OK, INT64_MIN},
    // decimal forms of whole numbers
    {"49050051052053.0", VORLASK5_OK, 49050051052053},
    {"4.9050051052053E13", VORLASK5_OK, 49050051052053},
    {"4.9050051052053e+13", VORLASK5_OK, 49050051052053},
    {"490500510520530e-1", VORLASK5_OK, 49050051052053},
    {"0.49050051052053e14", VORLASK5_OK, 49050051052053},
    {"-6.5e1", VORLASK5_OK, -65},
    {"65.000", VORLASK5_OK, 65},
    {"6500e-2", VORLASK5_OK, 65},
    {"1e18", VORLASK5_OK, 1000000000000000000},
    {"9.223372036854775807E18", VORLASK5_OK, INT64_MAX},
    {"-9.223372036854775808e18", VORLASK5_OK, INT64_MIN},
    {"0e999999999999999999999999", VORLASK5_OK, 0},
    {"0.000e-5", VORLASK5_OK, 0},
    {"1e0", VORLASK5_OK, 1},
    {"1E-0", VORLASK5_OK, 1},
    {"1e00000000000000000000000000001", VORLASK5_OK, 10},
    // the sign and the point as numerals take them
    {"+65", VORLASK5_OK, 65},
    {"+0", VORLASK5_OK, 0},
    {"-0.0e-0", VORLASK5_OK, 0},
    {"65.", VORLASK5_OK, 65},
    {"-65.", VORLASK5_OK, -65},
    {"1.", VORLASK5_OK, 1},
    {".65e2", VORLASK5_OK, 65},
    {"-.65E+2", VORLASK5_OK, -65},
    {"+.5e1", VORLASK5_OK, 5},
    {"65.e2", VORLASK5_OK, 6500},
    {".0", VORLASK5_OK, 0},
    {"-.0e9", VORLASK5_OK, 0},
    {"+9223372036854775807", VORLASK5_OK, INT64_MAX},
    {"+9223372036854775807.", VORLASK5_OK, INT64_MAX},
    {".9223372036854775807e19", VORLASK5_OK, INT64_MAX},
    {"-.9223372036854775808e19", VORLASK5_OK, INT64_MIN},
    {"+0009223372036854775807", VORLASK5_OK, INT64_MAX},
    // not whole
    {"1.5", VORLASK5_CODE_NOT_WHOLE, 0},
    {".5", VORLASK5_CODE_NOT_WHOLE, 0},
    {"+.5", VORLASK5_CODE_NOT_WHOLE, 0},
    {"6.5", VORLASK5_CODE_NOT_WHOLE, 0},
    {".65e1", VORLASK5_CODE_NOT_WHOLE, 0},
    {"-0.1", VORLASK5_CODE_NOT_WHOLE, 0},
    {"65e-1", VORLASK5_CODE_NOT_WHOLE, 0},
    {"1e-99999999999999999999", VORLASK5_CODE_NOT_WHOLE, 0},
    {"12345678901234567890.5", VORLASK5_CODE_NOT_WHOLE, 0},
    // out of range
    {"9223372036854775808", VORLASK5_CODE_RANGE, 0},
    {"-9223372036854775809", VORLASK5_CODE_RANGE, 0},
    {"18446744073709551616", VORLASK5_CODE_RANGE, 0},
    {"99999999999999999999", VORLASK5_CODE_RANGE, 0},
    {"1e19", VORLASK5_CODE_RANGE, 0},
    {"9.223372036854775808e18", VORLASK5_CODE_RANGE, 0},
    {"1e99999999999999999999", VORLASK5_CODE_RANGE, 0},
    {"12345678901234567890", VORLASK5_CODE_RANGE, 0},
    {"+9223372036854775808", VORLASK5_CODE_RANGE, 0},
    {".9223372036854775808e19", VORLASK5_CODE_RANGE, 0},
    {"92233720368547758080.e-1", VORLASK5_CODE_RANGE, 0},
    {"92233720368547758070.e-1", VORLASK5_OK, INT64_MAX},
    // not a number at all
    {"", VORLASK5_CODE_SYNTAX, 0},
    {"-", VORLASK5_CODE_SYNTAX, 0},
    {"++5", VORLASK5_CODE_SYNTAX, 0},
    {"+-5", VORLASK5_CODE_SYNTAX, 0},
    {".", VORLASK5_CODE_SYNTAX, 0},
    {"+", VORLASK5_CODE_SYNTAX, 0},
    {"-.", VORLASK5_CODE_SYNTAX, 0},
    {".e5", VORLASK5_CODE_SYNTAX, 0},
    {"e5", VORLASK5_CODE_SYNTAX, 0},
    {"1.e", VORLASK5_CODE_SYNTAX, 0},
    {"65. ", VORLASK5_CODE_SYNTAX, 0},
    {"6 5", VORLASK5_CODE_SYNTAX, 0},
    {"\t65", VORLASK5_CODE_SYNTAX, 0},
    {"65\n", VORLASK5_CODE_SYNTAX, 0},
    {"1..", VORLASK5_CODE_SYNTAX, 0},
    {"1.5.", VORLASK5_CODE_SYNTAX, 0},
    {"1e5e5", VORLASK5_CODE_SYNTAX, 0},
    {"1ee5", VORLASK5_CODE_SYNTAX, 0},
    {"1e+-5", VORLASK5_CODE_SYNTAX, 0},
    {"0x", VORLASK5_CODE_SYNTAX, 0},
    {"65d", VORLASK5_CODE_SYNTAX, 0},
    {" 5", VORLASK5_CODE_SYNTAX, 0},
    {"5 ", VORLASK5_CODE_SYNTAX, 0},
    {"12x", VORLASK5_CODE_SYNTAX, 0},
    {"nan", VORLASK5_CODE_SYNTAX, 0},
    {"inf", VORLASK5_CODE_SYNTAX, 0},
    {"-inf", VORLASK5_CODE_SYNTAX, 0},
    {"0x41", VORLASK5_CODE_SYNTAX, 0},
    {"1e", VORLASK5_CODE_SYNTAX, 0},
    {"1e+", VORLASK5_CODE_SYNTAX, 0},
    {"1e5.0", VORLASK5_CODE_SYNTAX, 0},
    {"1.2.3", VORLASK5_CODE_SYNTAX, 0},
    {"--1", VORLASK5_CODE_SYNTAX, 0},
    {"1,000", VORLASK5_CODE_SYNTAX, 0},
};

TEST(CodeReader, TableInEveryPieceSize) {
  for (const CodeCase &c : kCodeCases) {
    std::string text = c.text;
    // Going through all piece sizes puts a cut between any two neighbouring characters at some
    // point: after the sign, around the point, and inside the exponent. The reader must carry its
    // state over each of them.
    for (std::size_t piece = 0; piece <= text.size(); ++piece) {
      std::int64_t value = 0;
      ASSERT_EQ(read_code(text, value, piece), c.status) << "[" << text << "] piece " << piece;
      if (c.status == VORLASK5_OK) {
        ASSERT_EQ(value, c.value) << text;
      }
      std::int64_t model = 0;
      // The slow model is put through the same table. That ties it to hand-written answers before
      // the random tests below lean on it as their judge.
      ASSERT_EQ(textforms_model::code(text, model), c.status) << "model [" << text << "]";
    }
  }
}

// The readers read words at a time: texts in heap blocks of exactly their
// size, so that the sanitizers see any read outside them, at every length.
TEST(Readers, StayWithinExactBuffers) {
  std::mt19937_64 rng(17);
  // Digits fill 40 of the 46 places, so runs of eight or more come often and the word-at-a-time
  // steps are really taken. The other six characters break the runs at random offsets.
  const std::string alphabet = "0123456789012345678901234567890123456789,,-+.e";
  for (int i = 0; i < 200000; ++i) {
    auto n = static_cast<std::size_t>(rng() % 26);
    std::string s;
    for (std::size_t k = 0; k < n; ++k) {
      s += alphabet[static_cast<std::size_t>(rng() % alphabet.size())];
    }
    // Only the n bytes are copied, with no 0 after them, so a string literal's spare byte cannot
    // hide a read past the end. The empty text still gets a block of one byte.
    auto exact = std::make_unique<char[]>(n == 0 ? 1 : n);
    std::memcpy(exact.get(), s.data(), n);
    std::int64_t code = 0;
    std::int64_t want = 0;
    ASSERT_EQ(vorlask5_read_code(exact.get(), n, &code), textforms_model::code(s, want)) << s;
    for (bool wide : {false, true}) {
      // Texts of up to 25 characters can hold more than eight units, so this also tries readings
      // that outgrow their room.
      std::uint16_t units[8];
      unsigned char bytes[8];
      std::size_t count = 0;
      vorlask5_status status = wide ? vorlask5_read_units(kCodes, exact.get(), n, units, 8, &count)
                                    : vorlask5_read_bytes(kCodes, exact.get(), n, bytes, 8, &count);
      // Only success or failure is compared, because the model returns an empty optional without
      // saying why it refused.
      ASSERT_EQ(status == VORLASK5_OK, textforms_model::text(wide, kCodes, s).has_value()) << s;
      // The alphabet is plain ASCII, so each text is valid UTF-8 and this conversion has no reason
      // to fail.
      ASSERT_EQ(vorlask5_utf8_to_utf16(exact.get(), n, units, 8, &count), VORLASK5_OK) << s;
    }
  }
}

TEST(CodeReader, HugeFormsInBoundedState) {
  const std::string zeros(1000000, '0');
  // A one followed by a million zeros is 10^1000000, so an exponent of -999999 leaves 10, while
  // -999981 leaves 10^19, just above INT64_MAX. -1000001 leaves 0.1, which is not whole. Likewise
  // the 65 after a million zeros behind the point needs e1000002 to become whole. The digits
  // cannot be stored, only counted.
  struct {
    std::string text;
    vorlask5_status status;
    std::int64_t value;
  } cases[] = {
      {"1" + zeros + "e-1000000", VORLASK5_OK, 1},
      {"1" + zeros + "e-999999", VORLASK5_OK, 10},
      {"1" + zeros + "e-999981", VORLASK5_CODE_RANGE, 0},
      {"1" + zeros + "e-1000001", VORLASK5_CODE_NOT_WHOLE, 0},
      {zeros + "65", VORLASK5_OK, 65},
      {"-" + zeros + "65", VORLASK5_OK, -65},
      {"0." + zeros + "65e1000002", VORLASK5_OK, 65},
      {"65." + zeros, VORLASK5_OK, 65},
      {"65." + zeros + "1", VORLASK5_CODE_NOT_WHOLE, 0},
      {std::string(1000000, '7'), VORLASK5_CODE_RANGE, 0},
      {zeros + "e" + zeros + "9", VORLASK5_OK, 0},
  };
  for (const auto &c : cases) {
    // Trying all piece sizes would take far too long on texts of a million characters. Pieces of 7
    // are kept because their edges drift against eight-byte words, so the cuts fall at changing
    // offsets.
    for (std::size_t piece : {std::size_t{0}, std::size_t{4096}, std::size_t{7}}) {
      std::int64_t value = 0;
      ASSERT_EQ(read_code(c.text, value, piece), c.status) << c.text.substr(0, 20);
      if (c.status == VORLASK5_OK) {
        ASSERT_EQ(value, c.value);
      }
    }
  }
}

// Random strings of the forms' characters read as the slow models read them,
// fed in random pieces.
TEST(Readers, AgainstModelsOnRandomTexts) {
  std::mt19937_64 rng(11);
  // The comma and the backslash stand twice to make lists and escapes more common. Whole
  // characters are mixed with loose bytes that may join by chance: c3 and a9 make a valid
  // character, while ed, a0, 80 spell an encoded surrogate, which must be refused.
  const std::string alphabet[] = {"0",
                                  "1",
                                  "9",
                                  "6",
                                  "5",
                                  ",",
                                  ",",
                                  "\\",
                                  "\\",
                                  "x",
                                  "u",
                                  "n",
                                  "t",
                                  "D",
                                  "8",
                                  "f",
                                  "A",
                                  "\xc3",
                                  "\xa9",
                                  "\xe2\x82\xac",
                                  "\xf0\x9f\x98\x80",
                                  "\xed",
                                  "\xa0",
                                  "\x80",
                                  "\xff",
                                  " "};
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    auto n = static_cast<std::size_t>(rng() % 16);
    for (std::size_t k = 0; k < n; ++k) {
      text += alphabet[rng() % std::size(alphabet)];
    }
    auto piece = static_cast<std::size_t>(rng() % 4);
    // The cast covers the three forms as long as their values are 0, 1 and 2. A further form would
    // need a larger divisor here.
    auto form = static_cast<Form>(rng() % 3);
    for (bool wide : {false, true}) {
      // One unit more than the capacity is kept, so that what was stored of a text that is too
      // long still differs from a text that just fits.
      std::size_t room = wide ? VORLASK5_NUMBER3_CAPACITY + 1 : VORLASK5_NUMBER5_CAPACITY + 1;
      Reading r = read_text(wide, form, text, piece, room);
      std::optional<textforms_model::Units> model = textforms_model::text(wide, form, text);
      ASSERT_EQ(r.status == VORLASK5_OK, model.has_value())
          << (wide ? "units" : "bytes") << ", form " << int(form) << " [" << text << "]";
      if (model) {
        ASSERT_EQ(r.kept, textforms_model::kept(*model, room - 1)) << text;
        // The count covers the whole text, also where only its first units were kept.
        ASSERT_EQ(r.count, model->size()) << text;
      } else {
        ASSERT_LE(r.count, text.size()) << text; // where it fails lies within the text
      }
    }
  }
}

// Random decimal forms of random codes read back as those codes; random
// strings of the form's characters read as the slow model reads them.
TEST(CodeReader, AgainstModelOnRandomForms) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 200000; ++i) {
    std::int64_t v = static_cast<std::int64_t>(rng() >> (rng() % 64));
    v = rng() % 2 ? -v : v;
    char digits[32];
    // The magnitude is formed in unsigned arithmetic, where 0 - v is defined even for INT64_MIN
    // and gives 2^63.
    std::snprintf(digits, sizeof digits, "%" PRIu64,
                  v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
    // Up to three zeros are added, and the exponent later takes them back. With v = 65 and two
    // zeros, m is "6500" and len is 2; the point at 1 gives "6.500" with exponent 2 - 1 = 1, and
    // the point at 4 gives "6500" with exponent 2 - 4 = -2. Both are 65 again.
    std::string m = std::string(digits) + std::string(static_cast<std::size_t>(rng() % 4), '0');
    std::size_t len = std::strlen(digits);
    std::size_t point = static_cast<std::size_t>(rng() % (m.size() + 1));
    // The exponent is counted from len, the digits without the added zeros. It is signed because
    // the point may lie beyond them.
    long long exponent = static_cast<long long>(len) - static_cast<long long>(point);
    std::string text = v < 0 ? "-" : "";
    if (point == 0) {
      text += "0." + m;
    } else if (point == m.size()) {
      text += m;
    } else {
      text += m.substr(0, point) + "." + m.substr(point);
    }
    // An exponent of 0 may be left out, so half of those texts carry "e0" and half carry none. Any
    // other exponent has to be written or the value would change.
    if (exponent != 0 || rng() % 2) {
      text += rng() % 2 ? "e" : "E";
      // Only an exponent that is not negative can take a plus sign. The minus sign comes from
      // to_string.
      text += exponent >= 0 && rng() % 2 ? "+" : "";
      text += std::to_string(exponent);
    }
    std::int64_t got = 0;
    ASSERT_EQ(read_code(text, got, static_cast<std::size_t>(rng() % 4)), VORLASK5_OK) << text;
    ASSERT_EQ(got, v) << text;
  }
  // The zero stands four times to produce many leading and trailing zeros. Most of these texts are
  // malformed, which the constructed forms above never are.
  const char alphabet[] = "0000123456789.-+eE";
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    std::size_t n = static_cast<std::size_t>(rng() % 24);
    for (std::size_t k = 0; k < n; ++k) {
      // One is taken off sizeof because it counts the 0 byte that ends the literal.
      text += alphabet[rng() % (sizeof alphabet - 1)];
    }
    std::int64_t got = 0;
    std::int64_t want = 0;
    vorlask5_status model = textforms_model::code(text, want);
    ASSERT_EQ(read_code(text, got, static_cast<std::size_t>(rng() % 3)), model) << text;
    if (model == VORLASK5_OK) {
      ASSERT_EQ(got, want) << text;
    }
  }
}

// On failure the count is the byte offset where the offending item starts, not a number of units.
// In the row "1,2,3,4,5,6,7,999" it is 14, the place of the first 9. A list ending in a comma
// fails at that comma, so "65," gives 2. The units are left empty in failing rows and are not
// compared.
struct TextCase {
  const char *text;
  std::vector<unsigned> units; // what the first units read as
  std::size_t count;           // the units of the whole text, or where it fails
  vorlask5_status status;
};

// Reads each case in every piece size into a room of capacity + 1 units.
void check_table(bool wide, Form form, const std::vector<TextCase> &cases) {
  // The bound for the units listed in a table: the byte text "123456789" counts 9 but lists only
  // the six units that fit.
  std::size_t room = wide ? VORLASK5_NUMBER3_CAPACITY + 1 : VORLASK5_NUMBER5_CAPACITY + 1;
  for (const auto &c : cases) {
    for (std::size_t piece = 0; piece <= std::strlen(c.text); ++piece) {
      // read_text also checks the guards and the one-call reader, so each row is tried in both
      // ways for each piece size.
      Reading r = read_text(wide, form, c.text, piece, room);
      ASSERT_EQ(r.status, c.status) << "[" << c.text << "] piece " << piece;
      ASSERT_EQ(r.count, c.count) << "[" << c.text << "] piece " << piece;
      // A failed reading may have stored some units before it stopped. The tables promise nothing
      // about them.
      if (c.status == VORLASK5_OK) {
        ASSERT_EQ(r.kept, c.units) << "[" << c.text << "] piece " << piece;
      }
    }
  }
}

constexpr vorlask5_status kOk = VORLASK5_OK;

TEST(ByteTextReader, Raw) {
  // Raw bytes are passed through without decoding, so backslash, x, 4 and 1 are four separate
  // units and the carriage return is a fifth.
  check_table(false, kRaw,
              {
                  {"", {}, 0, kOk},
                  {"AB", {65, 66}, 2, kOk},
                  {"\\x41\r", {92, 120, 52, 49, 13}, 5, kOk},
                  {"12345", {49, 50, 51, 52, 53}, 5, kOk},
                  {"123456789", {49, 50, 51, 52, 53, 54}, 9, kOk},
              });
}

TEST(ByteTextReader, Codes) {
  constexpr vorlask5_status kRange = VORLASK5_BYTE_CODE_RANGE;
  constexpr vorlask5_status kList = VORLASK5_BAD_CODE_LIST;
  // Leading zeros are allowed, and the limit is on the value. Codes beyond the room are still
  // checked: the eighth code, 999, fails the whole text although only six units could have been
  // kept. Blanks, signs and empty places are errors of the list, not of the range.
  check_table(false, kCodes,
              {
                  {"", {}, 0, kOk},
                  {"65,0,65", {65, 0, 65}, 3, kOk},
                  {"0065,255", {65, 255}, 2, kOk},
                  {"1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6}, 8, kOk},
                  {"256", {}, 0, kRange},
                  {"1,2,3,4,5,6,7,999", {}, 14, kRange},
                  {"65,,66", {}, 3, kList},
                  {",65", {}, 0, kList},
                  {"65,", {}, 2, kList},
                  {"65 ", {}, 2, kList},
                  {"-1", {}, 0, kList},
                  {"+1", {}, 0, kList},
              });
}

TEST(ByteTextReader, Escape) {
  constexpr vorlask5_status kBad = VORLASK5_BAD_BYTE_ESCAPE;
  check_table(false, kEscape,
              {
                  {"", {}, 0, kOk},
                  {"AB", {65, 66}, 2, kOk},
                  {"\\\\\\n\\r\\t", {92, 10, 13, 9}, 4, kOk},
                  {"\\x00\\xff\\xFF\\x7f", {0, 255, 255, 127}, 4, kOk},
                  {"a\tb\xe9", {97, 9, 98, 0xE9}, 4, kOk},
                  {"\\x411234567", {65, 49, 50, 51, 52, 53}, 8, kOk},
                  {"\\", {}, 0, kBad},
                  {"\\x4", {}, 0, kBad},
                  {"ab\\x4g", {}, 2, kBad},
                  {"\\q", {}, 0, kBad},
                  {"A\\u0041", {}, 1, kBad},
                  {"\\N", {}, 0, kBad},
              });
}

TEST(WideTextReader, Utf8) {
  constexpr vorlask5_status kBad = VORLASK5_BAD_UTF8;
  // Units are counted in UTF-16, so a character beyond U+FFFF counts as two: U+1F600 less 0x10000
  // is 0xF600, which splits into 0xD83D and 0xDE00. Failures are counted in bytes, hence 4 after
  // "A" and the three-byte euro sign. The refused rows cover cut-off characters, overlong forms,
  // encoded surrogates, values above U+10FFFF and stray bytes.
  check_table(true, kRaw,
              {
                  {"", {}, 0, kOk},
                  {"ABC", {65, 66, 67}, 3, kOk},
                  {"\xe2\x82\xac", {8364}, 1, kOk},
                  {"\xf0\x9f\x98\x80", {55357, 56832}, 2, kOk},
                  {"\xc2\x80\xdf\xbf\xef\xbf\xbf", {0x80, 0x7FF, 0xFFFF}, 3, kOk},
                  {"\xf4\x8f\xbf\xbf", {0xDBFF, 0xDFFF}, 2, kOk},
                  {"AB\xf0\x9f\x98\x80", {65, 66, 55357, 56832}, 4, kOk},
                  {"ABCDEFGHIJKL\xe2\x82\xac", {65, 66, 67, 68}, 13, kOk},
                  {"\xc3", {}, 0, kBad},
                  {"\xc3(", {}, 0, kBad},
                  {"\xc0\x80", {}, 0, kBad},
                  {"\xc1\xbf", {}, 0, kBad},
                  {"\xe0\x9f\xbf", {}, 0, kBad},
                  {"\xed\xa0\x80", {}, 0, kBad},
                  {"\xed\xbf\xbf", {}, 0, kBad},
                  {"\xf0\x8f\xbf\xbf", {}, 0, kBad},
                  {"\xf4\x90\x80\x80", {}, 0, kBad},
                  {"\xf5\x80\x80\x80", {}, 0, kBad},
                  {"\x80", {}, 0, kBad},
                  {"\xff", {}, 0, kBad},
                  {"ABCDEFGH\xff", {}, 8, kBad},
                  {"ABCDEFGH\xe2\x82", {}, 8, kBad},
                  {"A\xe2\x82\xac\xe2\x82(", {}, 4, kBad},
              });
}

TEST(WideTextReader, Codes) {
  constexpr vorlask5_status kList = VORLASK5_BAD_CODE_LIST;
  // The same list rules as for bytes, with 65535 as the highest code. Leading zeros do not hide a
  // value that is too large, and the offset 2 in "1,0065536" points at the first of those zeros.
  check_table(true, kCodes,
              {
                  {"", {}, 0, kOk},
                  {"65,66,67", {65, 66, 67}, 3, kOk},
                  {"65535,0", {65535, 0}, 2, kOk},
                  {"1,2,3,4,5", {1, 2, 3, 4}, 5, kOk},
                  {"65536", {}, 0, VORLASK5_UNIT_CODE_RANGE},
                  {"1,0065536", {}, 2, VORLASK5_UNIT_CODE_RANGE},
                  {"65,", {}, 2, kList},
                  {"a", {}, 0, kList},
              });
}

TEST(WideTextReader, Escape) {
  constexpr vorlask5_status kBad = VORLASK5_BAD_UNIT_ESCAPE;
  check_table(true, kEscape,
              {
                  {"", {}, 0, kOk},
                  {"A\\\\", {65, 92}, 2, kOk},
                  {"\\n\\r\\t", {10, 13, 9}, 3, kOk},
                  {"\\ud83d\\uDE00", {0xD83D, 0xDE00}, 2, kOk},
                  {"\\uD800x", {0xD800, 120}, 2, kOk},
                  {"\\u0000\xe2\x82\xac", {0, 8364}, 2, kOk},
                  {"\x01\t", {1, 9}, 2, kOk},
                  {"\\u00411234", {65, 49, 50, 51}, 5, kOk},
                  {"\\x41", {}, 0, kBad},
                  {"\\u004", {}, 0, kBad},
                  {"AB\\u00g1", {}, 2, kBad},
                  {"\\", {}, 0, kBad},
                  {"\xc3\\", {}, 0, VORLASK5_BAD_UTF8},
                  {"\xc3", {}, 0, VORLASK5_BAD_UTF8},
                  {"A\xed\xa0\x80", {}, 1, VORLASK5_BAD_UTF8},
              });
}

TEST(Readers, OverLongRawLineKeepsTheRoomAndCountsAll) {
  for (bool wide : {false, true}) {
    // Both arrays have exactly the room that is announced, so storing a unit beyond it would write
    // outside the array.
    unsigned char bytes[VORLASK5_NUMBER5_CAPACITY + 1];
    std::uint16_t units[VORLASK5_NUMBER3_CAPACITY + 1];
    vorlask5_text_reader reader;
    if (wide) {
      // std::size gives the number of units; sizeof would give twice that and promise room that is
      // not there. For the byte array below the two are equal.
      vorlask5_text_reader_init_units(&reader, kRaw, units, std::size(units));
    } else {
      vorlask5_text_reader_init_bytes(&reader, kRaw, bytes, sizeof bytes);
    }
    std::string block(1 << 16, 'a');
    for (int i = 0; i < 64; ++i) {
      vorlask5_text_reader_feed(&reader, block.data(), block.size());
    }
    std::size_t count = 0;
    ASSERT_EQ(vorlask5_text_reader_finish(&reader, &count), VORLASK5_OK);
    // 64 blocks of 65536 bytes make 4194304 units, all counted while only the first few are
    // stored.
    EXPECT_EQ(count, std::size_t{64} << 16);
  }
}

TEST(Readers, InitForgetsAnError) {
  std::uint16_t units[4];
  vorlask5_text_reader reader;
  vorlask5_text_reader_init_units(&reader, kRaw, units, 4);
  vorlask5_text_reader_feed(&reader, "\xff", 1);
  // A value that is neither expected result, so the count of 0 below must have been written by
  // finish.
  std::size_t count = 9;
  ASSERT_EQ(vorlask5_text_reader_finish(&reader, &count), VORLASK5_BAD_UTF8);
  EXPECT_EQ(count, 0u);
  // The same reader is started again without being made anew. If init kept the old error or
  // position, the good text that follows would fail or land in the wrong place.
  vorlask5_text_reader_init_units(&reader, kRaw, units, 4);
  vorlask5_text_reader_feed(&reader, "A", 1);
  ASSERT_EQ(vorlask5_text_reader_finish(&reader, &count), VORLASK5_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(units[0], 65);
}

TEST(Readers, NoRoomCountsOnly) {
  std::size_t count = 0;
  // With a room of 0 the pointer may be null, and the call only measures. The eight bytes are
  // three characters of 1, 3 and 4 bytes, giving 1 + 1 + 2 = 4 units.
  ASSERT_EQ(vorlask5_utf8_to_utf16("A\xe2\x82\xac\xf0\x9f\x98\x80", 8, nullptr, 0, &count),
            VORLASK5_OK);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(vorlask5_read_bytes(kCodes, "1,2,3", 5, nullptr, 0, &count), VORLASK5_OK);
  EXPECT_EQ(count, 3u);
}

struct ByteWriteCase {
  std::vector<unsigned char> text;
  const char *codes;
  const char *escaped;
};

TEST(Writers, BytesTable) {
  // The last row sits on the borders of the escaping rule: 32 and 126 are written as they are,
  // while 127 and everything above take a hex escape. The hex digits are written in capitals,
  // though the reader takes both cases.
  const ByteWriteCase cases[] = {
      {{}, "", ""},
      {{65, 66}, "65,66", "AB"},
      {{0, 1}, "0,1", "\\x00\\x01"},
      {{92, 10, 13, 9, 127, 128, 255, 32, 126},
       "92,10,13,9,127,128,255,32,126",
       "\\\\\\n\\r\\t\\x7F\\x80\\xFF ~"},
  };
  for (const auto &c : cases) {
    // The room is reckoned for a text of 16 bytes, and the longest row has 9. A longer row needs a
    // larger number here.
    char out[VORLASK5_FORM_MAX(16)];
    std::size_t n = vorlask5_write_byte_codes(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.codes);
    n = vorlask5_write_byte_escapes(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.escaped);
  }
}

// The position first_lone is an index in units and is looked at only where lone is not 0. The
// UTF-8 text is a std::string because one row contains a 0 byte.
struct WideWriteCase {
  std::vector<std::uint16_t> text;
  const char *codes;
  std::string utf8; // lone surrogates replaced
  std::size_t lone; // how many units were lone
  std::size_t first_lone;
  const char *escaped;
};

TEST(Writers, WideTable) {
  // A high surrogate pairs only with a low one directly after it. In {55357, 55357, 56832} the
  // first is therefore lone and the other two form one character. In {65, 56832, 55357} the order
  // is reversed and both are lone, the first at index 1. The replacing form writes ef bf bd for
  // each lone unit, while the escape form names it, so nothing is lost there.
  const WideWriteCase cases[] = {
      {{}, "", "", 0, 0, ""},
      {{65, 8364}, "65,8364", "A\xe2\x82\xac", 0, 0, "A\xe2\x82\xac"},
      {{55357, 56832}, "55357,56832", "\xf0\x9f\x98\x80", 0, 0, "\xf0\x9f\x98\x80"},
      {{55357}, "55357", "\xef\xbf\xbd", 1, 0, "\\uD83D"},
      {{65, 56832, 55357}, "65,56832,55357", "A\xef\xbf\xbd\xef\xbf\xbd", 2, 1, "A\\uDE00\\uD83D"},
      {{55357, 55357, 56832},
       "55357,55357,56832",
       "\xef\xbf\xbd\xf0\x9f\x98\x80",
       1,
       0,
       "\\uD83D\xf0\x9f\x98\x80"},
      {{0, 1, 10, 13, 9, 92},
       "0,1,10,13,9,92",
       std::string("\0\1\n\r\t\\", 6),
       0,
       0,
       "\\u0000\\u0001\\n\\r\\t\\\\"},
      {{0x7F, 0x9F, 0xA0, 0xFFFF},
       "127,159,160,65535",
       "\x7f\xc2\x9f\xc2\xa0\xef\xbf\xbf",
       0,
       0,
       "\\u007F\\u009F\xc2\xa0\xef\xbf\xbf"},
  };
  for (const auto &c : cases) {
    char out[VORLASK5_FORM_MAX(16)];
    std::size_t n = vorlask5_write_unit_codes(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.codes);
    // A value no row expects, so a count that was never written cannot pass.
    std::size_t replaced = 99;
    n = vorlask5_utf16_to_utf8_replacing(c.text.data(), c.text.size(), out, &replaced);
    EXPECT_EQ(std::string(out, n), c.utf8);
    EXPECT_EQ(replaced, c.lone);
    std::size_t count = 99;
    // The count has two meanings: the bytes written on success, and on failure the index of the
    // first lone unit.
    vorlask5_status status = vorlask5_utf16_to_utf8(c.text.data(), c.text.size(), out, &count);
    if (c.lone == 0) {
      EXPECT_EQ(status, VORLASK5_OK);
      EXPECT_EQ(std::string(out, count), c.utf8);
    } else {
      EXPECT_EQ(status, VORLASK5_LONE_SURROGATE);
      EXPECT_EQ(count, c.first_lone);
    }
    n = vorlask5_write_unit_escapes(c.text.data(), c.text.size(), out);
    EXPECT_EQ(std::string(out, n), c.escaped);
  }
}

// Writes with guard bytes after the room the writers promise.
template <typename Unit, typename Write>
std::string guarded(const std::vector<Unit> &text, Write write) {
  // Eight guard bytes follow the promised room, so an overrun of several bytes is seen too. For an
  // empty vector data() may be null, so the writers also have to cope with that when the length is
  // 0.
  std::vector<char> out(VORLASK5_FORM_MAX(text.size()) + 8, kGuard);
  std::size_t n = write(text.data(), text.size(), out.data());
  for (std::size_t i = VORLASK5_FORM_MAX(text.size()); i < out.size(); ++i) {
    EXPECT_EQ(out[i], kGuard);
  }
  return std::string(out.data(), n);
}

// Reads s back in form with a room of capacity + 1; returns the units kept.
std::vector<unsigned> read_back(bool wide, Form form, const std::string &s, std::size_t piece,
                                std::size_t size) {
  // The count is compared with the full size, while the returned units stop at capacity + 1. The
  // caller compares those with kept().
  std::size_t capacity = wide ? VORLASK5_NUMBER3_CAPACITY : VORLASK5_NUMBER5_CAPACITY;
  Reading r = read_text(wide, form, s, piece, capacity + 1);
  EXPECT_EQ(r.status, VORLASK5_OK) << s;
  EXPECT_EQ(r.count, size) << s;
  return r.kept;
}

// The expected side of a round trip: the first capacity + 1 units, widened to unsigned so that
// byte and wide texts compare with the same type of result.
template <typename Unit>
std::vector<unsigned> kept(const std::vector<Unit> &text, std::size_t capacity) {
  return std::vector<unsigned>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                text.size(), capacity + 1)));
}

// The limit most counts bytes of the text, not of what is shown. Escaping may make the shown form
// longer than most.
struct ShownCase {
  std::string text;
  std::size_t most;
  std::string shown;
  int cut;
};

// A cut moves back to the start of a character: with at most 3 bytes, "Zo" and a two-byte
// character would be split after its first byte, so only 2 bytes stay. Five bytes 80 with at most
// 4 go back three to a single byte, which is then escaped. The literals are split after \xAB
// because the letters a and b would otherwise be read as more hex digits of that escape.
const ShownCase kShownCases[] = {
    // plain UTF-8: as it is, cut at most bytes
    {"ABCDEF", 40, "ABCDEF", 0},
    {"", 40, "", 0},
    {"ABCDEF", 6, "ABCDEF", 0},
    {"ABCDEF", 5, "ABCDE", 1},
    {"ABCDEF", 0, "", 1},
    {"Zo\xC3\xAB"
     "ab",
     40,
     "Zo\xC3\xAB"
     "ab",
     0},
    // a cut falls between characters, never inside one
    {"Zo\xC3\xAB"
     "ab",
     3, "Zo", 1},
    {"Zo\xC3\xAB"
     "ab",
     4, "Zo\xC3\xAB", 1},
    {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7, "\xF0\x9F\x98\x80", 1},
    {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 3, "", 1},
    // control bytes and bytes that are not UTF-8: the escape form
    {"\nA", 40, "\\nA", 0},
    {std::string("65\0", 3), 40, "65\\x00", 0},
    {"\x7F", 40, "\\x7F", 0},
    {"\xFF"
     "A",
     40, "\\xFFA", 0},
    {"\xED\xA0\xBD"
     "65",
     40, "\\xED\\xA0\\xBD65", 0},
    {"A\xC3", 40, "A\\xC3", 0},
    // a continuation byte run longer than a character backs off three bytes at most
    {"\x80\x80\x80\x80\x80", 4, "\\x80", 1},
};

TEST(Writers, ShownTable) {
  for (const auto &c : kShownCases) {
    // The room follows from most alone, not from the length of the text, so a caller can use a
    // fixed buffer for texts of any length.
    std::vector<char> out(VORLASK5_FORM_MAX(c.most) + 1, kGuard);
    // A start value that is neither 0 nor 1, so the writer must set the flag in both cases.
    int cut = 7;
    std::size_t n = vorlask5_write_shown(c.text.data(), c.text.size(), c.most, out.data(), &cut);
    ASSERT_EQ(std::string(out.data(), n), c.shown) << c.text << " at most " << c.most;
    ASSERT_EQ(cut, c.cut) << c.text;
    ASSERT_LE(n, VORLASK5_FORM_MAX(c.most));
    ASSERT_EQ(out.back(), kGuard) << c.text;
    // The flag is optional: with a null pointer the same length must come back.
    ASSERT_EQ(vorlask5_write_shown(c.text.data(), c.text.size(), c.most, out.data(), nullptr), n);
  }
}

TEST(RoundTrip, EveryByteTextUpToTwoAndRandomLonger) {
  std::vector<std::vector<unsigned char>> texts = {{}};
  // All single bytes and all pairs are tried, 65536 of them, so any dependence of a byte's escape
  // on its neighbour shows. Longer texts are too many and are only sampled.
  for (unsigned a = 0; a < 256; ++a) {
    texts.push_back({static_cast<unsigned char>(a)});
    for (unsigned b = 0; b < 256; ++b) {
      texts.push_back({static_cast<unsigned char>(a), static_cast<unsigned char>(b)});
    }
  }
  std::mt19937_64 rng(3);
  for (int i = 0; i < 50000; ++i) {
    // The lengths run from 0 to the maximum inclusive, hence the + 1.
    std::vector<unsigned char> t(static_cast<std::size_t>(rng() % (VORLASK5_DESNUMBER5_MAX + 1)));
    for (auto &u : t) {
      u = static_cast<unsigned char>(rng());
    }
    texts.push_back(t);
  }
  auto esc = [](const unsigned char *t, std::size_t n, char *o) {
    return vorlask5_write_byte_escapes(t, n, o);
  };
  auto cod = [](const unsigned char *t, std::size_t n, char *o) {
    return vorlask5_write_byte_codes(t, n, o);
  };
  for (const auto &t : texts) {
    // The piece size follows from the length and takes the values 0, 1 and 2 in turn, so escapes
    // are also read back across cuts.
    std::size_t piece = t.size() % 3;
    std::string e = guarded(t, esc);
    // The escape form must stay on one line, since a raw line break in it would split the text
    // wherever it is read line by line.
    ASSERT_EQ(e.find_first_of("\n\r"), std::string::npos);
    ASSERT_EQ(read_back(false, kEscape, e, piece, t.size()), kept(t, VORLASK5_NUMBER5_CAPACITY));
    std::string c = guarded(t, cod);
    ASSERT_EQ(read_back(false, kCodes, c, piece, t.size()), kept(t, VORLASK5_NUMBER5_CAPACITY));
  }
}

TEST(RoundTrip, RandomWideTexts) {
  std::mt19937_64 rng(4);
  // These are the edges of the escaping and surrogate ranges. Half the units are drawn from here,
  // because a purely random unit is a surrogate only once in 32 and lone or paired ones would be
  // rare.
  const std::uint16_t special[] = {0,      9,      10,     13,     31,     32,     92,
                                   127,    128,    159,    160,    0xD7FF, 0xD800, 0xDBFF,
                                   0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  auto esc = [](const std::uint16_t *t, std::size_t n, char *o) {
    return vorlask5_write_unit_escapes(t, n, o);
  };
  auto cod = [](const std::uint16_t *t, std::size_t n, char *o) {
    return vorlask5_write_unit_codes(t, n, o);
  };
  for (int i = 0; i < 200000; ++i) {
    std::vector<std::uint16_t> t(static_cast<std::size_t>(rng() % (VORLASK5_DESNUMBER3_MAX + 1)));
    for (auto &u : t) {
      u = rng() % 2 ? special[rng() % std::size(special)] : static_cast<std::uint16_t>(rng());
    }
    std::size_t piece = static_cast<std::size_t>(i % 4);
    std::string e = guarded(t, esc);
    ASSERT_EQ(e.find_first_of("\n\r"), std::string::npos);
    // Escapes and codes must bring back any units at all, lone surrogates included. Only the UTF-8
    // part below has to set those apart.
    ASSERT_EQ(read_back(true, kEscape, e, piece, t.size()), kept(t, VORLASK5_NUMBER3_CAPACITY));
    std::string c = guarded(t, cod);
    ASSERT_EQ(read_back(true, kCodes, c, piece, t.size()), kept(t, VORLASK5_NUMBER3_CAPACITY));
    // UTF-8, strict and replacing, against the model, with guards after the
    // promised room; valid UTF-16 comes back unit for unit.
    textforms_model::Units units(t.begin(), t.end());
    std::vector<char> out(VORLASK5_UTF8_MAX(t.size()) + 4, kGuard);
    std::size_t replaced = 0;
    std::size_t n = vorlask5_utf16_to_utf8_replacing(t.data(), t.size(), out.data(), &replaced);
    // This comparison has to come before the strict conversion, which writes into the same buffer.
    // With replacement the model always has a result, so its value is taken without a test.
    ASSERT_EQ(std::string(out.data(), n), *textforms_model::utf16_to_utf8(units, true));
    std::size_t count = 0;
    vorlask5_status status = vorlask5_utf16_to_utf8(t.data(), t.size(), out.data(), &count);
    // The guards are looked at once after both conversions, which covers an overrun by either of
    // them.
    for (std::size_t k = VORLASK5_UTF8_MAX(t.size()); k < out.size(); ++k) {
      ASSERT_EQ(out[k], kGuard);
    }
    std::optional<std::string> strict = textforms_model::utf16_to_utf8(units, false);
    ASSERT_EQ(status == VORLASK5_OK, strict.has_value());
    // The two functions must agree on what is lone: nothing is replaced exactly when the strict
    // conversion succeeds.
    ASSERT_EQ(replaced == 0, strict.has_value());
    if (strict) {
      ASSERT_EQ(std::string(out.data(), count), *strict);
      ASSERT_EQ(read_back(true, kRaw, *strict, piece, t.size()),
                kept(t, VORLASK5_NUMBER3_CAPACITY));
    } else {
      ASSERT_LT(count, t.size());
      ASSERT_TRUE(t[count] >= 0xD800 && t[count] <= 0xDFFF);
      // The units before the reported one convert strictly, so no lone surrogate came earlier and
      // the index is that of the first.
      ASSERT_TRUE(textforms_model::utf16_to_utf8(
          textforms_model::Units(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(count)),
          false));
    }
  }
}

} // namespace
