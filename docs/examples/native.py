import ctypes
import os

lib = ctypes.CDLL(os.environ.get("VORLASK5_LIBRARY", "libvorlask5.so.1"))
lib.vorlask5_number5.restype = ctypes.c_int64
lib.vorlask5_number5.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.vorlask5_number3.restype = ctypes.c_int64
lib.vorlask5_number3.argtypes = [ctypes.POINTER(ctypes.c_uint16), ctypes.c_size_t]
lib.vorlask5_desnumber5.restype = ctypes.c_size_t
lib.vorlask5_desnumber5.argtypes = [ctypes.c_int64, ctypes.POINTER(ctypes.c_char)]
lib.vorlask5_desnumber3.restype = ctypes.c_size_t
lib.vorlask5_desnumber3.argtypes = [ctypes.c_int64, ctypes.POINTER(ctypes.c_uint16)]


def number5(data: bytes) -> int:
    return lib.vorlask5_number5(data, len(data))


def number3(text: str) -> int:
    # surrogatepass: a lone surrogate in the str is one unit, as in UTF-16.
    raw = text.encode("utf-16-le", "surrogatepass")
    units = (ctypes.c_uint16 * (len(raw) // 2)).from_buffer_copy(raw)
    return lib.vorlask5_number3(units, len(units))


def desnumber5(code: int) -> bytes:
    out = ctypes.create_string_buffer(8)  # VORLASK5_DESNUMBER5_MAX
    n = lib.vorlask5_desnumber5(code, out)
    return out.raw[:n]


def desnumber3(code: int) -> list:
    out = (ctypes.c_uint16 * 6)()  # VORLASK5_DESNUMBER3_MAX
    n = lib.vorlask5_desnumber3(code, out)
    return out[:n]


assert number5(b"12345") == 49050051052053
assert desnumber5(49050051052053) == b"12345"
assert number3("\u20ac") == 8364 and desnumber3(5535756832) == [55357, 56832]
assert number3("\ud800A") == 5529600065
assert desnumber5(-1) == b"\x00\x01"
print("python-native: all good")
