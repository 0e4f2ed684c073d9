// The command's --csv mode: reads standard input in blocks, passes them
// through the CSV unit and writes what it gives; messages name the row and
// column of each bad row, up to --max-errors, then "N of M rows were bad".
#include "csv_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform.h"
#include "vorlask5/textforms.h"

namespace vorlask5::csv_mode {

namespace {

void say(const char *a, const char *b = "") {
  std::fprintf(stderr, "vorlask5: %s%s\n", a, b);
}

} // namespace

int take_option(int argc, char **argv, int &i, Settings &s, const char *&error) {
  // Every refusal goes through this lambda, so error is set on each path that returns -1 and stays
  // untouched when the result is 0 or 1.
  const auto usage = [&error](const char *what) {
    error = what;
    return -1;
  };
  const std::string_view arg = argv[i];
  // Null when argv[i] is the last argument, so each option that takes a value tests it before
  // looking inside.
  const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
  if (arg == "--csv") {
    s.on = true;
    return 1;
  }
  if (arg == "--no-header") {
    s.no_header = s.given = true;
    return 1;
  }
  if (arg == "--column") {
    if (value == nullptr) {
      return usage("--column needs the name of a column in the header");
    }
    s.name = value;
    s.given = true;
    ++i;
    return 1;
  }
  if (arg == "--column-index") {
    std::int64_t n = 0;
    // Plain digits alone reach vorlask5_read_code, so "-1", "+1" and "1e3" are refused before it.
    // The test n < 1 refuses 0, which Settings keeps for "not given".
    if (value == nullptr || *value == '\0' ||
        std::strspn(value, "0123456789") != std::strlen(value) ||
        vorlask5_read_code(value, std::strlen(value), &n) != VORLASK5_OK || n < 1) {
      return usage("--column-index needs a column number, counted from 1");
    }
    s.index = static_cast<std::size_t>(n);
    s.given = true;
    ++i;
    return 1;
  }
  if (arg == "--delimiter") {
    // The two characters \t typed as text mean a tab. They must be matched before the length test
    // below, which accepts exactly one character and so also refuses an empty value.
    if (value != nullptr && std::strcmp(value, "\\t") == 0) {
      s.delimiter = '\t';
    } else if (value == nullptr || std::strlen(value) != 1 || *value == '"' || *value == '\r' ||
               *value == '\n') {
      return usage("--delimiter needs one character (not a quote or a line break; \\t for a tab)");
    } else {
      s.delimiter = *value;
    }
    s.given = true;
    ++i;
    return 1;
  }
  return 0;
}

const char *check(const Settings &s, bool operand, bool codes, bool keep_cr) {
  if (!s.on) {
    return s.given ? "--column, --column-index, --no-header and --delimiter need --csv" : nullptr;
  }
  // The two sides are equal when both options were given or neither was, so this one test refuses
  // both cases.
  if ((s.name != nullptr) == (s.index != 0)) {
    return "--csv needs one of --column NAME and --column-index N";
  }
  if (s.name != nullptr && s.no_header) {
    return "--column names a column of the header: with --no-header use --column-index";
  }
  if (operand) {
    return "--csv reads standard input and takes no operand";
  }
  if (codes) {
    return "--csv takes --escape for texts, not --codes";
  }
  if (keep_cr) {
    return "--csv keeps every line end as it is, without --keep-cr";
  }
  return nullptr;
}

int run(const Settings &s, vorlask5_csv_conversion conversion, bool escape,
        std::uint64_t max_errors) {
  vorlask5_csv_options options{};
  options.conversion = conversion;
  options.name = s.name;
  options.name_length = s.name != nullptr ? std::strlen(s.name) : 0;
  options.index = s.index;
  options.no_header = s.no_header;
  options.escape = escape;
  options.delimiter = s.delimiter;
  // Static, like the two 64 KiB buffers below, to keep them off the stack. Calls of run share
  // them, so two calls must not overlap.
  static vorlask5_csv csv;
  if (const char *what = vorlask5_csv_init(&csv, &options)) {
    say(what);
    return 2;
  }
  static unsigned char in[std::size_t{1} << 16];
  static unsigned char out[std::size_t{1} << 16];
  char message[VORLASK5_CSV_MESSAGE_MAX];
  std::uint64_t shown = 0;
  std::size_t have = 0, at = 0;
  bool last = false;
  for (;;) {
    // in[at..have) is input not yet taken, and a new block may overwrite it only when it is used
    // up. A short read is not the end; a read of 0 bytes is, and convert is then called with no
    // input and last set until it reports DONE or FAILED.
    if (at == have && !last) {
      const long r = platform::read_input(reinterpret_cast<char *>(in), sizeof in);
      if (r < 0) {
        say("reading standard input: ", std::strerror(errno));
        return 1; // what was read is written; the rest is not converted
      }
      have = static_cast<std::size_t>(r);
      at = 0;
      last = r == 0;
    }
    std::size_t used = 0, written = 0;
    const vorlask5_csv_status st =
        vorlask5_csv_convert(&csv, in + at, have - at, &used, out, sizeof out, &written, last);
    at += used;
    // Output goes out before the status is looked at, so what was converted ahead of a failure is
    // still written.
    if (written > 0 && !platform::write_output(reinterpret_cast<char *>(out), written)) {
      say("writing standard output: ", std::strerror(errno));
      return 1;
    }
    if (st == VORLASK5_CSV_BAD) {
      // With max_errors 2, the first two bad rows get messages, the third gets this note, and
      // later ones are silent. shown goes on counting below, so it equals the limit once.
      if (shown == max_errors) {
        std::fprintf(stderr, "vorlask5: more row messages are not shown (--max-errors %llu)\n",
                     static_cast<unsigned long long>(max_errors));
      }
      if (shown++ < max_errors) {
        vorlask5_csv_message(&csv, message);
        say(message);
      }
    } else if (st == VORLASK5_CSV_FAILED) {
      vorlask5_csv_message(&csv, message);
      say(message);
      return 1;
    } else if (st == VORLASK5_CSV_DONE) {
      break;
    }
  }
  std::uint64_t rows = 0, bad = 0;
  vorlask5_csv_counts(&csv, &rows, &bad);
  // Bad rows do not stop the loop; they turn the exit status to 1 here, after all the output is
  // written.
  if (bad > 0) {
    vorlask5_csv_summary(&csv, message);
    say(message);
    return 1;
  }
  return 0;
}

} // namespace vorlask5::csv_mode
