// The CPython face of the library: converts Python and numpy values to the
// C API's arrays, calls its batch forms with the GIL released, and turns the
// results back into Python objects. No conversion rule lives here.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vorlask5/vorlask5.h"

namespace {

// ---- positions in error messages -------------------------------------------

// Writes "element 5" or, in an array of more than one dimension,
// "element (1, 2)" for the flat C-order index i.
void describe_position(char *out, std::size_t room, int ndim, const npy_intp *shape, npy_intp i) {
  if (ndim <= 1) {
    std::snprintf(out, room, "element %zd", static_cast<Py_ssize_t>(i));
    return;
  }
  npy_intp index[NPY_MAXDIMS];
  for (int d = ndim - 1; d >= 0; --d) {
    index[d] = shape[d] == 0 ? 0 : i % shape[d];
    i = shape[d] == 0 ? 0 : i / shape[d];
  }
  std::size_t at = static_cast<std::size_t>(std::snprintf(out, room, "element ("));
  for (int d = 0; d < ndim && at < room; ++d) {
    at += static_cast<std::size_t>(std::snprintf(out + at, room - at, d == 0 ? "%zd" : ", %zd",
                                                 static_cast<Py_ssize_t>(index[d])));
  }
  if (at < room) {
    std::snprintf(out + at, room - at, ")");
  }
}

struct Where {
  const char *function;
  int ndim;
  const npy_intp *shape;
  bool scalar; // a single argument, not an element of an array
};

// Sets an exception of `type`: "function: element 5 <message>".
[[gnu::format(printf, 4, 5)]] void fail_at(PyObject *type, const Where &w, npy_intp i,
                                           const char *format, ...) {
  char position[160];
  if (w.scalar) {
    std::snprintf(position, sizeof position, "the argument");
  } else {
    describe_position(position, sizeof position, w.ndim, w.shape, i);
  }
  char message[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  PyErr_Format(type, "%s: %s %s", w.function, position, message);
}

// ---- codes in ----------------------------------------------------------------

// 2^63 as a double: the first value above every int64.
constexpr double kTwo63 = 9223372036854775808.0;

// Stores d in *code when it is a whole number within int64; otherwise sets
// ValueError (not whole, NaN) or OverflowError (out of range, infinite).
bool code_of_double(double d, const Where &w, npy_intp i, std::int64_t *code) {
  if (std::isnan(d)) {
    fail_at(PyExc_ValueError, w, i, "is NaN, not a code number");
    return false;
  }
  if (!(d >= -kTwo63 && d < kTwo63)) {
    fail_at(PyExc_OverflowError, w, i, "(%.17g) is outside the 64-bit code range", d);
    return false;
  }
  if (d != std::trunc(d)) {
    fail_at(PyExc_ValueError, w, i, "(%.17g) is not a whole number", d);
    return false;
  }
  *code = static_cast<std::int64_t>(d);
  return true;
}

// Stores the code of one Python object: an int (or anything with __index__)
// within int64, or an exactly integral float.
bool code_of_object(PyObject *item, const Where &w, npy_intp i, std::int64_t *code) {
  if (PyFloat_Check(item)) {
    return code_of_double(PyFloat_AS_DOUBLE(item), w, i, code);
  }
  if (PyArray_IsScalar(item, Floating)) {
    PyObject *f = PyNumber_Float(item);
    if (f == nullptr) {
      return false;
    }
    const double d = PyFloat_AS_DOUBLE(f);
    Py_DECREF(f);
    return code_of_double(d, w, i, code);
  }
  PyObject *integer = nullptr;
  if (PyLong_Check(item)) {
    integer = Py_NewRef(item);
  } else if (PyIndex_Check(item) && !PyArray_IsScalar(item, Bool)) {
    integer = PyNumber_Index(item);
    if (integer == nullptr) {
      return false;
    }
  } else {
    fail_at(PyExc_TypeError, w, i, "is of type %s, not an integer", Py_TYPE(item)->tp_name);
    return false;
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(integer, &overflow);
  Py_DECREF(integer);
  if (overflow != 0) {
    fail_at(PyExc_OverflowError, w, i, "is outside the 64-bit code range");
    return false;
  }
  if (v == -1 && PyErr_Occurred()) {
    return false;
  }
  *code = v;
  return true;
}

bool is_numpy_scalar_number(PyObject *obj) {
  return PyArray_IsScalar(obj, Integer) || PyArray_IsScalar(obj, Floating);
}

bool is_code_scalar(PyObject *obj) {
  return PyLong_Check(obj) || PyFloat_Check(obj) || is_numpy_scalar_number(obj);
}

// Returns a new C-contiguous int64 array of the codes in obj (a numpy array
// of any shape, or a sequence), or NULL with an exception naming the first
// bad element.
PyArrayObject *codes_array(PyObject *obj, const char *function) {
  if (PyArray_Check(obj)) {
    auto *in = reinterpret_cast<PyArrayObject *>(obj);
    PyArray_Descr *type = PyArray_DESCR(in);
    const Where w{function, PyArray_NDIM(in), PyArray_SHAPE(in), false};
    const char kind = type->kind;
    if (kind == 'i' || (kind == 'u' && type->elsize < 8)) {
      // Every signed and every narrower unsigned type fits: a safe cast.
      return reinterpret_cast<PyArrayObject *>(
          PyArray_FROMANY(obj, NPY_INT64, 0, 0, NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED));
    }
    if (kind == 'u' || kind == 'f' || kind == 'O') {
      // Element by element, so that no value wraps or rounds unseen.
      PyArrayObject *out = reinterpret_cast<PyArrayObject *>(
          PyArray_SimpleNew(PyArray_NDIM(in), PyArray_SHAPE(in), NPY_INT64));
      if (out == nullptr) {
        return nullptr;
      }
      NpyIter *iter = nullptr;
      auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out));
      const npy_intp n = PyArray_SIZE(in);
      if (n > 0) {
        // A C-order walk over any strides, with values as uint64, double or
        // objects.
        PyArray_Descr *as = kind == 'u'   ? PyArray_DescrFromType(NPY_UINT64)
                            : kind == 'f' ? PyArray_DescrFromType(NPY_DOUBLE)
                                          : PyArray_DescrFromType(NPY_OBJECT);
        iter = NpyIter_New(
            in, NPY_ITER_READONLY | NPY_ITER_BUFFERED | NPY_ITER_EXTERNAL_LOOP | NPY_ITER_REFS_OK,
            NPY_CORDER, NPY_SAME_KIND_CASTING, as);
        Py_DECREF(as);
        if (iter == nullptr) {
          Py_DECREF(out);
          return nullptr;
        }
        NpyIter_IterNextFunc *next = NpyIter_GetIterNext(iter, nullptr);
        char **data = NpyIter_GetDataPtrArray(iter);
        npy_intp *stride = NpyIter_GetInnerStrideArray(iter);
        npy_intp *count = NpyIter_GetInnerLoopSizePtr(iter);
        npy_intp i = 0;
        bool ok = true;
        do {
          char *p = data[0];
          for (npy_intp k = 0; k < *count && ok; ++k, ++i, p += stride[0]) {
            if (kind == 'u') {
              std::uint64_t v;
              std::memcpy(&v, p, sizeof v);
              if (v > static_cast<std::uint64_t>(INT64_MAX)) {
                fail_at(PyExc_OverflowError, w, i, "(%llu) is outside the 64-bit code range",
                        static_cast<unsigned long long>(v));
                ok = false;
              }
              codes[i] = static_cast<std::int64_t>(v);
            } else if (kind == 'f') {
              double d;
              std::memcpy(&d, p, sizeof d);
              ok = code_of_double(d, w, i, &codes[i]);
            } else {
              PyObject *item;
              std::memcpy(&item, p, sizeof item);
              ok = code_of_object(item, w, i, &codes[i]);
            }
          }
          if (!ok) {
            break;
          }
        } while (next(iter));
        NpyIter_Deallocate(iter);
        if (!ok) {
          Py_DECREF(out);
          return nullptr;
        }
      }
      return out;
    }
    PyErr_Format(PyExc_TypeError, "%s: codes must be integers, not an array of dtype %S", function,
                 reinterpret_cast<PyObject *>(type));
    return nullptr;
  }
  if (PyUnicode_Check(obj) || PyBytes_Check(obj) || PyByteArray_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "%s: codes must be integers, not %s", function,
                 Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  PyObject *seq = PySequence_Fast(obj, "");
  if (seq == nullptr) {
    PyErr_Format(PyExc_TypeError, "%s: expected an integer code or a sequence of them, not %s",
                 function, Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  const npy_intp n = PySequence_Fast_GET_SIZE(seq);
  PyArrayObject *out = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &n, NPY_INT64));
  if (out == nullptr) {
    Py_DECREF(seq);
    return nullptr;
  }
  const Where w{function, 1, &n, false};
  auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out));
  PyObject **items = PySequence_Fast_ITEMS(seq);
  for (npy_intp i = 0; i < n; ++i) {
    if (!code_of_object(items[i], w, i, &codes[i])) {
      Py_DECREF(seq);
      Py_DECREF(out);
      return nullptr;
    }
  }
  Py_DECREF(seq);
  return out;
}

