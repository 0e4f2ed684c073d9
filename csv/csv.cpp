// The CSV unit of include/vorlask5/csv.h: a byte-at-a-time reader of RFC 4180
// fields that copies every byte to the output as it reads it, except the
// chosen column's cells, which it holds (at most VORLASK5_CSV_CELL_MAX bytes)
// until they end and then writes converted, or as they were when bad. It
// stands on the public headers alone.
#include "vorlask5/csv.h"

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
constexpr std::size_t kPendingMax = (kCellMax > kResultMax ? kCellMax : kResultMax) + 8;
constexpr std::size_t kLabelMax = 64;
constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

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
const char kLong5[] = "longer than 5 bytes: its code would be 0, which keeps nothing of it";
const char kLong3[] = "longer than 3 UTF-16 units: its code would be 0, which keeps nothing of it";
const char kNameMissing[] = "no column of that name in the header";
const char kNameTwice[] = "the header names that column more than once: choose it with "
                          "--column-index";
const char kHeaderShort[] = "the header row has fewer columns";

struct Csv {
  // Options.
  vorlask5_csv_conversion conversion;
  bool escape;
  bool header;
  bool by_name;
  unsigned char delimiter;
  std::size_t target; // the chosen column from 0; known after the header when by name
  char name[kCellMax];
  std::size_t name_length;

  // The header: matching the name, and the chosen column's title for messages.
  std::size_t name_at;
  bool name_differs;
  std::size_t found;
  char label[kLabelMax];
  std::size_t label_length;
  bool label_cut;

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

  // The chosen cell.
  bool chosen;
  bool flawed; // a problem lies in the chosen cell itself
  bool overflow;
  bool cell_quoted;
  unsigned char raw[kCellMax];
  std::size_t raw_length;
  char cell[kCellMax];
  std::size_t cell_length;

  // Output not yet written.
  unsigned char pending[kPendingMax];
  std::size_t pending_at;
  std::size_t pending_length;
  unsigned char *out;
  std::size_t out_room;
  std::size_t out_used;

  // Reports.
  vorlask5_csv_problem problem;
  bool report;
  bool failed;
  bool done;
  std::uint64_t rows;
  std::uint64_t bad;

  void put(unsigned char b) {
    if (pending_length == 0 && out_used < out_room) {
      out[out_used++] = b;
    } else {
      pending[pending_length++] = b; // room for one step's output: see kPendingMax
    }
  }
  void put(const void *p, std::size_t n) {
    const auto *s = static_cast<const unsigned char *>(p);
    for (std::size_t k = 0; k < n; ++k) {
      put(s[k]);
    }
  }
  // Writes pending output; returns whether all of it went.
  bool drain() {
    while (pending_at < pending_length && out_used < out_room) {
      out[out_used++] = pending[pending_at++];
    }
    if (pending_at < pending_length) {
      return false;
    }
    pending_at = pending_length = 0;
    return true;
  }

  void flag(const char *problem_text, std::size_t col) {
    if (chosen && col == column + 1) {
      flawed = true;
    }
    if (what == nullptr) {
      what = problem_text;
      what_column = col;
    }
  }

  void begin_field() {
    field = Field::start;
    chosen = !in_header && column == target;
    flawed = false;
    overflow = false;
    cell_quoted = false;
    raw_length = 0;
    cell_length = 0;
    name_at = 0;
    name_differs = false;
  }

