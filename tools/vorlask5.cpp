// The vorlask5 command: texts to code numbers and back, for one operand or
// for a stream of lines on standard input, in bounded memory. It stands on
// the public headers alone; platform.cpp is its Windows layer.
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "csv_mode.h"
#include "message.h"
#include "platform.h"
#include "vorlask5/kinds.h"
#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace vorlask5::tool {
namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// One line of help a line of source, with the capacities named.
// clang-format off
const char kUsage[] =
    "usage: vorlask5 COMMAND [OPTIONS] [OPERAND]\n"
    "       vorlask5 COMMAND --csv (--column NAME | --column-index N) [OPTIONS] [FILE]\n"
    "\n"
    "Commands:\n"
    "  number5 [TEXT]      code number of a text of up to "
    VORLASK5_STRINGIFY(VORLASK5_NUMBER5_CAPACITY) " bytes\n"
    "  number3 [TEXT]      code number of a UTF-8 text of up to "
    VORLASK5_STRINGIFY(VORLASK5_NUMBER3_CAPACITY) " UTF-16 units\n"
    "  desnumber5 [CODE]   the bytes of a code number\n"
    "  desnumber3 [CODE]   the UTF-16 text of a code number, shown as UTF-8\n"
    "\n"
    "Options (a long option's value may also follow an \"=\": --errors=zero):\n"
    "  --codes           texts in and out are comma-separated decimal character codes\n"
    "                    (bytes for number5/desnumber5, UTF-16 units for\n"
    "                    number3/desnumber3); an empty operand is the empty text\n"
    "  --escape          texts in and out are in the escape form: printable ASCII as\n"
    "                    itself, \\\\ \\n \\r \\t, and \\xNN for other bytes\n"
    "                    (number5/desnumber5), or UTF-8 with \\uXXXX for control\n"
    "                    characters and lone surrogates (number3/desnumber3)\n"
    "  --errors WORD     what a text too long for a code (more than "
    VORLASK5_STRINGIFY(VORLASK5_NUMBER5_CAPACITY) " bytes, or\n"
    "                    " VORLASK5_STRINGIFY(VORLASK5_NUMBER3_CAPACITY)
    " UTF-16 units) gives: raise (the default), a bad line with\n"
    "                    its length and the limit; zero, the code 0; null, an empty\n"
    "                    line (an empty cell with --csv); zero and null say nothing\n"
    "  --keep-cr         in a stream, the CR of a CRLF line end is part of the line\n"
    "  --max-errors N    print at most N line (or row) messages; the summary still\n"
    "                    comes and conversion goes on\n"
    "  --csv             the input (FILE, or standard input without it or for \"-\")\n"
    "                    is a CSV file: convert one column in place, every other byte\n"
    "                    as it is (RFC 4180 quoting, CRLF or LF, a UTF-8 byte-order\n"
    "                    mark); with --escape the column's texts are in the escape form\n"
    "  --column NAME     with --csv, the column named NAME in the header row\n"
    "  --column-index N  with --csv, the Nth column, counted from 1\n"
    "  --no-header       with --csv and --column-index, the first row is data\n"
    "  --delimiter C     with --csv, fields are separated by C (default \",\"; \\t a tab)\n"
    "  --keep-bad        with --csv, a bad cell stays as it was; by default it is\n"
    "                    written empty, so that no later run reads it as the other\n"
    "                    kind, and its message quotes it\n"
    "  --bad-rows FILE   with --csv, also write every bad row to FILE exactly as it\n"
    "                    came, after the header row: fix them there and run again\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "  --                end of options; an operand may then start with \"-\"\n"
    "\n"
    "A CODE is a 64-bit integer in the code grammar: an optional sign, digits with\n"
    "an optional fraction, an optional exponent, and a value that is exactly a\n"
    "whole number, no blanks. So 65, +65, 0065, 65., 65.0, .65e2 and 6.5E1 are all\n"
    "65; 1.5 and 1e19 are errors.\n"
    "\n"
    "Without an operand every line of standard input is one operand (its LF, CRLF\n"
    "or final CR is not part of it) and gives one line of output. A bad line is\n"
    "reported on standard error with its number and gives an empty output line;\n"
    "the last message is then \"N of M lines were bad\" and the exit status 1. In\n"
    "a stream a decoded text holding a line break (code 10 or 13) is a bad line:\n"
    "use --escape or --codes to show it. In CSV mode a bad row stays in place,\n"
    "each is reported with its row and column, and a row that is malformed CSV is\n"
    "written exactly as it came. A header without the column stops before\n"
    "anything is written. Usage errors exit with 2; bad data, a failed read or\n"
    "write, or a message that cannot be written, with 1.\n"
    "\n"
    "See vorlask5(1) (man vorlask5) for the whole of it.\n";
