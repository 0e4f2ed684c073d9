// Tests of the CSV unit of csv.h: a table of cases, each run with the input
// and the output cut into pieces of many sizes, and random files held
// against a slow model that splits them by the rules and rebuilds the output
// field by field, so that every byte outside the converted cells is checked.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vorlask5/csv.h"
#include "vorlask5/textforms.h"

namespace {

// What one run collects over its whole loop of calls: the joined output, one message and one
// problem for each report, and the totals read after the loop.
struct Result {
  std::string out;
  std::vector<std::string> messages; // vorlask5_csv_message of each report
  std::vector<vorlask5_csv_problem> problems;
  // run() sets this only on DONE or FAILED, so a value still at INPUT means the loop gave up
  // before the converter reached an end.
  vorlask5_csv_status end = VORLASK5_CSV_INPUT;
  std::uint64_t rows = 0, bad = 0;
  std::string summary;
};

// The constants below fill this by position, so the order of the members matters: a new one
// belongs at the end, with a default.
struct Opts {
  vorlask5_csv_conversion conversion = VORLASK5_CSV_DESNUMBER5;
  const char *name = "code";
  // Columns count from 1. The 0 here goes with a choice by name; with a null name an index of 0 is
  // refused, as the Options test checks.
  std::size_t index = 0;
  bool no_header = false;
  bool escape = false;
  // With 0 the cases are split at commas, so 0 stands for the default delimiter and not for a byte
  // to split at.
  char delimiter = 0;
  // vorlask5_csv_set's settings; -1 leaves vorlask5_csv_init's default.
  int bad_cells = -1;
  int too_long = -1;
  int header = -1;
};

vorlask5_csv_options options(const Opts &o) {
  vorlask5_csv_options opt{};
  opt.conversion = o.conversion;
  opt.name = o.name;
  // A null name means the column is chosen by index. An empty name is a different thing: its
  // pointer is set and its length is 0, and it finds the column whose title is empty, as in the
  // header "a,,b".
  opt.name_length = o.name ? std::strlen(o.name) : 0;
  opt.index = o.index;
  opt.no_header = o.no_header;
  opt.escape = o.escape;
  opt.delimiter = o.delimiter;
  return opt;
}

// Converts input fed `piece` bytes at a time into an output of `room`.
Result run(const std::string &input, const Opts &o, std::size_t piece, std::size_t room) {
  // The struct is all the state that lives from one convert call to the next. The order is init,
  // then the settings, then the calls to convert, because a setting is refused once converting has
  // begun.
  vorlask5_csv csv;
  const vorlask5_csv_options opt = options(o);
  EXPECT_EQ(vorlask5_csv_init(&csv, &opt), nullptr);
  const int settings[][2] = {{VORLASK5_CSV_BAD_CELLS, o.bad_cells},
                             {VORLASK5_CSV_TOO_LONG, o.too_long},
                             {VORLASK5_CSV_HEADER, o.header}};
  for (const auto &setting : settings) {
    if (setting[1] >= 0) {
      EXPECT_EQ(vorlask5_csv_set(&csv, setting[0], setting[1]), nullptr);
    }
  }
  Result r;
  // Eight bytes more than the converter is told about, filled with 0xA5, so that a write past the
  // room shows up in the check after each call.
  std::vector<unsigned char> out(room + 8, 0xA5);
  std::size_t at = 0;
  // The bound turns a converter that makes no progress into a failed comparison instead of a test
  // that hangs.
  for (int guard = 0; guard < 100000000; ++guard) {
    // The slice starts at the first byte not yet used, so bytes that a full output left over are
    // offered again. With 10 bytes, pieces of 7 and 4 used by the first call, the second call gets
    // the remaining 6.
    const std::size_t n = std::min(piece, input.size() - at);
    // True as soon as the slice reaches the end of the input, and again on each repeated call
    // there. For an empty input the first call already has n = 0 and last set.
    const bool last = at + n == input.size();
    std::size_t used = 0, written = 0;
    const vorlask5_csv_status st =
        vorlask5_csv_convert(&csv, reinterpret_cast<const unsigned char *>(input.data()) + at, n,
                             &used, out.data(), room, &written, last);
    EXPECT_LE(used, n);
    EXPECT_LE(written, room);
    for (std::size_t k = room; k < out.size(); ++k) {
      EXPECT_EQ(out[k], 0xA5) << "written past the room";
    }
    // The output is taken on every status, since a call that reports a bad row may also have
    // written bytes.
    r.out.append(reinterpret_cast<const char *>(out.data()), written);
    at += used;
    // Both statuses carry a report, but only FAILED ends the run: after BAD the loop goes on with
    // the next call. The report is read here, before convert is called again.
    if (st == VORLASK5_CSV_BAD || st == VORLASK5_CSV_FAILED) {
      char m[VORLASK5_CSV_MESSAGE_MAX];
      EXPECT_LT(vorlask5_csv_message(&csv, m), sizeof m);
      r.messages.emplace_back(m);
      vorlask5_csv_problem p;
      vorlask5_csv_problem_get(&csv, &p);
      r.problems.push_back(p);
    }
    if (st == VORLASK5_CSV_DONE || st == VORLASK5_CSV_FAILED) {
      r.end = st;
      break;
    }
    // Asking for input is allowed only when the whole slice was used. Other statuses may leave
    // some of it, for example when the output has no room.
    if (st == VORLASK5_CSV_INPUT) {
      EXPECT_EQ(used, n) << "stopped for input with input left";
    }
  }
  vorlask5_csv_counts(&csv, &r.rows, &r.bad);
  char m[VORLASK5_CSV_MESSAGE_MAX];
  vorlask5_csv_summary(&csv, m);
  r.summary = m;
  return r;
}

// Runs with many cuts of input and output; every one must give the same.
Result run_all_ways(const std::string &input, const Opts &o) {
  // The reference run: a piece one byte longer than the input hands it over in one slice, and the
  // + 1 keeps the piece above 0 for an empty input.
  const Result whole = run(input, o, input.size() + 1, 1 << 16);
  // 25 runs in all. Pieces of one byte cut between CR and LF, inside a byte-order mark and between
  // doubled quotes; a room of one byte spreads a converted cell such as the three bytes of U+20AC
  // over several calls.
  for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
    for (std::size_t room : {1u, 2u, 5u, 300u, 65536u}) {
      const Result r = run(input, o, piece, room);
      EXPECT_EQ(r.out, whole.out) << "pieces of " << piece << ", room " << room;
      EXPECT_EQ(r.messages, whole.messages) << "pieces of " << piece << ", room " << room;
    }
  }
  // The runs are only shown to agree with each other here; the caller still has to compare the
  // returned one with the expected text.
  return whole;
}

