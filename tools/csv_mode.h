// The command's --csv mode: one column of a CSV file (or standard input)
// converted in place, over the CSV unit of vorlask5/csv.h.
#ifndef VORLASK5_TOOLS_CSV_MODE_H
#define VORLASK5_TOOLS_CSV_MODE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorlask5/csv.h"
#include "vorlask5/textforms.h"

namespace vorlask5::tool::csv_mode {

struct Settings {
  bool on = false;                  // --csv
  const char *given = nullptr;      // the first CSV option given, to refuse it without --csv
  const char *name = nullptr;       // --column
  const char *index_text = nullptr; // --column-index, as given
  std::size_t index = 0;            // from 1; 0 when not given
  bool no_header = false;
  char delimiter = 0;
  bool keep_bad = false;
  const char *bad_rows = nullptr; // --bad-rows FILE
};

// Takes the long option `name` when it is a CSV option, with `value` (from
// "--name=value" or the next argument; nullptr when there is none).
// Returns 0 when it is not one, 1 when it took the option alone, 2 when it
// took the value too, or -1 with error set when the value is missing or wrong
// (-2 when error is whole and names the values itself).
int take_option(std::string_view name, const char *value, Settings &s, const char *&error);

// Checks the settings with the command's own; returns NULL or the usage error.
const char *check(const Settings &s, bool codes, bool keep_cr);

// Converts the file (NULL or "-": standard input) to standard output;
// returns the exit status.
int run(const Settings &s, const char *file, vorlask5_csv_conversion conversion, bool escape,
        vorlask5_errors errors, std::uint64_t max_errors);

} // namespace vorlask5::tool::csv_mode

#endif
