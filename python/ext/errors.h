// Positions in error messages, and the encoders' errors argument.
#ifndef VORLASK5_PYTHON_EXT_ERRORS_H
#define VORLASK5_PYTHON_EXT_ERRORS_H

#include "common.h"

#include <cstddef>

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace vorlask5::py {

// What a number being read stands for: it words the position and the limits.
enum class Role { code, offset, unit, data };

struct Where {
  const char *function;
  Role role;
  int ndim;
  const npy_intp *shape;
  bool scalar; // a single argument, not an element of an array
};

// Writes "element 5", "element (1, 2)" (flat C-order index i of an array of
// more than one dimension), "offsets[5]" or "units[5]".
void describe_position(char *out, std::size_t room, const Where &w, npy_intp i);

// Sets an exception of `type`: "function: element 5 <message>".
[[gnu::format(printf, 4, 5)]] void fail_at(PyObject *type, const Where &w, npy_intp i,
                                           const char *format, ...);

// Adds "function: while reading element 5" as a note to the exception that
// Python code of the caller's (an __index__) raised, keeping its type.
void note_position(const Where &w, npy_intp i);

// The errors argument args[at] (what an encoder does with a text too long
// for a code), by the library's rule; raise when it is absent.
// False with TypeError or ValueError for anything but the three words.
bool errors_of(PyObject *const *args, Py_ssize_t nargs, Py_ssize_t at, const char *function,
               vorlask5_errors *errors);

// errors='null' where the result is an int64 array, which has no place for
// a missing value.
void refuse_null(const char *function, const char *elsewhere);

} // namespace vorlask5::py

#endif
