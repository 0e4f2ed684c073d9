// The two kinds of text (bytes for number5, UTF-16 units for number3) as
// Python has them, and the encoders and decoders over Python objects.
#ifndef VORLASK5_PYTHON_EXT_TEXTS_H
#define VORLASK5_PYTHON_EXT_TEXTS_H

#include "codes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vorlask5/kinds.h"

namespace vorlask5::py {

// Returns the str of UTF-16 units: pairs become one character, a lone
// surrogate stays a lone surrogate code point, so number3 gives the same
// units back.
PyObject *str_of_units(const std::uint16_t *units, std::size_t n);

// Writes at most `room` UTF-16 units of s into out: a character outside the
// BMP as its two units, a lone surrogate as itself; returns how many.
std::size_t units_of_str(PyObject *s, std::uint16_t *out, std::size_t room);

// The length of a str in UTF-16 units: a character outside the BMP is two.
Py_ssize_t utf16_length(PyObject *s);

// Copies the first `room` bytes of a buffer in C order, as bytes(view) has
// them, whatever its strides; returns how many.
std::size_t first_bytes(const Py_buffer &view, unsigned char *out, std::size_t room);

// Gets a buffer of any layout, or sets TypeError naming the function and
// the position instead of the bare BufferError of the object.
bool get_buffer(PyObject *obj, Py_buffer *view, int flags, const Where &w, npy_intp i);

bool is_bytes_like(PyObject *obj);

// The eight bytes at p, as one number in the machine's order.
inline std::uint64_t load8(const void *p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The room a kind's gather_plain may write beyond the units it keeps.
template <typename K> constexpr std::size_t kSpill = 8 / sizeof(typename K::Unit);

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
      "is a missing value (%s); use errors='null' for NA out (on a pandas Series or one value, "
      "not a list or array), or drop missing values first";

  static bool is_text(PyObject *obj) { return is_bytes_like(obj); }
  static vorlask5_status encode_checked(const Unit *text, std::size_t length,
                                        vorlask5_errors errors, std::int64_t *code) {
    return vorlask5_number5_checked(text, length, errors, code);
  }
  static vorlask5_status encode_batch_checked(const std::int64_t *offsets, const Unit *data,
                                              std::size_t n, vorlask5_errors errors,
                                              std::int64_t *codes, unsigned char *marks,
                                              std::size_t *first) {
    return vorlask5_number5_batch_checked(offsets, data, n, errors, codes, marks, first);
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
      "errors='null' for NA out (on a pandas Series or one value, not a list or array), or drop "
      "missing values first";

  static bool is_text(PyObject *obj) { return PyUnicode_Check(obj) != 0; }
  static vorlask5_status encode_checked(const Unit *text, std::size_t length,
                                        vorlask5_errors errors, std::int64_t *code) {
    return vorlask5_number3_checked(text, length, errors, code);
  }
  static vorlask5_status encode_batch_checked(const std::int64_t *offsets, const Unit *data,
                                              std::size_t n, vorlask5_errors errors,
                                              std::int64_t *codes, unsigned char *marks,
                                              std::size_t *first) {
    return vorlask5_number3_batch_checked(offsets, data, n, errors, codes, marks, first);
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

// number5 / number3 over a scalar or an array.
template <typename K> PyObject *encode_objects(PyObject *const *args, Py_ssize_t nargs);
// The same over an array under errors='null', for a pandas column: a tuple
// (codes, mask) of an int64 array and a bool one, true where a text is too
// long, both from the batch encoder's one pass.
template <typename K> PyObject *encode_masked(PyObject *texts);
// desnumber5 / desnumber3 over a scalar or an array.
template <typename K> PyObject *decode_objects(PyObject *arg);

} // namespace vorlask5::py

#endif