// ---- texts out ---------------------------------------------------------------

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

// Buffers of one batch decode, from PyMem_RawMalloc so that no GIL is needed.
template <typename Unit> struct Decoded {
  std::int64_t *offsets = nullptr;
  Unit *data = nullptr;
  ~Decoded() {
    PyMem_RawFree(offsets);
    PyMem_RawFree(data);
  }
};

template <typename Unit>
bool decode_into(const std::int64_t *codes, npy_intp n, std::size_t max, Decoded<Unit> &out,
                 std::int64_t (*batch)(const std::int64_t *, std::size_t, std::int64_t *, Unit *)) {
  const auto count = static_cast<std::size_t>(n);
  out.offsets = static_cast<std::int64_t *>(PyMem_RawMalloc((count + 1) * sizeof(std::int64_t)));
  out.data = static_cast<Unit *>(PyMem_RawMalloc((count * max + 1) * sizeof(Unit)));
  if (out.offsets == nullptr || out.data == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  Py_BEGIN_ALLOW_THREADS batch(codes, count, out.offsets, out.data);
  Py_END_ALLOW_THREADS return true;
}

// desnumber5 / desnumber3 over a scalar or an array.
PyObject *decode_objects(PyObject *arg, bool wide) {
  const char *function = wide ? "desnumber3" : "desnumber5";
  if (is_code_scalar(arg)) {
    std::int64_t code;
    if (!code_of_object(arg, Where{function, 0, nullptr, true}, 0, &code)) {
      return nullptr;
    }
    if (wide) {
      std::uint16_t units[VORLASK5_DESNUMBER3_MAX];
      return str_of_units(units, vorlask5_desnumber3(code, units));
    }
    unsigned char bytes[VORLASK5_DESNUMBER5_MAX];
    const std::size_t n = vorlask5_desnumber5(code, bytes);
    return PyBytes_FromStringAndSize(reinterpret_cast<const char *>(bytes),
                                     static_cast<Py_ssize_t>(n));
  }
  PyArrayObject *codes = codes_array(arg, function);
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
  bool ok;
  if (wide) {
    Decoded<std::uint16_t> d;
    ok = decode_into(values, n, VORLASK5_DESNUMBER3_MAX, d, vorlask5_desnumber3_batch);
    for (npy_intp i = 0; ok && i < n; ++i) {
      items[i] = str_of_units(d.data + d.offsets[i],
                              static_cast<std::size_t>(d.offsets[i + 1] - d.offsets[i]));
      ok = items[i] != nullptr;
    }
  } else {
    Decoded<unsigned char> d;
    ok = decode_into(values, n, VORLASK5_DESNUMBER5_MAX, d, vorlask5_desnumber5_batch);
    for (npy_intp i = 0; ok && i < n; ++i) {
      items[i] = PyBytes_FromStringAndSize(reinterpret_cast<const char *>(d.data + d.offsets[i]),
                                           d.offsets[i + 1] - d.offsets[i]);
      ok = items[i] != nullptr;
    }
  }
  Py_DECREF(codes);
  if (!ok) {
    Py_DECREF(out); // the unfilled items are NULL, which numpy skips
    return nullptr;
  }
  return reinterpret_cast<PyObject *>(out);
}

// desnumber5_buffers / desnumber3_buffers: (offsets, data) numpy arrays.
PyObject *decode_buffers(PyObject *arg, bool wide) {
  const char *function = wide ? "desnumber3_buffers" : "desnumber5_buffers";
  PyArrayObject *codes = codes_array(arg, function);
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
  const npy_intp offsets_length = n + 1;
  const std::size_t max = wide ? VORLASK5_DESNUMBER3_MAX : VORLASK5_DESNUMBER5_MAX;
  npy_intp room = n * static_cast<npy_intp>(max);
  PyArrayObject *offsets =
      reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &offsets_length, NPY_INT64));
  PyArrayObject *data =
      reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &room, wide ? NPY_UINT16 : NPY_UINT8));
  if (offsets == nullptr || data == nullptr) {
    Py_XDECREF(offsets);
    Py_XDECREF(data);
    Py_DECREF(codes);
    return nullptr;
  }
  const auto *values = static_cast<const std::int64_t *>(PyArray_DATA(codes));
  auto *o = static_cast<std::int64_t *>(PyArray_DATA(offsets));
  void *d = PyArray_DATA(data);
  std::int64_t total;
  Py_BEGIN_ALLOW_THREADS total =
      wide ? vorlask5_desnumber3_batch(values, static_cast<std::size_t>(n), o,
                                       static_cast<std::uint16_t *>(d))
           : vorlask5_desnumber5_batch(values, static_cast<std::size_t>(n), o,
                                       static_cast<unsigned char *>(d));
  Py_END_ALLOW_THREADS Py_DECREF(codes);
  npy_intp length = static_cast<npy_intp>(total);
  PyArray_Dims shape = {&length, 1};
  // Gives back the unused room; nothing else refers to the new array yet.
  PyObject *resized = PyArray_Resize(data, &shape, 0, NPY_CORDER);
  if (resized == nullptr) {
    Py_DECREF(offsets);
    Py_DECREF(data);
    return nullptr;
  }
  Py_DECREF(resized);
  return Py_BuildValue("(NN)", offsets, data);
}

