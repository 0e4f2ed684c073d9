// The encoders and decoders over buffers: (offsets, data) columns in and
// out, the caller's out= arrays checked for layout, size and overlap, and
// offsets that another thread may write checked in a private copy before
// the batch forms read through them.
#include "buffers.h"

#include <cstdio>
#include <cstring>

namespace vorlask5::py {

namespace {

// Offsets per private copy checked before use: small enough that reading the
// caller's offsets overlaps the work on the copy (256 and 512 measured best
// at 10^7 texts; 1024 is a tenth slower).
constexpr npy_intp kOffsetsChunk = 256;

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

// Where a chunk of offsets failed the checks: entry `at` (value) against
// the entry before it (previous), or against the data's length.
// `too_long`: the text between them is longer than a code holds.
struct BadOffset {
  npy_intp at = -1;
  std::int64_t value = 0, previous = 0;
  bool too_long = false;
};

// Copies src[0..m) into copy[1..m] and returns whether copy[0..m] never
// falls, by the library's vorlask5_copy_offsets (in the vector unit where the
// CPU has one): each value is read once, so what is checked is what was
// copied.
bool copy_rising(const std::int64_t *src, std::int64_t *copy, npy_intp m) {
  return vorlask5_copy_offsets(src, static_cast<std::size_t>(m), copy) != 0;
}

// Encodes the n texts of offsets[0..n] and data[0..length) into codes, a
// chunk at a time from a private copy of the chunk's offsets that is checked
// and then used: a thread that writes the offsets meanwhile cannot make the
// batch read outside data. Needs no GIL; false with `bad` set when an entry
// is below 0, below the one before or past `length`, or under
// errors='raise' when a text is longer than a code holds.
template <typename K>
bool encode_chunks(const std::int64_t *offsets, npy_intp n, const typename K::Unit *data,
                   std::int64_t length, vorlask5_errors errors, std::int64_t *codes,
                   BadOffset *bad) {
  const bool refuse_long = errors == VORLASK5_ERRORS_RAISE;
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
    // The length test is the batch encoder's own, in the same pass.
    std::size_t first = 0;
    if (K::encode_batch_checked(copy, data, static_cast<std::size_t>(m), errors, codes + base,
                                nullptr, refuse_long ? &first : nullptr) == VORLASK5_TOO_LONG) {
      const auto k = static_cast<npy_intp>(first) + 1;
      *bad = BadOffset{base + k, copy[k], copy[k - 1], true};
      return false;
    }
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

} // namespace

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
    ok = encode_chunks<K>(o, n, units, data.length, errors, c, &bad);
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

template PyObject *decode_buffers<Bytes>(PyObject *const *args, Py_ssize_t nargs);
template PyObject *decode_buffers<Units>(PyObject *const *args, Py_ssize_t nargs);
template PyObject *encode_buffers<Bytes>(PyObject *const *args, Py_ssize_t nargs);
template PyObject *encode_buffers<Units>(PyObject *const *args, Py_ssize_t nargs);

} // namespace vorlask5::py