// One row of the tables: the input, the exact output and the exact messages in order. An empty
// message list asserts that nothing is reported.
struct Case {
  const char *what;
  Opts opts;
  std::string in, out;
  std::vector<std::string> messages;
};

// A const object may be declared without an initializer here because every member of Opts has a
// default. A member added without one would break this line.
const Opts kD5;
const Opts kD3{VORLASK5_CSV_DESNUMBER3};
const Opts kN5{VORLASK5_CSV_NUMBER5, "text"};
const Opts kN3{VORLASK5_CSV_NUMBER3, "text"};
const Opts kD5Esc{VORLASK5_CSV_DESNUMBER5, "code", 0, false, true};
const Opts kD3Esc{VORLASK5_CSV_DESNUMBER3, "code", 0, false, true};
const Opts kN5Esc{VORLASK5_CSV_NUMBER5, "text", 0, false, true};
// The null name replaces the default "code", so that the index decides.
const Opts kSecond{VORLASK5_CSV_DESNUMBER5, nullptr, 2};
// The column has to be given by index here: init refuses a name when there is no header row to
// look it up in.
const Opts kNoHeader{VORLASK5_CSV_DESNUMBER5, nullptr, 1, true};
const Opts kSemicolon{VORLASK5_CSV_DESNUMBER5, "code", 0, false, false, ';'};

// Literals with a byte 0 are built with an explicit length, since the conversion from a plain
// literal stops at the 0: "code,x\n65,a\0b\n" has 14 bytes. The mark "\xEF\xBB\xBF" is kept apart
// from a following "code" because the c would be read as one more hex digit. The long cell that
// just fits is 254 zeros and "65", exactly 256 bytes. A bad row leaves the rows after it
// converted, while a column that is not found ends the output after the header.
const Case kCases[] = {
    {"basic", kD5, "id,code\n1,49050051052053\n2,65066067\n", "id,code\n1,12345\n2,ABC\n", {}},
    {"CRLF kept", kD5, "id,code\r\n1,65\r\n", "id,code\r\n1,A\r\n", {}},
    {"CR alone ends a row", kD5, "code\r65\r66", "code\rA\rB", {}},
    {"no last line end", kD5, "code\n65", "code\nA", {}},
    {"BOM kept, header read after it",
     kD5,
     "\xEF\xBB\xBF"
     "code,x\n65,y\n",
     "\xEF\xBB\xBF"
     "code,x\nA,y\n",
     {}},
    {"BOM before a quoted header",
     kD5,
     "\xEF\xBB\xBF\"code\"\n65\n",
     "\xEF\xBB\xBF\"code\"\nA\n",
     {}},
    {"other fields byte for byte",
     kD5,
     "\"a\"\"b\",code,\" x \"\n\"q,\r\nq\" ,65,\"\"\"\"\n",
     "\"a\"\"b\",code,\" x \"\n\"q,\r\nq\" ,65,\"\"\"\"\n",
     {"row 2, column 1: a closing quote followed by something other than a delimiter or a line "
      "end (malformed CSV)"}},
    {"quoted code, grammar of textforms",
     kD5,
     "code\n\"65\"\n+65\n.65e2\n6.5E1\n",
     "code\nA\nA\nA\nA\n",
     {}},
    {"missing value stays", kD5, "a,code,b\n1,,2\n", "a,code,b\n1,,2\n", {}},
    {"quoted empty code is bad",
     kD5,
     "code\n\"\"\n",
     "code\n\"\"\n",
     {"row 2, column 1 (code): not a 64-bit integer: \"\""}},
    {"bad cell kept, counted",
     kD5,
     "code,x\n1.5,a\nabc,b\n65,c\n",
     "code,x\n1.5,a\nabc,b\nA,c\n",
     {"row 2, column 1 (code): not a 64-bit integer: the number has a fractional part: \"1.5\"",
      "row 3, column 1 (code): not a 64-bit integer: \"abc\""}},
    {"result holding a quote is quoted", kD5, "code\n34\n", "code\n\"\"\"\"\n", {}},
    {"result holding the delimiter is quoted", kD5, "code\n44065\n", "code\n\",A\"\n", {}},
    {"result holding a line break", kD5, "code\n65010\n13\n", "code\n\"A\n\"\n\"\r\"\n", {}},
    {"semicolons", kSemicolon, "x;code\n1,2;59\n", "x;code\n1,2;\";\"\n", {}},
    {"raw result not UTF-8 names --escape",
     kD5,
     "code\n255\n",
     "code\n255\n",
     {"row 2, column 1 (code): the text is not valid UTF-8: use --escape for the escape form: "
      "\"255\""}},
    {"escape form, backslash too",
     kD5Esc,
     "code\n255\n92\n65010\n44\n",
     "code\n\\xFF\n\\\\\nA\\n\n\",\"\n",
     {}},
    {"desnumber3, UTF-8",
     kD3,
     "code\n8364\n5535756832\n",
     "code\n\xE2\x82\xAC\n\xF0\x9F\x98\x80\n",
     {}},
    {"desnumber3, lone surrogate",
     kD3,
     "code\n55357\n",
     "code\n55357\n",
     {"row 2, column 1 (code): the text holds a lone UTF-16 surrogate: use --escape for the "
      "escape form: \"55357\""}},
    {"desnumber3, escape", kD3Esc, "code\n55357\n10\n", "code\n\\uD83D\n\\n\n", {}},
    {"number5",
     kN5,
     "text\n12345\n\"A,B\"\n\"\"\n\n",
     "text\n49050051052053\n65044066\n-1\n\n",
     {}},
    {"number5 over-long is bad",
     kN5,
     "text\n123456\n",
     "text\n123456\n",
     {"row 2, column 1 (text): 6 bytes, longer than the 5 a code holds: \"123456\""}},
    {"number5 escape form",
     kN5Esc,
     "text\nA\\n\n\\xff\n\\q\n",
     "text\n65010\n255\n\\q\n",
     {"row 4, column 1 (text): malformed escape (the escapes are \\\\, \\n, \\r, \\t and "
      "\\xNN): \"\\q\""}},
    {"number3",
     kN3,
     "text\n\xE2\x82\xAC\n\xF0\x9F\x98\x80\nABCD\n\xFF\n",
     "text\n8364\n5535756832\nABCD\n\xFF\n",
     {"row 4, column 1 (text): 4 UTF-16 units, longer than the 3 a code holds: \"ABCD\"",
      "row 5, column 1 (text): invalid UTF-8: \"\\xFF\""}},
    {"by index, the header's title in messages",
     kSecond,
     "a,b\n1,65\n2,x\n",
     "a,b\n1,A\n2,x\n",
     {"row 3, column 2 (b): not a 64-bit integer: \"x\""}},
    {"no header", kNoHeader, "65\n66,x\n", "A\nB,x\n", {}},
    {"a short row",
     kSecond,
     "a,b\n1\n2,66\n",
     "a,b\n1\n2,B\n",
     {"row 2, column 2 (b): the row has no such column"}},
    {"empty lines are no rows", kD5, "code\n\n65\n\r\n", "code\n\nA\n\r\n", {}},
    {"unterminated quote",
     kD5,
     "x,code\n1,65\n\"2,66\n3,67\n",
     "x,code\n1,A\n\"2,66\n3,67\n",
     {"row 3, column 1: a quote opened in this field is never closed (malformed CSV)"}},
    {"unterminated quote in the column",
     kD5,
     "code\n\"65\n",
     "code\n\"65\n",
     {"row 2, column 1 (code): a quote opened in this field is never closed (malformed CSV)"}},
    {"quote inside unquoted field",
     kD5,
     "code\n6\"5\n",
     "code\n6\"5\n",
     {"row 2, column 1 (code): a quote inside a field that does not start with one (malformed "
      "CSV)"}},
    {"after the closing quote",
     kD5,
     "code\n\"65\"5\n",
     "code\n\"65\"5\n",
     {"row 2, column 1 (code): a closing quote followed by something other than a delimiter or "
      "a line end (malformed CSV)"}},
    {"not a text file",
     kD5,
     std::string("code,x\n65,a\0b\n", 14),
     std::string("code,x\n65,a\0b\n", 14),
     {"row 2, column 2: a byte 0: this is not a text file"}},
    {"too long a cell",
     kD5,
     "code\n" + std::string(300, '0') + "\n",
     "code\n" + std::string(300, '0') + "\n",
     {"row 2, column 1 (code): longer than 256 bytes (too long for a code or a short text): \"" +
      std::string(40, '0') + "...\""}},
    {"a long cell just fits", kD5, "code\n" + std::string(254, '0') + "65\n", "code\nA\n", {}},
    {"no such column",
     kD5,
     "id,name\n1,65\n",
     "id,name\n",
     {"row 1 (code): no column of that name in the header"}},
    {"column twice",
     kD5,
     "code,code\n1,65\n",
     "code,code\n",
     {"row 1 (code): the header names that column more than once: choose it with --column-index"}},
    {"header too short",
     Opts{VORLASK5_CSV_DESNUMBER5, nullptr, 3},
     "a,b\n1,2,65\n",
     "a,b\n",
     {"row 1, column 3: the header row has fewer columns"}},
    {"empty input", kD5, "", "", {}},
    {"a header with a quote never closed",
     kD5,
     "x,\"code\n65\n",
     "x,\"code\n65\n",
     {"row 1, column 2: a quote opened in this field is never closed (malformed CSV)"}},
    {"a header that is not text",
     kD5,
     std::string("co\0de\n65\n", 9),
     std::string("co\0de\n", 6),
     {"row 1, column 1: a byte 0: this is not a text file"}},
    {"an empty name, after an empty line",
     Opts{VORLASK5_CSV_DESNUMBER5, ""},
     "\na,,b\n1,65,2\n",
     "\na,,b\n1,A,2\n",
     {}},
    {"a partial BOM is data",
     kNoHeader,
     "\xEF\xBB",
     "\xEF\xBB",
     {"row 1, column 1: not a 64-bit integer: \"\\xEF\\xBB\""}},
};