// clang-format on

// ---------------------------------------------------------------------------
// Options.

enum class Command { number5, number3, desnumber5, desnumber3 };

struct Options {
  Command command = Command::number5;
  vorlask5_form form = VORLASK5_FORM_RAW;
  bool keep_cr = false;
  std::uint64_t max_errors = ~std::uint64_t{0};
  vorlask5_errors errors = VORLASK5_ERRORS_RAISE; // for a text too long for a code
  const char *operand = nullptr; // nullptr: every line of standard input; the file with --csv
  csv_mode::Settings csv;
};

// What the command line asks for: a run with options, the help, the
// version, or a usage error (what is wrong, and the argument it is about).
struct Parsed {
  enum class Action { run, help, version, usage_error } action = Action::run;
  Options options;
  const char *error = nullptr;
  const char *argument = nullptr;
};

Parsed usage_error(const char *what, const char *argument) {
  Parsed p;
  p.action = Parsed::Action::usage_error;
  p.error = what;
  p.argument = argument;
  return p;
}

Parsed parse_options(int argc, char **argv) {
  Parsed parsed;
  Options &o = parsed.options;
  bool codes = false;
  bool escape = false;
  bool errors_given = false;
  bool have_command = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // "-5" and "-" are operands (a negative code, a text); "-h" and "-V" the
    // two short options.
    bool is_option = !options_done && arg.size() >= 2 &&
                     (arg.substr(0, 2) == "--" || arg == "-h" || arg == "-V");
    if (is_option) {
      // "--name=value" gives a long option its value in the same argument.
      std::string_view name = arg;
      const char *inline_value = nullptr;
      if (const auto eq = arg.find('='); eq != std::string_view::npos && arg[1] == '-') {
        name = arg.substr(0, eq);
        inline_value = argv[i] + eq + 1;
      }
      const char *value = inline_value != nullptr ? inline_value
                          : i + 1 < argc          ? argv[i + 1]
                                                  : nullptr;
      int taken = 1; // 1: the option alone, 2: its value too
      if (name == "--" && inline_value == nullptr) {
        options_done = true;
      } else if (name == "--codes") {
        codes = true;
      } else if (name == "--escape") {
        escape = true;
      } else if (name == "--keep-cr") {
        o.keep_cr = true;
      } else if (name == "--max-errors") {
        std::int64_t n = -1;
        // A count is plain digits; the decimal forms are for codes.
        if (value == nullptr || *value == '\0' ||
            std::strspn(value, "0123456789") != std::strlen(value)) {
          return usage_error("--max-errors needs a count of 0 or more", value);
        }
        if (vorlask5_read_code(value, std::strlen(value), &n) != VORLASK5_OK) {
          return usage_error("--max-errors: the count is too large (at most 9223372036854775807)",
                             value);
        }
        o.max_errors = static_cast<std::uint64_t>(n);
        taken = 2;
      } else if (name == "--errors") {
        if (value == nullptr ||
            vorlask5_read_errors(value, std::strlen(value), &o.errors) != VORLASK5_OK) {
          return usage_error("--errors is raise, zero or null (what a text too long for a code "
                             "gives)",
                             value);
        }
        errors_given = true;
        taken = 2;
      } else if ((name == "--help" || name == "-h") && inline_value == nullptr) {
        parsed.action = Parsed::Action::help;
        return parsed;
      } else if ((name == "--version" || name == "-V") && inline_value == nullptr) {
        parsed.action = Parsed::Action::version;
        return parsed;
      } else if (name == "--help" || name == "--version") {
        return usage_error("this option takes no value", argv[i]);
      } else if (const char *bad = nullptr;
                 (taken = csv_mode::take_option(name, value, o.csv, bad)) != 0) {
        if (taken < 0) {
          return usage_error(bad, taken == -2 ? nullptr : value);
        }
      } else {
        return usage_error("unknown option", argv[i]);
      }
      if (taken == 1 && inline_value != nullptr) {
        return usage_error("this option takes no value", argv[i]);
      }
      if (taken == 2 && inline_value == nullptr) {
        ++i;
      }
    } else if (!have_command) {
      if (arg == "number5") {
        o.command = Command::number5;
      } else if (arg == "number3") {
        o.command = Command::number3;
      } else if (arg == "desnumber5") {
        o.command = Command::desnumber5;
      } else if (arg == "desnumber3") {
        o.command = Command::desnumber3;
      } else {
        return usage_error("unknown command", argv[i]);
      }
      have_command = true;
    } else if (o.operand == nullptr) {
      o.operand = argv[i];
    } else {
      return usage_error("more than one operand", argv[i]);
    }
  }
  if (!have_command) {
    return usage_error("missing command", nullptr);
  }
  if (codes && escape) {
    return usage_error("--codes and --escape exclude each other", nullptr);
  }
  if (errors_given && (o.command == Command::desnumber5 || o.command == Command::desnumber3)) {
    return usage_error("--errors is for number5 and number3, whose texts can be too long for a "
                       "code",
                       nullptr);
  }
  if (const char *what = csv_mode::check(o.csv, codes, o.keep_cr)) {
    return usage_error(what, nullptr);
  }
  o.form = codes ? VORLASK5_FORM_CODES : escape ? VORLASK5_FORM_ESCAPE : VORLASK5_FORM_RAW;
  return parsed;
}

