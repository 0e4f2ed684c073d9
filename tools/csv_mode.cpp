// The command's --csv mode: reads its file or standard input in blocks,
// passes them through the CSV unit and writes what it gives; messages name
// the row and column of each bad row, up to --max-errors, then "N of M rows
// were bad". With --bad-rows the input bytes of the header and of the row
// being read are kept (up to kKeptMax), so that each is copied as it came.
#include "csv_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "message.h"
#include "platform.h"

namespace vorlask5::tool::csv_mode {

namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

using tool::Message;

// Input bytes kept for --bad-rows: a row longer than this cannot be copied.
constexpr std::size_t kKeptMax = std::size_t{4} << 20;

// The input from the offset start on, as far as it was read.
struct Kept {
  unsigned char *bytes;
  std::uint64_t start = 0;
  std::size_t length = 0;

  // Drops what lies before from, then appends a block read at offset at.
  void add(const unsigned char *block, std::size_t n, std::uint64_t at, std::uint64_t from) {
    if (from > start) {
      const std::uint64_t drop64 = from - start < length ? from - start : length;
      const auto drop = static_cast<std::size_t>(drop64);
      std::memmove(bytes, bytes + drop, length - drop);
      length -= drop;
      start += drop;
    }
    if (length + n > kKeptMax) { // too long a row: what came before it is lost
      length = 0;
      start = at;
    }
    std::memcpy(bytes + length, block, n);
    length += n;
  }
  // The bytes [from, to) when they are kept.
  bool has(std::uint64_t from, std::uint64_t to) const {
    return from >= start && to <= start + length;
  }
  const char *at(std::uint64_t offset) const {
    return reinterpret_cast<const char *>(bytes + (offset - start));
  }
};

// "--column given twice, a and b: ...", for an option that names the one
// column converted; the last one winning would convert a column not meant.
const char *twice(const char *option, const char *first, const char *second) {
  static char message[VORLASK5_CSV_MESSAGE_MAX];
  std::snprintf(message, sizeof message,
                "%s given twice, %.100s and %.100s: one column is converted at a time", option,
                first, second);
  return message;
}

} // namespace

int take_option(std::string_view name, const char *value, Settings &s, const char *&error) {
  const auto usage = [&error](const char *what) {
    error = what;
    return -1;
  };
  const auto given = [&s, name]() {
    if (s.given == nullptr) {
      s.given = name.data(); // the argument itself, so terminated after the name or at "="
    }
  };
  if (name == "--csv") {
    s.on = true;
    return 1;
  }
  if (name == "--no-header") {
    s.no_header = true;
    given();
    return 1;
  }
  if (name == "--keep-bad") {
    s.keep_bad = true;
    given();
    return 1;
  }
  if (name == "--column") {
    if (value == nullptr) {
      return usage("--column needs the name of a column in the header");
    }
    if (s.name != nullptr && std::strcmp(s.name, value) != 0) {
      error = twice("--column", s.name, value);
      return -2;
    }
    s.name = value;
    given();
    return 2;
  }
  if (name == "--column-index") {
    std::int64_t n = 0;
    if (value == nullptr || *value == '\0' ||
        std::strspn(value, "0123456789") != std::strlen(value) ||
        vorlask5_read_code(value, std::strlen(value), &n) != VORLASK5_OK || n < 1) {
      return usage("--column-index needs a column number, counted from 1");
    }
    if (s.index != 0 && s.index != static_cast<std::size_t>(n)) {
      error = twice("--column-index", s.index_text, value);
      return -2;
    }
    s.index = static_cast<std::size_t>(n);
    s.index_text = value;
    given();
    return 2;
  }
  if (name == "--delimiter") {
    if (value != nullptr && std::strcmp(value, "\\t") == 0) {
      s.delimiter = '\t';
    } else if (value == nullptr || std::strlen(value) != 1 || *value == '"' || *value == '\r' ||
               *value == '\n') {
      return usage("--delimiter needs one character (not a quote or a line break; \\t for a tab)");
    } else {
      s.delimiter = *value;
    }
    given();
    return 2;
  }
  if (name == "--bad-rows") {
    if (value == nullptr || *value == '\0') {
      return usage("--bad-rows needs the file to write the bad rows to");
    }
    s.bad_rows = value;
    given();
    return 2;
  }
  return 0;
}

