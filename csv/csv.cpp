// The CSV unit of include/vorlask5/csv.h: a byte-at-a-time reader of RFC 4180
// fields that copies every byte to the output as it reads it, except the
// chosen column's cells, which it holds (at most VORLASK5_CSV_CELL_MAX bytes)
// until they end. From the end of the chosen cell to the end of its row the
// output is held too (at most VORLASK5_CSV_HOLD_MAX bytes), so that a row
// found malformed later still goes out exactly as it came. It stands on the
// public headers alone.
#include "vorlask5/csv.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "vorlask5/textforms.h"

namespace {

constexpr std::size_t kCellMax = VORLASK5_CSV_CELL_MAX;
// A converted cell: the longest text form of a decoder's result, every
// character doubled by quoting, the two quotes and the byte after the cell.
constexpr std::size_t kResultMax = 2 * VORLASK5_FORM_MAX(VORLASK5_DESNUMBER5_MAX) + 3;
// Output a step can make: a whole held cell flushed, or a result, and the
// delimiter or line end after it.
constexpr std::size_t kStepMax = (kCellMax > kResultMax ? kCellMax : kResultMax) + 8;
// Held output starts this far into the pending buffer, so that the chosen
// cell, as it came or converted, goes in front of it once the row is known.
constexpr std::size_t kGap = kCellMax;
constexpr std::size_t kHoldMax = VORLASK5_CSV_HOLD_MAX;
constexpr std::size_t kHoldEnd = kGap + kHoldMax;
constexpr std::size_t kPendingMax = kHoldEnd + kStepMax;
constexpr std::size_t kLabelMax = 64;
// Bytes of a bad cell quoted in its message.
constexpr std::size_t kShownMax = 40;
constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

// The bytes that end a run of value bytes, outside quotes and inside them
// (the delimiter, outside, besides): one look-up a byte in the runs.
constexpr unsigned char kOutside = 1;
constexpr unsigned char kInside = 2;
constexpr auto kRunEnds = [] {
  std::array<unsigned char, 256> t{};
  t['"'] = t[0] = kOutside | kInside;
  t['\r'] = t['\n'] = kOutside;
  return t;
}();

enum class Field : unsigned char {
  start,        // nothing of the field read yet
  unquoted,     // in a field without quotes
  quoted,       // inside quotes
  quoted_quote, // a quote inside quotes: doubled, or the closing one
  after_close,  // something other than a delimiter or line end after the closing quote
};

const char kQuoteInside[] = "a quote inside a field that does not start with one (malformed CSV)";
const char kAfterClose[] =
    "a closing quote followed by something other than a delimiter or a line end (malformed CSV)";
const char kUnclosed[] = "a quote opened in this field is never closed (malformed CSV)";
const char kNul[] = "a byte 0: this is not a text file";
const char kTooLong[] = "longer than 256 bytes (too long for a code or a short text)";
const char kNoColumn[] = "the row has no such column";
const char kNotUtf8[] = "the text is not valid UTF-8: use --escape for the escape form";
const char kLoneSurrogate[] = "the text holds a lone UTF-16 surrogate: use --escape for the "
                              "escape form";
const char kNulText[] = "the text holds a byte 0, which a CSV file cannot carry: use --escape "
                        "for the escape form";
const char kNameMissing[] = "no column of that name in the header";
const char kNameTwice[] = "the header names that column more than once: choose it with "
                          "--column-index";
const char kHeaderShort[] = "the header row has fewer columns";

// Appends the decimal digits of v to out at n; returns the new length.
std::size_t append_number(char *out, std::size_t n, std::uint64_t v) {
  char digits[VORLASK5_INT64_TEXT_MAX];
  const std::size_t k = vorlask5_write_int64(static_cast<std::int64_t>(v), digits);
  std::memcpy(out + n, digits, k);
  return n + k;
}
std::size_t append_text(char *out, std::size_t n, const char *s) {
  const std::size_t k = std::strlen(s);
  std::memcpy(out + n, s, k);
  return n + k;
}

struct Csv {
  // Options and settings.
  vorlask5_csv_conversion conversion;
  bool escape;
  bool header;
  bool by_name;
  unsigned char delimiter;
  bool empty_bad;         // a bad cell is written empty, not as it came
  unsigned char too_long; // a vorlask5_errors: what a text too long for a code gives
  bool check_header;      // the header is held until it is known good
  bool started;           // convert was called: the settings are fixed
  // A checked header that failed: its bytes, at the start of pending, for its names.
  std::uint16_t header_held;
  std::size_t target; // the chosen column from 0; known after the header when by name
  std::size_t name_length;
  // The column's name matters only in the header, the chosen cell only after it.
  union {
    char name[kCellMax];
    unsigned char raw[kCellMax]; // the chosen cell as it came, quotes included
  };

  // The header: matching the name, and the chosen column's title for messages.
  std::size_t name_at;
  bool name_differs;
  std::size_t found;
  char label[kLabelMax];
  std::size_t label_length;
  bool label_cut;
  std::uint64_t header_end;

