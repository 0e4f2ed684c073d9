// Fuzz target: the CSV unit of csv.h on arbitrary files. The first byte
// picks the conversion, the escape form, the header and the delimiter, the
// second the column and how to cut input and output, the third the settings
// of vorlask5_csv_set. A file must give the
// same bytes and the same reports whole and in pieces; reports come in row
// order with byte ranges inside the input; a failed header leaves a prefix
// of the input; and nothing is read or written outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vorlask5/csv.h"

namespace {

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

struct Report {
  std::uint64_t row, start, end;
  std::size_t column;
  std::string message;
  bool operator==(const Report &o) const {
    return row == o.row && start == o.start && end == o.end && column == o.column &&
           message == o.message;
  }
};

struct Result {
  std::string out;
  std::vector<Report> reports;
  vorlask5_csv_status end;
  std::uint64_t rows = 0, bad = 0;
};

Result run(const vorlask5_csv_options &options, unsigned settings, const unsigned char *data,
           std::size_t size, std::size_t piece, std::size_t room) {
  vorlask5_csv csv;
  check(vorlask5_csv_init(&csv, &options) == nullptr);
  check(vorlask5_csv_set(&csv, VORLASK5_CSV_BAD_CELLS, static_cast<int>(settings & 1)) == nullptr);
  check(vorlask5_csv_set(&csv, VORLASK5_CSV_TOO_LONG, static_cast<int>((settings >> 1) % 3)) ==
        nullptr);
  check(vorlask5_csv_set(&csv, VORLASK5_CSV_HEADER, static_cast<int>((settings >> 3) & 1)) ==
        nullptr);
  Result r{};
  std::vector<unsigned char> out(room);
  std::size_t at = 0;
  for (;;) {
    const std::size_t n = size - at < piece ? size - at : piece;
    // An exact copy, so that the sanitizers see a read past the piece.
    std::vector<unsigned char> in(data + at, data + at + n);
    std::size_t used = 0, written = 0;
    const vorlask5_csv_status st =
        vorlask5_csv_convert(&csv, in.data(), n, &used, out.data(), room, &written, at + n == size);
    check(used <= n && written <= room);
    r.out.append(reinterpret_cast<const char *>(out.data()), written);
    at += used;
    if (st == VORLASK5_CSV_BAD || st == VORLASK5_CSV_FAILED) {
      vorlask5_csv_problem p;
      vorlask5_csv_problem_get(&csv, &p);
      char message[VORLASK5_CSV_MESSAGE_MAX];
      check(vorlask5_csv_message(&csv, message) < sizeof message);
      r.reports.push_back({p.row, p.row_start, p.row_end, p.column, message});
    }
    if (st == VORLASK5_CSV_DONE || st == VORLASK5_CSV_FAILED) {
      r.end = st;
      break;
    }
    check(st != VORLASK5_CSV_INPUT || used == n);
  }
  vorlask5_csv_counts(&csv, &r.rows, &r.bad);
  return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  const unsigned pick = data[0];
  const unsigned cut = data[1];
  const unsigned settings = data[2];
  data += 3;
  size -= 3;
  static const char kDelimiters[] = {',', ';', '\t', '|'};
  vorlask5_csv_options options{};
  options.conversion = static_cast<int>(pick & 3);
  options.escape = (pick >> 2) & 1;
  options.no_header = (pick >> 3) & 1;
  options.delimiter = kDelimiters[(pick >> 4) & 3];
  options.index = 1 + (cut & 3);
  if ((pick >> 6) & 1 && !options.no_header) { // by the name "c"
    options.name = "c";
    options.name_length = 1;
  }

  const Result whole = run(options, settings, data, size, size + 1, 1 << 16);
  const Result cut_up =
      run(options, settings, data, size, 1 + ((cut >> 2) & 7), 1 + ((cut >> 5) & 7));
  check(whole.out == cut_up.out && whole.reports == cut_up.reports && whole.end == cut_up.end &&
        whole.rows == cut_up.rows && whole.bad == cut_up.bad);

  std::uint64_t last_row = 0, last_end = 0;
  for (const Report &p : whole.reports) {
    check(p.row > last_row && p.start >= last_end && p.start <= p.end && p.end <= size);
    last_row = p.row;
    last_end = p.end;
  }
  if (whole.end == VORLASK5_CSV_FAILED) {
    // Only the header went out, as it came; nothing of a short one held to be checked.
    check(whole.out.size() <= size && std::memcmp(whole.out.data(), data, whole.out.size()) == 0);
    check(!((settings >> 3) & 1) || whole.out.empty() ||
          whole.out.size() >= VORLASK5_CSV_HEADER_HOLD_MAX);
    check(whole.reports.size() == 1 && whole.rows == 0);
  } else {
    check(whole.bad == whole.reports.size() && whole.bad <= whole.rows);
  }
  return 0;
}