// ---------------------------------------------------------------------------
// Output and messages.

// Standard output in large blocks. A failed write is kept, and nothing is
// written after it; nothing is written at exit either.
class Output {
public:
  // The most one reserve() may ask for.
  static constexpr std::size_t kReserveMax = std::size_t{1} << 18;

  // Room for n more bytes, writing the block out first when needed.
  char *reserve(std::size_t n) {
    if (kSize - used_ < n) {
      flush();
    }
    return buf_ + used_;
  }
  // Takes the bytes written from reserve() up to end.
  void commit(const char *end) { used_ = static_cast<std::size_t>(end - buf_); }
  void put(std::string_view s) {
    while (!s.empty()) {
      std::size_t n = s.size() < kReserveMax ? s.size() : kReserveMax;
      std::memcpy(reserve(n), s.data(), n);
      used_ += n;
      s.remove_prefix(n);
    }
  }
  bool failed() const { return failed_; }
  int error() const { return error_; }

  // Returns false when this or an earlier write failed.
  bool flush() {
    if (!failed_ && used_ > 0 && !platform::write_output(buf_, used_)) {
      failed_ = true;
      error_ = errno;
    }
    used_ = 0;
    return !failed_;
  }

private:
  static constexpr std::size_t kSize = std::size_t{1} << 20;
  char buf_[kSize];
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// Messages about lines, up to a limit, and the count of bad lines. For a
// single operand the messages carry no line number.
class Reporter {
public:
  Reporter(std::uint64_t max_messages, bool stream) : max_(max_messages), stream_(stream) {}

  bool stream() const { return stream_; }
  // A bad line: its output line is empty.
  void bad(std::uint64_t line, const char *what) {
    ++bad_;
    say(line, what);
  }
  void warn(std::uint64_t line, const char *what) { say(line, what); }
  std::uint64_t bad_lines() const { return bad_; }

private:
  void say(std::uint64_t line, const char *what) {
    if (!stream_) {
      Message().add(what).say();
      return;
    }
    if (shown_ == max_) {
      Message().add("more line messages are not shown (--max-errors ").add(max_).add(")").say();
    }
    if (shown_++ < max_) {
      Message().add("line ").add(line).add(": ").add(what).say();
    }
  }

