// The CPython face of the library: converts Python and numpy values to the
// C API's arrays, calls its batch forms (with the GIL released where no
// Python object is touched), and turns the results back into Python objects.
// No conversion rule lives here. The engine is written once over a kind
// (Bytes for number5/desnumber5, Units for number3/desnumber3).
//
// What the caller hands in may change while we work: an __index__ may edit
// the list it sits in, and another thread may write an array whose memory we
// read with the GIL released. So sequences are read item by item with their
// size checked, and arrays are read a chunk at a time into a private copy
// that is checked and then used.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORLASK5_PYTHON_AVX2 1
#include <immintrin.h>
#endif

#include "vorlask5/kinds.h"
#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace {

// Items per chunk: what is gathered or made a chunk at a time stays in the
// first-level cache.
constexpr npy_intp kChunk = 1024;
// Offsets per private copy checked before use: small enough that reading the
// caller's offsets overlaps the work on the copy (256 and 512 measured best
// at 10^7 texts; 1024 is a tenth slower).
constexpr npy_intp kOffsetsChunk = 256;

// ---- positions in error messages -------------------------------------------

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

// ---- codes in ----------------------------------------------------------------

// 2^53: from there on a float may already have been rounded.
constexpr npy_longdouble kTwo53 = 9007199254740992.0L;

// The wording of the limits for each role.
const char *range_text(Role role) {
  switch (role) {
  case Role::code:
    return "is outside the 64-bit code range";
  case Role::offset:
    return "is outside the range of an offset (int64)";
  case Role::unit:
    return "is outside 0 to 65535";
  case Role::data:
    return "is outside 0 to 255";
  }
  return "";
}

// A float that the float rule refuses as possibly rounded: its value and the
// exact route.
constexpr const char *kInexact =
    "(%.17g) is a float of magnitude 2**53 or more, which may have been rounded already: %s";
constexpr const char *kInexactLong =
    "(%.21Lg) is a float of magnitude 2**53 or more, which may have been rounded already: %s";

const char *exact_route(Role role) {
  return role == Role::code ? "pass such codes as integers (an int64 array, a pandas Int64 column)"
                            : "pass them as integers (an int64 array)";
}

// What a decoder says of a missing value (NaN, None, pd.NA) where a code
// should be: pandas writes NaN for an empty cell of a float64 column.
constexpr const char *kMissingCode =
    "is a missing value (%s); use an Int64 column for NA out (column.astype(\"Int64\")), "
    "or drop missing values first";

// The name of a missing value, or NULL for anything else.
const char *missing_name(PyObject *obj) {
  if (obj == Py_None) {
    return "None";
  }
  if (PyFloat_Check(obj) && std::isnan(PyFloat_AS_DOUBLE(obj))) {
    return "NaN";
  }
  // pd.NA, known by its type's name: pandas is not imported for it.
  return std::strcmp(Py_TYPE(obj)->tp_name, "pandas._libs.missing.NAType") == 0 ? "pd.NA" : nullptr;
}

// Stores d in *code by the library's float rule: whole and of magnitude
// below 2^53. Sets ValueError (NaN, not whole, 2^53 or more) or
// OverflowError (infinite) otherwise.
bool code_of_double(double d, const Where &w, npy_intp i, std::int64_t *code) {
  switch (vorlask5_code_from_double(d, code)) {
  case VORLASK5_OK:
    return true;
  case VORLASK5_CODE_NOT_FINITE:
    if (std::isnan(d) && w.role == Role::code) {
      fail_at(PyExc_ValueError, w, i, kMissingCode, "NaN");
    } else if (std::isnan(d)) {
      fail_at(PyExc_ValueError, w, i, "is NaN, not an integer");
    } else {
      fail_at(PyExc_OverflowError, w, i, "(%g) %s", d, range_text(w.role));
    }
    return false;
  case VORLASK5_CODE_NOT_WHOLE:
    fail_at(PyExc_ValueError, w, i, "(%.17g) is not a whole number", d);
    return false;
  default: // VORLASK5_CODE_INEXACT
    fail_at(PyExc_ValueError, w, i, kInexact, d, exact_route(w.role));
    return false;
  }
}

// The same for numpy's long double, read exactly: below 2^53 every whole
// value is a double, and a value that is not a double is not whole there.
bool code_of_long_double(npy_longdouble x, const Where &w, npy_intp i, std::int64_t *code) {
  if (std::isnan(x) || std::isinf(x)) {
    return code_of_double(static_cast<double>(x), w, i, code);
  }
  if (x != std::trunc(x)) {
    fail_at(PyExc_ValueError, w, i, "(%.21Lg) is not a whole number", static_cast<long double>(x));
    return false;
  }
  if (!(std::fabs(x) < kTwo53)) {
    fail_at(PyExc_ValueError, w, i, kInexactLong, static_cast<long double>(x), exact_route(w.role));
    return false;
  }
  return code_of_double(static_cast<double>(x), w, i, code);
}

// Stores the value of a Python int within int64.
bool code_of_long(PyObject *integer, const Where &w, npy_intp i, std::int64_t *code) {
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(integer, &overflow);
  if (overflow != 0) {
    PyObject *repr = PyObject_Repr(integer);
    const char *text = repr == nullptr ? nullptr : PyUnicode_AsUTF8(repr);
    if (text == nullptr) {
      PyErr_Clear();
    }
    fail_at(PyExc_OverflowError, w, i, "(%.60s) %s", text == nullptr ? "?" : text,
            range_text(w.role));
    Py_XDECREF(repr);
    return false;
  }
  if (v == -1 && PyErr_Occurred()) {
    return false;
  }
  *code = v;
  return true;
}

bool is_bool(PyObject *obj) {
  return PyBool_Check(obj) || PyArray_IsScalar(obj, Bool);
}

// Stores the code of one Python object: an int (or anything with __index__)
// within int64, or a float by the float rule. A bool is no code: True and
// np.True_ alike are refused.
bool code_of_object(PyObject *item, const Where &w, npy_intp i, std::int64_t *code) {
  if (PyLong_CheckExact(item)) {
    return code_of_long(item, w, i, code);
  }
  if (is_bool(item)) {
    fail_at(PyExc_TypeError, w, i, "is a bool, not an integer");
    return false;
  }
  if (PyFloat_Check(item)) { // np.float64 too
    return code_of_double(PyFloat_AS_DOUBLE(item), w, i, code);
  }
  if (PyArray_IsScalar(item, LongDouble)) {
    npy_longdouble x;
    PyArray_ScalarAsCtype(item, &x);
    return code_of_long_double(x, w, i, code);
  }
  if (PyArray_IsScalar(item, Floating)) { // float16, float32: exact as doubles
    double d = 0;
    PyArray_Descr *as = PyArray_DescrFromType(NPY_DOUBLE);
    PyArray_CastScalarToCtype(item, &d, as);
    Py_DECREF(as);
    return code_of_double(d, w, i, code);
  }
  if (PyLong_Check(item) || (PyIndex_Check(item) && !PyComplex_Check(item))) {
    // __index__ is the caller's code and may do anything, even drop the last
    // other reference to item.
    Py_INCREF(item);
    PyObject *integer = PyNumber_Index(item);
    Py_DECREF(item);
    if (integer == nullptr) {
      note_position(w, i);
      return false;
    }
    const bool ok = code_of_long(integer, w, i, code);
    Py_DECREF(integer);
    return ok;
  }
  if (const char *missing = missing_name(item); missing != nullptr && w.role == Role::code) {
    fail_at(PyExc_TypeError, w, i, kMissingCode, missing);
    return false;
  }
  fail_at(PyExc_TypeError, w, i, "is of type %s, not an integer", Py_TYPE(item)->tp_name);
  return false;
}

bool is_numpy_scalar_number(PyObject *obj) {
  return PyArray_IsScalar(obj, Number) || PyArray_IsScalar(obj, Bool);
}

bool is_code_scalar(PyObject *obj) {
  return PyLong_Check(obj) || PyFloat_Check(obj) || PyBool_Check(obj) ||
         is_numpy_scalar_number(obj);
}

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
  bool same_size(const Where &w, npy_intp i) const {
    const npy_intp now = PySequence_Fast_GET_SIZE(seq);
    if (now != n) {
      PyErr_Format(PyExc_RuntimeError,
                   "%s: the sequence changed size while it was read (from %zd to %zd items, "
                   "before element %zd)",
                   w.function, static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(now),
                   static_cast<Py_ssize_t>(i));
      return false;
    }
    return true;
  }
  // Returns a new reference to item i, or NULL with RuntimeError when the
  // size has changed.
  PyObject *item(const Where &w, npy_intp i) const {
    return same_size(w, i) ? Py_NewRef(PySequence_Fast_GET_ITEM(seq, i)) : nullptr;
  }
};