  // Where the reader is.
  Field field;
  unsigned char bom_matched; // bytes of a byte-order mark seen at the start
  bool bom_done;
  bool cr;        // the row ended with a CR, and an LF next belongs to it
  bool row_empty; // no byte of the row read yet
  bool in_header;
  std::size_t column;
  std::uint64_t row;
  std::uint64_t offset;
  std::uint64_t row_start;
  const char *what; // the row's first problem
  std::size_t what_column;
  bool what_is_cell;  // that problem is the chosen cell's value
  bool malformed;     // the row's syntax is wrong somewhere
  bool cell_changed;  // the chosen cell went out other than as it came
  bool cell_decided;  // the chosen cell went out, or waits in front of the held bytes
  bool cell_at_start; // the chosen cell is the first byte of the file

  // The chosen cell.
  bool chosen;
  bool flawed; // a problem lies in the chosen cell itself
  bool overflow;
  bool long_reading; // an encoder's cell past kCellMax, read on to tell its length
  bool cell_quoted;
  bool cell_bad;
  std::size_t raw_length;
  unsigned char result[kResultMax];
  std::size_t result_length;
  vorlask5_text_reader long_text;
  unsigned char shown[kShownMax];
  std::size_t shown_length;
  bool shown_cut;
  char what_text[72]; // a too-long text's problem, with its length

  // Output not yet written: pending[pending_at, pending_length). While
  // holding, the bytes after the chosen cell (or the header) gather from
  // kGap on and nothing is written.
  bool holding;
  bool hold_cell; // the chosen cell goes in front of the held bytes
  unsigned char pending[kPendingMax];
  std::size_t pending_at;
  std::size_t pending_length;
  unsigned char *out;
  std::size_t out_room;
  std::size_t out_used;

  // Reports.
  vorlask5_csv_problem problem;
  bool problem_cell; // the problem reported quotes the cell
  bool problem_note; // the row reported had its cell written before it was found malformed
  bool report;
  bool failed;
  bool done;
  std::uint64_t rows;
  std::uint64_t bad;

  void put(unsigned char b) {
    if (!holding && pending_length == 0 && out_used < out_room) {
      out[out_used++] = b;
      return;
    }
    if (holding && pending_length == kHoldEnd) {
      release(); // too much to hold: what is known decides
    }
    pending[pending_length++] = b; // room for one step's output: see kPendingMax
  }
  void put(const void *p, std::size_t n) {
    const auto *s = static_cast<const unsigned char *>(p);
    for (std::size_t k = 0; k < n; ++k) {
      put(s[k]);
    }
  }
  // Writes pending output; returns whether all of it went.
  bool drain() {
    if (holding || pending_length == 0) {
      return true;
    }
    const std::size_t room = out_room - out_used;
    const std::size_t n = pending_length - pending_at < room ? pending_length - pending_at : room;
    std::memcpy(out + out_used, pending + pending_at, n);
    out_used += n;
    pending_at += n;
    if (pending_at < pending_length) {
      return false;
    }
    pending_at = pending_length = 0;
    return true;
  }

  // Holds what follows: after the chosen cell from kGap on, the header from
  // the start (it has no cell to put in front).
  void start_holding(bool cell) {
    holding = true;
    hold_cell = cell;
    pending_at = pending_length = cell ? kGap : 0;
  }

  // Ends holding: the chosen cell, when there is one, goes in front.
  void release() {
    holding = false;
    if (!hold_cell) {
      return;
    }
    const unsigned char *c = nullptr;
    std::size_t m = 0;
    cell_bytes(c, m);
    pending_at = kGap - m;
    std::memcpy(pending + pending_at, c, m);
  }

  // What the chosen cell is written as, from what the row has shown so far.
  void cell_bytes(const unsigned char *&c, std::size_t &m) {
    cell_decided = true;
    if (malformed || (cell_bad && !empty_bad)) {
      c = raw;
      m = overflow ? 0 : raw_length; // an overflowed cell's bytes went as they came
      cell_changed = overflow && empty_bad;
      return;
    }
    cell_changed = true;
    if (cell_bad) {
      c = raw;
      m = 0;
      return;
    }
    c = result;
    m = result_length;
  }

  // A problem of the row's syntax.
  void flag(const char *problem_text, std::size_t col) {
    malformed = true;
    if (chosen && col == column + 1) {
      flawed = true;
    }
    if (what == nullptr) {
      what = problem_text;
      what_column = col;
      what_is_cell = false;
    }
  }

  // A problem of the chosen cell's value.
  void cell_problem(const char *problem_text) {
    cell_bad = true;
    if (what == nullptr) {
      what = problem_text;
      what_column = target + 1;
      what_is_cell = true;
      keep_shown();
    }
  }

  // The value of the chosen cell as it came: raw without its quotes.
  std::size_t value_of(unsigned char *v) const {
    if (!cell_quoted) {
      std::memcpy(v, raw, raw_length);
      return raw_length;
    }
    std::size_t n = 0;
    for (std::size_t k = 1; k < raw_length; ++k) {
      if (raw[k] == '"') {
        if (k + 1 < raw_length && raw[k + 1] == '"') {
          v[n++] = '"';
          ++k;
          continue;
        }
        break; // the closing quote
      }
      v[n++] = raw[k];
    }
    return n;
  }