  std::uint64_t max_;
  bool stream_;
  std::uint64_t shown_ = 0;
  std::uint64_t bad_ = 0;
};

// "6 bytes, longer than the 5 a code holds (...)" for a text too long.
struct TooLong {
  char text[160];
  TooLong(std::size_t count, const char *unit, std::size_t capacity) {
    char digits[VORLASK5_INT64_TEXT_MAX + 1];
    digits[vorlask5_write_int64(static_cast<std::int64_t>(count), digits)] = '\0';
    std::snprintf(text, sizeof text,
                  "%s %s, longer than the %zu a code holds (--errors=zero gives the code 0)",
                  digits, unit, capacity);
  }
};
const char kLineBreak[] = "the text holds a line break (code 10 or 13): use --escape or --codes";
const char kLoneSurrogate[] = "warning: not valid UTF-16, shown with U+FFFD (--escape shows it)";

// ---------------------------------------------------------------------------
// Modes: what turns each line into its output line.

// A run of whole lines: line i is text + start[i], length[i] bytes, its line
// end already dropped; the bytes around each line may be read (the buffer
// has room before and past its ends). Line numbers count from 1.
struct Lines {
  const char *text;
  const std::uint32_t *start;
  const std::uint32_t *length;
  std::size_t n;
  std::uint64_t first; // the number of line 0
};

// Bytes a buffer must have before the first line and past the last one for
// the word and vector reads below.
constexpr std::size_t kReadBefore = VORLASK5_LINE_BEFORE;
constexpr std::size_t kReadPast = VORLASK5_LINE_AFTER;

// A way of converting lines. Whole lines come in runs; a line longer than a
// read block comes in pieces (begin, feed, end). Each line gives exactly one
// output line, empty when the line is bad.
class Mode {
public:
  virtual ~Mode() = default;
  virtual void lines(const Lines &lines, Output &out, Reporter &reporter) = 0;
  virtual void begin() = 0;
  virtual void feed(std::string_view piece) = 0;
  virtual void end(std::uint64_t line, Output &out, Reporter &reporter) = 0;
};

// Lines per call of a batch form: enough to pay for the call, few enough to
// stay in the cache.
constexpr std::size_t kChunk = 1024;

// The two kinds of text, for the templates below.
struct Bytes : ByteTexts {
  static constexpr const char *kUnitWord = "bytes";
  static void init(vorlask5_text_reader *r, vorlask5_form form, Unit *out, std::size_t room) {
    vorlask5_text_reader_init_bytes(r, form, out, room);
  }
  static void read_lines(vorlask5_form form, const Lines &l, std::size_t done, std::size_t n,
                         std::size_t keep, Unit *data, std::int64_t *offsets, std::size_t *counts,
                         vorlask5_status *status) {
    vorlask5_read_byte_lines(form, l.text, l.start + done, l.length + done, n, keep, data, offsets,
                             counts, status);
  }
  static std::size_t write_codes(const Unit *t, std::size_t n, char *out) {
    return vorlask5_write_byte_codes(t, n, out);
  }
  static std::size_t write_escapes(const Unit *t, std::size_t n, char *out) {
    return vorlask5_write_byte_escapes(t, n, out);
  }
};

struct Units : UnitTexts {
  static constexpr const char *kUnitWord = "UTF-16 units";
  static void init(vorlask5_text_reader *r, vorlask5_form form, Unit *out, std::size_t room) {
    vorlask5_text_reader_init_units(r, form, out, room);
  }
  static void read_lines(vorlask5_form form, const Lines &l, std::size_t done, std::size_t n,
                         std::size_t keep, Unit *data, std::int64_t *offsets, std::size_t *counts,
                         vorlask5_status *status) {
    vorlask5_read_unit_lines(form, l.text, l.start + done, l.length + done, n, keep, data, offsets,
                             counts, status);
  }
  static std::size_t write_codes(const Unit *t, std::size_t n, char *out) {
    return vorlask5_write_unit_codes(t, n, out);
  }
  static std::size_t write_escapes(const Unit *t, std::size_t n, char *out) {
    return vorlask5_write_unit_escapes(t, n, out);
  }
};

// Whether decoded texts of n units hold a CR or LF (in UTF-8 too, only the
// units 10 and 13 give those bytes), read as words of 8 bytes: text must
// have room for 8 bytes more. A lane is zero in v when the top bit of
// (v - 1) & ~v is set in it; a borrow can set that bit wrongly only above a
// lane that is zero indeed, so the lanes of the text alone tell the truth.
template <typename Unit> bool has_line_break(const Unit *text, std::size_t n) {
  constexpr unsigned kLane = 8 * sizeof(Unit);
  constexpr std::uint64_t kOnes = ~std::uint64_t{0} / ((std::uint64_t{1} << kLane) - 1);
  constexpr std::uint64_t kTops = kOnes << (kLane - 1);
  constexpr std::size_t kPerWord = 8 / sizeof(Unit);
  bool found = false;
  for (std::size_t at = 0; at < n; at += kPerWord) {
    std::uint64_t w;
    std::memcpy(&w, text + at, 8);
    std::uint64_t lf = w ^ (kOnes * '\n');
    std::uint64_t cr = w ^ (kOnes * '\r');
    std::uint64_t zero = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kTops;
    std::size_t left = n - at;
    if (left < kPerWord) {
      zero &= (std::uint64_t{1} << (kLane * left)) - 1;
    }
    found |= zero != 0;
  }
  return found;
}

// number5 and number3: texts in a form to codes.
template <typename Kind> class EncodeMode final : public Mode {
  using Unit = typename Kind::Unit;
  // Units kept of a text: one past the capacity already makes it over-long.
  static constexpr std::size_t kKept = Kind::kCapacity + 1;

public:
  EncodeMode(vorlask5_form form, vorlask5_errors errors) : form_(form), errors_(errors) {}

  void lines(const Lines &l, Output &out, Reporter &reporter) override {
    for (std::size_t done = 0; done < l.n; done += kChunk) {
      std::size_t n = l.n - done < kChunk ? l.n - done : kChunk;
      Kind::read_lines(form_, l, done, n, kKept, data_, offsets_, counts_, status_);
      for (std::size_t i = 0; i < n; ++i) {
        over_long_[i] = status_[i] == VORLASK5_OK && counts_[i] > Kind::kCapacity;
      }
      Kind::encode_batch(offsets_, data_, n, codes_);
      write(n, l.first + done, out, reporter);
    }
  }

  void begin() override { Kind::init(&reader_, form_, data_, kKept); }
  void feed(std::string_view piece) override {
    vorlask5_text_reader_feed(&reader_, piece.data(), piece.size());
  }
  void end(std::uint64_t line, Output &out, Reporter &reporter) override {
    std::size_t count = 0;
    status_[0] = vorlask5_text_reader_finish(&reader_, &count);
    over_long_[0] = status_[0] == VORLASK5_OK && count > Kind::kCapacity;
    counts_[0] = count;
    offsets_[0] = 0;
    offsets_[1] =
        status_[0] != VORLASK5_OK ? 0 : static_cast<std::int64_t>(count < kKept ? count : kKept);
    Kind::encode_batch(offsets_, data_, 1, codes_);
    write(1, line, out, reporter);
  }

private:
  // A text too long for a code gives, by the errors rule, an empty line
  // with a message (raise), the code 0 (zero) or an empty line (null).
  void write(std::size_t n, std::uint64_t first, Output &out, Reporter &reporter) {
    char *p = out.reserve(n * (VORLASK5_INT64_TEXT_MAX + 1));
    bool any = false; // bad or over-long lines, told after the writing
    for (std::size_t i = 0; i < n; ++i) {
      bool ok = status_[i] == VORLASK5_OK && (!over_long_[i] || errors_ == VORLASK5_ERRORS_ZERO);
      any |= status_[i] != VORLASK5_OK || over_long_[i];
      p += ok ? vorlask5_write_int64(codes_[i], p) : 0;
      *p++ = '\n';
    }
    out.commit(p);
    for (std::size_t i = 0; any && i < n; ++i) {
      if (status_[i] != VORLASK5_OK) {
        reporter.bad(first + i, vorlask5_status_text(status_[i]));
      } else if (over_long_[i] && errors_ == VORLASK5_ERRORS_RAISE) {
        reporter.bad(first + i, TooLong(counts_[i], Kind::kUnitWord, Kind::kCapacity).text);
      }
    }
  }

  vorlask5_form form_;
  vorlask5_errors errors_;
  vorlask5_text_reader reader_{};
  vorlask5_status status_[kChunk] = {};
  bool over_long_[kChunk] = {};
  std::size_t counts_[kChunk] = {};
  std::int64_t offsets_[kChunk + 1] = {};
  std::int64_t codes_[kChunk] = {};
  Unit data_[kChunk * kKept + 8] = {};
};

// desnumber5 and desnumber3: codes to texts in a form.
template <typename Kind> class DecodeMode final : public Mode {
  using Unit = typename Kind::Unit;
  static constexpr std::size_t kLineMax = VORLASK5_FORM_MAX(Kind::kDecodedMax) + 1;
  // Decoded in place of a bad line's code, whose text is not shown: "A",
  // which no writer treats apart.
  static constexpr std::int64_t kBadLineCode = 65;

public:
  explicit DecodeMode(vorlask5_form form) : form_(form) {}

  void lines(const Lines &l, Output &out, Reporter &reporter) override {
    for (std::size_t done = 0; done < l.n; done += kChunk) {
      std::size_t n = l.n - done < kChunk ? l.n - done : kChunk;
      vorlask5_read_code_lines(l.text, l.start + done, l.length + done, n, codes_, status_);
      for (std::size_t i = 0; i < n; ++i) {
        if (status_[i] != VORLASK5_OK) {
          codes_[i] = kBadLineCode;
        }
      }
      write(n, l.first + done, out, reporter);
    }
  }

  void begin() override { vorlask5_code_reader_init(&reader_); }
  void feed(std::string_view piece) override {
    vorlask5_code_reader_feed(&reader_, piece.data(), piece.size());
  }
  void end(std::uint64_t line, Output &out, Reporter &reporter) override {
    status_[0] = vorlask5_code_reader_finish(&reader_, &codes_[0]);
    if (status_[0] != VORLASK5_OK) {
      codes_[0] = kBadLineCode;
    }
    write(1, line, out, reporter);
  }

private:
  void write(std::size_t n, std::uint64_t first, Output &out, Reporter &reporter) {
    auto total = static_cast<std::size_t>(Kind::decode_batch(codes_, n, offsets_, data_));
    if (char *end = vector_write(n, out)) {
      out.commit(end);
      for (std::size_t i = 0; i < n; ++i) {
        if (status_[i] != VORLASK5_OK) {
          reporter.bad(first + i, vorlask5_status_text(status_[i]));
        }
      }
      return;
    }
    switch (form_) {
    case VORLASK5_FORM_RAW:
      // In a stream a line break would split the line (a single operand has
      // its output to itself); one look over all the texts mostly finds none.
      write_lines<VORLASK5_FORM_RAW>(n, first, out, reporter,
                                     reporter.stream() && has_line_break(data_, total));
      return;
    case VORLASK5_FORM_CODES:
      write_lines<VORLASK5_FORM_CODES>(n, first, out, reporter, false);
      return;
    case VORLASK5_FORM_ESCAPE:
      write_lines<VORLASK5_FORM_ESCAPE>(n, first, out, reporter, false);
      return;
    }
  }

  // The lines as the library writes a column, or nullptr when the texts
  // need the writers below.
  char *vector_write(std::size_t n, Output &out) {
    char *p = out.reserve(n * kLineMax + VORLASK5_LINES_OUT_PAST);
    std::size_t written;
    if constexpr (sizeof(Unit) == 1) {
      written = vorlask5_write_byte_lines(form_, data_, offsets_, status_, n, p);
    } else {
      written = vorlask5_write_unit_lines(form_, data_, offsets_, status_, n, p);
    }
    return written == VORLASK5_LINES_APART ? nullptr : p + written;
  }

  template <vorlask5_form Form>
  void write_lines(std::size_t n, std::uint64_t first, Output &out, Reporter &reporter,
                   bool breaks) {
    char *p = out.reserve(n * kLineMax);
    for (std::size_t i = 0; i < n; ++i) {
      const Unit *text = data_ + offsets_[i];
      auto length = static_cast<std::size_t>(offsets_[i + 1] - offsets_[i]);
      if (status_[i] != VORLASK5_OK) {
        reporter.bad(first + i, vorlask5_status_text(status_[i]));
      } else if (Form == VORLASK5_FORM_CODES) {
        p += Kind::write_codes(text, length, p);
      } else if (Form == VORLASK5_FORM_ESCAPE) {
        p += Kind::write_escapes(text, length, p);
      } else if (breaks && has_line_break(text, length)) {
        reporter.bad(first + i, kLineBreak);
      } else if constexpr (sizeof(Unit) == 1) {
        std::memcpy(p, text, 8); // at most 8 bytes; the output has room past the line
        p += length;
      } else {
        std::size_t replaced = 0;
        p += vorlask5_utf16_to_utf8_replacing(text, length, p, &replaced);
        if (replaced > 0) {
          reporter.warn(first + i, kLoneSurrogate);
        }
      }
      *p++ = '\n';
    }
    out.commit(p);
  }

  vorlask5_form form_;
  vorlask5_code_reader reader_{};
  vorlask5_status status_[kChunk] = {};
  std::int64_t codes_[kChunk] = {};
  std::int64_t offsets_[kChunk + 1] = {};
  Unit data_[kChunk * Kind::kDecodedMax + VORLASK5_LINES_DATA_PAST] = {};
};

// ---------------------------------------------------------------------------
// The stream.

// Converts every line of standard input in bounded memory: whole lines are
// converted in runs straight from the read block; a line longer than the
// block is fed to the mode in the pieces the reads give.
class Stream {
public:
  Stream(Mode &mode, Output &out, Reporter &reporter, bool keep_cr)
      : mode_(mode), out_(out), reporter_(reporter), keep_cr_(keep_cr) {}