// Refuses what is not a sequence of values even though Python can iterate
// it: a mapping would give its keys and a set no order.
bool refuse_unordered(PyObject *obj, const char *function, const char *what) {
  if (PyDict_Check(obj) || PyAnySet_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "%s: expected %s, not %s", function, what, Py_TYPE(obj)->tp_name);
    return true;
  }
  return false;
}

// A numpy.ma masked array is an ndarray whose data under the mask is no
// value: a masked element is refused, as the buffers refuse an NA, instead
// of being read as whatever lies there. True with the exception set.
bool refuse_masked(PyObject *obj, const Where &w) {
  if (PyArray_CheckExact(obj)) {
    return false;
  }
  PyObject *ma = PyImport_ImportModule("numpy.ma");
  PyObject *type = ma == nullptr ? nullptr : PyObject_GetAttrString(ma, "MaskedArray");
  const int masked = type == nullptr ? -1 : PyObject_IsInstance(obj, type);
  Py_XDECREF(type);
  PyObject *mask = masked == 1 ? PyObject_CallMethod(ma, "getmaskarray", "O", obj) : nullptr;
  Py_XDECREF(ma);
  if (masked != 1) {
    return masked < 0;
  }
  auto *flags = reinterpret_cast<PyArrayObject *>(
      mask == nullptr ? nullptr : PyArray_FROMANY(mask, NPY_BOOL, 0, 0, NPY_ARRAY_C_CONTIGUOUS));
  Py_XDECREF(mask);
  if (flags == nullptr) {
    return true;
  }
  const auto *set = static_cast<const npy_bool *>(PyArray_DATA(flags));
  npy_intp first = -1;
  for (npy_intp i = 0, n = PyArray_SIZE(flags); i < n && first < 0; ++i) {
    first = set[i] ? i : -1;
  }
  Py_DECREF(flags);
  if (first >= 0) {
    fail_at(PyExc_ValueError, w, first,
            "is masked, which is no value: fill or drop masked values first (a.filled(...), "
            "a.compressed())");
  }
  return first >= 0;
}

// Converts an array of another dtype to a new C-contiguous int64 array
// element by element, so that no value wraps or rounds unseen.
PyArrayObject *codes_of_other_array(PyArrayObject *in, const Where &w) {
  const char kind = PyArray_DESCR(in)->kind;
  const bool long_double = kind == 'f' && PyArray_DESCR(in)->type_num == NPY_LONGDOUBLE;
  // Values as uint64, double, long double or objects: a private copy, which
  // __index__ cannot change under us.
  const int as = kind == 'u'   ? NPY_UINT64
                 : long_double ? NPY_LONGDOUBLE
                 : kind == 'f' ? NPY_DOUBLE
                               : NPY_OBJECT;
  PyArrayObject *values = reinterpret_cast<PyArrayObject *>(PyArray_FromArray(
      in, PyArray_DescrFromType(as),
      NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED | NPY_ARRAY_ENSURECOPY | NPY_ARRAY_FORCECAST));
  if (values == nullptr) {
    return nullptr;
  }
  PyArrayObject *out = reinterpret_cast<PyArrayObject *>(
      PyArray_SimpleNew(PyArray_NDIM(in), PyArray_SHAPE(in), NPY_INT64));
  if (out == nullptr) {
    Py_DECREF(values);
    return nullptr;
  }
  auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out));
  const char *p = static_cast<const char *>(PyArray_DATA(values));
  const npy_intp n = PyArray_SIZE(in);
  bool ok = true;
  for (npy_intp i = 0; i < n && ok; ++i) {
    if (as == NPY_UINT64) {
      std::uint64_t v;
      std::memcpy(&v, p + i * 8, sizeof v);
      if (v > static_cast<std::uint64_t>(INT64_MAX)) {
        fail_at(PyExc_OverflowError, w, i, "(%llu) %s", static_cast<unsigned long long>(v),
                range_text(w.role));
        ok = false;
      }
      codes[i] = static_cast<std::int64_t>(v);
    } else if (as == NPY_DOUBLE) {
      double d;
      std::memcpy(&d, p + i * 8, sizeof d);
      ok = code_of_double(d, w, i, &codes[i]);
    } else if (as == NPY_LONGDOUBLE) {
      npy_longdouble x;
      std::memcpy(&x, p + i * static_cast<npy_intp>(sizeof x), sizeof x);
      ok = code_of_long_double(x, w, i, &codes[i]);
    } else {
      PyObject *item;
      std::memcpy(&item, p + i * static_cast<npy_intp>(sizeof item), sizeof item);
      ok = code_of_object(item, w, i, &codes[i]);
    }
  }
  Py_DECREF(values);
  if (!ok) {
    Py_DECREF(out);
    return nullptr;
  }
  return out;
}

// Returns a C-contiguous int64 array of the numbers in obj (a numpy array of
// any shape, or a sequence): obj itself when it already is one, which may
// then change under us and must be read a chunk at a time into a private
// copy. NULL with an exception naming the first bad element.
PyArrayObject *codes_array(PyObject *obj, const char *function, Role role) {
  const char *what = role == Role::code ? "codes" : role == Role::offset ? "offsets" : "units";
  if (PyArray_Check(obj)) {
    auto *in = reinterpret_cast<PyArrayObject *>(obj);
    PyArray_Descr *type = PyArray_DESCR(in);
    const Where w{function, role, PyArray_NDIM(in), PyArray_SHAPE(in), false};
    if (refuse_masked(obj, w)) {
      return nullptr;
    }
    const char kind = type->kind;
    if (kind == 'i' || (kind == 'u' && type->elsize < 8)) {
      // Every signed and every narrower unsigned type fits: a safe cast.
      return reinterpret_cast<PyArrayObject *>(
          PyArray_FROMANY(obj, NPY_INT64, 0, 0, NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED));
    }
    if (kind == 'u' || kind == 'f' || kind == 'O') {
      return codes_of_other_array(in, w);
    }
    PyErr_Format(PyExc_TypeError, "%s: %s must be integers, not an array of dtype %S", function,
                 what, reinterpret_cast<PyObject *>(type));
    return nullptr;
  }
  if (PyUnicode_Check(obj) || PyBytes_Check(obj) || PyByteArray_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "%s: %s must be integers, not %s", function, what,
                 Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  if (refuse_unordered(obj, function, "a sequence or an array of integers")) {
    return nullptr;
  }
  Sequence seq;
  if (!seq.open(obj)) {
    PyErr_Format(PyExc_TypeError, "%s: expected %s or a sequence of them, not %s", function,
                 role == Role::code ? "an integer code" : "integers", Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  const npy_intp n = seq.n;
  PyArrayObject *out = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &n, NPY_INT64));
  if (out == nullptr) {
    return nullptr;
  }
  const Where w{function, role, 1, &n, false};
  auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out));
  for (npy_intp i = 0; i < n; ++i) {
    PyObject *item = seq.item(w, i);
    const bool ok = item != nullptr && code_of_object(item, w, i, &codes[i]);
    Py_XDECREF(item);
    if (!ok) {
      Py_DECREF(out);
      return nullptr;
    }
  }
  return out;
}

// ---- the two kinds -----------------------------------------------------------

// Returns the str of UTF-16 units: pairs become one character, a lone
// surrogate stays a lone surrogate code point, so number3 gives the same
// units back.
PyObject *str_of_units(const std::uint16_t *units, std::size_t n) {
  if (n == 1 && units[0] < 256) {
    return PyUnicode_FromOrdinal(units[0]); // Python keeps these made
  }
  bool surrogates = false;
  std::uint16_t max = 0;
  for (std::size_t k = 0; k < n; ++k) {
    surrogates |= (units[k] & 0xF800u) == 0xD800u;
    max = units[k] > max ? units[k] : max;
  }
  if (!surrogates) {
    PyObject *s = PyUnicode_New(static_cast<Py_ssize_t>(n), max);
    if (s == nullptr) {
      return nullptr;
    }
    if (max < 256) {
      Py_UCS1 *to = PyUnicode_1BYTE_DATA(s);
      for (std::size_t k = 0; k < n; ++k) {
        to[k] = static_cast<Py_UCS1>(units[k]);
      }
    } else {
      std::memcpy(PyUnicode_2BYTE_DATA(s), units, n * sizeof(std::uint16_t));
    }
    return s;
  }
  Py_UCS4 points[VORLASK5_DESNUMBER3_MAX];
  std::size_t m = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Py_UCS4 u = units[k];
    if (u >= 0xD800u && u <= 0xDBFFu && k + 1 < n && units[k + 1] >= 0xDC00u &&
        units[k + 1] <= 0xDFFFu) {
      points[m++] = 0x10000u + ((u - 0xD800u) << 10) + (units[k + 1] - 0xDC00u);
      ++k;
    } else {
      points[m++] = u;
    }
  }
  return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, points, static_cast<Py_ssize_t>(m));
}

