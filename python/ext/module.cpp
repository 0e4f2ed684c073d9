// The CPython face of the library: converts Python and numpy values to the
// C API's arrays, calls its batch forms (with the GIL released where no
// Python object is touched), and turns the results back into Python objects.
// No conversion rule lives here. The engine is written once over a kind
// (Bytes for number5/desnumber5, Units for number3/desnumber3), a file a
// concern: errors (positions in messages), codes (codes in), texts (the
// encoders and decoders over objects), buffers (over offsets and data);
// this file only wires them into the module.
//
// What the caller hands in may change while we work: an __index__ may edit
// the list it sits in, and another thread may write an array whose memory we
// read with the GIL released. So sequences are read item by item with their
// size checked, and arrays are read a chunk at a time into a private copy
// that is checked and then used.
#define VORLASK5_PYTHON_MODULE // the one file that imports numpy's C API
#include "buffers.h"
#include "texts.h"

#include <cstdint>

namespace {

using namespace vorlask5::py;

PyObject *py_number5(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_objects<Bytes>(args, nargs);
}
PyObject *py_number3(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  return encode_objects<Units>(args, nargs);
}
PyObject *py_number5_masked(PyObject *, PyObject *arg) {
  return encode_masked<Bytes>(arg);
}
PyObject *py_number3_masked(PyObject *, PyObject *arg) {
  return encode_masked<Units>(arg);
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
    {"number5_masked", py_number5_masked, METH_O,
     "number5_masked(texts) -> (int64 codes, bool mask of the texts too long)"},
    {"number3_masked", py_number3_masked, METH_O,
     "number3_masked(texts) -> (int64 codes, bool mask of the texts too long)"},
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
