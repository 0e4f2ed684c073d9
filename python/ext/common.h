// What every file of the extension includes: CPython's and numpy's C APIs.
// numpy's table of functions is filled once, by module.cpp's import_array;
// the other files refer to it by name.
#ifndef VORLASK5_PYTHON_EXT_COMMON_H
#define VORLASK5_PYTHON_EXT_COMMON_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL vorlask5_numpy_api
#ifndef VORLASK5_PYTHON_MODULE
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

#endif