// Writes at most `room` UTF-16 units of s into out: a character outside the
// BMP as its two units, a lone surrogate as itself; returns how many.
std::size_t units_of_str(PyObject *s, std::uint16_t *out, std::size_t room) {
  const Py_ssize_t length = PyUnicode_GET_LENGTH(s);
  const int kind = PyUnicode_KIND(s);
  const void *data = PyUnicode_DATA(s);
  std::size_t n = 0;
  for (Py_ssize_t k = 0; k < length && n < room; ++k) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, k);
    if (c >= 0x10000u) {
      out[n++] = static_cast<std::uint16_t>(0xD800u + ((c - 0x10000u) >> 10));
      if (n < room) {
        out[n++] = static_cast<std::uint16_t>(0xDC00u + ((c - 0x10000u) & 0x3FFu));
      }
    } else {
      out[n++] = static_cast<std::uint16_t>(c);
    }
  }
  return n;
}

// The eight bytes at p, as one number in the machine's order.
std::uint64_t load8(const void *p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The room a kind's gather_plain may write beyond the units it keeps.
template <typename K> constexpr std::size_t kSpill = 8 / sizeof(typename K::Unit);

// The length of a str in UTF-16 units: a character outside the BMP is two.
Py_ssize_t utf16_length(PyObject *s) {
  Py_ssize_t n = PyUnicode_GET_LENGTH(s);
  if (PyUnicode_KIND(s) == PyUnicode_4BYTE_KIND) {
    const Py_UCS4 *data = PyUnicode_4BYTE_DATA(s);
    for (Py_ssize_t k = 0, length = n; k < length; ++k) {
      n += data[k] >= 0x10000u;
    }
  }
  return n;
}

// Copies the first `room` bytes of a buffer in C order, as bytes(view) has
// them, whatever its strides; returns how many.
std::size_t first_bytes(const Py_buffer &view, unsigned char *out, std::size_t room) {
  const std::size_t want =
      static_cast<std::size_t>(view.len) < room ? static_cast<std::size_t>(view.len) : room;
  if (PyBuffer_IsContiguous(&view, 'C')) {
    std::memcpy(out, view.buf, want);
    return want;
  }
  Py_ssize_t index[PyBUF_MAX_NDIM] = {};
  const auto item = static_cast<std::size_t>(view.itemsize);
  std::size_t got = 0;
  while (got < want) {
    const char *p = static_cast<const char *>(view.buf);
    for (int d = 0; d < view.ndim; ++d) {
      p += index[d] * view.strides[d];
    }
    const std::size_t take = want - got < item ? want - got : item;
    std::memcpy(out + got, p, take);
    got += take;
    for (int d = view.ndim - 1; d >= 0 && ++index[d] == view.shape[d]; --d) {
      index[d] = 0;
    }
  }
  return got;
}

// Gets a buffer of any layout, or sets TypeError naming the function and
// the position instead of the bare BufferError of the object.
bool get_buffer(PyObject *obj, Py_buffer *view, int flags, const Where &w, npy_intp i) {
  if (PyObject_GetBuffer(obj, view, flags) == 0) {
    return true;
  }
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyObject *text = value == nullptr ? nullptr : PyObject_Str(value);
  const char *reason = text == nullptr ? nullptr : PyUnicode_AsUTF8(text);
  if (reason == nullptr) {
    PyErr_Clear();
  }
  fail_at(PyExc_TypeError, w, i, "(a %s) gives no bytes: %s", Py_TYPE(obj)->tp_name,
          reason == nullptr ? "it has no buffer" : reason);
  Py_XDECREF(text);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  return false;
}

bool is_bytes_like(PyObject *obj) {
  return PyBytes_Check(obj) ||
         (PyObject_CheckBuffer(obj) && !PyUnicode_Check(obj) && !is_numpy_scalar_number(obj));
}

// number5 and desnumber5: byte texts.
struct Bytes : vorlask5::ByteTexts {
  static constexpr const char *kEncoder = "number5";
  static constexpr const char *kDecoder = "desnumber5";
  static constexpr const char *kEncoderBuffers = "number5_buffers";
  static constexpr const char *kDecoderBuffers = "desnumber5_buffers";
  static constexpr const char *kText = "bytes";
  static constexpr const char *kDataName = "data";
  static constexpr const char *kMaxName = "DESNUMBER5_MAX";
  // That many already makes a text over-long.
  static constexpr std::size_t kKept = kCapacity + 1;
  static constexpr int kNpyType = NPY_UINT8;
  static constexpr char kArrayKind = 'S';

  static PyObject *text_object(const Unit *text, std::size_t n) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char *>(text),
                                     static_cast<Py_ssize_t>(n));
  }
  static constexpr const char *kLength = "bytes";
  static constexpr const char *kMissingText =
      "is a missing value (%s); use errors='null' for NA out, or drop missing values first";

  static bool is_text(PyObject *obj) { return is_bytes_like(obj); }
  static vorlask5_status encode_checked(const Unit *text, std::size_t length,
                                        vorlask5_errors errors, std::int64_t *code) {
    return vorlask5_number5_checked(text, length, errors, code);
  }
  // A bytes object, read with no Python code run.
  static bool is_plain(PyObject *obj) { return PyBytes_Check(obj); }
  // Copies the first kKept bytes of a bytes object into out, which has room
  // for kSpill; returns its length.
  static Py_ssize_t gather_plain(PyObject *item, Unit *out) {
    const Py_ssize_t n = PyBytes_GET_SIZE(item);
    const char *text = PyBytes_AS_STRING(item);
#if PY_LITTLE_ENDIAN
    // The object's header comes before its text, and a NUL after it, so the
    // eight bytes that end at that NUL are the object's: one load and a
    // shift, with no branch on the length (which random lengths mispredict).
    static_assert(offsetof(PyBytesObject, ob_sval) >= 8);
    const bool short_text = n < 8;
    std::uint64_t v = load8(short_text ? text + n - 7 : text);
    v >>= short_text ? 8 * (7 - n) : 0;
    std::memcpy(out, &v, sizeof v);
#else
    const auto kept = n < static_cast<Py_ssize_t>(kKept) ? n : static_cast<Py_ssize_t>(kKept);
    std::memcpy(out, text, static_cast<std::size_t>(kept));
#endif
    return n;
  }
  // The same for any bytes-like object; -1 with TypeError for anything else.
  static Py_ssize_t gather(PyObject *item, Unit *out, const Where &w, npy_intp i) {
    if (PyBytes_Check(item)) {
      return gather_plain(item, out);
    }
    if (!is_bytes_like(item)) {
      if (const char *missing = missing_name(item); missing != nullptr) {
        fail_at(PyExc_TypeError, w, i, kMissingText, missing);
        return -1;
      }
      fail_at(PyExc_TypeError, w, i, "is of type %s, not bytes-like%s", Py_TYPE(item)->tp_name,
              PyUnicode_Check(item) ? " (number3 takes str)" : "");
      return -1;
    }
    Py_buffer view;
    if (!get_buffer(item, &view, PyBUF_RECORDS_RO, w, i)) {
      return -1;
    }
    first_bytes(view, out, kKept);
    const Py_ssize_t n = view.len;
    PyBuffer_Release(&view);
    return n;
  }
  static const char *wrong_scalar(PyObject *obj) {
    return PyUnicode_Check(obj) ? "takes bytes-like objects, not str (number3 takes str)" : nullptr;
  }
};

// number3 and desnumber3: UTF-16 texts.
struct Units : vorlask5::UnitTexts {
  static constexpr const char *kEncoder = "number3";
  static constexpr const char *kDecoder = "desnumber3";
  static constexpr const char *kEncoderBuffers = "number3_buffers";
  static constexpr const char *kDecoderBuffers = "desnumber3_buffers";
  static constexpr const char *kText = "str";
  static constexpr const char *kDataName = "units";
  static constexpr const char *kMaxName = "DESNUMBER3_MAX";
  static constexpr std::size_t kKept = kCapacity + 1;
  static constexpr int kNpyType = NPY_UINT16;
  static constexpr char kArrayKind = 'U';

  static PyObject *text_object(const Unit *text, std::size_t n) { return str_of_units(text, n); }
  static constexpr const char *kLength = "UTF-16 units";
  static constexpr const char *kMissingText =
      "is a missing value (%s); use a string column (column.astype(\"string\")) or "
      "errors='null' for NA out, or drop missing values first";