  void begin_row() {
    row_start = offset;
    row_empty = true;
    column = 0;
    what = nullptr;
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
    if (!chosen || overflow) {
      put(b);
      return;
    }
    if (raw_length == kCellMax) { // too long to convert: out as it is, the rest streamed
      overflow = true;
      flag(kTooLong, column + 1);
      put(raw, raw_length);
      put(b);
      return;
    }
    raw[raw_length++] = b;
    if (value) {
      cell[cell_length++] = static_cast<char>(b);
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

  void end_field() {
    if (in_header) {
      if (by_name && !row_empty && !name_differs && name_at == name_length) {
        if (found++ == 0) {
          target = column;
        }
      }
    } else if (chosen && !overflow) {
      convert_cell();
    }
  }

  // Writes the chosen cell converted, or as it was with the row flagged.
  void convert_cell() {
    if (flawed) {
      put(raw, raw_length); // malformed, or never closed: as it came
      return;
    }
    if (cell_length == 0 && !cell_quoted) {
      return; // a missing value stays missing
    }
    char result[kResultMax];
    std::size_t n = 0;
    const char *problem_text = result_of(result, n);
    if (problem_text != nullptr) {
      flag(problem_text, column + 1);
      put(raw, raw_length);
      return;
    }
    bool quote = false;
    for (std::size_t k = 0; k < n && !quote; ++k) {
      const char c = result[k];
      quote = c == static_cast<char>(delimiter) || c == '"' || c == '\r' || c == '\n';
    }
    if (!quote) {
      put(result, n);
      return;
    }
    put('"');
    for (std::size_t k = 0; k < n; ++k) {
      if (result[k] == '"') {
        put('"');
      }
      put(static_cast<unsigned char>(result[k]));
    }
    put('"');
  }

  // Converts cell[0..cell_length) into out; returns NULL, or the problem.
  const char *result_of(char *result, std::size_t &n) {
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
        return kLong5;
      }
      n = vorlask5_write_int64(vorlask5_number5(text, count), result);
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
        return kLong3;
      }
      n = vorlask5_write_int64(vorlask5_number3(text, count), result);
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
        n = vorlask5_write_byte_escapes(text, length, result);
        return nullptr;
      }
      if (vorlask5_utf8_to_utf16(reinterpret_cast<const char *>(text), length, nullptr, 0,
                                 &count) != VORLASK5_OK) {
        return kNotUtf8;
      }
      std::memcpy(result, text, length);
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
        n = vorlask5_write_unit_escapes(text, length, result);
        return nullptr;
      }
      if (vorlask5_utf16_to_utf8(text, length, result, &count) != VORLASK5_OK) {
        return kLoneSurrogate;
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
  }

  // The row read up to offset is over.
  void end_row() {
    if (row_empty) { // an empty line: no row at all
      ++row;
      begin_row();
      return;
    }
    if (in_header) {
      in_header = false;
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
    } else {
      ++rows;
      if (column < target) {
        flag(kNoColumn, target + 1);
      }
      if (what != nullptr) {
        ++bad;
        report = true;
        problem = {row, what_column, row_start, offset, what};
      }
    }
    ++row;
    begin_row();
  }

  // The next field starts after a delimiter.
  void next_field() {
    end_field();
    put(delimiter);
    ++column;
    begin_field();
  }

  void line_end(unsigned char b) {
    end_field();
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
        cell_quoted = true;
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
      end_field();
      end_row();
    }
    done = true;
  }
};

static_assert(sizeof(Csv) <= sizeof(vorlask5_csv), "vorlask5_csv too small");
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
  std::size_t end() {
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

vorlask5_csv_status vorlask5_csv_convert(vorlask5_csv *csv, const unsigned char *in,
                                         std::size_t in_length, std::size_t *in_used,
                                         unsigned char *out, std::size_t out_capacity,
                                         std::size_t *out_written, int last) {
  Csv *s = state(csv);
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
    // Bytes of fields that only pass through go in runs, up to the next
    // byte that means something.
    if (s->bom_done && !s->cr && !s->in_header && !s->chosen && s->pending_length == 0 &&
        (s->field == Field::unquoted || s->field == Field::quoted)) {
      const bool quoted = s->field == Field::quoted;
      std::size_t k = used;
      const std::size_t room = s->out_room - s->out_used;
      const std::size_t stop = in_length - used < room ? in_length : used + room;
      while (k < stop) {
        const unsigned char b = in[k];
        if (b == '"' || b == 0 || (!quoted && (b == s->delimiter || b == '\r' || b == '\n'))) {
          break;
        }
        ++k;
      }
      if (k > used) {
        std::memcpy(s->out + s->out_used, in + used, k - used);
        s->out_used += k - used;
        s->offset += k - used;
        used = k;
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
  return line.end();
}

void vorlask5_csv_counts(const vorlask5_csv *csv, std::uint64_t *rows, std::uint64_t *bad) {
  *rows = state(csv)->rows;
  *bad = state(csv)->bad;
}

std::size_t vorlask5_csv_summary(const vorlask5_csv *csv, char *out) {
  Line line{out};
  line.add(state(csv)->bad);
  line.add(" of ");
  line.add(state(csv)->rows);
  line.add(" rows were bad");
  return line.end();
}

} // extern "C"