// ---- texts in ----------------------------------------------------------------

constexpr std::size_t kBytesKept = VORLASK5_NUMBER5_CAPACITY + 1;
constexpr std::size_t kUnitsKept = VORLASK5_NUMBER3_CAPACITY + 1;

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

// Copies at most `room` bytes of a bytes-like object into out and returns
// how many, or -1 with an exception (TypeError for what is not bytes-like).
Py_ssize_t bytes_of(PyObject *item, unsigned char *out, std::size_t room, const Where &w,
                    npy_intp i) {
  if (PyBytes_Check(item)) {
    const Py_ssize_t n = PyBytes_GET_SIZE(item);
    const auto kept = n < static_cast<Py_ssize_t>(room) ? n : static_cast<Py_ssize_t>(room);
    std::memcpy(out, PyBytes_AS_STRING(item), static_cast<std::size_t>(kept));
    return kept;
  }
  if (!PyObject_CheckBuffer(item) || PyUnicode_Check(item) || is_numpy_scalar_number(item)) {
    fail_at(PyExc_TypeError, w, i, "is of type %s, not bytes-like%s", Py_TYPE(item)->tp_name,
            PyUnicode_Check(item) ? " (number3 takes str)" : "");
    return -1;
  }
  Py_buffer view;
  if (PyObject_GetBuffer(item, &view, PyBUF_C_CONTIGUOUS) != 0) {
    return -1;
  }
  const Py_ssize_t n = view.len;
  const auto kept = n < static_cast<Py_ssize_t>(room) ? n : static_cast<Py_ssize_t>(room);
  std::memcpy(out, view.buf, static_cast<std::size_t>(kept));
  PyBuffer_Release(&view);
  return kept;
}