  static bool is_text(PyObject *obj) { return PyUnicode_Check(obj) != 0; }
  static vorlask5_status encode_checked(const Unit *text, std::size_t length,
                                        vorlask5_errors errors, std::int64_t *code) {
    return vorlask5_number3_checked(text, length, errors, code);
  }
  static bool is_plain(PyObject *obj) { return PyUnicode_Check(obj) != 0; }
  // Writes the first kKept UTF-16 units of a str into out, which has room
  // for kSpill; returns its length in units.
  static Py_ssize_t gather_plain(PyObject *item, Unit *out) {
#if PY_LITTLE_ENDIAN
    // A compact str keeps its characters right after its header and ends
    // them with a 0 of their width: the eight bytes that end with that 0
    // are the object's, read as for bytes. One- and two-byte characters are
    // their own UTF-16 units, lone surrogates too.
    if (PyUnicode_IS_COMPACT(item) && PyUnicode_KIND(item) != PyUnicode_4BYTE_KIND) {
      const Py_ssize_t n = PyUnicode_GET_LENGTH(item);
      const auto *data = static_cast<const unsigned char *>(PyUnicode_DATA(item));
      std::uint64_t v;
      if (PyUnicode_KIND(item) == PyUnicode_2BYTE_KIND) {
        const bool short_text = n < 4;
        v = load8(short_text ? data + 2 * n - 6 : data);
        v >>= short_text ? 16 * (3 - n) : 0;
      } else {
        const bool short_text = n < 8;
        const std::uint64_t b =
            load8(short_text ? data + n - 7 : data) >> (short_text ? 8 * (7 - n) : 0);
        v = (b & 0xFF) | (b & 0xFF00) << 8 | (b & 0xFF0000) << 16 | (b & 0xFF000000) << 24;
      }
      std::memcpy(out, &v, sizeof v);
      return n;
    }
#endif
    const std::size_t n = units_of_str(item, out, kKept);
    return n < kKept ? static_cast<Py_ssize_t>(n) : utf16_length(item);
  }
  static Py_ssize_t gather(PyObject *item, Unit *out, const Where &w, npy_intp i) {
    if (PyUnicode_Check(item)) {
      return gather_plain(item, out);
    }
    if (const char *missing = missing_name(item); missing != nullptr) {
      fail_at(PyExc_TypeError, w, i, kMissingText, missing);
      return -1;
    }
    fail_at(PyExc_TypeError, w, i, "is of type %s, not str", Py_TYPE(item)->tp_name);
    return -1;
  }
  static const char *wrong_scalar(PyObject *obj) {
    return is_bytes_like(obj) ? "takes str, not %s (number5 takes bytes-like objects)" : nullptr;
  }
};

// ---- caller-provided outputs ---------------------------------------------------

// The bytes an array spans, [low, high); empty for an empty array.
struct Extent {
  const char *low = nullptr, *high = nullptr;
};

Extent extent_of(PyArrayObject *a) {
  Extent e;
  if (PyArray_SIZE(a) == 0) {
    return e;
  }
  e.low = e.high = static_cast<const char *>(PyArray_DATA(a));
  for (int d = 0; d < PyArray_NDIM(a); ++d) {
    const npy_intp step = (PyArray_DIM(a, d) - 1) * PyArray_STRIDE(a, d);
    (step < 0 ? e.low : e.high) += step;
  }
  e.high += PyArray_ITEMSIZE(a);
  return e;
}

Extent extent_of(const Py_buffer &v) {
  Extent e;
  if (v.len == 0) {
    return e;
  }
  e.low = e.high = static_cast<const char *>(v.buf);
  if (v.strides == nullptr) {
    e.high += v.len;
    return e;
  }
  for (int d = 0; d < v.ndim; ++d) {
    const Py_ssize_t step = (v.shape[d] - 1) * v.strides[d];
    (step < 0 ? e.low : e.high) += step;
  }
  e.high += v.itemsize;
  return e;
}

bool overlap(const Extent &a, const Extent &b) {
  return a.low != nullptr && b.low != nullptr && a.low < b.high && b.low < a.high;
}

// Checks one output array: a numpy array of `type_num`, one-dimensional,
// C-contiguous, aligned, writable and of at least `need` items. Sets a
// TypeError or ValueError that names it otherwise.
bool output_fits(PyObject *obj, const char *function, const char *name, int type_num, npy_intp need,
                 const char *sizing) {
  if (!PyArray_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "%s: out %s must be a numpy array, not %s", function, name,
                 Py_TYPE(obj)->tp_name);
    return false;
  }
  auto *a = reinterpret_cast<PyArrayObject *>(obj);
  PyArray_Descr *want = PyArray_DescrFromType(type_num);
  const bool same = PyArray_EquivTypes(PyArray_DESCR(a), want) != 0;
  if (!same) {
    PyErr_Format(PyExc_TypeError, "%s: out %s must be an array of dtype %S, not %S", function, name,
                 reinterpret_cast<PyObject *>(want),
                 reinterpret_cast<PyObject *>(PyArray_DESCR(a)));
  }
  Py_DECREF(want);
  if (!same) {
    return false;
  }
  if (PyArray_NDIM(a) != 1) {
    PyErr_Format(PyExc_ValueError, "%s: out %s must be one-dimensional, not %d-dimensional",
                 function, name, PyArray_NDIM(a));
    return false;
  }
  if (!PyArray_ISWRITEABLE(a)) {
    PyErr_Format(PyExc_ValueError, "%s: out %s is read-only", function, name);
    return false;
  }
  if (!PyArray_IS_C_CONTIGUOUS(a) || !PyArray_ISALIGNED(a)) {
    PyErr_Format(PyExc_ValueError,
                 "%s: out %s is not C-contiguous and aligned (make it with "
                 "numpy.empty)",
                 function, name);
    return false;
  }
  if (PyArray_SIZE(a) < need) {
    PyErr_Format(PyExc_ValueError, "%s: out %s has %zd items, too few: %zd are needed (%s)",
                 function, name, static_cast<Py_ssize_t>(PyArray_SIZE(a)),
                 static_cast<Py_ssize_t>(need), sizing);
    return false;
  }
  return true;
}

// Returns a[:length], a view.
PyObject *trimmed(PyObject *a, npy_intp length) {
  return PySequence_GetSlice(a, 0, static_cast<Py_ssize_t>(length));
}

// ---- decoders ----------------------------------------------------------------

// desnumber5 / desnumber3 over a scalar or an array.
template <typename K> PyObject *decode_objects(PyObject *arg) {
  using Unit = typename K::Unit;
  if (is_code_scalar(arg)) {
    std::int64_t code;
    if (!code_of_object(arg, Where{K::kDecoder, Role::code, 0, nullptr, true}, 0, &code)) {
      return nullptr;
    }
    Unit text[K::kDecodedMax];
    return K::text_object(text, K::decode(code, text));
  }
  if (const char *missing = missing_name(arg); missing != nullptr) {
    fail_at(PyExc_TypeError, Where{K::kDecoder, Role::code, 0, nullptr, true}, 0, kMissingCode,
            missing);
    return nullptr;
  }
  PyArrayObject *codes = codes_array(arg, K::kDecoder, Role::code);
  if (codes == nullptr) {
    return nullptr;
  }
  const npy_intp n = PyArray_SIZE(codes);
  const auto *values = static_cast<const std::int64_t *>(PyArray_DATA(codes));
  PyArrayObject *out = reinterpret_cast<PyArrayObject *>(
      PyArray_SimpleNew(PyArray_NDIM(codes), PyArray_SHAPE(codes), NPY_OBJECT));
  if (out == nullptr) {
    Py_DECREF(codes);
    return nullptr;
  }
  auto **items = static_cast<PyObject **>(PyArray_DATA(out));
  // Making the objects needs the GIL; the texts of each chunk are decoded
  // into the cache first.
  std::int64_t offsets[kChunk + 1];
  Unit data[kChunk * K::kDecodedMax];
  bool ok = true;
  for (npy_intp base = 0; ok && base < n; base += kChunk) {
    const npy_intp m = n - base < kChunk ? n - base : kChunk;
    K::decode_batch(values + base, static_cast<std::size_t>(m), offsets, data);
    for (npy_intp k = 0; ok && k < m; ++k) {
      items[base + k] =
          K::text_object(data + offsets[k], static_cast<std::size_t>(offsets[k + 1] - offsets[k]));
      ok = items[base + k] != nullptr;
    }
  }
  Py_DECREF(codes);
  if (!ok) {
    Py_DECREF(out); // the unfilled items are NULL, which numpy skips
    return nullptr;
  }
  return reinterpret_cast<PyObject *>(out);
}