  // Keeps the start of the bad cell's value for its message.
  void keep_shown() {
    unsigned char v[kCellMax];
    const std::size_t n = value_of(v);
    std::size_t keep = n < kShownMax ? n : kShownMax;
    while (keep < n && keep > 0 && (v[keep] & 0xC0) == 0x80) {
      --keep; // not inside a UTF-8 sequence
    }
    std::memcpy(shown, v, keep);
    shown_length = keep;
    shown_cut = keep < n || overflow;
  }

  void begin_field() {
    field = Field::start;
    chosen = !in_header && column == target;
    name_at = 0;
    name_differs = false;
    if (chosen) {
      flawed = false;
      overflow = false;
      long_reading = false;
      cell_quoted = false;
      cell_bad = false;
      raw_length = 0;
      result_length = 0;
      cell_at_start = offset == 0;
    }
  }

  void begin_row() {
    row_start = offset;
    row_empty = true;
    column = 0;
    what = nullptr;
    what_is_cell = false;
    malformed = false;
    cell_changed = false;
    cell_decided = false;
    begin_field();
  }

  // A byte of the field's syntax (a quote) or of its value.
  void keep(unsigned char b, bool value) {
    if (in_header) {
      if (value) {
        header_byte(b);
      }
      put(b);
      return;
    }
    if (!chosen) {
      put(b);
      return;
    }
    if (overflow) {
      if (!empty_bad) {
        put(b);
      } else if (long_reading && value) {
        const char c = static_cast<char>(b);
        vorlask5_text_reader_feed(&long_text, &c, 1);
      }
      return;
    }
    if (raw_length == kCellMax) {
      too_long_cell(b, value);
      return;
    }
    raw[raw_length++] = b;
  }

  // The chosen cell grows past kCellMax. As it came, it streams out as a bad
  // cell; written empty, nothing of it goes out, and an encoder reads on to
  // tell a text too long for a code from one that is no text at all.
  void too_long_cell(unsigned char b, bool value) {
    overflow = true;
    const bool encoder = conversion == VORLASK5_CSV_NUMBER5 || conversion == VORLASK5_CSV_NUMBER3;
    if (!empty_bad || !encoder) {
      cell_problem(kTooLong);
      if (!empty_bad) {
        put(raw, raw_length);
        put(b);
      }
      return;
    }
    keep_shown();
    long_reading = true;
    const vorlask5_form form = escape ? VORLASK5_FORM_ESCAPE : VORLASK5_FORM_RAW;
    if (conversion == VORLASK5_CSV_NUMBER5) {
      vorlask5_text_reader_init_bytes(&long_text, form, result, 0);
    } else {
      vorlask5_text_reader_init_units(&long_text, form, reinterpret_cast<std::uint16_t *>(result),
                                      0);
    }
    unsigned char v[kCellMax];
    const std::size_t n = value_of(v);
    vorlask5_text_reader_feed(&long_text, reinterpret_cast<const char *>(v), n);
    if (value) {
      const char c = static_cast<char>(b);
      vorlask5_text_reader_feed(&long_text, &c, 1);
    }
  }

  void header_byte(unsigned char b) {
    if (by_name) {
      if (name_at < name_length && name[name_at] == static_cast<char>(b)) {
        ++name_at;
      } else {
        name_differs = true;
      }
    } else if (column == target) {
      if (label_length < kLabelMax) {
        label[label_length++] = static_cast<char>(b);
      } else {
        label_cut = true;
      }
    }
  }

  // A field ends; row_ends says that its row does too, at a line end or the
  // end of the input.
  void end_field(bool row_ends) {
    if (in_header) {
      if (by_name && !row_empty && !name_differs && name_at == name_length) {
        if (found++ == 0) {
          target = column;
        }
      }
    } else if (chosen) {
      end_cell(row_ends);
    }
  }

  // The chosen cell is read: it goes out now when its row is already known
  // bad, ends with it, or nothing can be held, else it waits for the row's end.
  void end_cell(bool row_ends) {
    if (overflow) {
      if (long_reading && !flawed) { // a flawed cell's value is not what was fed
        std::size_t count = 0;
        const vorlask5_status status = vorlask5_text_reader_finish(&long_text, &count);
        const std::size_t capacity = conversion == VORLASK5_CSV_NUMBER5 ? VORLASK5_NUMBER5_CAPACITY
                                                                        : VORLASK5_NUMBER3_CAPACITY;
        if (status != VORLASK5_OK) {
          cell_problem(vorlask5_status_text(status));
        } else if (count > capacity) { // always, from more than kCellMax bytes
          too_long_result(count);
        } else {
          cell_problem(kTooLong);
        }
      }
      if (empty_bad) {
        const unsigned char *c = nullptr;
        std::size_t m = 0;
        cell_bytes(c, m);
        put(c, m);
      }
      cell_decided = true;
      return;
    }
    if (!malformed) {
      evaluate();
    }
    if (!malformed && !row_ends && pending_length == 0) {
      start_holding(true);
      return;
    }
    const unsigned char *c = nullptr;
    std::size_t m = 0;
    cell_bytes(c, m);
    put(c, m);
  }