// The settings of vorlask5_csv_set: bad cells written empty, a text too long
// for a code as 0 or missing, the header checked before it goes out.
Opts with(Opts o, int bad_cells, int too_long = -1, int header = -1) {
  // The options come in by value, so the shared constant that is passed stays as it was. A setting
  // left at -1 is skipped by run().
  o.bad_cells = bad_cells;
  o.too_long = too_long;
  o.header = header;
  return o;
}
const Opts kD5Empty = with(kD5, VORLASK5_CSV_EMPTY);
const Opts kN5Empty = with(kN5, VORLASK5_CSV_EMPTY);
// Longer than the 256 bytes up to which a cell is held, so it takes the long-cell path. It has to
// stand before kSettingCases, which is filled in order of definition at start-up and copies it.
const std::string kLong(300, 'a');

// The sizes built from the limits sit on the edge. After the chosen cell, a comma, HOLD_MAX - 3
// letters, the stray quote and the line feed make exactly HOLD_MAX bytes, so the row can still go
// out as it came; three letters more and the cell has already gone out converted. In the same way
// HEADER_HOLD_MAX - 3 letters and ",x\n" fill the header's limit exactly. The code 239187191
// decodes to EF BB BF, which needs quotes only at the very start of the file.
const Case kSettingCases[] = {
    {"bad cells written empty",
     kD5Empty,
     "code,x\n1.5,a\nabc,b\n\"\",c\n65,d\n,e\n",
     "code,x\n,a\n,b\n,c\nA,d\n,e\n",
     {"row 2, column 1 (code): not a 64-bit integer: the number has a fractional part: \"1.5\"",
      "row 3, column 1 (code): not a 64-bit integer: \"abc\"",
      "row 4, column 1 (code): not a 64-bit integer: \"\""}},
    {"written empty, a quoted cell too",
     kD5Empty,
     "code\r\n\"a,\"\"b\"\r\n",
     "code\r\n\r\n",
     {"row 2, column 1 (code): not a 64-bit integer: \"a,\"b\""}},
    {"a malformed row goes out as it came, its cell after the problem",
     kD5Empty,
     "x,code\n\"1\"2,65\n",
     "x,code\n\"1\"2,65\n",
     {"row 2, column 1: a closing quote followed by something other than a delimiter or a line "
      "end (malformed CSV)"}},
    {"a malformed row goes out as it came, its cell before the problem",
     kD5Empty,
     "code,x\n65,a\"b\n66,c\n",
     "code,x\n65,a\"b\nB,c\n",
     {"row 2, column 2: a quote inside a field that does not start with one (malformed CSV)"}},
    {"a bad cell in a malformed row goes out as it came",
     kD5Empty,
     "code,x\nabc,a\"b\n",
     "code,x\nabc,a\"b\n",
     {"row 2, column 1 (code): not a 64-bit integer: \"abc\""}},
    {"a byte 0 later in the row",
     kD5Empty,
     std::string("code,x\n65,\0\n", 12),
     std::string("code,x\n65,\0\n", 12),
     {"row 2, column 2: a byte 0: this is not a text file"}},
    {"an unclosed quote after the cell",
     kD5Empty,
     "code,x\n65,\"a\n66,b\n",
     "code,x\n65,\"a\n66,b\n",
     {"row 2, column 2: a quote opened in this field is never closed (malformed CSV)"}},
    {"a malformed row past what is held says its cell went out",
     kD5Empty,
     "code,x\n65," + std::string(VORLASK5_CSV_HOLD_MAX, 'z') + "\"\n66\n",
     "code,x\nA," + std::string(VORLASK5_CSV_HOLD_MAX, 'z') + "\"\nB\n",
     {"row 2, column 2: a quote inside a field that does not start with one (malformed CSV); "
      "column 1 went out before this was read, not as it came (the row is too long to hold)"}},
    {"a malformed row that just fits what is held",
     kD5Empty,
     "code,x\n65," + std::string(VORLASK5_CSV_HOLD_MAX - 3, 'z') + "\"\n66\n",
     "code,x\n65," + std::string(VORLASK5_CSV_HOLD_MAX - 3, 'z') + "\"\nB\n",
     {"row 2, column 2: a quote inside a field that does not start with one (malformed CSV)"}},
    {"a stray quote fields after the cell is named by its column",
     kD5Empty,
     "code,a,b,c\n65,x,y,z\"w\n66,x,y,z\n",
     "code,a,b,c\n65,x,y,z\"w\nB,x,y,z\n",
     {"row 2, column 4: a quote inside a field that does not start with one (malformed CSV)"}},
    {"a stray quote fields before the cell is named by its column",
     with(kSecond, VORLASK5_CSV_EMPTY),
     "a,b\nx\"y,65\n,66\n",
     "a,b\nx\"y,65\n,B\n",
     {"row 2, column 1: a quote inside a field that does not start with one (malformed CSV)"}},
    {"quoted fields after the cell, and a short row",
     with(Opts{VORLASK5_CSV_DESNUMBER5, nullptr, 3}, VORLASK5_CSV_EMPTY),
     "a,b,c,d\n1,2,65,\"x,\"\"y\",z\n1,2\n1,2,66,\"\"\n",
     "a,b,c,d\n1,2,A,\"x,\"\"y\",z\n1,2\n1,2,B,\"\"\n",
     {"row 3, column 3 (c): the row has no such column"}},
    {"a decoded byte 0 names --escape",
     kD5,
     "code\n-1\n65000\n65\n",
     "code\n-1\n65000\nA\n",
     {"row 2, column 1 (code): the text holds a byte 0, which a CSV file cannot carry: use "
      "--escape for the escape form: \"-1\"",
      "row 3, column 1 (code): the text holds a byte 0, which a CSV file cannot carry: use "
      "--escape for the escape form: \"65000\""}},
    {"a decoded U+0000 names --escape",
     with(kD3, VORLASK5_CSV_EMPTY),
     "code\n6500000\n",
     "code\n\n",
     {"row 2, column 1 (code): the text holds a byte 0, which a CSV file cannot carry: use "
      "--escape for the escape form: \"6500000\""}},
    {"a result that would read as a byte-order mark is quoted",
     with(kNoHeader, VORLASK5_CSV_EMPTY),
     "239187191,x\n239187191\n",
     "\"\xEF\xBB\xBF\",x\n\xEF\xBB\xBF\n",
     {}},
    {"too long: raise, the length and the capacity",
     kN5Empty,
     "text\n123456\nZo\xC3\xAB"
     "ab\n",
     "text\n\n\n",
     {"row 2, column 1 (text): 6 bytes, longer than the 5 a code holds: \"123456\"",
      "row 3, column 1 (text): 6 bytes, longer than the 5 a code holds: \"Zo\xC3\xAB"
      "ab\""}},
    {"too long: zero",
     with(kN5, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_ZERO),
     "text\n123456\nAB\n",
     "text\n0\n65066\n",
     {}},
    {"too long: null",
     with(kN5, VORLASK5_CSV_KEEP, VORLASK5_ERRORS_NULL),
     "text\n123456\nAB\n",
     "text\n\n65066\n",
     {}},
    {"too long in units: zero",
     with(kN3, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_ZERO),
     "text\nABCD\n\xE2\x82\xAC\n",
     "text\n0\n8364\n",
     {}},
    {"too long in the escape form: null",
     with(kN5Esc, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_NULL),
     "text\n\\x41\\x41\\x41\\x41\\x41\\x41\nA\n",
     "text\n\n65\n",
     {}},
    {"zero: a bad text is still bad",
     with(kN3, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_ZERO),
     "text\n\xFF\xFF\xFF\xFF\n",
     "text\n\n",
     {"row 2, column 1 (text): invalid UTF-8: \"\\xFF\\xFF\\xFF\\xFF\""}},
    {"a cell past 256 bytes: zero",
     with(kN5, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_ZERO),
     "text,x\n" + kLong + ",1\n",
     "text,x\n0,1\n",
     {}},
    {"a cell past 256 bytes: null, quoted",
     with(kN3, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_NULL),
     "text,x\n\"" + kLong + "\",1\n",
     "text,x\n,1\n",
     {}},
    {"a cell past 256 bytes: raise gives its length",
     kN5Empty,
     "text,x\n" + kLong + ",1\n",
     "text,x\n,1\n",
     {"row 2, column 1 (text): 300 bytes, longer than the 5 a code holds: \"" +
      std::string(40, 'a') + "...\""}},
    {"a cell past 256 bytes that is no text",
     with(kN3, VORLASK5_CSV_EMPTY, VORLASK5_ERRORS_ZERO),
     "text\n" + kLong + "\xFF\n",
     "text\n\n",
     {"row 2, column 1 (text): invalid UTF-8: \"" + std::string(40, 'a') + "...\""}},
    {"a code past 256 bytes, written empty",
     kD5Empty,
     "code\n" + std::string(300, '0') + "\n",
     "code\n\n",
     {"row 2, column 1 (code): longer than 256 bytes (too long for a code or a short text): \"" +
      std::string(40, '0') + "...\""}},
    {"a cell past 256 bytes in a malformed row",
     kN5Empty,
     "text,x\n" + kLong + ",\"1\"2\n",
     "text,x\n,\"1\"2\n",
     {"row 2, column 1 (text): 300 bytes, longer than the 5 a code holds: \"" +
      std::string(40, 'a') +
      "...\"; column 1 went out before this was read, not as it came (the row is "
      "too long to hold)"}},
    {"checked header: a missing column writes nothing",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "\xEF\xBB\xBFid,name\n1,65\n",
     "",
     {"row 1 (code): no column of that name in the header; the header's columns: \"id\", "
      "\"name\""}},
    {"checked header: one name holding another usual delimiter names the option",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "id;name\n1;65\n",
     "",
     {"row 1 (code): no column of that name in the header; the header's columns: \"id;name\"; "
      "if a ';' separates its fields, give --delimiter ';'"}},
    {"checked header: a tab, shown as the option takes it",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "id\tname\n",
     "",
     {"row 1 (code): no column of that name in the header; the header's columns: "
      "\"id\\tname\"; if a tab separates its fields, give --delimiter '\\t'"}},
    {"checked header: a quoted name may hold a semicolon",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "\"id;name\"\n",
     "",
     {"row 1 (code): no column of that name in the header; the header's columns: \"id;name\""}},
    {"checked header: the names shown as a message can",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "\r\n\"a\tb\",,\"" + std::string(30, 'n') + "\",\"c\"\"d\"\r\n1,65\n",
     "",
     {"row 2 (code): no column of that name in the header; the header's columns: \"a\\tb\", "
      "\"\", \"" +
      std::string(24, 'n') + "...\", \"c\"d\""}},
    {"checked header: a name twice",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "code,code\n",
     "",
     {"row 1 (code): the header names that column more than once: choose it with "
      "--column-index; the header's columns: \"code\", \"code\""}},
    {"checked header: a malformed one writes nothing",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     "code,\"x\"y\n1,65\n",
     "",
     {"row 1, column 2: a closing quote followed by something other than a delimiter or a line "
      "end (malformed CSV)"}},
    {"checked header: a good one goes out",
     with(kD5, VORLASK5_CSV_EMPTY, -1, VORLASK5_CSV_HEADER_CHECKED),
     "\n\"co\"\"de\",code\r\n\r\nx,65\r\n",
     "\n\"co\"\"de\",code\r\n\r\nx,A\r\n",
     {}},
    {"checked header, none to check",
     with(kNoHeader, VORLASK5_CSV_EMPTY, -1, VORLASK5_CSV_HEADER_CHECKED),
     "65\nx\n",
     "A\n\n",
     {"row 2, column 1: not a 64-bit integer: \"x\""}},
    {"checked header: a long one is held whole",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     std::string(VORLASK5_CSV_HEADER_HOLD_MAX - 3, 'h') + ",x\n65\n",
     "",
     {"row 1 (code): no column of that name in the header; the header's columns: \"" +
      std::string(24, 'h') + "...\", \"x\""}},
    {"checked header longer than what is held goes out before it fails",
     with(kD5, -1, -1, VORLASK5_CSV_HEADER_CHECKED),
     std::string(VORLASK5_CSV_HEADER_HOLD_MAX + 10, 'h') + "\n65\n",
     std::string(VORLASK5_CSV_HEADER_HOLD_MAX + 10, 'h') + "\n",
     {"row 1 (code): no column of that name in the header"}},
};