// The arrays a decoder over buffers writes: the caller's out=(offsets,
// data), checked for size, layout and overlap with each other and the codes
// (`in`, the caller's codes object), or new ones. False with an exception.
template <typename K>
bool decode_outputs(PyObject *out, PyObject *in, PyArrayObject *codes, npy_intp n,
                    PyObject **offsets, PyObject **data) {
  const char *function = K::kDecoderBuffers;
  npy_intp offsets_length = n + 1;
  npy_intp room = n * static_cast<npy_intp>(K::kDecodedMax);
  if (out == nullptr) {
    *offsets = PyArray_SimpleNew(1, &offsets_length, NPY_INT64);
    *data = PyArray_SimpleNew(1, &room, K::kNpyType);
    if (*offsets == nullptr || *data == nullptr) {
      Py_CLEAR(*offsets);
      Py_CLEAR(*data);
      return false;
    }
    return true;
  }
  PyObject *o = PyTuple_GET_ITEM(out, 0);
  PyObject *d = PyTuple_GET_ITEM(out, 1);
  char data_sizing[80];
  std::snprintf(data_sizing, sizeof data_sizing, "len(codes) * %s, the most any codes need",
                K::kMaxName);
  if (!output_fits(o, function, "offsets", NPY_INT64, offsets_length, "len(codes) + 1") ||
      !output_fits(d, function, K::kDataName, K::kNpyType, room, data_sizing)) {
    return false;
  }
  const Extent oe = extent_of(reinterpret_cast<PyArrayObject *>(o));
  const Extent de = extent_of(reinterpret_cast<PyArrayObject *>(d));
  const Extent ce =
      PyArray_Check(in) ? extent_of(reinterpret_cast<PyArrayObject *>(in)) : extent_of(codes);
  if (overlap(oe, de)) {
    PyErr_Format(PyExc_ValueError, "%s: out offsets and out %s overlap", function, K::kDataName);
    return false;
  }
  if (overlap(oe, ce) || overlap(de, ce)) {
    PyErr_Format(PyExc_ValueError, "%s: out %s overlaps the codes", function,
                 overlap(oe, ce) ? "offsets" : K::kDataName);
    return false;
  }
  *offsets = Py_NewRef(o);
  *data = Py_NewRef(d);
  return true;
}

// desnumber5_buffers / desnumber3_buffers: codes to (offsets, data), new
// arrays or views of the caller's out= trimmed to what was written.
template <typename K> PyObject *decode_buffers(PyObject *const *args, Py_ssize_t nargs) {
  const char *function = K::kDecoderBuffers;
  if (nargs < 1 || nargs > 2) {
    PyErr_Format(PyExc_TypeError, "%s: takes codes and out, %zd arguments given", function, nargs);
    return nullptr;
  }
  PyObject *out = nargs == 2 && args[1] != Py_None ? args[1] : nullptr;
  if (out != nullptr && (!PyTuple_Check(out) || PyTuple_GET_SIZE(out) != 2)) {
    if (PyTuple_Check(out)) {
      PyErr_Format(PyExc_TypeError,
                   "%s: out must be a tuple (offsets, %s) of two numpy arrays, not a tuple of %zd",
                   function, K::kDataName, PyTuple_GET_SIZE(out));
    } else {
      PyErr_Format(PyExc_TypeError,
                   "%s: out must be a tuple (offsets, %s) of two numpy arrays, not %s", function,
                   K::kDataName, Py_TYPE(out)->tp_name);
    }
    return nullptr;
  }
  PyArrayObject *codes = codes_array(args[0], function, Role::code);
  if (codes == nullptr) {
    return nullptr;
  }
  if (PyArray_NDIM(codes) != 1) {
    PyErr_Format(PyExc_ValueError, "%s: codes must be one-dimensional, not %d-dimensional",
                 function, PyArray_NDIM(codes));
    Py_DECREF(codes);
    return nullptr;
  }
  const npy_intp n = PyArray_SIZE(codes);
  PyObject *offsets = nullptr;
  PyObject *data = nullptr;
  if (!decode_outputs<K>(out, args[0], codes, n, &offsets, &data)) {
    Py_DECREF(codes);
    return nullptr;
  }
  const auto *values = static_cast<const std::int64_t *>(PyArray_DATA(codes));
  auto *o = static_cast<std::int64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(offsets)));
  auto *d = static_cast<typename K::Unit *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(data)));
  // Every int64 is a code and the batch form writes at most kDecodedMax
  // units a code whatever it reads, so a thread that writes the codes
  // meanwhile changes only which texts come out, never where they go.
  std::int64_t total;
  Py_BEGIN_ALLOW_THREADS
    total = K::decode_batch(values, static_cast<std::size_t>(n), o, d);
  Py_END_ALLOW_THREADS
  Py_DECREF(codes);
  npy_intp length = static_cast<npy_intp>(total);
  if (out != nullptr) {
    PyObject *o_view = trimmed(offsets, n + 1);
    PyObject *d_view = trimmed(data, length);
    Py_DECREF(offsets);
    Py_DECREF(data);
    if (o_view == nullptr || d_view == nullptr) {
      Py_XDECREF(o_view);
      Py_XDECREF(d_view);
      return nullptr;
    }
    return Py_BuildValue("(NN)", o_view, d_view);
  }
  PyArray_Dims shape = {&length, 1};
  // Gives back the unused room; nothing else refers to the new array yet.
  PyObject *resized =
      PyArray_Resize(reinterpret_cast<PyArrayObject *>(data), &shape, 0, NPY_CORDER);
  if (resized == nullptr) {
    Py_DECREF(offsets);
    Py_DECREF(data);
    return nullptr;
  }
  Py_DECREF(resized);
  return Py_BuildValue("(NN)", offsets, data);
}

// ---- encoders ----------------------------------------------------------------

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

// Sets ValueError for an over-long text: its length and the limit, and the
// words that let it through.
template <typename K> void fail_long(const Where &w, npy_intp i, Py_ssize_t length) {
  fail_at(PyExc_ValueError, w, i,
          "is %zd %s long, longer than the %zu a code holds: shorten it, or pass "
          "errors='zero' (the code 0) or errors='null' (a missing value)",
          length, K::kLength, K::kCapacity);
}

// errors='null' where the result is an int64 array, which has no place for
// a missing value.
void refuse_null(const char *function, const char *elsewhere) {
  PyErr_Format(PyExc_TypeError,
               "%s: errors='null' needs a place for a missing value, which an int64 array has "
               "not: pass errors='zero' (the code 0) or errors='raise'%s",
               function, elsewhere);
}

// The texts of an encoder call: the items of a numpy object array (a private
// copy) or of a sequence, read one at a time.
struct Texts {
  PyArrayObject *objects = nullptr;
  Sequence seq;
  npy_intp n = 0;
  // The items, read in place. Only a sequence's can change, and only when
  // the caller's code has run (`stale`): then its size is checked and its
  // items found again before the next read.
  PyObject **items = nullptr;
  bool stale = false;

  ~Texts() { Py_XDECREF(objects); }
  bool refresh(const Where &w, npy_intp i) {
    if (objects != nullptr) {
      return true;
    }
    if (!seq.same_size(w, i)) {
      return false;
    }
    items = PySequence_Fast_ITEMS(seq.seq);
    stale = false;
    return true;
  }
};

// Gathers the texts of items [base, base + m) into one column of at most
// kKept units each, with their offsets from 0; false with an exception on a
// bad item, or under errors='raise' on an over-long one. Reading a str or a
// bytes runs no Python code and needs no reference; any other item is held
// while its buffer is taken or its error worded, which may run the
// caller's code.
template <typename K>
bool gather_chunk(Texts &texts, npy_intp base, npy_intp m, const Where &w, vorlask5_errors errors,
                  std::int64_t *offsets, typename K::Unit *column) {
  constexpr auto kKept = static_cast<Py_ssize_t>(K::kKept);
  offsets[0] = 0;
  std::int64_t at = 0;
  PyObject **items = texts.items;
  for (npy_intp j = 0; j < m; ++j) {
    const npy_intp i = base + j;
    PyObject *item = items[i];
    Py_ssize_t length;
    if (K::is_plain(item)) {
      length = K::gather_plain(item, column + at);
    } else {
      Py_INCREF(item);
      length = K::gather(item, column + at, w, i);
      Py_DECREF(item);
      // The caller's code may have run: the size is checked and the items
      // found again before the next read.
      texts.stale = true;
      if (length >= 0 && j + 1 < m) {
        if (!texts.refresh(w, i + 1)) {
          return false;
        }
        items = texts.items;
      }
    }
    // One test for both rare cases: an error, and a text too long.
    if (static_cast<std::size_t>(length) >= K::kKept) {
      if (length < 0) {
        return false;
      }
      if (errors == VORLASK5_ERRORS_RAISE) {
        fail_long<K>(w, i, length);
        return false;
      }
      length = kKept;
    }
    at += length;
    offsets[j + 1] = at;
  }
  return true;
}