  // Converts the cell into result, or marks it bad.
  void evaluate() {
    unsigned char v[kCellMax];
    const std::size_t n = value_of(v);
    if (n == 0 && !cell_quoted) {
      return; // a missing value stays missing
    }
    char text[kResultMax];
    std::size_t length = 0;
    if (const char *problem_text = result_of(reinterpret_cast<const char *>(v), n, text, length)) {
      cell_problem(problem_text);
      return;
    }
    quote_result(text, length);
  }

  vorlask5_errors errors() const { return static_cast<vorlask5_errors>(too_long); }

  // A text longer than a code holds, of count bytes or units, by the errors
  // rule: the code 0, a missing value, or a problem giving its length.
  const char *too_long_result(std::size_t count) {
    // Only the length of a text too long is looked at, not its units.
    static constexpr std::uint16_t kNone[1] = {};
    std::int64_t code = 0;
    const vorlask5_status status = conversion == VORLASK5_CSV_NUMBER5
                                       ? vorlask5_number5_checked(raw, count, errors(), &code)
                                       : vorlask5_number3_checked(kNone, count, errors(), &code);
    if (status == VORLASK5_OK) {
      result_length = vorlask5_write_int64(code, reinterpret_cast<char *>(result));
      return nullptr;
    }
    if (errors() == VORLASK5_ERRORS_NULL) {
      result_length = 0;
      return nullptr;
    }
    const bool bytes = conversion == VORLASK5_CSV_NUMBER5;
    std::size_t n = append_number(what_text, 0, count);
    n = append_text(what_text, n,
                    bytes ? " bytes, longer than the " : " UTF-16 units, longer than the ");
    n = append_number(what_text, n, bytes ? VORLASK5_NUMBER5_CAPACITY : VORLASK5_NUMBER3_CAPACITY);
    n = append_text(what_text, n, " a code holds");
    what_text[n] = '\0';
    cell_problem(what_text);
    return what_text;
  }

  // Writes text into result, quoted when it holds the delimiter, a quote,
  // CR or LF, or starts the file with what reads as a byte-order mark.
  void quote_result(const char *text, std::size_t n) {
    bool quote = cell_at_start && n >= 3 && std::memcmp(text, kBom, 3) == 0;
    for (std::size_t k = 0; k < n && !quote; ++k) {
      const char c = text[k];
      quote = c == static_cast<char>(delimiter) || c == '"' || c == '\r' || c == '\n';
    }
    if (!quote) {
      std::memcpy(result, text, n);
      result_length = n;
      return;
    }
    std::size_t m = 0;
    result[m++] = '"';
    for (std::size_t k = 0; k < n; ++k) {
      if (text[k] == '"') {
        result[m++] = '"';
      }
      result[m++] = static_cast<unsigned char>(text[k]);
    }
    result[m++] = '"';
    result_length = m;
  }

  // Converts cell[0..cell_length) into text_out; returns NULL, or the problem.
  const char *result_of(const char *cell, std::size_t cell_length, char *text_out, std::size_t &n) {
    const vorlask5_form form = escape ? VORLASK5_FORM_ESCAPE : VORLASK5_FORM_RAW;
    std::int64_t code = 0;
    std::size_t count = 0;
    vorlask5_status status = VORLASK5_OK;
    switch (conversion) {
    case VORLASK5_CSV_NUMBER5: {
      unsigned char text[VORLASK5_NUMBER5_CAPACITY + 1];
      status = vorlask5_read_bytes(form, cell, cell_length, text, sizeof text, &count);
      if (status != VORLASK5_OK) {
        return vorlask5_status_text(status);
      }
      if (count > VORLASK5_NUMBER5_CAPACITY) {
        const char *problem_text = too_long_result(count);
        n = result_length;
        std::memcpy(text_out, result, n);
        return problem_text;
      }
      n = vorlask5_write_int64(vorlask5_number5(text, count), text_out);
      return nullptr;
    }
    case VORLASK5_CSV_NUMBER3: {
      std::uint16_t text[VORLASK5_NUMBER3_CAPACITY + 1];
      status =
          vorlask5_read_units(form, cell, cell_length, text, VORLASK5_NUMBER3_CAPACITY + 1, &count);
      if (status != VORLASK5_OK) {
        return vorlask5_status_text(status);
      }
      if (count > VORLASK5_NUMBER3_CAPACITY) {
        const char *problem_text = too_long_result(count);
        n = result_length;
        std::memcpy(text_out, result, n);
        return problem_text;
      }
      n = vorlask5_write_int64(vorlask5_number3(text, count), text_out);
      return nullptr;
    }
    case VORLASK5_CSV_DESNUMBER5: {
      status = vorlask5_read_code(cell, cell_length, &code);
      if (status != VORLASK5_OK) {
        return vorlask5_status_text(status);
      }
      unsigned char text[VORLASK5_DESNUMBER5_MAX];
      const std::size_t length = vorlask5_desnumber5(code, text);
      if (escape) {
        n = vorlask5_write_byte_escapes(text, length, text_out);
        return nullptr;
      }
      if (vorlask5_utf8_to_utf16(reinterpret_cast<const char *>(text), length, nullptr, 0,
                                 &count) != VORLASK5_OK) {
        return kNotUtf8;
      }
      if (std::memchr(text, 0, length) != nullptr) {
        return kNulText;
      }
      std::memcpy(text_out, text, length);
      n = length;
      return nullptr;
    }
    case VORLASK5_CSV_DESNUMBER3: {
      status = vorlask5_read_code(cell, cell_length, &code);
      if (status != VORLASK5_OK) {
        return vorlask5_status_text(status);
      }
      std::uint16_t text[VORLASK5_DESNUMBER3_MAX];
      const std::size_t length = vorlask5_desnumber3(code, text);
      if (escape) {
        n = vorlask5_write_unit_escapes(text, length, text_out);
        return nullptr;
      }
      if (vorlask5_utf16_to_utf8(text, length, text_out, &count) != VORLASK5_OK) {
        return kLoneSurrogate;
      }
      if (std::memchr(text_out, 0, count) != nullptr) {
        return kNulText;
      }
      n = count;
      return nullptr;
    }
    }
    return kNoColumn; // not reached: init checks the conversion
  }