TEST(Csv, SettingCases) {
  for (const Case &c : kSettingCases) {
    // Names the case in a failure; without it each case of the loop would fail at the same place
    // with nothing to tell them apart.
    SCOPED_TRACE(c.what);
    const Result r = run_all_ways(c.in, c.opts);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.messages, c.messages);
  }
}

// Refused settings return a text and accepted ones a null pointer. The same struct is used
// throughout, so the conversion at the end also shows that the refusals left it usable.
TEST(Csv, Settings) {
  vorlask5_csv csv;
  vorlask5_csv_options o{};
  o.conversion = VORLASK5_CSV_NUMBER5;
  o.index = 1;
  ASSERT_EQ(vorlask5_csv_init(&csv, &o), nullptr);
  EXPECT_STREQ(vorlask5_csv_set(&csv, 99, 0), "unknown setting");
  EXPECT_STREQ(vorlask5_csv_set(&csv, VORLASK5_CSV_BAD_CELLS, 2),
               "bad cells are VORLASK5_CSV_KEEP or VORLASK5_CSV_EMPTY");
  EXPECT_STREQ(vorlask5_csv_set(&csv, VORLASK5_CSV_TOO_LONG, 3),
               "a text too long for a code is VORLASK5_ERRORS_RAISE, _ZERO or _NULL");
  EXPECT_STREQ(vorlask5_csv_set(&csv, VORLASK5_CSV_HEADER, -1),
               "the header is VORLASK5_CSV_HEADER_AS_READ or VORLASK5_CSV_HEADER_CHECKED");
  // Set, and set back: the header goes out as it is read.
  EXPECT_EQ(vorlask5_csv_set(&csv, VORLASK5_CSV_HEADER, VORLASK5_CSV_HEADER_CHECKED), nullptr);
  EXPECT_EQ(vorlask5_csv_set(&csv, VORLASK5_CSV_HEADER, VORLASK5_CSV_HEADER_AS_READ), nullptr);
  const unsigned char in[] = "h\n";
  unsigned char out[8];
  std::size_t used = 0, written = 0;
  // Only the "h" is passed, without its line feed and with last at 0, so the header is still
  // unfinished when the call returns.
  EXPECT_EQ(vorlask5_csv_convert(&csv, in, 1, &used, out, sizeof out, &written, 0),
            VORLASK5_CSV_INPUT);
  // One byte out for one byte in proves that setting the header back took effect: a checked header
  // would be held until its end and nothing would be written yet.
  EXPECT_EQ(written, 1u);
  // The value itself is a valid one; it is refused only because a convert call has been made.
  EXPECT_STREQ(vorlask5_csv_set(&csv, VORLASK5_CSV_BAD_CELLS, VORLASK5_CSV_EMPTY),
               "the settings are made before the first vorlask5_csv_convert");
}