// number5 / number3 over a scalar or an array.
template <typename K> PyObject *encode_objects(PyObject *const *args, Py_ssize_t nargs) {
  using Unit = typename K::Unit;
  const char *function = K::kEncoder;
  vorlask5_errors errors;
  if (nargs < 1 || nargs > 2 || !errors_of(args, nargs, 1, function, &errors)) {
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_TypeError, "%s: takes a text and errors, %zd arguments given", function,
                   nargs);
    }
    return nullptr;
  }
  PyObject *arg = args[0];
  if (!PyArray_Check(arg) && K::is_text(arg)) {
    const Where w{function, Role::code, 0, nullptr, true};
    Unit text[K::kKept + kSpill<K>];
    const Py_ssize_t length = K::gather(arg, text, w, 0);
    if (length < 0) {
      return nullptr;
    }
    std::int64_t code = 0;
    if (K::encode_checked(text, static_cast<std::size_t>(length), errors, &code) != VORLASK5_OK) {
      if (errors == VORLASK5_ERRORS_NULL) {
        Py_RETURN_NONE;
      }
      fail_long<K>(w, 0, length);
      return nullptr;
    }
    return PyLong_FromLongLong(code);
  }
  if (const char *missing = missing_name(arg); missing != nullptr) {
    if (errors == VORLASK5_ERRORS_NULL) {
      Py_RETURN_NONE;
    }
    fail_at(PyExc_TypeError, Where{function, Role::code, 0, nullptr, true}, 0, K::kMissingText,
            missing);
    return nullptr;
  }
  if (const char *wrong = K::wrong_scalar(arg); wrong != nullptr && !PyArray_Check(arg)) {
    char format[160];
    std::snprintf(format, sizeof format, "%%s: %s", wrong);
    PyErr_Format(PyExc_TypeError, format, function, Py_TYPE(arg)->tp_name);
    return nullptr;
  }
  if (errors == VORLASK5_ERRORS_NULL) {
    refuse_null(function, ", or give a pandas Series for an Int64 column with NA");
    return nullptr;
  }
  // An array: a numpy array of objects (or of fixed-width S / U values,
  // which become bytes / str objects), or any sequence.
  Texts texts;
  int ndim = 1;
  const npy_intp *shape = &texts.n;
  if (PyArray_Check(arg)) {
    auto *in = reinterpret_cast<PyArrayObject *>(arg);
    if (refuse_masked(arg,
                      Where{function, Role::code, PyArray_NDIM(in), PyArray_SHAPE(in), false})) {
      return nullptr;
    }
    PyArray_Descr *type = PyArray_DESCR(in);
    if (type->kind != 'O' && type->kind != K::kArrayKind) {
      PyErr_Format(PyExc_TypeError, "%s: texts must be an array of %s objects, not of dtype %S%s",
                   function, K::kText, reinterpret_cast<PyObject *>(type),
                   K::kArrayKind == 'S' ? " (one text: number5(a.tobytes()); many in one "
                                          "buffer: number5_buffers)"
                                        : "");
      return nullptr;
    }
    texts.objects = reinterpret_cast<PyArrayObject *>(
        PyArray_FROMANY(arg, NPY_OBJECT, 0, 0,
                        NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_FORCECAST | NPY_ARRAY_ENSURECOPY));
    if (texts.objects == nullptr) {
      return nullptr;
    }
    texts.n = PyArray_SIZE(texts.objects);
    texts.items = static_cast<PyObject **>(PyArray_DATA(texts.objects));
    ndim = PyArray_NDIM(texts.objects);
    shape = PyArray_SHAPE(texts.objects);
  } else {
    char what[64];
    std::snprintf(what, sizeof what, "a %s or a sequence of them", K::kText);
    if (refuse_unordered(arg, function, what)) {
      return nullptr;
    }
    if (!texts.seq.open(arg)) {
      PyErr_Format(PyExc_TypeError, "%s: expected %s or a sequence of them, not %s", function,
                   K::kText[0] == 'b' ? "a bytes-like object" : "a str", Py_TYPE(arg)->tp_name);
      return nullptr;
    }
    texts.n = texts.seq.n;
    texts.items = PySequence_Fast_ITEMS(texts.seq.seq);
  }
  const Where w{function, Role::code, ndim, shape, false};
  PyArrayObject *out = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(ndim, shape, NPY_INT64));
  if (out == nullptr) {
    return nullptr;
  }
  auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out));
  // Reading the objects needs the GIL throughout; the texts go through the
  // batch form a cache-sized chunk at a time, with no large copy.
  std::int64_t offsets[kChunk + 1];
  Unit column[kChunk * K::kKept + kSpill<K>];
  for (npy_intp base = 0; base < texts.n; base += kChunk) {
    const npy_intp m = texts.n - base < kChunk ? texts.n - base : kChunk;
    if (texts.stale && !texts.refresh(w, base)) {
      Py_DECREF(out);
      return nullptr;
    }
    if (!gather_chunk<K>(texts, base, m, w, errors, offsets, column)) {
      Py_DECREF(out);
      return nullptr;
    }
    K::encode_batch(offsets, column, static_cast<std::size_t>(m), codes + base);
  }
  return reinterpret_cast<PyObject *>(out);
}

// Where a chunk of offsets failed the checks: entry `at` (value) against
// the entry before it (previous), or against the data's length.
// `too_long`: the text between them is longer than a code holds.
struct BadOffset {
  npy_intp at = -1;
  std::int64_t value = 0, previous = 0;
  bool too_long = false;
};

// Whether no text of copy[0..m] is longer than `capacity`, for offsets
// already known not to fall: a length above it makes capacity - length
// negative, so the sign bit of all of them ORed says it, with no compare
// (which the vector units have no 64-bit form of before AVX2).
// A full chunk's count is a constant, so that the compiler makes the loop
// one of vectors.
template <npy_intp kCount>
std::int64_t length_signs(const std::int64_t *copy, npy_intp m, std::int64_t capacity) {
  std::int64_t signs = 0;
  for (npy_intp k = 0; k < (kCount > 0 ? kCount : m); ++k) {
    signs |= capacity - (copy[k + 1] - copy[k]);
  }
  return signs;
}
bool within_capacity(const std::int64_t *copy, npy_intp m, std::int64_t capacity) {
  return (m == kOffsetsChunk ? length_signs<kOffsetsChunk>(copy, m, capacity)
                             : length_signs<0>(copy, m, capacity)) >= 0;
}

// Copies src[0..m) into copy[1..m] and returns whether copy[0..m] never
// falls: copy[k] >= copy[k - 1] for every k. Each value is read once, so
// what is checked is what was copied.
bool copy_rising_portable(const std::int64_t *src, std::int64_t *copy, npy_intp m) {
  std::uint64_t down = 0;
  for (npy_intp k = 0; k < m; ++k) {
    copy[k + 1] = src[k];
    down |= static_cast<std::uint64_t>(copy[k + 1] < copy[k]);
  }
  return down == 0;
}

#ifdef VORLASK5_PYTHON_AVX2
// The same, four at a time where the CPU has AVX2 (chosen at run time): each
// value is compared with the one before it in the same registers it is
// stored from.
[[gnu::target("avx2")]] bool copy_rising_avx2(const std::int64_t *src, std::int64_t *copy,
                                              npy_intp m) {
  __m256i down = _mm256_setzero_si256();
  __m256i last = _mm256_set1_epi64x(copy[0]);
  npy_intp k = 0;
  for (; k + 4 <= m; k += 4) {
    const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(copy + 1 + k), now);
    // (last, now[0], now[1], now[2]): each lane's predecessor.
    const __m256i before = _mm256_blend_epi32(_mm256_permute4x64_epi64(now, 0x90), last, 0x03);
    down = _mm256_or_si256(down, _mm256_cmpgt_epi64(before, now));
    last = _mm256_permute4x64_epi64(now, 0xFF);
  }
  return _mm256_testz_si256(down, down) != 0 && copy_rising_portable(src + k, copy + k, m - k);
}
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
bool copy_rising(const std::int64_t *src, std::int64_t *copy, npy_intp m) {
  return kHaveAvx2 ? copy_rising_avx2(src, copy, m) : copy_rising_portable(src, copy, m);
}
#else
bool copy_rising(const std::int64_t *src, std::int64_t *copy, npy_intp m) {
  return copy_rising_portable(src, copy, m);
}
#endif

// Encodes the n texts of offsets[0..n] and data[0..length) into codes, a
// chunk at a time from a private copy of the chunk's offsets that is checked
// and then used: a thread that writes the offsets meanwhile cannot make the
// batch read outside data. Needs no GIL; false with `bad` set when an entry
// is below 0, below the one before or past `length`, or with `refuse_long`
// when a text is longer than a code holds.
template <typename K>
bool encode_chunks(const std::int64_t *offsets, npy_intp n, const typename K::Unit *data,
                   std::int64_t length, bool refuse_long, std::int64_t *codes, BadOffset *bad) {
  constexpr auto kCapacity = static_cast<std::int64_t>(K::kCapacity);
  std::int64_t copy[kOffsetsChunk + 1];
  copy[0] = offsets[0];
  if (copy[0] < 0 || copy[0] > length) {
    *bad = BadOffset{0, copy[0], 0};
    return false;
  }
  for (npy_intp base = 0; base < n; base += kOffsetsChunk) {
    const npy_intp m = n - base < kOffsetsChunk ? n - base : kOffsetsChunk;
    if (!copy_rising(offsets + base + 1, copy, m) || copy[m] > length) {
      for (npy_intp k = 1; k <= m; ++k) {
        if (copy[k] < copy[k - 1] || copy[k] > length) {
          *bad = BadOffset{base + k, copy[k], copy[k - 1]};
          return false;
        }
      }
    }
    if (refuse_long && !within_capacity(copy, m, kCapacity)) {
      for (npy_intp k = 1; k <= m; ++k) {
        if (copy[k] - copy[k - 1] > kCapacity) {
          *bad = BadOffset{base + k, copy[k], copy[k - 1], true};
          return false;
        }
      }
    }
    K::encode_batch(copy, data, static_cast<std::size_t>(m), codes + base);
    copy[0] = copy[m];
  }
  return true;
}