  int run() {
    std::size_t have = 0; // bytes of a line begun in the previous block, at the start
    bool read_failed = false;
    for (;;) {
      long r = platform::read_input(buf_ + have, kBlock - have);
      if (r < 0) {
        Message().add("reading standard input: ").add(std::strerror(errno)).say();
        read_failed = true; // the line cut off is not converted
        break;
      }
      if (r == 0) {
        last_line(have);
        break;
      }
      std::size_t end = have + static_cast<std::size_t>(r);
      std::size_t pos = long_line_ ? long_piece(end) : 0;
      if (!long_line_) {
        pos = whole_lines(pos, end);
        std::size_t tail = end - pos;
        if (tail == kBlock) { // no line end in a whole block: the line goes in pieces
          mode_.begin();
          long_line_ = true;
          piece(std::string_view(buf_, tail), false);
          have = 0;
        } else {
          std::memmove(buf_, buf_ + pos, tail);
          have = tail;
        }
      }
      // Input that comes slowly (a live feed) gets its results without
      // waiting for a full block: a short read means the next one may wait.
      if (out_.failed() || (static_cast<std::size_t>(r) < kSlowRead && !out_.flush())) {
        break;
      }
    }
    if (reporter_.bad_lines() > 0 && !out_.failed()) { // a failed write says enough
      Message()
          .add(reporter_.bad_lines())
          .add(" of ")
          .add(lines_)
          .add(lines_ == 1 ? " line " : " lines ")
          .add(reporter_.bad_lines() == 1 ? "was bad" : "were bad")
          .say();
    }
    return read_failed || reporter_.bad_lines() > 0 ? kExitBadInput : 0;
  }

private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  // A read shorter than a pipe's usual capacity: the writer is not keeping up.
  static constexpr std::size_t kSlowRead = std::size_t{1} << 16;