  void fail(const char *problem_text, std::size_t col) {
    failed = true;
    problem = {row, col, row_start, offset, problem_text};
    problem_cell = problem_note = false;
    if (check_header && holding) { // nothing of a header found wrong goes out
      holding = false;
      header_held = static_cast<std::uint16_t>(pending_length); // at most kHoldEnd
      pending_at = pending_length = 0;
    }
  }

  // The row read up to offset is over.
  void end_row() {
    if (row_empty) { // an empty line: no row at all
      if (holding && !in_header) {
        release();
      }
      ++row;
      begin_row();
      return;
    }
    if (in_header) {
      in_header = false;
      header_end = offset;
      if (what != nullptr) { // a malformed header names no column for sure
        fail(what, what_column);
        return;
      }
      if (by_name && found != 1) {
        fail(found == 0 ? kNameMissing : kNameTwice, 0);
        return;
      }
      if (!by_name && column < target) {
        fail(kHeaderShort, target + 1);
        return;
      }
      if (holding) {
        release();
      }
    } else {
      ++rows;
      if (column < target) {
        flag(kNoColumn, target + 1);
      }
      const bool early = cell_decided && !holding; // the cell went out before the row ended
      if (holding) {
        release();
      }
      if (what != nullptr) {
        ++bad;
        report = true;
        problem = {row, what_column, row_start, offset, what};
        problem_cell = what_is_cell;
        problem_note = early && malformed && cell_changed;
      }
    }
    ++row;
    begin_row();
  }

  // The next field starts after a delimiter.
  void next_field() {
    end_field(false);
    put(delimiter);
    ++column;
    begin_field();
  }

  void line_end(unsigned char b) {
    end_field(true);
    put(b);
    if (b == '\r') {
      cr = true; // the row ends after an LF that may follow
    } else {
      end_row();
    }
  }

  void step(unsigned char b) {
    ++offset;
    if (cr) {
      cr = false;
      if (b == '\n') {
        put(b);
        end_row();
        return;
      }
      --offset; // the row ended at the CR; b starts the next one
      end_row();
      ++offset;
      if (failed) {
        return;
      }
    }
    if (!(row_empty && (b == '\r' || b == '\n'))) {
      row_empty = false;
    }
    if (b == 0) {
      flag(kNul, column + 1);
    }
    switch (field) {
    case Field::start:
      if (b == '"') {
        field = Field::quoted;
        if (chosen) {
          cell_quoted = true;
        }
        keep(b, false);
        return;
      }
      if (b == delimiter) {
        next_field();
        return;
      }
      if (b == '\r' || b == '\n') {
        line_end(b);
        return;
      }
      field = Field::unquoted;
      keep(b, true);
      return;
    case Field::unquoted:
    case Field::after_close:
      if (b == delimiter) {
        next_field();
      } else if (b == '\r' || b == '\n') {
        line_end(b);
      } else {
        if (b == '"' && field == Field::unquoted) {
          flag(kQuoteInside, column + 1);
        }
        keep(b, true);
      }
      return;
    case Field::quoted:
      if (b == '"') {
        field = Field::quoted_quote;
        keep(b, false);
      } else {
        keep(b, true);
      }
      return;
    case Field::quoted_quote:
      if (b == '"') { // a doubled quote: one quote of the value
        field = Field::quoted;
        keep(b, true);
      } else if (b == delimiter) {
        next_field();
      } else if (b == '\r' || b == '\n') {
        line_end(b);
      } else {
        field = Field::after_close;
        flag(kAfterClose, column + 1);
        keep(b, true);
      }
      return;
    }
  }

  // The bytes of a byte-order mark are kept apart from the first field; they
  // are held until they are known to be one.
  void first_bytes(unsigned char b) {
    if (b == kBom[bom_matched]) {
      if (++bom_matched == 3) {
        bom_done = true;
        offset += 3;
        put(kBom, 3);
        row_start = offset;
      }
      return;
    }
    not_a_bom();
    step(b);
  }

  // What looked like the start of a mark is data.
  void not_a_bom() {
    bom_done = true;
    for (unsigned char k = 0; k < bom_matched; ++k) {
      step(kBom[k]);
    }
  }