// The data of an encoder over buffers: the caller's buffer of 1-byte items
// (or 2-byte units), a contiguous copy of a strided one, or for units the
// numbers of a sequence or another array.
template <typename K> struct Data {
  Py_buffer view{};
  bool have_view = false;
  PyObject *owner = nullptr; // a contiguous copy or a converted array
  const void *base = nullptr;
  std::int64_t length = 0;
  Extent extent;

  ~Data() {
    if (have_view) {
      PyBuffer_Release(&view);
    }
    Py_XDECREF(owner);
  }
  bool open(PyObject *obj, const char *function);

private:
  bool open_buffer(PyObject *obj, const char *function);
  bool open_numbers(PyObject *obj, const char *function);
};

template <typename K> bool Data<K>::open(PyObject *obj, const char *function) {
  constexpr Py_ssize_t itemsize = sizeof(typename K::Unit);
  constexpr bool wide = itemsize == 2;
  if (PyUnicode_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "%s: %s must be %s, not str", function, K::kDataName,
                 wide ? "UTF-16 units (numpy uint16)" : "bytes-like");
    return false;
  }
  if (PyArray_Check(obj)) {
    auto *in = reinterpret_cast<PyArrayObject *>(obj);
    if (refuse_masked(obj, Where{function, wide ? Role::unit : Role::data, PyArray_NDIM(in),
                                 PyArray_SHAPE(in), false})) {
      return false;
    }
  }
  if (PyObject_CheckBuffer(obj)) {
    return open_buffer(obj, function);
  }
  if (!wide) {
    PyErr_Format(PyExc_TypeError, "%s: data must be bytes-like, not %s", function,
                 Py_TYPE(obj)->tp_name);
    return false;
  }
  return open_numbers(obj, function);
}

// The caller's buffer itself, or a contiguous (for units of the other byte
// order, swapped) copy of it.
template <typename K> bool Data<K>::open_buffer(PyObject *obj, const char *function) {
  constexpr Py_ssize_t itemsize = sizeof(typename K::Unit);
  constexpr bool wide = itemsize == 2;
  const Where w{function, Role::code, 0, nullptr, true};
  if (!get_buffer(obj, &view, PyBUF_RECORDS_RO, w, 0)) {
    return false;
  }
  have_view = true;
  const char *f = view.format == nullptr ? "B" : view.format;
  // Units kept in the other byte order are read through a swapped copy.
  const bool big = f[0] == '>' || f[0] == '!';
  const bool swap = wide && (f[0] == '<' || big) && big != (NPY_BYTE_ORDER == NPY_BIG_ENDIAN);
  if (f[0] != 0 && std::strchr("<>!=@|", f[0]) != nullptr) {
    ++f;
  }
  const bool fits =
      view.itemsize == itemsize &&
      (wide ? std::strcmp(f, "H") == 0
            : (std::strcmp(f, "B") == 0 || std::strcmp(f, "b") == 0 || std::strcmp(f, "c") == 0));
  if (!fits) {
    // A numpy array is named by its dtype too, as its owner knows it.
    PyObject *dtype =
        PyArray_Check(obj)
            ? reinterpret_cast<PyObject *>(PyArray_DESCR(reinterpret_cast<PyArrayObject *>(obj)))
            : nullptr;
    if (dtype != nullptr) {
      PyErr_Format(PyExc_TypeError,
                   "%s: %s must hold %s, not items of format '%s' (an array of dtype %S)%s",
                   function, K::kDataName, wide ? "uint16 units" : "bytes", f, dtype,
                   wide ? ": give a uint16 array, or a list of ints 0 to 65535" : "");
    } else {
      PyErr_Format(PyExc_TypeError, "%s: %s must hold %s, not items of format '%s'", function,
                   K::kDataName, wide ? "uint16 units" : "bytes", f);
    }
    return false;
  }
  extent = extent_of(view);
  length = view.len / itemsize;
  if (PyBuffer_IsContiguous(&view, 'C') && !swap) {
    base = view.buf;
    return true;
  }
  owner = PyBytes_FromStringAndSize(nullptr, view.len);
  if (owner == nullptr ||
      PyBuffer_ToContiguous(PyBytes_AS_STRING(owner), &view, view.len, 'C') != 0) {
    return false;
  }
  auto *bytes = reinterpret_cast<unsigned char *>(PyBytes_AS_STRING(owner));
  for (Py_ssize_t i = 0; swap && i + 1 < view.len; i += 2) {
    const unsigned char first = bytes[i];
    bytes[i] = bytes[i + 1];
    bytes[i + 1] = first;
  }
  base = bytes;
  return true;
}

// Units given as numbers (a sequence, an array of another type): a uint16
// copy, each checked to be a unit.
template <typename K> bool Data<K>::open_numbers(PyObject *obj, const char *function) {
  PyArrayObject *numbers = codes_array(obj, function, Role::unit);
  if (numbers == nullptr) {
    return false;
  }
  if (PyArray_Check(obj)) {
    extent = extent_of(reinterpret_cast<PyArrayObject *>(obj));
  }
  const auto *v = static_cast<const std::int64_t *>(PyArray_DATA(numbers));
  const npy_intp m = PyArray_SIZE(numbers);
  PyArrayObject *units = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &m, NPY_UINT16));
  const Where w{function, Role::unit, 1, &m, false};
  for (npy_intp i = 0; units != nullptr && i < m; ++i) {
    if (v[i] < 0 || v[i] > 0xFFFF) {
      fail_at(PyExc_ValueError, w, i, "is %lld, outside 0 to 65535", static_cast<long long>(v[i]));
      Py_CLEAR(units);
      break;
    }
    static_cast<std::uint16_t *>(PyArray_DATA(units))[i] = static_cast<std::uint16_t>(v[i]);
  }
  Py_DECREF(numbers);
  owner = reinterpret_cast<PyObject *>(units);
  if (units == nullptr) {
    return false;
  }
  base = PyArray_DATA(units);
  length = m;
  return true;
}

template <typename K>
void fail_offset(const char *function, const BadOffset &bad, std::int64_t length) {
  if (bad.too_long) {
    PyErr_Format(PyExc_ValueError,
                 "%s: text %zd (offsets[%zd] = %lld to offsets[%zd] = %lld) is %lld %s long, "
                 "longer than the %zu a code holds: shorten it, or pass errors='zero' (the "
                 "code 0)",
                 function, static_cast<Py_ssize_t>(bad.at - 1), static_cast<Py_ssize_t>(bad.at - 1),
                 static_cast<long long>(bad.previous), static_cast<Py_ssize_t>(bad.at),
                 static_cast<long long>(bad.value),
                 static_cast<long long>(bad.value - bad.previous), K::kLength, K::kCapacity);
    return;
  }
  if (bad.at == 0) {
    if (bad.value < 0) {
      PyErr_Format(PyExc_ValueError, "%s: offsets[0] is %lld, below 0", function,
                   static_cast<long long>(bad.value));
      return;
    }
  } else if (bad.value < bad.previous) {
    PyErr_Format(PyExc_ValueError, "%s: offsets[%zd] is %lld, below offsets[%zd] = %lld", function,
                 static_cast<Py_ssize_t>(bad.at), static_cast<long long>(bad.value),
                 static_cast<Py_ssize_t>(bad.at - 1), static_cast<long long>(bad.previous));
    return;
  }
  PyErr_Format(PyExc_ValueError, "%s: offsets[%zd] is %lld, past the end of the data (%lld)",
               function, static_cast<Py_ssize_t>(bad.at), static_cast<long long>(bad.value),
               static_cast<long long>(length));
}