  // Converts the whole lines of buf_[pos, end) in runs; returns where the
  // first line without its end begins.
  std::size_t whole_lines(std::size_t pos, std::size_t end) {
    for (;;) {
      // The next run's line ends, found by the library a window at a time.
      const std::size_t n = vorlask5_line_ends(buf_, pos, end, ends_, kRun);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t stop = ends_[i];
        std::size_t length = stop - pos;
        if (!keep_cr_ && length > 0 && buf_[stop - 1] == '\r') {
          --length;
        }
        start_[i] = static_cast<std::uint32_t>(pos);
        length_[i] = static_cast<std::uint32_t>(length);
        pos = stop + 1;
      }
      if (n > 0) {
        mode_.lines(Lines{buf_, start_, length_, n, lines_ + 1}, out_, reporter_);
        lines_ += n;
      }
      if (n < kRun || out_.failed()) {
        return pos;
      }
    }
  }

  // Continues a line longer than a block with buf_[0, end); returns where
  // the lines after it begin, or end while it goes on.
  std::size_t long_piece(std::size_t end) {
    auto *nl = static_cast<const char *>(std::memchr(buf_, '\n', end));
    if (nl == nullptr) {
      piece(std::string_view(buf_, end), false);
      return end;
    }
    piece(std::string_view(buf_, static_cast<std::size_t>(nl - buf_)), true);
    long_line_ = false;
    return static_cast<std::size_t>(nl - buf_) + 1;
  }