// number5 / number3 over a scalar or an array. Each text is copied into one
// column of at most capacity + 1 units per text: that many already makes it
// over-long, and the C API decides everything else.
PyObject *encode_objects(PyObject *arg, bool wide) {
  const char *function = wide ? "number3" : "number5";
  const Where scalar{function, 0, nullptr, true};
  if (wide && PyUnicode_Check(arg)) {
    std::uint16_t units[kUnitsKept];
    const std::size_t n = units_of_str(arg, units, kUnitsKept);
    return PyLong_FromLongLong(vorlask5_number3(units, n));
  }
  if (!wide && !PyArray_Check(arg) && !is_numpy_scalar_number(arg) &&
      (PyBytes_Check(arg) || PyObject_CheckBuffer(arg))) {
    unsigned char bytes[kBytesKept];
    const Py_ssize_t n = bytes_of(arg, bytes, kBytesKept, scalar, 0);
    return n < 0 ? nullptr
                 : PyLong_FromLongLong(vorlask5_number5(bytes, static_cast<std::size_t>(n)));
  }
  if (!wide && PyUnicode_Check(arg)) {
    PyErr_Format(PyExc_TypeError, "%s: takes bytes, not str (number3 takes str)", function);
    return nullptr;
  }
  if (wide && (PyBytes_Check(arg) || PyByteArray_Check(arg))) {
    PyErr_Format(PyExc_TypeError, "%s: takes str, not bytes (number5 takes bytes)", function);
    return nullptr;
  }
  // An array: a numpy array of objects (or of fixed-width S / U values,
  // which become bytes / str objects), or any sequence.
  PyArrayObject *objects = nullptr;
  PyObject *seq = nullptr;
  PyObject **items;
  npy_intp n;
  int ndim = 1;
  const npy_intp *shape;
  if (PyArray_Check(arg)) {
    const char kind = PyArray_DESCR(reinterpret_cast<PyArrayObject *>(arg))->kind;
    if (kind != 'O' && kind != (wide ? 'U' : 'S')) {
      PyErr_Format(
          PyExc_TypeError, "%s: texts must be an array of %s objects, not of dtype %S", function,
          wide ? "str" : "bytes",
          reinterpret_cast<PyObject *>(PyArray_DESCR(reinterpret_cast<PyArrayObject *>(arg))));
      return nullptr;
    }
    objects = reinterpret_cast<PyArrayObject *>(
        PyArray_FROMANY(arg, NPY_OBJECT, 0, 0, NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_FORCECAST));
    if (objects == nullptr) {
      return nullptr;
    }
    items = static_cast<PyObject **>(PyArray_DATA(objects));
    n = PyArray_SIZE(objects);
    ndim = PyArray_NDIM(objects);
    shape = PyArray_SHAPE(objects);
  } else {
    seq = PySequence_Fast(arg, "");
    if (seq == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s: expected %s or a sequence of them, not %s", function,
                   wide ? "a str" : "a bytes-like object", Py_TYPE(arg)->tp_name);
      return nullptr;
    }
    items = PySequence_Fast_ITEMS(seq);
    n = PySequence_Fast_GET_SIZE(seq);
    shape = &n;
  }
  const Where w{function, ndim, shape, false};
  PyArrayObject *out = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(ndim, shape, NPY_INT64));
  bool ok = out != nullptr;
  // Reading the objects needs the GIL throughout; the texts go through the
  // batch form a cache-sized chunk at a time, with no large copy.
  constexpr npy_intp kChunk = 1024;
  std::int64_t offsets[kChunk + 1];
  std::uint16_t column[kChunk * kUnitsKept]; // also holds kChunk * kBytesKept bytes
  static_assert(sizeof column >= kChunk * kBytesKept);
  auto *bytes = reinterpret_cast<unsigned char *>(column);
  for (npy_intp base = 0; ok && base < n; base += kChunk) {
    const npy_intp m = n - base < kChunk ? n - base : kChunk;
    offsets[0] = 0;
    std::int64_t at = 0;
    for (npy_intp j = 0; j < m; ++j) {
      PyObject *item = items[base + j];
      if (wide) {
        if (!PyUnicode_Check(item)) {
          fail_at(PyExc_TypeError, w, base + j, "is of type %s, not str", Py_TYPE(item)->tp_name);
          ok = false;
          break;
        }
        at += static_cast<std::int64_t>(units_of_str(item, column + at, kUnitsKept));
      } else {
        const Py_ssize_t got = bytes_of(item, bytes + at, kBytesKept, w, base + j);
        if (got < 0) {
          ok = false;
          break;
        }
        at += got;
      }
      offsets[j + 1] = at;
    }
    if (ok) {
      auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out)) + base;
      if (wide) {
        vorlask5_number3_batch(offsets, column, static_cast<std::size_t>(m), codes);
      } else {
        vorlask5_number5_batch(offsets, bytes, static_cast<std::size_t>(m), codes);
      }
    }
  }
  Py_XDECREF(objects);
  Py_XDECREF(seq);
  if (!ok) {
    Py_XDECREF(out);
    return nullptr;
  }
  return reinterpret_cast<PyObject *>(out);
}

