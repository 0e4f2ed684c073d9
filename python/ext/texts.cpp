// Texts in and out: the encoders and decoders over Python objects (a
// scalar, a sequence, an array of objects), a cache-sized chunk at a time
// through the batch forms.
#include "texts.h"

#include <cstdio>
#include <cstring>

namespace vorlask5::py {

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

namespace {

// Items per chunk: what is gathered or made a chunk at a time stays in the
// first-level cache.
constexpr npy_intp kChunk = 1024;

// Sets ValueError for an over-long text: its length and the limit, and the
// words that let it through.
template <typename K> void fail_long(const Where &w, npy_intp i, Py_ssize_t length) {
  fail_at(PyExc_ValueError, w, i,
          "is %zd %s long, longer than the %zu a code holds: shorten it, or pass "
          "errors='zero' (the code 0) or errors='null' (a missing value)",
          length, K::kLength, K::kCapacity);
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

} // namespace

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

namespace {
template <typename K>
PyObject *encode_array(PyObject *arg, vorlask5_errors errors, PyArrayObject **mask);
} // namespace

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
  return encode_array<K>(arg, errors, nullptr);
}

template <typename K> PyObject *encode_masked(PyObject *texts) {
  PyArrayObject *mask = nullptr;
  PyObject *codes = encode_array<K>(texts, VORLASK5_ERRORS_NULL, &mask);
  if (codes == nullptr) {
    return nullptr;
  }
  return Py_BuildValue("(NN)", codes, reinterpret_cast<PyObject *>(mask));
}

namespace {

// The array forms: under errors='null' (mask not null) *mask gets a new
// bool array of the texts too long, whose codes are 0.
template <typename K>
PyObject *encode_array(PyObject *arg, vorlask5_errors errors, PyArrayObject **mask) {
  using Unit = typename K::Unit;
  const char *function = K::kEncoder;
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
  unsigned char *marks = nullptr;
  if (mask != nullptr) {
    *mask = reinterpret_cast<PyArrayObject *>(PyArray_SimpleNew(ndim, shape, NPY_BOOL));
    if (*mask == nullptr) {
      Py_DECREF(out);
      return nullptr;
    }
    marks = static_cast<unsigned char *>(PyArray_DATA(*mask));
  }
  const auto fail = [&]() -> PyObject * {
    Py_DECREF(out);
    if (mask != nullptr) {
      Py_CLEAR(*mask);
    }
    return nullptr;
  };
  // Reading the objects needs the GIL throughout; the texts go through the
  // batch form a cache-sized chunk at a time, with no large copy.
  std::int64_t offsets[kChunk + 1];
  Unit column[kChunk * K::kKept + kSpill<K>];
  for (npy_intp base = 0; base < texts.n; base += kChunk) {
    const npy_intp m = texts.n - base < kChunk ? texts.n - base : kChunk;
    if (texts.stale && !texts.refresh(w, base)) {
      return fail();
    }
    if (!gather_chunk<K>(texts, base, m, w, errors, offsets, column)) {
      return fail();
    }
    // A text too long was kept to kKept units, which the batch encoder's
    // own length test marks.
    if (marks != nullptr) {
      K::encode_batch_checked(offsets, column, static_cast<std::size_t>(m), errors, codes + base,
                              marks + base, nullptr);
    } else {
      K::encode_batch(offsets, column, static_cast<std::size_t>(m), codes + base);
    }
  }
  return reinterpret_cast<PyObject *>(out);
}

} // namespace

template PyObject *encode_objects<Bytes>(PyObject *const *args, Py_ssize_t nargs);
template PyObject *encode_objects<Units>(PyObject *const *args, Py_ssize_t nargs);
template PyObject *encode_masked<Bytes>(PyObject *texts);
template PyObject *encode_masked<Units>(PyObject *texts);
template PyObject *decode_objects<Bytes>(PyObject *arg);
template PyObject *decode_objects<Units>(PyObject *arg);

} // namespace vorlask5::py
