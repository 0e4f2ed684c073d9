// vorlask5 -- texts to code numbers and back from the command line, for one
// operand or for a stream of lines on standard input, in constant memory.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform.h"
#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace {

using Form = vorlask5_form;

// Room for any decoder result in any form.
constexpr std::size_t kResultMax =
    VORLASK5_FORM_MAX(VORLASK5_DESNUMBER5_MAX > VORLASK5_DESNUMBER3_MAX ? VORLASK5_DESNUMBER5_MAX
                                                                        : VORLASK5_DESNUMBER3_MAX);
static_assert(VORLASK5_UTF8_MAX(VORLASK5_DESNUMBER3_MAX) <= kResultMax);

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// One line of help a line of source, with the capacities named.
// clang-format off
const char kUsage[] =
    "usage: vorlask5 COMMAND [OPTIONS] [OPERAND]\n"
    "\n"
    "Commands:\n"
    "  number5 [TEXT]      code number of a text of up to "
    VORLASK5_STRINGIFY(VORLASK5_NUMBER5_CAPACITY) " bytes\n"
    "  number3 [TEXT]      code number of a UTF-8 text of up to "
    VORLASK5_STRINGIFY(VORLASK5_NUMBER3_CAPACITY) " UTF-16 units\n"
    "  desnumber5 [CODE]   the bytes of a code number\n"
    "  desnumber3 [CODE]   the UTF-16 text of a code number, shown as UTF-8\n"
    "\n"
    "Options:\n"
    "  --codes           texts in and out are comma-separated decimal character codes\n"
    "                    (bytes for number5/desnumber5, UTF-16 units for\n"
    "                    number3/desnumber3); an empty operand is the empty text\n"
    "  --escape          texts in and out are in the escape form: printable ASCII as\n"
    "                    itself, \\\\ \\n \\r \\t, and \\xNN for other bytes\n"
    "                    (number5/desnumber5), or UTF-8 with \\uXXXX for control\n"
    "                    characters and lone surrogates (number3/desnumber3)\n"
    "  --keep-cr         in a stream, the CR of a CRLF line end is part of the line\n"
    "  --max-errors N    in a stream, print at most N line messages; the summary\n"
    "                    still comes and conversion goes on\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "  --                end of options; an operand may then start with \"--\"\n"
    "\n"
    "A CODE is a 64-bit integer in the code grammar (README, \"Codes written as\n"
    "text\"): an optional sign, digits with an optional fraction, an optional\n"
    "exponent, and a value that is exactly a whole number, no blanks. So 65, +65,\n"
    "0065, 65., 65.0, .65e2 and 6.5E1 are all 65; 1.5 and 1e19 are errors.\n"
    "\n"
    "Without an operand every line of standard input is one operand (its LF or\n"
    "CRLF end is not part of it) and gives one line of output. A bad line is\n"
    "reported on standard error with its number and gives an empty output line;\n"
    "the last message is then \"N of M lines were bad\" and the exit status 1. In\n"
    "a stream a decoded text holding a line break (code 10 or 13) is a bad line:\n"
    "use --escape or --codes to show it. Usage errors exit with 2; a failed read\n"
    "or write stops the command with status 1.\n";
// clang-format on

enum class Command { number5, number3, desnumber5, desnumber3 };