// Offsets count from the first byte of the input, the byte-order mark included. Here the header
// ends at 3 + 1 + 8 = 12, the next row takes 6 bytes up to 18, and the last takes 5 up to 23. Each
// of the first two calls stops one byte into the following row.
TEST(Csv, Positions) {
  const std::string in = "\xEF\xBB\xBF\ncode,x\r\n65,a\r\nbad,b";
  vorlask5_csv csv;
  const vorlask5_csv_options opt = options(kD5);
  ASSERT_EQ(vorlask5_csv_init(&csv, &opt), nullptr);
  // Started at 1 so that the 0 expected below can only have been written by the call.
  std::uint64_t header_end = 1, row_start = 1;
  vorlask5_csv_positions(&csv, &header_end, &row_start);
  EXPECT_EQ(header_end, 0u);
  unsigned char out[64];
  std::size_t used = 0, written = 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
  // Up to the end of the header, then to the end of the next row.
  EXPECT_EQ(vorlask5_csv_convert(&csv, bytes, 13, &used, out, sizeof out, &written, 0),
            VORLASK5_CSV_INPUT);
  vorlask5_csv_positions(&csv, &header_end, &row_start);
  EXPECT_EQ(header_end, 12u); // the mark, an empty line and "code,x\r\n"
  EXPECT_EQ(row_start, 12u);
  // Starting at 13 relies on the first call having used all its bytes, which the status INPUT
  // stands for. These six are "5,a\r\n" and the "b" of the next row.
  EXPECT_EQ(vorlask5_csv_convert(&csv, bytes + 13, 6, &used, out, sizeof out, &written, 0),
            VORLASK5_CSV_INPUT);
  vorlask5_csv_positions(&csv, &header_end, &row_start);
  EXPECT_EQ(row_start, 18u);
  // The last slice is "ad,b", so the bad cell "bad" is put together from two calls, and its row
  // start lies before this slice.
  EXPECT_EQ(
      vorlask5_csv_convert(&csv, bytes + 19, in.size() - 19, &used, out, sizeof out, &written, 1),
      VORLASK5_CSV_BAD);
  vorlask5_csv_problem p;
  vorlask5_csv_problem_get(&csv, &p);
  EXPECT_EQ(p.row_start, 18u);
  // The last row has no line end, so it ends with the input itself, at 23.
  EXPECT_EQ(p.row_end, in.size());
}