  // Feeds a piece of the long line; last says the line ends after it.
  void piece(std::string_view s, bool last) {
    if (cr_held_) { // a CR at the end of the previous piece
      cr_held_ = false;
      if (!(last && s.empty())) {
        mode_.feed("\r");
      }
    }
    if (!keep_cr_ && !s.empty() && s.back() == '\r') {
      s.remove_suffix(1); // dropped if the line ends here, else held
      cr_held_ = !last;
    }
    mode_.feed(s);
    if (last) {
      mode_.end(++lines_, out_, reporter_);
    }
  }

  // The end of the input: a last line without a line end, whose final CR
  // ends it as CRLF does (with --keep-cr it is data).
  void last_line(std::size_t have) {
    if (long_line_) {
      cr_held_ = false; // only held without --keep-cr
      mode_.end(++lines_, out_, reporter_);
    } else if (have > 0) {
      start_[0] = 0;
      length_[0] = static_cast<std::uint32_t>(have - (!keep_cr_ && buf_[have - 1] == '\r'));
      mode_.lines(Lines{buf_, start_, length_, 1, ++lines_}, out_, reporter_);
    }
  }

  // Lines handed to the mode at once.
  static constexpr std::size_t kRun = 4 * kChunk;

  Mode &mode_;
  Output &out_;
  Reporter &reporter_;
  bool keep_cr_;
  bool long_line_ = false;
  bool cr_held_ = false;
  std::uint64_t lines_ = 0;
  std::size_t ends_[kRun];
  std::uint32_t start_[kRun];
  std::uint32_t length_[kRun];
  char storage_[kReadBefore + kBlock + kReadPast];
  char *const buf_ = storage_ + kReadBefore;
};

