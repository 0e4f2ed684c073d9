"""The per-call C API through ctypes, as the reference the package's array
paths are held against: the library named by VORLASK5_LIBRARY (the build's
libvorlask5.so, set by CTest)."""

import ctypes
import os

import pytest


class PerCall:
    def __init__(self, path):
        lib = ctypes.CDLL(path)
        lib.vorlask5_number5.restype = ctypes.c_int64
        lib.vorlask5_number5.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
        lib.vorlask5_number3.restype = ctypes.c_int64
        lib.vorlask5_number3.argtypes = [ctypes.POINTER(ctypes.c_uint16), ctypes.c_size_t]
        lib.vorlask5_desnumber5.restype = ctypes.c_size_t
        lib.vorlask5_desnumber5.argtypes = [ctypes.c_int64, ctypes.c_char_p]
        lib.vorlask5_desnumber3.restype = ctypes.c_size_t
        lib.vorlask5_desnumber3.argtypes = [ctypes.c_int64, ctypes.POINTER(ctypes.c_uint16)]
        self.lib = lib
        self.bytes_out = ctypes.create_string_buffer(8)
        self.units_out = (ctypes.c_uint16 * 6)()

    def number5(self, data: bytes) -> int:
        return self.lib.vorlask5_number5(data, len(data))

    def number3(self, units) -> int:
        array = (ctypes.c_uint16 * max(1, len(units)))(*units)
        return self.lib.vorlask5_number3(array, len(units))

    def desnumber5(self, code: int) -> bytes:
        n = self.lib.vorlask5_desnumber5(code, self.bytes_out)
        return self.bytes_out.raw[:n]

    def desnumber3(self, code: int) -> list:
        n = self.lib.vorlask5_desnumber3(code, self.units_out)
        return list(self.units_out[:n])


@pytest.fixture(scope="session")
def per_call():
    path = os.environ.get("VORLASK5_LIBRARY")
    if not path:
        pytest.skip("VORLASK5_LIBRARY names no library to compare with")
    return PerCall(path)