// The noun follows the number of rows and the verb the number of bad ones, which is why "1 of 2
// rows was bad" and "0 of 1 row were bad" are both expected. The header is not counted.
TEST(Csv, SummaryCountsInWords) {
  EXPECT_EQ(run("code\nx\n", kD5, 64, 64).summary, "1 of 1 row was bad");
  EXPECT_EQ(run("code\nx\n65\n", kD5, 64, 64).summary, "1 of 2 rows was bad");
  EXPECT_EQ(run("code\nx\ny\n", kD5, 64, 64).summary, "2 of 2 rows were bad");
  EXPECT_EQ(run("code\n65\n", kD5, 64, 64).summary, "0 of 1 row were bad");
}

TEST(Csv, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    // The run returned here is the uncut one, and the cut ones have been held against it, so the
    // two checks below stand for all of them.
    const Result r = run_all_ways(c.in, c.opts);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.messages, c.messages);
  }
}

TEST(Csv, CountsAndRowBytes) {
  // Six numbered rows: the header, "65,a", the bad row with a line break inside quotes, an empty
  // line, "66,c" and a short "x". Less the header and the empty line, that leaves four counted
  // rows.
  const std::string in = "\xEF\xBB\xBF"
                         "code,x\r\n65,a\r\nbad,\"b\r\nb\"\r\n\r\n66,c\r\nx";
  const Result r = run_all_ways(in, kD5);
  EXPECT_EQ(r.rows, 4u);
  EXPECT_EQ(r.bad, 2u);
  EXPECT_EQ(r.summary, "2 of 4 rows were bad");
  ASSERT_EQ(r.problems.size(), 2u);
  EXPECT_EQ(r.problems[0].row, 3u);
  EXPECT_EQ(r.problems[0].column, 1u);
  // The offsets are used on the whole input with its mark, and the slice must include the row's
  // own line end and the break inside the quotes.
  EXPECT_EQ(in.substr(static_cast<std::size_t>(r.problems[0].row_start),
                      static_cast<std::size_t>(r.problems[0].row_end - r.problems[0].row_start)),
            "bad,\"b\r\nb\"\r\n");
  EXPECT_EQ(r.problems[1].row, 6u); // the empty line is a line, not a row
  EXPECT_EQ(in.substr(static_cast<std::size_t>(r.problems[1].row_start)), "x");
  EXPECT_EQ(r.problems[1].row_end, in.size());
  // Bad rows are reported along the way and do not stop the file: it still ends as DONE, not as
  // FAILED.
  EXPECT_EQ(r.end, VORLASK5_CSV_DONE);
}

// One struct is changed step by step, so later checks run with the earlier values still set. That
// makes the order of init's checks part of what is tested.
TEST(Csv, Options) {
  vorlask5_csv csv;
  vorlask5_csv_options o{};
  o.conversion = VORLASK5_CSV_NUMBER5;
  EXPECT_STREQ(vorlask5_csv_init(&csv, &o), "columns are counted from 1");
  o.index = 1;
  o.delimiter = '"';
  EXPECT_STREQ(vorlask5_csv_init(&csv, &o), "the delimiter cannot be a quote or a line break");
  o.delimiter = '\t';
  EXPECT_EQ(vorlask5_csv_init(&csv, &o), nullptr);
  o.name = "x";
  o.name_length = 1;
  o.no_header = 1;
  EXPECT_STREQ(vorlask5_csv_init(&csv, &o), "a column named by its header needs a header row");
  // The name without a header row is still there from the step before, so this message shows that
  // the conversion is checked first.
  o.conversion = 9;
  EXPECT_STREQ(vorlask5_csv_init(&csv, &o), "unknown conversion");
}

// The model: splits a file into rows of fields by the rules of csv.h, slowly
// and plainly, keeping each field's bytes; the output is every field as it
// came but the chosen column's, which the per-call functions convert.
struct ModelField {
  // raw holds the bytes as they came, quotes included, and is what goes out for an unconverted
  // cell. value is what the field means: the raw "b""c" in its outer quotes has the value b"c.
  std::string raw, value;
  // malformed covers a stray quote, bytes after the closing quote and a byte 0; unclosed is a
  // quote still open at the end of the file. They are kept apart here, but both make a row bad.
  bool quoted = false, malformed = false, unclosed = false;
};
// Joining each field's raw with its separator, and then the line end, gives back the row's bytes
// exactly.
struct ModelRow {
  std::vector<ModelField> fields;
  std::vector<char> separators; // after each field: the delimiter, or 0 for the line end
  // One of LF, CR LF or CR, or nothing for a last row that the end of the file closes.
  std::string line_end;
  // A line with nothing before its line end. It still gets one empty field, so users of the row
  // have to look at this flag before they count it.
  bool empty = false;
};

