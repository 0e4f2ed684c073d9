// vorlask5 -- texts to code numbers and back from the command line, for one
// operand or for a stream of lines on standard input.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "numtext/decimal.h"
#include "vorlask5/vorlask5.h"

namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: vorlask5 COMMAND [--codes] [OPERAND]\n"
    "\n"
    "Commands:\n"
    "  number5 [TEXT]      code number of a text of up to 5 bytes\n"
    "  number3 [TEXT]      code number of a UTF-8 text of up to 3 UTF-16 units\n"
    "  desnumber5 [CODE]   the bytes of a code number\n"
    "  desnumber3 [CODE]   the UTF-16 text of a code number, shown as UTF-8\n"
    "\n"
    "Options:\n"
    "  --codes    texts in and out are comma-separated decimal character codes\n"
    "             (bytes for number5/desnumber5, UTF-16 units for number3/desnumber3);\n"
    "             an empty operand is the empty text\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options; an operand may then start with \"--\"\n"
    "\n"
    "desnumber5 prints bytes as they are: a text with a newline in it (code 10)\n"
    "keeps its line only with --codes.\n"
    "\n"
    "Without an operand every line of standard input is one operand (the newline\n"
    "is not part of it) and gives one line of output. A bad line is reported on\n"
    "standard error with its number and gives an empty output line; the exit\n"
    "status is then 1. Usage errors exit with 2.\n";

enum class Command { number5, number3, desnumber5, desnumber3 };

// Output collected in a large buffer and written in big blocks.
class Output {
public:
  ~Output() { flush(); }

  void put(char c) {
    reserve(1);
    buf_[used_++] = c;
  }
  void put(const void *data, std::size_t n) {
    reserve(n);
    std::memcpy(buf_ + used_, data, n);
    used_ += n;
  }
  // Room for n more bytes, flushing first when needed; n <= kSize.
  char *reserve(std::size_t n) {
    if (kSize - used_ < n) {
      flush();
    }
    return buf_ + used_;
  }
  void advance(std::size_t n) { used_ += n; }
  bool failed() const { return failed_; }

  void flush() {
    std::size_t done = 0;
    while (done < used_ && !failed_) {
      ssize_t w = ::write(STDOUT_FILENO, buf_ + done, used_ - done);
      if (w < 0 && errno == EINTR) {
        continue;
      }
      if (w <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<std::size_t>(w);
    }
    used_ = 0;
  }

private:
  static constexpr std::size_t kSize = 1 << 16;
  char buf_[kSize];
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Writes v in decimal at out; returns the length (at most 20).
std::size_t format_int64(std::int64_t v, char *out) {
  std::size_t sign = 0;
  if (v < 0) {
    out[sign++] = '-';
  }
  std::uint64_t a = v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  unsigned n = vorlask5::numtext::count_digits(a);
  vorlask5::numtext::write_digits(a, n, out + sign);
  return sign + n;
}

// Parses a whole operand as a signed 64-bit integer: an optional "-" and
// decimal digits, nothing else, within range.
bool parse_int64(std::string_view s, std::int64_t &value) {
  std::size_t i = 0;
  bool negative = !s.empty() && s[0] == '-';
  if (negative) {
    i = 1;
  }
  if (i == s.size()) {
    return false;
  }
  while (i + 1 < s.size() && s[i] == '0') { // zeros in front do not count
    ++i;
  }
  if (s.size() - i > 19) { // 19 digits always fit in 64 unsigned bits
    return false;
  }
  std::uint64_t a = 0;
  for (; i < s.size(); ++i) {
    unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
    if (d > 9) {
      return false;
    }
    a = a * 10 + d;
  }
  if (a > (negative ? 1ull << 63 : (1ull << 63) - 1)) {
    return false;
  }
  value = static_cast<std::int64_t>(negative ? 0u - a : a);
  return true;
}

// A text of character codes or units: the first `kept` are stored, `length`
// counts them all (an over-long text is still counted to the end).
template <typename Unit, std::size_t Capacity> struct Text {
  Unit units[Capacity];
  std::size_t length = 0;
  void add(Unit u) {
    if (length < Capacity) {
      units[length] = u;
    }
    ++length;
  }
};

// Parses "65,66,67" (or "" for the empty text) with codes up to max.
// Returns nullptr or what is wrong.
template <typename Unit, std::size_t Capacity>
const char *parse_codes(std::string_view s, unsigned max, Text<Unit, Capacity> &text) {
  text.length = 0;
  if (s.empty()) {
    return nullptr;
  }
  std::size_t i = 0;
  for (;;) {
    std::size_t start = i;
    unsigned long code = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      code = code * 10 + static_cast<unsigned>(s[i] - '0');
      if (code > max) {
        return max == 255 ? "code out of range for a byte text (0 to 255)"
                          : "code out of range for a UTF-16 text (0 to 65535)";
      }
      ++i;
    }
    if (i == start) {
      return "not a list of comma-separated decimal codes";
    }
    text.add(static_cast<Unit>(code));
    if (i == s.size()) {
      return nullptr;
    }
    if (s[i] != ',') {
      return "not a list of comma-separated decimal codes";
    }
    ++i;
  }
}

// Decodes strict UTF-8 (no overlong forms, no surrogates, at most U+10FFFF)
// into UTF-16 units. Returns nullptr or what is wrong.
template <std::size_t Capacity>
const char *utf8_to_utf16(std::string_view s, Text<std::uint16_t, Capacity> &text) {
  text.length = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      text.add(b);
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t cp;
    std::uint32_t least;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1Fu, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07u, least = 0x10000;
    } else {
      return "invalid UTF-8";
    }
    if (s.size() - i <= extra) {
      return "invalid UTF-8";
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        return "invalid UTF-8";
      }
      cp = cp << 6 | (c & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return "invalid UTF-8";
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      text.add(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      text.add(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      text.add(static_cast<std::uint16_t>(cp));
    }
    i += extra + 1;
  }
  return nullptr;
}

// Writes units as UTF-8 at out (room for 3 bytes a unit); unpaired
// surrogates become U+FFFD. Returns the length; clean says whether none did.
std::size_t utf16_to_utf8(const std::uint16_t *u, std::size_t n, char *out, bool &clean) {
  char *p = out;
  clean = true;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cp = u[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
      clean = false;
    }
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | cp >> 6);
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | cp >> 12);
      *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | cp >> 18);
      *p++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<std::size_t>(p - out);
}

