// Codes in: numbers of every Python and numpy kind read as int64 codes,
// offsets or units.
#ifndef VORLASK5_PYTHON_EXT_CODES_H
#define VORLASK5_PYTHON_EXT_CODES_H

#include "errors.h"

#include <cstdint>

namespace vorlask5::py {

// What a decoder says of a missing value (NaN, None, pd.NA) where a code
// should be: pandas writes NaN for an empty cell of a float64 column.
inline constexpr const char *kMissingCode =
    "is a missing value (%s); use an Int64 column for NA out (column.astype(\"Int64\")), "
    "or drop missing values first";

// The name of a missing value, or NULL for anything else.
const char *missing_name(PyObject *obj);

// Stores the code of one Python object: an int (or anything with __index__)
// within int64, or a float by the float rule. A bool is no code: True and
// np.True_ alike are refused.
bool code_of_object(PyObject *item, const Where &w, npy_intp i, std::int64_t *code);

bool is_numpy_scalar_number(PyObject *obj);
bool is_code_scalar(PyObject *obj);

// A list or tuple whose items are read one at a time. Between two reads the
// caller's code may run (an __index__), which may change a list: its size is
// checked before each read, and an item is held while it is used.
struct Sequence {
  PyObject *seq = nullptr; // from PySequence_Fast: a list or a tuple
  npy_intp n = 0;

  ~Sequence() { Py_XDECREF(seq); }
  bool open(PyObject *obj) {
    seq = PySequence_Fast(obj, "");
    if (seq == nullptr) {
      return false;
    }
    n = PySequence_Fast_GET_SIZE(seq);
    return true;
  }
  // Whether the sequence still has the size it had at the start; sets
  // RuntimeError otherwise. `i` is the element about to be read.
  bool same_size(const Where &w, npy_intp i) const;
  // Returns a new reference to item i, or NULL with RuntimeError when the
  // size has changed.
  PyObject *item(const Where &w, npy_intp i) const {
    return same_size(w, i) ? Py_NewRef(PySequence_Fast_GET_ITEM(seq, i)) : nullptr;
  }
};

// Refuses what is not a sequence of values even though Python can iterate
// it: a mapping would give its keys and a set no order.
bool refuse_unordered(PyObject *obj, const char *function, const char *what);

// A numpy.ma masked array is an ndarray whose data under the mask is no
// value: a masked element is refused, as the buffers refuse an NA, instead
// of being read as whatever lies there. True with the exception set.
bool refuse_masked(PyObject *obj, const Where &w);

// Returns a C-contiguous int64 array of the numbers in obj (a numpy array of
// any shape, or a sequence): obj itself when it already is one, which may
// then change under us and must be read a chunk at a time into a private
// copy. NULL with an exception naming the first bad element.
PyArrayObject *codes_array(PyObject *obj, const char *function, Role role);

} // namespace vorlask5::py

#endif