// Checks an Arrow-style offsets array against a data length of `length`
// units; sets ValueError naming the first bad entry.
bool offsets_valid(const char *function, const std::int64_t *o, npy_intp count,
                   std::int64_t length) {
  if (count < 1) {
    PyErr_Format(PyExc_ValueError, "%s: offsets needs at least one entry (n + 1 for n texts)",
                 function);
    return false;
  }
  if (o[0] < 0) {
    PyErr_Format(PyExc_ValueError, "%s: offsets[0] is %lld, below 0", function,
                 static_cast<long long>(o[0]));
    return false;
  }
  for (npy_intp i = 1; i < count; ++i) {
    if (o[i] < o[i - 1]) {
      PyErr_Format(PyExc_ValueError, "%s: offsets[%zd] is %lld, below offsets[%zd] = %lld",
                   function, static_cast<Py_ssize_t>(i), static_cast<long long>(o[i]),
                   static_cast<Py_ssize_t>(i - 1), static_cast<long long>(o[i - 1]));
      return false;
    }
  }
  if (o[count - 1] > length) {
    PyErr_Format(PyExc_ValueError, "%s: offsets[%zd] is %lld, past the end of the data (%lld)",
                 function, static_cast<Py_ssize_t>(count - 1), static_cast<long long>(o[count - 1]),
                 static_cast<long long>(length));
    return false;
  }
  return true;
}