// Writes a character code (below 100000) in decimal; returns the length.
// Inline and branch-light: code lists write several of these per line.
std::size_t format_code(unsigned v, char *out) {
  std::size_t n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
  for (std::size_t i = n; i > 0; --i) {
    out[i - 1] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return n;
}

template <typename Unit> std::size_t format_codes(const Unit *u, std::size_t n, char *out) {
  std::size_t len = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      out[len++] = ',';
    }
    len += format_code(u[i], out + len);
  }
  return len;
}

// Longest result line: eight byte codes "255," or six units as codes.
constexpr std::size_t kResultMax = 64;

class Converter {
public:
  Converter(Command command, bool codes) : command_(command), codes_(codes) {}

  // Converts one operand and writes its result line, or an empty line and a
  // message naming the input line (0: the command-line operand). Returns
  // false on bad input.
  bool convert(std::string_view operand, std::uint64_t line, Output &out) {
    line_ = line;
    const char *error = nullptr;
    char *p = out.reserve(kResultMax);
    std::size_t n = 0;
    switch (command_) {
    case Command::number5:
      if (codes_) {
        error = parse_codes(operand, 255, bytes_);
        if (error == nullptr) {
          n = encoded(vorlask5_number5(bytes_.units, bytes_.length), bytes_.length, 5, p);
        }
      } else {
        n = encoded(vorlask5_number5(reinterpret_cast<const unsigned char *>(operand.data()),
                                     operand.size()),
                    operand.size(), 5, p);
      }
      break;
    case Command::number3:
      error = codes_ ? parse_codes(operand, 65535, units_) : utf8_to_utf16(operand, units_);
      if (error == nullptr) {
        n = encoded(vorlask5_number3(units_.units, units_.length), units_.length, 3, p);
      }
      break;
    case Command::desnumber5:
    case Command::desnumber3: {
      std::int64_t code = 0;
      if (!parse_int64(operand, code)) {
        error = "not a 64-bit integer";
        break;
      }
      n = decoded(code, p);
      break;
    }
    }
    if (error != nullptr) {
      message(error);
      n = 0;
    }
    p[n] = '\n';
    out.advance(n + 1);
    return error == nullptr;
  }

private:
  std::size_t encoded(std::int64_t code, std::size_t length, std::size_t capacity, char *p) {
    if (length > capacity) {
      char what[80];
      std::snprintf(what, sizeof what, "warning: text longer than %zu characters encodes as 0",
                    capacity);
      message(what);
    }
    return format_int64(code, p);
  }