// number5_buffers / number3_buffers: (offsets, data) to an int64 array, new
// or the caller's (out=) trimmed to the texts' count.
template <typename K> PyObject *encode_buffers(PyObject *const *args, Py_ssize_t nargs) {
  const char *function = K::kEncoderBuffers;
  if (nargs < 2 || nargs > 4) {
    PyErr_Format(PyExc_TypeError, "%s: takes (offsets, %s), out and errors, %zd arguments given",
                 function, K::kDataName, nargs);
    return nullptr;
  }
  vorlask5_errors errors;
  if (!errors_of(args, nargs, 3, function, &errors)) {
    return nullptr;
  }
  if (errors == VORLASK5_ERRORS_NULL) {
    refuse_null(function, "");
    return nullptr;
  }
  PyObject *out = nargs >= 3 && args[2] != Py_None ? args[2] : nullptr;
  PyArrayObject *offsets = codes_array(args[0], function, Role::offset);
  if (offsets == nullptr) {
    return nullptr;
  }
  if (PyArray_NDIM(offsets) != 1) {
    PyErr_Format(PyExc_ValueError, "%s: offsets must be one-dimensional", function);
    Py_DECREF(offsets);
    return nullptr;
  }
  const npy_intp count = PyArray_SIZE(offsets);
  if (count < 1) {
    PyErr_Format(PyExc_ValueError, "%s: offsets needs at least one entry (n + 1 for n texts)",
                 function);
    Py_DECREF(offsets);
    return nullptr;
  }
  Data<K> data;
  if (!data.open(args[1], function)) {
    Py_DECREF(offsets);
    return nullptr;
  }
  const npy_intp n = count - 1;
  PyObject *codes;
  if (out != nullptr) {
    if (!output_fits(out, function, "codes", NPY_INT64, n, "len(offsets) - 1")) {
      Py_DECREF(offsets);
      return nullptr;
    }
    const Extent c = extent_of(reinterpret_cast<PyArrayObject *>(out));
    const Extent o = PyArray_Check(args[0]) ? extent_of(reinterpret_cast<PyArrayObject *>(args[0]))
                                            : extent_of(offsets);
    if (overlap(c, o) || overlap(c, data.extent)) {
      PyErr_Format(PyExc_ValueError, "%s: out codes overlaps the %s", function,
                   overlap(c, o) ? "offsets" : K::kDataName);
      Py_DECREF(offsets);
      return nullptr;
    }
    codes = Py_NewRef(out);
  } else {
    codes = PyArray_SimpleNew(1, &n, NPY_INT64);
    if (codes == nullptr) {
      Py_DECREF(offsets);
      return nullptr;
    }
  }
  const auto *o = static_cast<const std::int64_t *>(PyArray_DATA(offsets));
  auto *c = static_cast<std::int64_t *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(codes)));
  const auto *units = static_cast<const typename K::Unit *>(data.base);
  BadOffset bad;
  bool ok;
  Py_BEGIN_ALLOW_THREADS
    ok = encode_chunks<K>(o, n, units, data.length, errors == VORLASK5_ERRORS_RAISE, c, &bad);
  Py_END_ALLOW_THREADS
  Py_DECREF(offsets);
  if (!ok) {
    fail_offset<K>(function, bad, data.length);
    Py_DECREF(codes);
    return nullptr;
  }
  if (out == nullptr) {
    return codes;
  }
  PyObject *view = trimmed(codes, n);
  Py_DECREF(codes);
  return view;
}

// ---- the module ----------------------------------------------------------------

PyObject *py_number5(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_objects<Bytes>(args, nargs);
}
PyObject *py_number3(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_objects<Units>(args, nargs);
}
PyObject *py_desnumber5(PyObject *, PyObject *arg) {
  return decode_objects<Bytes>(arg);
}
PyObject *py_desnumber3(PyObject *, PyObject *arg) {
  return decode_objects<Units>(arg);
}
PyObject *py_desnumber5_buffers(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return decode_buffers<Bytes>(args, nargs);
}
PyObject *py_desnumber3_buffers(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return decode_buffers<Units>(args, nargs);
}
PyObject *py_number5_buffers(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_buffers<Bytes>(args, nargs);
}
PyObject *py_number3_buffers(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_buffers<Units>(args, nargs);
}

// The text forms the spreadsheet faces need beside the four conversions, by
// the library's own reader and writers: a code written as text, and a
// decoded text written as a code list or in the escape form.
PyObject *py_read_code(PyObject *, PyObject *arg) {
  if (!PyUnicode_Check(arg)) {
    PyErr_Format(PyExc_TypeError, "read_code: takes a str, not %s", Py_TYPE(arg)->tp_name);
    return nullptr;
  }
  Py_ssize_t length = 0;
  const char *text = PyUnicode_AsUTF8AndSize(arg, &length);
  if (text == nullptr) {
    return nullptr; // a lone surrogate, which no code holds
  }
  std::int64_t code = 0;
  const vorlask5_status status = vorlask5_read_code(text, static_cast<std::size_t>(length), &code);
  if (status != VORLASK5_OK) {
    PyErr_Format(status == VORLASK5_CODE_RANGE ? PyExc_OverflowError : PyExc_ValueError,
                 "read_code: %s", vorlask5_status_text(status));
    return nullptr;
  }
  return PyLong_FromLongLong(code);
}

// write_form(bytes, wide, escape) -> str: a decoded text in the escape form
// (escape true) or as a code list; wide: bytes holds UTF-16LE units.
PyObject *py_write_form(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  if (nargs != 3 || !PyBytes_Check(args[0])) {
    PyErr_SetString(PyExc_TypeError, "write_form(bytes, wide, escape)");
    return nullptr;
  }
  const int wide = PyObject_IsTrue(args[1]);
  const int escape = PyObject_IsTrue(args[2]);
  if (wide < 0 || escape < 0) {
    return nullptr;
  }
  const auto *data = reinterpret_cast<const unsigned char *>(PyBytes_AS_STRING(args[0]));
  std::size_t n = static_cast<std::size_t>(PyBytes_GET_SIZE(args[0]));
  if (wide != 0) {
    n /= 2;
  }
  // Decoded texts are short: at most eight bytes or six units.
  if (n > VORLASK5_DESNUMBER5_MAX) {
    PyErr_SetString(PyExc_ValueError, "write_form: longer than any decoded text");
    return nullptr;
  }
  char out[VORLASK5_FORM_MAX(VORLASK5_DESNUMBER5_MAX)];
  std::size_t length = 0;
  if (wide != 0) {
    std::uint16_t units[VORLASK5_DESNUMBER5_MAX];
    for (std::size_t k = 0; k < n; ++k) {
      units[k] = static_cast<std::uint16_t>(data[2 * k] | (data[2 * k + 1] << 8));
    }
    length = escape != 0 ? vorlask5_write_unit_escapes(units, n, out)
                         : vorlask5_write_unit_codes(units, n, out);
  } else {
    length = escape != 0 ? vorlask5_write_byte_escapes(data, n, out)
                         : vorlask5_write_byte_codes(data, n, out);
  }
  return PyUnicode_DecodeUTF8(out, static_cast<Py_ssize_t>(length), "strict");
}

template <typename F> PyCFunction fastcall(F f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// The documented functions are the package's (vorlask5/__init__.py); these
// are their engines.
PyMethodDef kMethods[] = {
    {"number5", fastcall(py_number5), METH_FASTCALL,
     "number5(text_or_texts, errors='raise') -> int, None or int64 array"},
    {"number3", fastcall(py_number3), METH_FASTCALL,
     "number3(text_or_texts, errors='raise') -> int, None or int64 array"},
    {"desnumber5", py_desnumber5, METH_O, "desnumber5(code_or_codes) -> bytes or object array"},
    {"desnumber3", py_desnumber3, METH_O, "desnumber3(code_or_codes) -> str or object array"},
    {"desnumber5_buffers", fastcall(py_desnumber5_buffers), METH_FASTCALL,
     "desnumber5_buffers(codes, out=None) -> (int64 offsets, uint8 data)"},
    {"desnumber3_buffers", fastcall(py_desnumber3_buffers), METH_FASTCALL,
     "desnumber3_buffers(codes, out=None) -> (int64 offsets, uint16 units)"},
    {"number5_buffers", fastcall(py_number5_buffers), METH_FASTCALL,
     "number5_buffers(offsets, data, out=None, errors='raise') -> int64 array"},
    {"number3_buffers", fastcall(py_number3_buffers), METH_FASTCALL,
     "number3_buffers(offsets, units, out=None, errors='raise') -> int64 array"},
    {"read_code", py_read_code, METH_O, "read_code(str) -> int, by the code grammar"},
    {"write_form", fastcall(py_write_form), METH_FASTCALL,
     "write_form(bytes, wide, escape) -> str: a code list or the escape form"},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT,
                       "vorlask5._vorlask5",
                       "The C engine of the vorlask5 package.",
                       -1,
                       kMethods,
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr};

} // namespace

PyMODINIT_FUNC PyInit__vorlask5(void) {
  import_array();
  PyObject *m = PyModule_Create(&kModule);
  if (m == nullptr) {
    return nullptr;
  }
  if (PyModule_AddStringConstant(m, "__version__", vorlask5_version()) != 0 ||
      PyModule_AddIntConstant(m, "DESNUMBER5_MAX", VORLASK5_DESNUMBER5_MAX) != 0 ||
      PyModule_AddIntConstant(m, "DESNUMBER3_MAX", VORLASK5_DESNUMBER3_MAX) != 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