// number5_buffers / number3_buffers: (offsets, data) to an int64 array.
PyObject *encode_buffers(PyObject *const *args, Py_ssize_t nargs, bool wide) {
  const char *function = wide ? "number3_buffers" : "number5_buffers";
  if (nargs != 2) {
    PyErr_Format(PyExc_TypeError, "%s: takes (offsets, %s), %zd arguments given", function,
                 wide ? "units" : "data", nargs);
    return nullptr;
  }
  PyArrayObject *offsets = codes_array(args[0], function);
  if (offsets == nullptr) {
    return nullptr;
  }
  if (PyArray_NDIM(offsets) != 1) {
    PyErr_Format(PyExc_ValueError, "%s: offsets must be one-dimensional", function);
    Py_DECREF(offsets);
    return nullptr;
  }
  // The data: a C-contiguous buffer of 1-byte items, or of 2-byte units
  // (numpy uint16, array('H')); for units, a sequence of ints 0 to 65535.
  PyObject *data = args[1];
  PyArrayObject *converted = nullptr;
  Py_buffer view{};
  bool have_view = false;
  const Py_ssize_t itemsize = wide ? 2 : 1;
  if (PyUnicode_Check(data)) {
    PyErr_Format(PyExc_TypeError, "%s: data must be %s, not str", function,
                 wide ? "UTF-16 units (numpy uint16)" : "bytes-like");
  } else if (PyObject_CheckBuffer(data)) {
    if (PyObject_GetBuffer(data, &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) == 0) {
      have_view = true;
      const char *f = view.format == nullptr ? "B" : view.format;
      if (f[0] == '<' || f[0] == '=' || f[0] == '@') {
        ++f;
      }
      const bool fits = view.itemsize == itemsize &&
                        (wide ? std::strcmp(f, "H") == 0
                              : (std::strcmp(f, "B") == 0 || std::strcmp(f, "b") == 0 ||
                                 std::strcmp(f, "c") == 0));
      if (!fits) {
        PyErr_Format(PyExc_TypeError, "%s: data must hold %s, not items of format '%s'", function,
                     wide ? "uint16 units" : "bytes", f);
      }
    }
  } else if (wide) {
    converted = codes_array(data, function);
    if (converted != nullptr) {
      const auto *v = static_cast<const std::int64_t *>(PyArray_DATA(converted));
      const npy_intp m = PyArray_SIZE(converted);
      PyArrayObject *units =
          reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &m, NPY_UINT16));
      for (npy_intp i = 0; units != nullptr && i < m; ++i) {
        if (v[i] < 0 || v[i] > 0xFFFF) {
          PyErr_Format(PyExc_ValueError, "%s: unit %zd is %lld, outside 0 to 65535", function,
                       static_cast<Py_ssize_t>(i), static_cast<long long>(v[i]));
          Py_CLEAR(units);
          break;
        }
        static_cast<std::uint16_t *>(PyArray_DATA(units))[i] = static_cast<std::uint16_t>(v[i]);
      }
      Py_DECREF(converted);
      converted = units;
    }
  } else {
    PyErr_Format(PyExc_TypeError, "%s: data must be bytes-like, not %s", function,
                 Py_TYPE(data)->tp_name);
  }
  PyObject *result = nullptr;
  if (!PyErr_Occurred()) {
    const void *base = have_view ? view.buf : PyArray_DATA(converted);
    const std::int64_t length = have_view ? view.len / itemsize : PyArray_SIZE(converted);
    const auto *o = static_cast<const std::int64_t *>(PyArray_DATA(offsets));
    const npy_intp count = PyArray_SIZE(offsets);
    if (offsets_valid(function, o, count, length)) {
      const npy_intp n = count - 1;
      PyArrayObject *out = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(1, &n, NPY_INT64));
      if (out != nullptr) {
        auto *codes = static_cast<std::int64_t *>(PyArray_DATA(out));
        Py_BEGIN_ALLOW_THREADS if (wide) {
          vorlask5_number3_batch(o, static_cast<const std::uint16_t *>(base),
                                 static_cast<std::size_t>(n), codes);
        }
        else {
          vorlask5_number5_batch(o, static_cast<const unsigned char *>(base),
                                 static_cast<std::size_t>(n), codes);
        }
        Py_END_ALLOW_THREADS result = reinterpret_cast<PyObject *>(out);
      }
    }
  }
  if (have_view) {
    PyBuffer_Release(&view);
  }
  Py_XDECREF(converted);
  Py_DECREF(offsets);
  return result;
}

