// The encoders and decoders over buffers: an (offsets, data) column of
// texts in or out, into new arrays or the caller's.
#ifndef VORLASK5_PYTHON_EXT_BUFFERS_H
#define VORLASK5_PYTHON_EXT_BUFFERS_H

#include "texts.h"

namespace vorlask5::py {

// number5_buffers / number3_buffers: (offsets, data) to an int64 array, new
// or the caller's (out=) trimmed to the texts' count.
template <typename K> PyObject *encode_buffers(PyObject *const *args, Py_ssize_t nargs);
// desnumber5_buffers / desnumber3_buffers: codes to (offsets, data), new
// arrays or views of the caller's out= trimmed to what was written.
template <typename K> PyObject *decode_buffers(PyObject *const *args, Py_ssize_t nargs);

} // namespace vorlask5::py

#endif