// Needs the input without a byte-order mark, which it would take as part of the first field; the
// callers cut it off.
std::vector<ModelRow> model_split(const std::string &s, char delim) {
  std::vector<ModelRow> rows;
  std::size_t i = 0;
  // Tested only between rows, so a line end at the end of the file does not add an empty row after
  // it.
  while (i < s.size()) {
    ModelRow row;
    if (s[i] == '\n' || s[i] == '\r') {
      row.empty = true;
    }
    // Runs at least once more after each delimiter, even at the end of the input: "a," gives two
    // fields, the second one empty.
    for (;;) {
      ModelField f;
      // A quote opens a field only as its first byte. After a space, as in ' "x"', it is a stray
      // quote in an unquoted field.
      if (i < s.size() && s[i] == '"') {
        f.quoted = true;
        f.raw += s[i++];
        for (;;) {
          if (i == s.size()) {
            f.unclosed = true;
            break;
          }
          if (s[i] == '"') {
            // Looked at before the closing quote is accepted: two quotes in a row are one quote of
            // the value, and the field goes on. Delimiters and line breaks inside this loop are
            // plain content.
            if (i + 1 < s.size() && s[i + 1] == '"') {
              f.raw += "\"\"";
              f.value += '"';
              i += 2;
              continue;
            }
            f.raw += s[i++];
            break;
          }
          f.value += s[i];
          f.raw += s[i++];
        }
        // Whatever stands between the closing quote and the next separator is kept in both
        // strings: "65"5 has the value 655 and is malformed. After an unclosed quote the input is
        // used up and this loop does nothing.
        while (i < s.size() && s[i] != delim && s[i] != '\n' && s[i] != '\r') {
          f.malformed = true;
          f.value += s[i];
          f.raw += s[i++];
        }
      } else {
        while (i < s.size() && s[i] != delim && s[i] != '\n' && s[i] != '\r') {
          f.malformed |= s[i] == '"';
          f.value += s[i];
          f.raw += s[i++];
        }
      }
      // Searched in raw once the field is complete, so a byte 0 counts inside quotes and outside
      // them alike.
      f.malformed |= f.raw.find('\0') != std::string::npos;
      row.fields.push_back(f);
      if (i < s.size() && s[i] == delim) {
        row.separators.push_back(delim);
        ++i;
        continue;
      }
      row.separators.push_back(0);
      // CR first and then LF, each optional, makes CR LF a single line end while a lone CR or a
      // lone LF also ends the row. LF CR would be two line ends, the second closing an empty line.
      if (i < s.size() && s[i] == '\r') {
        row.line_end += s[i++];
      }
      if (i < s.size() && s[i] == '\n') {
        row.line_end += s[i++];
      }
      break;
    }
    rows.push_back(row);
  }
  return rows;
}

// desnumber5 with the escape form, the model's one conversion: every code
// has a text, so only malformed, unclosed and non-code cells stay.
std::string model_convert(const ModelField &f, bool &bad) {
  bad = false;
  // An unquoted empty cell is a missing value and not an error. A quoted empty one goes on to the
  // parser, which rejects it, so it is bad.
  if (!f.quoted && f.value.empty()) {
    return f.raw;
  }
  std::int64_t code = 0;
  // The size is that of raw, quotes included. The parser comes last, so it only sees cells that
  // are well formed and short enough, and code is used only after it has succeeded.
  if (f.malformed || f.unclosed || f.raw.size() > VORLASK5_CSV_CELL_MAX ||
      vorlask5_read_code(f.value.data(), f.value.size(), &code) != VORLASK5_OK) {
    bad = true;
    return f.raw;
  }
  unsigned char text[VORLASK5_DESNUMBER5_MAX];
  char esc[VORLASK5_FORM_MAX(VORLASK5_DESNUMBER5_MAX)];
  // The inner call fills text and returns its length before the outer one reads them, as arguments
  // are evaluated before the call. The code 65010 gives the bytes 65 and 10, written as A and the
  // two characters \n.
  const std::string t(esc, vorlask5_write_byte_escapes(text, vorlask5_desnumber5(code, text), esc));
  // The escape form has already turned line breaks into letters, so commas and quotes are what
  // makes a result need quoting: 44 becomes "," in quotes.
  if (t.find_first_of(",\"\r\n") == std::string::npos) {
    return t;
  }
  std::string q = "\"";
  for (char c : t) {
    // Each quote of the text is doubled inside the outer pair, so the code 34 comes out as four
    // quotes.
    q += c == '"' ? "\"\"" : std::string(1, c);
  }
  return q + "\"";
}