// Standard output in blocks of a fixed size. A failed write is kept, and
// nothing is written after it; nothing is written at exit either.
class Output {
public:
  // Room for n more bytes, writing the block out first when needed; n <= kSize.
  char *reserve(std::size_t n) {
    if (kSize - used_ < n) {
      flush();
    }
    return buf_ + used_;
  }
  void advance(std::size_t n) { used_ += n; }
  void put(std::string_view s) {
    std::memcpy(reserve(s.size()), s.data(), s.size());
    used_ += s.size();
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
  static constexpr std::size_t kSize = std::size_t{1} << 16;
  char buf_[kSize];
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// One message line for standard error, made in a fixed buffer and written
// with one call.
class Message {
public:
  Message() { add("vorlask5: "); }
  Message &add(std::string_view s) {
    std::size_t n = s.size() < kRoom - used_ ? s.size() : kRoom - used_;
    std::memcpy(buf_ + used_, s.data(), n);
    used_ += n;
    return *this;
  }
  Message &add(std::uint64_t v) {
    char digits[VORLASK5_INT64_TEXT_MAX];
    return add(
        std::string_view(digits, vorlask5_write_int64(static_cast<std::int64_t>(v), digits)));
  }
  void say() {
    buf_[used_] = '\n';
    buf_[used_ + 1] = '\0';
    std::fputs(buf_, stderr);
  }

private:
  static constexpr std::size_t kRoom = 400;
  char buf_[kRoom + 2];
  std::size_t used_ = 0;
};

// Returns nullptr for VORLASK5_OK, else what is wrong.
const char *error_of(vorlask5_status status) {
  return status == VORLASK5_OK ? nullptr : vorlask5_status_text(status);
}

const char kOverLong5[] = "warning: text longer than " VORLASK5_STRINGIFY(
    VORLASK5_NUMBER5_CAPACITY) " characters encodes as 0";
const char kOverLong3[] = "warning: text longer than " VORLASK5_STRINGIFY(
    VORLASK5_NUMBER3_CAPACITY) " UTF-16 units encodes as 0";

// Whether a decoded text holds a CR or LF (in UTF-8 too, only the units 10
// and 13 give those bytes). Looked for in the decoder's own few units rather
// than in the bytes just copied out, which would stall on their stores.
template <typename Unit> bool has_line_break(const Unit *text, std::size_t n) {
  bool found = false;
  for (std::size_t i = 0; i < n; ++i) {
    found |= text[i] == '\n' || text[i] == '\r';
  }
  return found;
}

// What converting one operand gave besides its text.
struct Outcome {
  const char *error = nullptr;   // the operand is bad; the text is empty
  const char *warning = nullptr; // the text is right but worth a word
  bool line_break = false;       // the text holds a CR or LF
};

// Converts one operand given in pieces: begin(), feed() any number of times,
// end().
class Converter {
public:
  Converter(Command command, Form form) : command_(command), form_(form) {}

  void begin() {
    switch (command_) {
    case Command::number5:
      vorlask5_text_reader_init_bytes(&text_, form_, bytes_, sizeof bytes_);
      break;
    case Command::number3:
      vorlask5_text_reader_init_units(&text_, form_, units_, std::size(units_));
      break;
    case Command::desnumber5:
    case Command::desnumber3:
      vorlask5_code_reader_init(&code_);
      break;
    }
  }

  void feed(std::string_view piece) {
    if (command_ == Command::number5 || command_ == Command::number3) {
      vorlask5_text_reader_feed(&text_, piece.data(), piece.size());
    } else {
      vorlask5_code_reader_feed(&code_, piece.data(), piece.size());
    }
  }

  // Converts a whole operand: begin(), feed(operand), end(), with a short
  // path for plain integer codes.
  std::size_t whole(std::string_view operand, char *out, Outcome &outcome) {
    if (command_ == Command::desnumber5 || command_ == Command::desnumber3) {
      outcome = Outcome();
      std::int64_t code = 0;
      outcome.error = error_of(vorlask5_read_code(operand.data(), operand.size(), &code));
      return outcome.error != nullptr ? 0 : decoded(code, out, outcome);
    }
    begin();
    feed(operand);
    return end(out, outcome);
  }

  // Writes the result at out[kResultMax]; returns its length.
  std::size_t end(char *out, Outcome &outcome) {
    outcome = Outcome();
    if (command_ == Command::number5 || command_ == Command::number3) {
      std::size_t n = 0;
      outcome.error = error_of(vorlask5_text_reader_finish(&text_, &n));
      if (outcome.error != nullptr) {
        return 0;
      }
      // The units kept are all an encoder needs: one past the capacity
      // already makes the text over-long.
      if (command_ == Command::number5) {
        return encoded(vorlask5_number5(bytes_, n < sizeof bytes_ ? n : sizeof bytes_),
                       n > VORLASK5_NUMBER5_CAPACITY ? kOverLong5 : nullptr, out, outcome);
      }
      return encoded(vorlask5_number3(units_, n < std::size(units_) ? n : std::size(units_)),
                     n > VORLASK5_NUMBER3_CAPACITY ? kOverLong3 : nullptr, out, outcome);
    }
    std::int64_t code = 0;
    outcome.error = error_of(vorlask5_code_reader_finish(&code_, &code));
    if (outcome.error != nullptr) {
      return 0;
    }
    return decoded(code, out, outcome);
  }

private:
  static std::size_t encoded(std::int64_t code, const char *warning, char *out, Outcome &outcome) {
    outcome.warning = warning;
    return vorlask5_write_int64(code, out);
  }

  std::size_t decoded(std::int64_t code, char *out, Outcome &outcome) const {
    if (command_ == Command::desnumber5) {
      unsigned char text[VORLASK5_DESNUMBER5_MAX];
      std::size_t n = vorlask5_desnumber5(code, text);
      switch (form_) {
      case VORLASK5_FORM_RAW:
        std::memcpy(out, text, n);
        outcome.line_break = has_line_break(text, n);
        return n;
      case VORLASK5_FORM_CODES:
        return vorlask5_write_byte_codes(text, n, out);
      case VORLASK5_FORM_ESCAPE:
        return vorlask5_write_byte_escapes(text, n, out);
      }
    }
    std::uint16_t text[VORLASK5_DESNUMBER3_MAX];
    std::size_t n = vorlask5_desnumber3(code, text);
    switch (form_) {
    case VORLASK5_FORM_RAW:
      break;
    case VORLASK5_FORM_CODES:
      return vorlask5_write_unit_codes(text, n, out);
    case VORLASK5_FORM_ESCAPE:
      return vorlask5_write_unit_escapes(text, n, out);
    }
    std::size_t replaced = 0;
    std::size_t len = vorlask5_utf16_to_utf8_replacing(text, n, out, &replaced);
    outcome.line_break = has_line_break(text, n);
    if (replaced > 0) {
      outcome.warning = "warning: not valid UTF-16, shown with U+FFFD (--escape shows it)";
    }
    return len;
  }

  Command command_;
  Form form_;
  vorlask5_text_reader text_{};
  vorlask5_code_reader code_{};
  unsigned char bytes_[VORLASK5_NUMBER5_CAPACITY + 1] = {};
  std::uint16_t units_[VORLASK5_NUMBER3_CAPACITY + 1] = {};
};

// Line messages of a stream, up to a limit, and the count of bad lines.
class Reporter {
public:
  explicit Reporter(std::uint64_t max_messages) : max_(max_messages) {}

  void line(std::uint64_t number, const char *what) {
    if (shown_ == max_) {
      Message().add("more line messages are not shown (--max-errors ").add(max_).add(")").say();
    }
    if (shown_++ < max_) {
      Message().add("line ").add(number).add(": ").add(what).say();
    }
  }
  void bad() { ++bad_; }
  std::uint64_t bad_lines() const { return bad_; }

private:
  std::uint64_t max_;
  std::uint64_t shown_ = 0;
  std::uint64_t bad_ = 0;
};

const char kLineBreak[] = "the text holds a line break (code 10 or 13): use --escape or --codes";

// Converts every line of standard input with bounded memory: a line is fed
// to the converter in the pieces the reads give. Returns the exit status.
class Stream {
public:
  Stream(Converter &converter, Output &out, Reporter &reporter, bool keep_cr)
      : converter_(converter), out_(out), reporter_(reporter), keep_cr_(keep_cr) {}

  int run() {
    static char buf[std::size_t{1} << 16];
    bool read_failed = false;
    bool drained = false;
    for (;;) {
      // Input that comes slowly (a live feed) gets its results without
      // waiting for a full block: a short read means the next one may wait.
      if (drained && !out_.flush()) {
        break;
      }
      long r = platform::read_input(buf, sizeof buf);
      drained = r >= 0 && static_cast<std::size_t>(r) < sizeof buf;
      if (r < 0) {
        Message().add("reading standard input: ").add(std::strerror(errno)).say();
        read_failed = true; // the line cut off is not converted
        break;
      }
      if (r == 0) {
        if (in_line_) { // a last line without a line end; a CR there is data
          if (cr_held_) {
            cr_held_ = false;
            converter_.feed("\r");
          }
          end_line(nullptr);
        }
        break;
      }
      const char *p = buf;
      const char *end = buf + r;
      while (p < end && !out_.failed()) {
        auto *nl =
            static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (nl == nullptr) {
          piece(std::string_view(p, static_cast<std::size_t>(end - p)), false);
          break;
        }
        piece(std::string_view(p, static_cast<std::size_t>(nl - p)), true);
        p = nl + 1;
      }
      if (out_.failed()) {
        break;
      }
    }
    if (reporter_.bad_lines() > 0 && !out_.failed()) { // a failed write says enough
      Message().add(reporter_.bad_lines()).add(" of ").add(lines_).add(" lines were bad").say();
    }
    return read_failed || reporter_.bad_lines() > 0 ? kExitBadInput : 0;
  }

private:
  // Feeds a piece of the current line; last says the line ends after it.
  void piece(std::string_view s, bool last) {
    if (!in_line_ && last) { // the common case: a whole line in one piece
      if (!keep_cr_ && !s.empty() && s.back() == '\r') {
        s.remove_suffix(1);
      }
      end_line(&s);
      return;
    }
    if (!in_line_) {
      converter_.begin();
      in_line_ = true;
    }
    if (cr_held_) { // a CR at the end of the previous piece
      cr_held_ = false;
      if (!(last && s.empty())) {
        converter_.feed("\r");
      }
    }
    if (!keep_cr_ && !s.empty() && s.back() == '\r') {
      s.remove_suffix(1); // dropped if the line ends here, else held
      cr_held_ = !last;
    }
    converter_.feed(s);
    if (last) {
      end_line(nullptr);
    }
  }

  // Ends the line fed so far, or converts the whole line given.
  void end_line(const std::string_view *whole) {
    in_line_ = false;
    ++lines_;
    char *p = out_.reserve(kResultMax + 1);
    Outcome outcome;
    std::size_t n =
        whole != nullptr ? converter_.whole(*whole, p, outcome) : converter_.end(p, outcome);
    if (outcome.error == nullptr && outcome.line_break) {
      outcome.error = kLineBreak;
    }
    if (outcome.error != nullptr) {
      reporter_.line(lines_, outcome.error);
      reporter_.bad();
      n = 0;
    } else if (outcome.warning != nullptr) {
      reporter_.line(lines_, outcome.warning);
    }
    p[n] = '\n';
    out_.advance(n + 1);
  }

  Converter &converter_;
  Output &out_;
  Reporter &reporter_;
  bool keep_cr_;
  bool in_line_ = false;
  bool cr_held_ = false;
  std::uint64_t lines_ = 0;
};

int usage_error(const char *what, const char *arg) {
  Message m;
  m.add(what);
  if (arg != nullptr) {
    m.add(": ").add(arg);
  }
  m.say();
  std::fputs("Try 'vorlask5 --help'.\n", stderr);
  return kExitUsage;
}

// Writes out what is left and reports a failed write. Returns the exit status.
int finish(Output &out, int status) {
  if (!out.flush()) {
    Message().add("writing standard output: ").add(std::strerror(out.error())).say();
    return kExitBadInput;
  }
  return status;
}

} // namespace

int main(int argc, char **argv) {
  platform::binary_streams();
  if (!platform::utf8_arguments(argc, argv)) {
    Message().add("cannot read the command line").say();
    return kExitUsage;
  }
  static Output out;
  Form form = VORLASK5_FORM_RAW;
  bool codes = false;
  bool escape = false;
  bool keep_cr = false;
  std::uint64_t max_errors = ~std::uint64_t{0};
  bool have_command = false;
  bool options_done = false;
  Command command = Command::number5;
  const char *operand = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!options_done && arg.size() >= 2 && arg.substr(0, 2) == "--") {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "--codes") {
        codes = true;
      } else if (arg == "--escape") {
        escape = true;
      } else if (arg == "--keep-cr") {
        keep_cr = true;
      } else if (arg == "--max-errors") {
        const char *count = i + 1 < argc ? argv[++i] : nullptr;
        std::int64_t n = -1;
        // A count is plain digits; the decimal forms are for codes.
        if (count == nullptr || *count == '\0' ||
            std::strspn(count, "0123456789") != std::strlen(count)) {
          return usage_error("--max-errors needs a count of 0 or more", count);
        }
        if (vorlask5_read_code(count, std::strlen(count), &n) != VORLASK5_OK) {
          return usage_error("--max-errors: the count is too large (at most 9223372036854775807)",
                             count);
        }
        max_errors = static_cast<std::uint64_t>(n);
      } else if (arg == "--help") {
        out.put(kUsage);
        return finish(out, 0);
      } else if (arg == "--version") {
        out.put("vorlask5 ");
        out.put(vorlask5_version());
        out.put("\n");
        return finish(out, 0);
      } else {
        return usage_error("unknown option", argv[i]);
      }
    } else if (!have_command) {
      if (arg == "number5") {
        command = Command::number5;
      } else if (arg == "number3") {
        command = Command::number3;
      } else if (arg == "desnumber5") {
        command = Command::desnumber5;
      } else if (arg == "desnumber3") {
        command = Command::desnumber3;
      } else {
        return usage_error("unknown command", argv[i]);
      }
      have_command = true;
    } else if (operand == nullptr) {
      operand = argv[i];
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
  form = codes ? VORLASK5_FORM_CODES : escape ? VORLASK5_FORM_ESCAPE : VORLASK5_FORM_RAW;
  Converter converter(command, form);
  if (operand == nullptr) {
    Reporter reporter(max_errors);
    int status = Stream(converter, out, reporter, keep_cr).run();
    return finish(out, status);
  }
  // One operand, taken as it is: its result is printed even when it holds a
  // line break, as nothing else shares its output.
  char *p = out.reserve(kResultMax + 1);
  Outcome outcome;
  std::size_t n = converter.whole(operand, p, outcome);
  const char *what = outcome.error != nullptr ? outcome.error : outcome.warning;
  if (what != nullptr) {
    Message().add(what).say();
  }
  p[n] = '\n';
  out.advance(n + 1);
  return finish(out, outcome.error != nullptr ? kExitBadInput : 0);
}
