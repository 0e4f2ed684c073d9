// The command's --csv mode: one column of a CSV on standard input converted
// in place, over the CSV unit of vorlask5/csv.h.
#ifndef VORLASK5_TOOLS_CSV_MODE_H
#define VORLASK5_TOOLS_CSV_MODE_H

#include <cstddef>
#include <cstdint>

#include "vorlask5/csv.h"

namespace vorlask5::csv_mode {

struct Settings {
  bool on = false;    // --csv
  bool given = false; // any CSV option, to refuse them without --csv
  const char *name = nullptr;
  std::size_t index = 0; // from 1; 0 when not given
  bool no_header = false;
  char delimiter = 0;
};

// Takes argv[i] when it is a CSV option (and its value, moving i past it).
// Returns 1 when it took it, 0 when it is not one, or -1 with error set when
// its value is missing or wrong (argv[i + 1], when there is one).
int take_option(int argc, char **argv, int &i, Settings &s, const char *&error);

// Checks the settings with the command's own; returns NULL or the usage error.
const char *check(const Settings &s, bool operand, bool codes, bool keep_cr);

// Converts standard input to standard output; returns the exit status.
int run(const Settings &s, vorlask5_csv_conversion conversion, bool escape,
        std::uint64_t max_errors);

} // namespace vorlask5::csv_mode

#endif