TEST(Csv, RandomFilesAgainstTheModel) {
  // A fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937_64 rng(20261224);
  // A draw below n, in size_t also where that is 32 bits wide.
  auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Small pieces that join into awkward files: two atoms may form CR LF, a doubled quote or a
  // longer number. 34 and 44 decode to a quote and a comma and so force quoting. The byte 0 is
  // built by count because a literal "\0" would become an empty string.
  const std::vector<std::string> atoms = {",",
                                          "\"",
                                          "\"\"",
                                          "\n",
                                          "\r\n",
                                          "\r",
                                          "a",
                                          "b c",
                                          "65",
                                          "-1",
                                          "1e3",
                                          "9223372036854775807",
                                          "4.5",
                                          std::string(1, '\0'),
                                          "\xEF\xBB\xBF",
                                          "\\",
                                          "34",
                                          "44"};
  std::size_t bad_seen = 0, converted_seen = 0, too_long_seen = 0;
  for (int file = 0; file < 5000; ++file) {
    std::string in;
    // Up to 39 atoms; 0 gives an empty file, for which the model has no rows.
    const int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) {
      in += atoms[below(atoms.size())];
    }
    // About one file in eight starts with a quoted field of up to 299 digits, so that lengths on
    // both sides of the 256-byte limit occur.
    if (rng() % 8 == 0) {
      in = "\"" + std::string(below(300), '1') + "\"," + in;
    }
    const std::size_t column = 1 + below(3);
    // By index and without a header row, so that the first row is data too, and with the escape
    // form that model_convert writes.
    const Opts opts{VORLASK5_CSV_DESNUMBER5, nullptr, column, true, true};
    // The expected output and problems from the model.
    std::string expected;
    std::vector<std::uint64_t> bad_rows;
    std::uint64_t row = 0; // empty lines are no rows, but they are numbered
    std::uint64_t rows = 0;
    // rfind with position 0 can only match at the start, so this asks whether the file begins with
    // the mark.
    const bool bom = in.rfind("\xEF\xBB\xBF", 0) == 0;
    if (bom) {
      expected = "\xEF\xBB\xBF";
    }
    bool held_too_long = false; // a row malformed past what is held after its cell
    for (const ModelRow &r : model_split(bom ? in.substr(3) : in, ',')) {
      ++row;
      bool bad_row = false;
      // A row malformed anywhere goes out as it came, its chosen cell too.
      bool malformed = false, malformed_after = false;
      // The bytes after the chosen cell: the line end, and for each later field its raw bytes and
      // the delimiter before it. For column 1 of 65,a"b and a line feed that is 1 + 3 + 1 = 5.
      std::size_t tail = r.line_end.size();
      for (std::size_t k = 0; k < r.fields.size(); ++k) {
        const bool wrong = r.fields[k].malformed || r.fields[k].unclosed;
        // The chosen cell's own faults are left out, as model_convert already returns such a cell
        // unchanged and marks it bad.
        malformed |= wrong && k + 1 != column;
        // Only faults after the cell depend on how much is held; one before it is known by the
        // time the cell is reached.
        malformed_after |= wrong && k + 1 > column;
        tail += k + 1 > column ? r.fields[k].raw.size() + 1 : 0;
      }
      held_too_long |= malformed_after && tail > VORLASK5_CSV_HOLD_MAX;
      for (std::size_t k = 0; k < r.fields.size(); ++k) {
        const ModelField &f = r.fields[k];
        if (k + 1 == column && !r.empty) {
          bool bad = false;
          // In a malformed row the cell is not judged and bad stays false; the row still counts as
          // bad through the faulty field, in the branch below.
          expected += malformed ? f.raw : model_convert(f, bad);
          bad_row |= bad;
          // Adds 1 for each cell that is not bad in a well-formed row, missing values included, so
          // it is an upper count of real conversions.
          converted_seen += !bad && !malformed;
        } else {
          expected += f.raw;
          bad_row |= f.malformed || f.unclosed;
        }
        // The 0 marks the end of a row and must not be written as a byte.
        if (r.separators[k] != 0) {
          expected += r.separators[k];
        }
      }
      expected += r.line_end;
      // Empty lines have moved the row number on but are not counted and cannot be bad, even
      // though they have fewer fields than a higher column asks for.
      if (!r.empty) {
        ++rows;
        bad_row |= r.fields.size() < column;
        // A row is listed once however many faults it has, because one report for each bad row is
        // expected.
        if (bad_row) {
          bad_rows.push_back(row);
        }
      }
    }
    // vorlask5_csv_field splits the rows as the model does.
    {
      const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
      // Carried from call to call and moved on by each. It starts at 0 in the whole input, so the
      // function has to step over a byte-order mark itself, while the model is given the text
      // after it.
      std::size_t at = 0;
      for (const ModelRow &mr : model_split(bom ? in.substr(3) : in, ',')) {
        for (const ModelField &f : mr.fields) {
          // Deliberately shorter than many fields, to test that the value is cut to the buffer.
          unsigned char value[8];
          std::size_t length = 0;
          int more = 0;
          const vorlask5_csv_field_end end =
              vorlask5_csv_field(bytes, in.size(), &at, ',', value, sizeof value, &length, &more);
          // The length is that of the whole value even when only its first 8 bytes were stored: a
          // field of 20 letters gives 20, and the next check compares 8.
          ASSERT_EQ(length, f.value.size()) << testing::PrintToString(in);
          ASSERT_EQ(std::string(reinterpret_cast<char *>(value), std::min(length, sizeof value)),
                    f.value.substr(0, sizeof value));
          // The function has one result for both of the model's flags.
          ASSERT_EQ(end == VORLASK5_CSV_FIELD_MALFORMED, f.malformed || f.unclosed)
              << testing::PrintToString(in);
          // more is set while the row has another field, so it must be 0 exactly at the last one.
          ASSERT_EQ(more != 0, &f != &mr.fields.back());
        }
      }
      // Everything has been consumed after the last field. With a mark alone the model has no
      // rows, so the function was not called and the position is still 0.
      ASSERT_EQ(at, in.size() == 3 && bom ? 0 : in.size()); // a mark alone has no field
    }
    // Streamed in odd pieces into a small output.
    const Result r = run(in, opts, 1 + below(9), 1 + below(40));
    // In such a file a cell may have gone out converted before the fault was read, which the model
    // does not imitate. Only the comparison of the output is skipped; the field splitting above
    // has been checked.
    if (held_too_long) {
      ++too_long_seen;
      continue;
    }
    ASSERT_EQ(r.out, expected) << "input: " << testing::PrintToString(in) << " column " << column;
    std::vector<std::uint64_t> reported;
    for (const auto &p : r.problems) {
      reported.push_back(p.row);
    }
    // Compares the row numbers in order, so a report that is missing, repeated or out of place
    // fails here.
    ASSERT_EQ(reported, bad_rows) << "input: " << testing::PrintToString(in);
    ASSERT_EQ(r.rows, rows);
    ASSERT_EQ(r.bad, bad_rows.size());
    bad_seen += bad_rows.size();
  }
  // These limits guard the test itself: if the atoms or odds change, the files must still reach
  // bad rows and conversions often, and fewer than 50 of the 5000 may be skipped.
  EXPECT_GT(bad_seen, 100u);
  EXPECT_GT(converted_seen, 1000u);
  EXPECT_LT(too_long_seen, 50u) << "the model is left out of too many files";
}

TEST(Csv, LongFieldsPassThroughInBoundedMemory) {
  // Fields of a megabyte in other columns, and in the chosen one, stream
  // through: the state is the caller's fixed-size struct.
  const std::string big(1 << 20, 'x');
  // The quoted megabyte stands before a good code and must not disturb it. In the last row the
  // chosen cell itself is a megabyte, which is bad, and the default setting keeps it as it came.
  const std::string in = "a,code\n\"" + big + "\",65\n" + big + "," + big + "\n";
  // With pieces of 4096 bytes each big field of 1048576 bytes is spread over at least 256 calls,
  // so it cannot be handled in one piece.
  const Result r = run(in, kD5, 4096, 4096);
  EXPECT_EQ(r.out, "a,code\n\"" + big + "\",A\n" + big + "," + big + "\n");
  ASSERT_EQ(r.messages.size(), 1u);
  // The cell is far too long to be quoted whole, so the message shows its first 40 bytes and three
  // dots.
  EXPECT_EQ(r.messages[0],
            "row 3, column 2 (code): longer than 256 bytes (too long for a code or a short text): "
            "\"" +
                std::string(40, 'x') + "...\"");
}

} // namespace