  std::size_t decoded(std::int64_t code, char *p) {
    if (command_ == Command::desnumber5) {
      unsigned char text[VORLASK5_DESNUMBER5_MAX];
      std::size_t n = vorlask5_desnumber5(code, text);
      if (codes_) {
        return format_codes(text, n, p);
      }
      std::memcpy(p, text, n);
      return n;
    }
    std::uint16_t text[VORLASK5_DESNUMBER3_MAX];
    std::size_t n = vorlask5_desnumber3(code, text);
    if (codes_) {
      return format_codes(text, n, p);
    }
    bool clean = true;
    std::size_t len = utf16_to_utf8(text, n, p, clean);
    if (!clean) {
      message("warning: not valid UTF-16, shown with U+FFFD");
    }
    return len;
  }

  void message(const char *what) const {
    if (line_ == 0) {
      std::fprintf(stderr, "vorlask5: %s\n", what);
    } else {
      std::fprintf(stderr, "vorlask5: line %llu: %s\n", static_cast<unsigned long long>(line_),
                   what);
    }
  }

  Command command_;
  bool codes_;
  std::uint64_t line_ = 0;
  Text<unsigned char, VORLASK5_NUMBER5_CAPACITY> bytes_;
  Text<std::uint16_t, VORLASK5_NUMBER3_CAPACITY> units_;
};

// Converts every line of standard input. Returns the exit status.
int convert_stream(Converter &converter, Output &out) {
  std::vector<char> buf(1 << 20);
  std::size_t have = 0;    // bytes in buf
  std::size_t start = 0;   // first byte of the current line
  std::size_t scanned = 0; // bytes of the current line known to hold no newline
  std::uint64_t line = 0;
  bool bad = false;
  bool eof = false;
  auto one = [&](std::string_view text) { bad = !converter.convert(text, ++line, out) || bad; };
  while (!eof) {
    if (start > 0) { // keep the unfinished line at the front
      std::memmove(buf.data(), buf.data() + start, have - start);
      have -= start;
      scanned -= start;
      start = 0;
    }
    if (have == buf.size()) {
      buf.resize(buf.size() * 2); // a line longer than the buffer
    }
    ssize_t r = ::read(STDIN_FILENO, buf.data() + have, buf.size() - have);
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r < 0) {
      std::fprintf(stderr, "vorlask5: reading standard input: %s\n", std::strerror(errno));
      return kExitBadInput;
    }
    eof = r == 0;
    have += static_cast<std::size_t>(r);
    const char *base = buf.data();
    for (;;) {
      const void *nl = std::memchr(base + scanned, '\n', have - scanned);
      if (nl == nullptr) {
        scanned = have;
        break;
      }
      auto end = static_cast<std::size_t>(static_cast<const char *>(nl) - base);
      one(std::string_view(base + start, end - start));
      start = scanned = end + 1;
    }
  }
  if (start < have) { // a last line without a newline
    one(std::string_view(buf.data() + start, have - start));
  }
  out.flush();
  return bad ? kExitBadInput : 0;
}

int usage_error(const char *what, const char *arg) {
  std::fprintf(stderr, "vorlask5: %s%s%s\nTry 'vorlask5 --help'.\n", what, arg ? ": " : "",
               arg ? arg : "");
  return kExitUsage;
}

} // namespace

int main(int argc, char **argv) {
  bool codes = false;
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
      } else if (arg == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (arg == "--version") {
        std::printf("vorlask5 %s\n", vorlask5_version());
        return 0;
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
  static Output out;
  Converter converter(command, codes);
  int status = 0;
  if (operand != nullptr) {
    status = converter.convert(operand, 0, out) ? 0 : kExitBadInput;
    out.flush();
  } else {
    status = convert_stream(converter, out);
  }
  if (out.failed()) {
    std::fprintf(stderr, "vorlask5: writing standard output: %s\n", std::strerror(errno));
    return kExitBadInput;
  }
  return status;
}
