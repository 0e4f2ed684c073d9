"""Vorlask5.dll from Python on Windows, through ctypes (CPython 3.8 or later).

Put this file beside your code and the zip's x86\\ and x64\\ folders beside it
or one level up, or name the DLL in VORLASK5_DLL; the DLL of the
interpreter's bitness is loaded at import.

    import vorlask5_win
    vorlask5_win.number5(b"12345")        # 49050051052053
    vorlask5_win.desnumber3(8364)         # "\\u20ac"

A failed allocation (of the BSTR made for number5, or of a decoder's result)
raises MemoryError.
"""

import ctypes
import os
import struct


def _dll_path() -> str:
    if os.environ.get("VORLASK5_DLL"):
        return os.environ["VORLASK5_DLL"]
    arch = "x64" if struct.calcsize("P") == 8 else "x86"
    here = os.path.dirname(os.path.abspath(__file__))
    for base in (here, os.path.dirname(here)):
        path = os.path.join(base, arch, "Vorlask5.dll")
        if os.path.exists(path):
            return path
    return "Vorlask5.dll"  # the DLL search path


dll = ctypes.WinDLL(_dll_path())  # WinDLL: stdcall on 32-bit
ole = ctypes.WinDLL("oleaut32")
ole.SysAllocStringByteLen.restype = ctypes.c_void_p
ole.SysAllocStringByteLen.argtypes = [ctypes.c_char_p, ctypes.c_uint]
ole.SysStringByteLen.restype = ctypes.c_uint
ole.SysStringByteLen.argtypes = [ctypes.c_void_p]
ole.SysFreeString.argtypes = [ctypes.c_void_p]

dll.number5.restype = ctypes.c_double
dll.number5.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
dll.number3.restype = ctypes.c_double
dll.number3.argtypes = [ctypes.c_wchar_p]
dll.desnumber5.restype = ctypes.c_void_p
dll.desnumber5.argtypes = [ctypes.POINTER(ctypes.c_int64)]
dll.desnumber3.restype = ctypes.c_void_p
dll.desnumber3.argtypes = [ctypes.POINTER(ctypes.c_int64)]


def number5(data: bytes) -> int:
    """The code of up to 5 bytes (0 when longer, -1 for b"")."""
    handle = ctypes.c_void_p(ole.SysAllocStringByteLen(data, len(data)))
    if handle.value is None:
        raise MemoryError("SysAllocStringByteLen")
    try:
        return int(dll.number5(ctypes.byref(handle)))
    finally:
        ole.SysFreeString(handle)


def number3(text: str) -> int:
    """The code of up to 3 UTF-16 units, up to the first "\\0"."""
    return int(dll.number3(text))


def desnumber5(code: int) -> bytes:
    """The byte text of a 64-bit code."""
    p = dll.desnumber5(ctypes.byref(ctypes.c_int64(code)))
    if p is None:
        raise MemoryError("desnumber5")
    try:
        return ctypes.string_at(p, ole.SysStringByteLen(p))
    finally:
        ole.SysFreeString(p)


def desnumber3(code: int) -> str:
    """The UTF-16 text of a 64-bit code."""
    p = dll.desnumber3(ctypes.byref(ctypes.c_int64(code)))
    if p is None:
        raise MemoryError("desnumber3")
    try:
        return ctypes.wstring_at(p, ole.SysStringByteLen(p) // 2)
    finally:
        ole.SysFreeString(p)