  void finish() {
    if (!bom_done) {
      not_a_bom();
    }
    if (cr) {
      cr = false;
      end_row();
    } else if (!row_empty && !failed) {
      if (field == Field::quoted) {
        what = nullptr; // the open quote is the row's problem before any other
        flag(kUnclosed, column + 1);
      }
      end_field(true);
      end_row();
    }
    done = true;
  }
};

static_assert(sizeof(Csv) <= sizeof(vorlask5_csv), "vorlask5_csv too small");
static_assert(kHoldEnd == VORLASK5_CSV_HEADER_HOLD_MAX);
static_assert(alignof(Csv) <= alignof(vorlask5_csv));

Csv *state(vorlask5_csv *csv) {
  return std::launder(reinterpret_cast<Csv *>(csv));
}
const Csv *state(const vorlask5_csv *csv) {
  return std::launder(reinterpret_cast<const Csv *>(csv));
}

// A message line made in a fixed buffer, cut short rather than overrun.
struct Line {
  char *out;
  std::size_t length = 0;
  void add(const char *s, std::size_t n) {
    for (std::size_t k = 0; k < n && length < VORLASK5_CSV_MESSAGE_MAX - 1; ++k) {
      out[length++] = s[k];
    }
  }
  void add(const char *s) { add(s, std::strlen(s)); }
  void add(std::uint64_t v) {
    char digits[VORLASK5_INT64_TEXT_MAX];
    add(digits, vorlask5_write_int64(static_cast<std::int64_t>(v), digits));
  }
  // A header title, with what does not print as "?".
  void title(const char *s, std::size_t n, bool cut) {
    add(" (");
    for (std::size_t k = 0; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[k]);
      const char shown = c >= 0x20 && c != 0x7F ? s[k] : '?';
      add(&shown, 1);
    }
    if (cut) {
      add("...");
    }
    add(")");
  }
  // A value in quotes, as messages show texts (vorlask5_write_shown): the
  // first `most` bytes, "..." after them when there is more.
  void quoted(const unsigned char *s, std::size_t n, std::size_t most, bool cut) {
    char shown[VORLASK5_FORM_MAX(kShownMax)];
    int left_out = 0;
    const std::size_t m =
        vorlask5_write_shown(reinterpret_cast<const char *>(s), n,
                             most < kShownMax ? most : kShownMax, shown, &left_out);
    add("\"");
    add(shown, m);
    add(cut || left_out != 0 ? "...\"" : "\"");
  }
  // "; the header's columns: "id", "name"", from the header's bytes.
  void names(const unsigned char *header, std::size_t n, char delimiter) {
    std::size_t at = 0;
    if (n >= 3 && std::memcmp(header, kBom, 3) == 0) {
      at = 3;
    }
    while (at < n && (header[at] == '\r' || header[at] == '\n')) {
      ++at; // empty lines before it
    }
    add("; the header's columns: ");
    constexpr std::size_t kNameShown = 24;
    const std::size_t start = at;
    for (bool first = true; at < n; first = false) {
      unsigned char value[kNameShown + 4]; // whole UTF-8 characters up to kNameShown
      std::size_t value_length = 0;
      int more = 0;
      vorlask5_csv_field(header, n, &at, delimiter, value, sizeof value, &value_length, &more);
      if (!first) {
        add(", ");
      }
      quoted(value, value_length < sizeof value ? value_length : sizeof value, kNameShown,
             value_length > sizeof value);
      if (more == 0) {
        if (first) {
          other_delimiter(header + start, at - start, delimiter);
        }
        break;
      }
    }
  }
  // A header of one unquoted name that holds another usual delimiter is
  // most likely a file separated by that one: say which option reads it.
  void other_delimiter(const unsigned char *field, std::size_t n, char delimiter) {
    if (n == 0 || field[0] == '"') {
      return;
    }
    for (const char c : {';', '\t', '|', ','}) {
      if (c != delimiter && std::memchr(field, c, n) != nullptr) {
        add(c == '\t' ? "; if a tab separates its fields, give --delimiter '\\t'" : "; if a '");
        if (c != '\t') {
          add(&c, 1);
          add("' separates its fields, give --delimiter '");
          add(&c, 1);
          add("'");
        }
        return;
      }
    }
  }
  std::size_t end() {
    if (length == VORLASK5_CSV_MESSAGE_MAX - 1) { // cut short: say so
      std::memcpy(out + length - 3, "...", 3);
    }
    out[length] = '\0';
    return length;
  }
};

} // namespace