const char *check(const Settings &s, bool codes, bool keep_cr) {
  static char message[VORLASK5_CSV_MESSAGE_MAX];
  if (!s.on) {
    if (s.given == nullptr) {
      return nullptr;
    }
    const std::size_t n = std::strcspn(s.given, "=");
    std::snprintf(message, sizeof message, "%.*s needs --csv", static_cast<int>(n), s.given);
    return message;
  }
  if (s.name != nullptr && s.index != 0) {
    std::snprintf(message, sizeof message,
                  "choose the column by its name or by its number, not both: --column %.100s "
                  "--column-index %.30s",
                  s.name, s.index_text);
    return message;
  }
  if (s.name == nullptr && s.index == 0) {
    return "--csv needs the column: --column NAME or --column-index N";
  }
  if (s.name != nullptr && s.no_header) {
    std::snprintf(message, sizeof message,
                  "--column %.100s names a column of the header, and --no-header says there is "
                  "none: use --column-index",
                  s.name);
    return message;
  }
  if (codes) {
    return "--csv takes --escape for texts, not --codes";
  }
  if (keep_cr) {
    return "--csv keeps every line end as it is, without --keep-cr";
  }
  return nullptr;
}

int run(const Settings &s, const char *file, vorlask5_csv_conversion conversion, bool escape,
        vorlask5_errors errors, std::uint64_t max_errors) {
  const bool from_file = file != nullptr && std::strcmp(file, "-") != 0;
  if (from_file && !platform::input_from(file)) {
    Message().add(file).add(": ").add(std::strerror(errno)).say();
    return kExitUsage;
  }
  vorlask5_csv_options options{};
  options.conversion = conversion;
  options.name = s.name;
  options.name_length = s.name != nullptr ? std::strlen(s.name) : 0;
  options.index = s.index;
  options.no_header = s.no_header;
  options.escape = escape;
  options.delimiter = s.delimiter;
  static vorlask5_csv csv;
  const char *what = vorlask5_csv_init(&csv, &options);
  if (what == nullptr) {
    what = vorlask5_csv_set(&csv, VORLASK5_CSV_BAD_CELLS,
                            s.keep_bad ? VORLASK5_CSV_KEEP : VORLASK5_CSV_EMPTY);
  }
  if (what == nullptr) {
    what = vorlask5_csv_set(&csv, VORLASK5_CSV_TOO_LONG, errors);
  }
  if (what == nullptr) {
    what = vorlask5_csv_set(&csv, VORLASK5_CSV_HEADER, VORLASK5_CSV_HEADER_CHECKED);
  }
  if (what != nullptr) {
    Message().add(what).say();
    return kExitUsage;
  }
  // Writing the file being read would destroy the input before it is read.
  const char *input = from_file ? file : "standard input";
  if (s.bad_rows != nullptr && platform::is_input(s.bad_rows)) {
    Message()
        .add("--bad-rows ")
        .add(s.bad_rows)
        .add(" is also the input (")
        .add(input)
        .add("): name another file for the bad rows")
        .say();
    return kExitUsage;
  }
  if (platform::is_input(nullptr)) {
    Message()
        .add("the output is also the input (")
        .add(input)
        .add("): write the output to another file")
        .say();
    return kExitUsage;
  }
  int bad_fd = -1;
  if (s.bad_rows != nullptr && (bad_fd = platform::create_file(s.bad_rows)) < 0) {
    Message().add(s.bad_rows).add(": ").add(std::strerror(errno)).say();
    return kExitUsage;
  }
  const auto bad_write = [&s, &bad_fd](const char *data, std::size_t n) {
    if (bad_fd >= 0 && !platform::write_file(bad_fd, data, n)) {
      Message().add("writing ").add(s.bad_rows).add(": ").add(std::strerror(errno)).say();
      return false;
    }
    return true;
  };
  static unsigned char kept_bytes[kKeptMax];
  Kept kept{kept_bytes};
  // The output until the header is known good.
  static unsigned char held[kKeptMax];
  std::size_t held_length = 0;
  bool header_known = s.no_header;
  bool header_done = s.no_header; // the header is in the bad-rows file, or there is none
  static unsigned char in[std::size_t{1} << 16];
  static unsigned char out[std::size_t{1} << 16];
  char message[VORLASK5_CSV_MESSAGE_MAX];
  std::uint64_t shown = 0, read_total = 0, lost = 0;
  std::size_t have = 0, at = 0;
  bool last = false;
  int status = 0;
  for (;;) {
    if (at == have && !last) {
      const long r = platform::read_input(reinterpret_cast<char *>(in), sizeof in);
      if (r < 0) {
        Message()
            .add(from_file ? file : "standard input")
            .add(": ")
            .add(std::strerror(errno))
            .say();
        status = kExitBadInput; // what was read is written; the rest is not converted
        break;
      }
      have = static_cast<std::size_t>(r);
      at = 0;
      last = r == 0;
      if (bad_fd >= 0) {
        std::uint64_t header_end = 0, row_start = 0;
        vorlask5_csv_positions(&csv, &header_end, &row_start);
        kept.add(in, have, read_total, header_done ? row_start : 0);
      }
      read_total += have;
    }
    std::size_t used = 0, written = 0;
    const vorlask5_csv_status st =
        vorlask5_csv_convert(&csv, in + at, have - at, &used, out, sizeof out, &written, last);
    at += used;
    // A header longer than the unit holds is held here until it is known
    // good, so that a failed one writes nothing.
    if (!header_known && st == VORLASK5_CSV_FAILED) {
      written = 0;
    } else if (!header_known) {
      std::uint64_t header_end = 0, row_start = 0;
      vorlask5_csv_positions(&csv, &header_end, &row_start);
      if (written > 0 && held_length + written <= kKeptMax) {
        std::memcpy(held + held_length, out, written);
        held_length += written;
        written = 0;
      }
      if (header_end > 0 || written > 0) { // known good, or too long to hold
        header_known = true;
        if (held_length > 0 &&
            !platform::write_output(reinterpret_cast<char *>(held), held_length)) {
          Message().add("writing standard output: ").add(std::strerror(errno)).say();
          status = kExitBadInput;
          break;
        }
      }
    }
    if (written > 0 && !platform::write_output(reinterpret_cast<char *>(out), written)) {
      Message().add("writing standard output: ").add(std::strerror(errno)).say();
      status = kExitBadInput;
      break;
    }
    if (!header_done) {
      std::uint64_t header_end = 0, row_start = 0;
      vorlask5_csv_positions(&csv, &header_end, &row_start);
      if (header_end > 0 && st != VORLASK5_CSV_FAILED) {
        header_done = true;
        if (bad_fd >= 0 && !kept.has(0, header_end)) {
          Message().add("the header row is longer than 4 MiB: --bad-rows has no header").say();
        } else if (bad_fd >= 0 && !bad_write(kept.at(0), static_cast<std::size_t>(header_end))) {
          status = kExitBadInput;
          break;
        }
      }
    }
    if (st == VORLASK5_CSV_BAD) {
      vorlask5_csv_problem p;
      vorlask5_csv_problem_get(&csv, &p);
      if (shown == max_errors) {
        Message()
            .add("more row messages are not shown (--max-errors ")
            .add(max_errors)
            .add(")")
            .say();
      }
      if (shown++ < max_errors) {
        vorlask5_csv_message(&csv, message);
        Message().add(message).say();
      }
      if (bad_fd >= 0) {
        if (!kept.has(p.row_start, p.row_end)) {
          ++lost;
          Message()
              .add("row ")
              .add(p.row)
              .add(" is longer than 4 MiB: it is not in --bad-rows")
              .say();
        } else if (!bad_write(kept.at(p.row_start),
                              static_cast<std::size_t>(p.row_end - p.row_start))) {
          status = kExitBadInput;
          break;
        }
      }
    } else if (st == VORLASK5_CSV_FAILED) {
      vorlask5_csv_message(&csv, message);
      Message().add(message).say();
      status = kExitBadInput;
      break;
    } else if (st == VORLASK5_CSV_DONE) {
      break;
    }
  }
  if (bad_fd >= 0 && !platform::close_file(bad_fd)) {
    Message().add("writing ").add(s.bad_rows).add(": ").add(std::strerror(errno)).say();
    status = kExitBadInput;
  }
  if (status != 0) {
    return status;
  }
  std::uint64_t rows = 0, bad = 0;
  vorlask5_csv_counts(&csv, &rows, &bad);
  if (bad > 0) {
    vorlask5_csv_summary(&csv, message);
    Message().add(message).say();
    return kExitBadInput;
  }
  return lost > 0 ? kExitBadInput : 0;
}

} // namespace vorlask5::tool::csv_mode