// Writes out what is left and reports a failed write. Returns the exit status.
int finish(Output &out, int status) {
  if (!out.flush()) {
    Message().add("writing standard output: ").add(std::strerror(out.error())).say();
    return kExitBadInput;
  }
  return status;
}

// The mode of a command and form; it lives as long as the process.
Mode &mode_for(const Options &o) {
  static EncodeMode<Bytes> number5(o.form, o.errors);
  static EncodeMode<Units> number3(o.form, o.errors);
  static DecodeMode<Bytes> desnumber5(o.form);
  static DecodeMode<Units> desnumber3(o.form);
  switch (o.command) {
  case Command::number5:
    return number5;
  case Command::number3:
    return number3;
  case Command::desnumber5:
    return desnumber5;
  case Command::desnumber3:
    break;
  }
  return desnumber3;
}

int run(const Options &o, Output &out) {
  if (o.csv.on) {
    const vorlask5_csv_conversion conversions[] = {VORLASK5_CSV_NUMBER5, VORLASK5_CSV_NUMBER3,
                                                   VORLASK5_CSV_DESNUMBER5,
                                                   VORLASK5_CSV_DESNUMBER3};
    return csv_mode::run(o.csv, o.operand, conversions[static_cast<int>(o.command)],
                         o.form == VORLASK5_FORM_ESCAPE, o.errors, o.max_errors);
  }
  Mode &mode = mode_for(o);
  if (o.operand == nullptr) {
    static Reporter reporter(o.max_errors, true);
    static Stream stream(mode, out, reporter, o.keep_cr);
    return finish(out, stream.run());
  }
  // One operand, taken as it is (a CR too): its result is printed even when
  // it holds a line break, as nothing else shares its output.
  Reporter reporter(o.max_errors, false);
  std::string_view operand = o.operand;
  static char storage[Output::kReserveMax];
  char *text = storage + kReadBefore;
  if (kReadBefore + operand.size() + kReadPast <= sizeof storage) {
    std::memcpy(text, operand.data(), operand.size());
    std::uint32_t start = 0;
    auto length = static_cast<std::uint32_t>(operand.size());
    mode.lines(Lines{text, &start, &length, 1, 1}, out, reporter);
  } else { // longer than a block: in pieces, as a stream would
    mode.begin();
    mode.feed(operand);
    mode.end(1, out, reporter);
  }
  return finish(out, reporter.bad_lines() > 0 ? kExitBadInput : 0);
}

} // namespace
} // namespace vorlask5::tool

int main(int argc, char **argv) {
  using namespace vorlask5::tool;
  platform::binary_streams();
  if (!platform::utf8_arguments(argc, argv)) {
    Message().add("cannot read the command line").say();
    return kExitUsage;
  }
  static Output out;
  Parsed parsed = parse_options(argc, argv);
  switch (parsed.action) {
  case Parsed::Action::help:
    out.put(kUsage);
    return finish(out, 0);
  case Parsed::Action::version:
    out.put("vorlask5 ");
    out.put(vorlask5_version());
    out.put("\n");
    return finish(out, 0);
  case Parsed::Action::usage_error: {
    Message m;
    m.add(parsed.error);
    if (parsed.argument != nullptr) {
      m.add(": ").add(parsed.argument);
    }
    m.say();
    static const char kTry[] = "Try 'vorlask5 --help'.\n";
    platform::write_message(kTry, sizeof kTry - 1);
    return kExitUsage;
  }
  case Parsed::Action::run:
    break;
  }
  const int status = run(parsed.options, out);
  // A message that could not be written leaves its news untold.
  return status == 0 && platform::message_failed() ? kExitBadInput : status;
}