extern "C" {

const char *vorlask5_csv_init(vorlask5_csv *csv, const vorlask5_csv_options *options) {
  if (options->conversion < VORLASK5_CSV_NUMBER5 || options->conversion > VORLASK5_CSV_DESNUMBER3) {
    return "unknown conversion";
  }
  const char delimiter = options->delimiter == 0 ? ',' : options->delimiter;
  if (delimiter == '"' || delimiter == '\r' || delimiter == '\n') {
    return "the delimiter cannot be a quote or a line break";
  }
  if (options->name != nullptr) {
    if (options->no_header) {
      return "a column named by its header needs a header row";
    }
    if (options->name_length > kCellMax) {
      return "the column name is longer than 256 bytes";
    }
  } else if (options->index == 0) {
    return "columns are counted from 1";
  }
  Csv *s = new (csv) Csv{};
  s->conversion = static_cast<vorlask5_csv_conversion>(options->conversion);
  s->escape = options->escape != 0;
  s->header = options->no_header == 0;
  s->by_name = options->name != nullptr;
  s->delimiter = static_cast<unsigned char>(delimiter);
  if (s->by_name) {
    std::memcpy(s->name, options->name, options->name_length);
    s->name_length = options->name_length;
    // The title in messages is the name as given.
    s->label_length = options->name_length < kLabelMax ? options->name_length : kLabelMax;
    s->label_cut = options->name_length > kLabelMax;
    std::memcpy(s->label, options->name, s->label_length);
    s->target = static_cast<std::size_t>(-1);
  } else {
    s->target = options->index - 1;
  }
  s->in_header = s->header;
  s->row = 1;
  s->begin_row();
  return nullptr;
}

const char *vorlask5_csv_set(vorlask5_csv *csv, int setting, int value) {
  Csv *s = state(csv);
  if (s->started) {
    return "the settings are made before the first vorlask5_csv_convert";
  }
  switch (setting) {
  case VORLASK5_CSV_BAD_CELLS:
    if (value != VORLASK5_CSV_KEEP && value != VORLASK5_CSV_EMPTY) {
      return "bad cells are VORLASK5_CSV_KEEP or VORLASK5_CSV_EMPTY";
    }
    s->empty_bad = value == VORLASK5_CSV_EMPTY;
    return nullptr;
  case VORLASK5_CSV_TOO_LONG:
    if (vorlask5_errors_word(static_cast<vorlask5_errors>(value)) == nullptr) {
      return "a text too long for a code is VORLASK5_ERRORS_RAISE, _ZERO or _NULL";
    }
    s->too_long = static_cast<unsigned char>(value);
    return nullptr;
  case VORLASK5_CSV_HEADER:
    if (value != VORLASK5_CSV_HEADER_AS_READ && value != VORLASK5_CSV_HEADER_CHECKED) {
      return "the header is VORLASK5_CSV_HEADER_AS_READ or VORLASK5_CSV_HEADER_CHECKED";
    }
    s->check_header = value == VORLASK5_CSV_HEADER_CHECKED;
    if (s->check_header && s->header) {
      s->start_holding(false);
    } else if (s->holding) {
      s->holding = false;
      s->pending_at = s->pending_length = 0;
    }
    return nullptr;
  default:
    return "unknown setting";
  }
}

vorlask5_csv_status vorlask5_csv_convert(vorlask5_csv *csv, const unsigned char *in,
                                         std::size_t in_length, std::size_t *in_used,
                                         unsigned char *out, std::size_t out_capacity,
                                         std::size_t *out_written, int last) {
  Csv *s = state(csv);
  s->started = true;
  s->out = out;
  s->out_room = out_capacity;
  s->out_used = 0;
  std::size_t used = 0;
  vorlask5_csv_status status = VORLASK5_CSV_INPUT;
  for (;;) {
    if (!s->drain()) {
      status = VORLASK5_CSV_OUTPUT;
      break;
    }
    if (s->failed) {
      status = VORLASK5_CSV_FAILED;
      break;
    }
    if (s->report) {
      s->report = false;
      status = VORLASK5_CSV_BAD;
      break;
    }
    if (s->done) {
      status = VORLASK5_CSV_DONE;
      break;
    }
    if (used == in_length) {
      if (!last) {
        break;
      }
      s->finish();
      continue;
    }
    // The chosen cell's value bytes go into it in runs too, up to the next
    // byte that means something or as many as it holds; the byte after is
    // stepped, as every byte of a cell that grows too long.
    if (s->chosen && s->bom_done && !s->cr && !s->in_header && !s->overflow &&
        (s->field == Field::unquoted || s->field == Field::quoted)) {
      const bool quoted = s->field == Field::quoted;
      const std::size_t room = kCellMax - s->raw_length;
      const std::size_t stop = in_length - used < room ? in_length : used + room;
      const unsigned char ends = quoted ? kInside : kOutside;
      std::size_t k = used;
      while (k < stop) {
        const unsigned char b = in[k];
        if ((kRunEnds[b] & ends) != 0 || (!quoted && b == s->delimiter)) {
          break;
        }
        ++k;
      }
      if (k > used) {
        std::memcpy(s->raw + s->raw_length, in + used, k - used);
        s->raw_length += k - used;
        s->offset += k - used;
        used = k;
        continue;
      }
    }
    // Bytes of fields that only pass through go in runs, up to the next
    // byte that means something: to the output, or to what is held. Outside
    // quotes a run goes over delimiters too, counting the fields, but stops
    // before the one that starts the chosen cell.
    if (s->bom_done && !s->cr && !s->in_header && !s->chosen &&
        (s->holding ? s->pending_length < kHoldEnd : s->pending_length == 0) &&
        (s->field == Field::unquoted || s->field == Field::quoted)) {
      const bool quoted = s->field == Field::quoted;
      unsigned char *to = s->holding ? s->pending + s->pending_length : s->out + s->out_used;
      const std::size_t room =
          s->holding ? kHoldEnd - s->pending_length : s->out_room - s->out_used;
      std::size_t k = used;
      std::size_t fields = 0;
      const std::size_t stop = in_length - used < room ? in_length : used + room;
      const unsigned char ends = quoted ? kInside : kOutside;
      while (k < stop) {
        const unsigned char b = in[k];
        if ((kRunEnds[b] & ends) != 0) {
          break;
        }
        if (!quoted && b == s->delimiter) {
          if (s->column + fields + 1 == s->target) {
            break; // next_field starts the chosen cell
          }
          ++fields;
        }
        ++k;
      }
      if (k > used) {
        std::memcpy(to, in + used, k - used);
        (s->holding ? s->pending_length : s->out_used) += k - used;
        s->offset += k - used;
        used = k;
        if (fields > 0) { // in a later field of the row: its start, or inside it
          s->column += fields;
          s->field = in[k - 1] == s->delimiter ? Field::start : Field::unquoted;
        }
        continue;
      }
    }
    const unsigned char b = in[used++];
    if (s->bom_done) {
      s->step(b);
    } else {
      s->first_bytes(b);
    }
  }
  *in_used = used;
  *out_written = s->out_used;
  return status;
}

void vorlask5_csv_problem_get(const vorlask5_csv *csv, vorlask5_csv_problem *problem) {
  *problem = state(csv)->problem;
}

std::size_t vorlask5_csv_message(const vorlask5_csv *csv, char *out) {
  const Csv *s = state(csv);
  const vorlask5_csv_problem &p = s->problem;
  Line line{out};
  line.add("row ");
  line.add(p.row);
  if (p.column != 0) {
    line.add(", column ");
    line.add(static_cast<std::uint64_t>(p.column));
    if (p.column == s->target + 1 && s->label_length > 0) {
      line.title(s->label, s->label_length, s->label_cut);
    }
  } else if (s->by_name) {
    line.title(s->name, s->name_length < kLabelMax ? s->name_length : kLabelMax,
               s->name_length > kLabelMax);
  }
  line.add(": ");
  line.add(p.what);
  if (s->failed && p.column == 0 && s->header_held > 0) {
    line.names(s->pending, s->header_held, static_cast<char>(s->delimiter));
  }
  if (s->problem_cell) {
    line.add(": ");
    line.quoted(s->shown, s->shown_length, kShownMax, s->shown_cut);
  }
  if (s->problem_note) {
    line.add("; column ");
    line.add(static_cast<std::uint64_t>(s->target + 1));
    line.add(" went out before this was read, not as it came (the row is too long to hold)");
  }
  return line.end();
}

vorlask5_csv_field_end vorlask5_csv_field(const unsigned char *in, std::size_t length,
                                          std::size_t *at, char delimiter, unsigned char *value,
                                          std::size_t room, std::size_t *value_length, int *more) {
  const auto d = static_cast<unsigned char>(delimiter == 0 ? ',' : delimiter);
  std::size_t k = *at;
  if (k == 0 && length >= 3 && std::memcmp(in, kBom, 3) == 0) {
    k = 3;
  }
  std::size_t n = 0;
  bool malformed = false;
  bool nul = false;
  const auto add = [&](unsigned char b) {
    nul |= b == 0;
    if (n < room) {
      value[n] = b;
    }
    ++n;
  };
  const auto ends = [&](std::size_t j) { return in[j] == d || in[j] == '\r' || in[j] == '\n'; };
  if (k < length && in[k] == '"') {
    malformed = true; // until the closing quote
    for (++k; k < length; ++k) {
      if (in[k] != '"') {
        add(in[k]);
      } else if (k + 1 < length && in[k + 1] == '"') {
        add('"');
        ++k;
      } else {
        malformed = false;
        ++k;
        break;
      }
    }
    bool after_close = false;
    for (; k < length && !ends(k); ++k) {
      after_close = true;
      add(in[k]);
    }
    malformed |= after_close;
  } else {
    for (; k < length && !ends(k); ++k) {
      malformed |= in[k] == '"';
      add(in[k]);
    }
  }
  *value_length = n;
  const bool delimited = k < length && in[k] == d;
  *more = delimited ? 1 : 0;
  if (delimited) {
    ++k;
  } else if (k < length && in[k] == '\r') {
    k += k + 1 < length && in[k + 1] == '\n' ? 2 : 1;
  } else if (k < length) {
    ++k; // an LF
  }
  *at = k;
  if (malformed || nul) {
    return VORLASK5_CSV_FIELD_MALFORMED;
  }
  return delimited ? VORLASK5_CSV_FIELD_MORE : VORLASK5_CSV_FIELD_LAST;
}

void vorlask5_csv_counts(const vorlask5_csv *csv, std::uint64_t *rows, std::uint64_t *bad) {
  *rows = state(csv)->rows;
  *bad = state(csv)->bad;
}

void vorlask5_csv_positions(const vorlask5_csv *csv, std::uint64_t *header_end,
                            std::uint64_t *row_start) {
  const Csv *s = state(csv);
  *header_end = s->header_end;
  *row_start = s->row_start;
}

std::size_t vorlask5_csv_summary(const vorlask5_csv *csv, char *out) {
  const Csv *s = state(csv);
  Line line{out};
  line.add(s->bad);
  line.add(" of ");
  line.add(s->rows);
  line.add(s->rows == 1 ? " row " : " rows ");
  line.add(s->bad == 1 ? "was bad" : "were bad");
  return line.end();
}

} // extern "C"