// ---- the module ----------------------------------------------------------------

PyObject *py_number5(PyObject *, PyObject *arg) {
  return encode_objects(arg, false);
}
PyObject *py_number3(PyObject *, PyObject *arg) {
  return encode_objects(arg, true);
}
PyObject *py_desnumber5(PyObject *, PyObject *arg) {
  return decode_objects(arg, false);
}
PyObject *py_desnumber3(PyObject *, PyObject *arg) {
  return decode_objects(arg, true);
}
PyObject *py_desnumber5_buffers(PyObject *, PyObject *arg) {
  return decode_buffers(arg, false);
}
PyObject *py_desnumber3_buffers(PyObject *, PyObject *arg) {
  return decode_buffers(arg, true);
}
PyObject *py_number5_buffers(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_buffers(args, nargs, false);
}
PyObject *py_number3_buffers(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_buffers(args, nargs, true);
}

// The documented functions are the package's (vorlask5/__init__.py); these
// are their engines.
PyMethodDef kMethods[] = {
    {"number5", py_number5, METH_O, "number5(text_or_texts) -> int or int64 array"},
    {"number3", py_number3, METH_O, "number3(text_or_texts) -> int or int64 array"},
    {"desnumber5", py_desnumber5, METH_O, "desnumber5(code_or_codes) -> bytes or object array"},
    {"desnumber3", py_desnumber3, METH_O, "desnumber3(code_or_codes) -> str or object array"},
    {"desnumber5_buffers", py_desnumber5_buffers, METH_O,
     "desnumber5_buffers(codes) -> (int64 offsets, uint8 data)"},
    {"desnumber3_buffers", py_desnumber3_buffers, METH_O,
     "desnumber3_buffers(codes) -> (int64 offsets, uint16 units)"},
    {"number5_buffers",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_number5_buffers)), METH_FASTCALL,
     "number5_buffers(offsets, data) -> int64 array"},
    {"number3_buffers",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_number3_buffers)), METH_FASTCALL,
     "number3_buffers(offsets, units) -> int64 array"},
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
