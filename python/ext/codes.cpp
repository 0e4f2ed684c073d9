// Codes (and offsets and units) in: Python ints and floats, numpy scalars,
// sequences and arrays of any dtype to int64, each value by the library's
// rules and each refusal naming the element.
#include "codes.h"

#include <cmath>
#include <cstring>

namespace vorlask5::py {

namespace {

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

} // namespace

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

bool Sequence::same_size(const Where &w, npy_intp i) const {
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

} // namespace vorlask5::py
