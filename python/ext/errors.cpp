// Where an error is, in words ("element 5", "offsets[3]"), and the errors
// argument of the encoders.
#include "errors.h"

#include <cstdarg>
#include <cstdio>

namespace vorlask5::py {

// Writes "element 5", "element (1, 2)" (flat C-order index i of an array of
// more than one dimension), "offsets[5]" or "units[5]".
void describe_position(char *out, std::size_t room, const Where &w, npy_intp i) {
  if (w.scalar) {
    std::snprintf(out, room, "the argument");
    return;
  }
  if (w.role != Role::code) {
    std::snprintf(out, room, "%s[%zd]",
                  w.role == Role::offset ? "offsets"
                  : w.role == Role::unit ? "units"
                                         : "data",
                  static_cast<Py_ssize_t>(i));
    return;
  }
  if (w.ndim <= 1) {
    std::snprintf(out, room, "element %zd", static_cast<Py_ssize_t>(i));
    return;
  }
  npy_intp index[NPY_MAXDIMS];
  for (int d = w.ndim - 1; d >= 0; --d) {
    index[d] = w.shape[d] == 0 ? 0 : i % w.shape[d];
    i = w.shape[d] == 0 ? 0 : i / w.shape[d];
  }
  std::size_t at = static_cast<std::size_t>(std::snprintf(out, room, "element ("));
  for (int d = 0; d < w.ndim && at < room; ++d) {
    at += static_cast<std::size_t>(std::snprintf(out + at, room - at, d == 0 ? "%zd" : ", %zd",
                                                 static_cast<Py_ssize_t>(index[d])));
  }
  if (at < room) {
    std::snprintf(out + at, room - at, ")");
  }
}

// Sets an exception of `type`: "function: element 5 <message>".
[[gnu::format(printf, 4, 5)]] void fail_at(PyObject *type, const Where &w, npy_intp i,
                                           const char *format, ...) {
  char position[160];
  describe_position(position, sizeof position, w, i);
  char message[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  PyErr_Format(type, "%s: %s %s", w.function, position, message);
}

struct Note {
  char text[200];
};
Note note_text(const Where &w, const char *position) {
  Note n;
  std::snprintf(n.text, sizeof n.text, "%s: while reading %s", w.function, position);
  return n;
}

// Adds "function: while reading element 5" as a note to the exception that
// Python code of the caller's (an __index__) raised, keeping its type.
void note_position(const Where &w, npy_intp i) {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  char position[160];
  describe_position(position, sizeof position, w, i);
  if (value != nullptr) {
    PyObject *r = PyObject_CallMethod(value, "add_note", "s", note_text(w, position).text);
    Py_XDECREF(r);
    PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
}

// The errors argument args[at] (what an encoder does with a text too long
// for a code), by the library's rule; raise when it is absent.
// False with TypeError or ValueError for anything but the three words.
bool errors_of(PyObject *const *args, Py_ssize_t nargs, Py_ssize_t at, const char *function,
               vorlask5_errors *errors) {
  *errors = VORLASK5_ERRORS_RAISE;
  if (nargs <= at) {
    return true;
  }
  Py_ssize_t length = 0;
  const char *word =
      PyUnicode_Check(args[at]) ? PyUnicode_AsUTF8AndSize(args[at], &length) : nullptr;
  if (word == nullptr ||
      vorlask5_read_errors(word, static_cast<std::size_t>(length), errors) != VORLASK5_OK) {
    PyErr_Clear();
    PyErr_Format(word == nullptr ? PyExc_TypeError : PyExc_ValueError,
                 "%s: errors must be 'raise', 'zero' or 'null', not %R", function, args[at]);
    return false;
  }
  return true;
}

// errors='null' where the result is an int64 array, which has no place for
// a missing value.
void refuse_null(const char *function, const char *elsewhere) {
  PyErr_Format(PyExc_TypeError,
               "%s: errors='null' needs a place for a missing value, which an int64 array has "
               "not: pass errors='zero' (the code 0) or errors='raise'%s",
               function, elsewhere);
}

} // namespace vorlask5::py
