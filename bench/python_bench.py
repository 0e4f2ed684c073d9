"""The Python package beside the fastest ctypes loop over libvorlask5.so
(one reused result buffer, argtypes set once), on the same million codes of
random texts of 1 to 5 characters, in one process. Best of three runs,
with the garbage collector as it is by default.

    PYTHONPATH=build/native/python VORLASK5_LIBRARY=build/native/libvorlask5.so \\
        /usr/bin/python3 bench/python_bench.py
"""

import ctypes
import os
import random
import time

import numpy as np

import vorlask5

N = int(os.environ.get("VORLASK5_BENCH_CODES", "1000000"))

lib = ctypes.CDLL(os.environ.get("VORLASK5_LIBRARY", "libvorlask5.so.1"))
lib.vorlask5_number5.restype = ctypes.c_int64
lib.vorlask5_number5.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.vorlask5_number3.restype = ctypes.c_int64
lib.vorlask5_number3.argtypes = [ctypes.c_char_p, ctypes.c_size_t]  # the units' bytes
lib.vorlask5_desnumber5.restype = ctypes.c_size_t
lib.vorlask5_desnumber5.argtypes = [ctypes.c_int64, ctypes.c_char_p]
lib.vorlask5_desnumber3.restype = ctypes.c_size_t
lib.vorlask5_desnumber3.argtypes = [ctypes.c_int64, ctypes.c_char_p]


def ctypes_desnumber5(codes):
    out = ctypes.create_string_buffer(8)
    f = lib.vorlask5_desnumber5
    result = []
    for c in codes:
        n = f(c, out)
        result.append(out.raw[:n])
    return result


def ctypes_desnumber3(codes):
    out = ctypes.create_string_buffer(12)
    f = lib.vorlask5_desnumber3
    result = []
    for c in codes:
        n = f(c, out)
        result.append(out.raw[: 2 * n].decode("utf-16-le", "surrogatepass"))
    return result


def ctypes_number5(texts):
    f = lib.vorlask5_number5
    return [f(t, len(t)) for t in texts]


def ctypes_number3(texts):
    f = lib.vorlask5_number3
    result = []
    for t in texts:
        raw = t.encode("utf-16-le", "surrogatepass")
        result.append(f(raw, len(raw) // 2))
    return result


def best(f, arg):
    # Results are kept until the clock stops: freeing a million objects is
    # not part of making them.
    times = []
    for _ in range(3):
        start = time.perf_counter()
        result = f(arg)
        times.append(time.perf_counter() - start)
        del result
    return min(times)


def main():
    rng = random.Random(1)
    byte_texts = [bytes(rng.randint(1, 255) for _ in range(rng.randint(1, 5))) for _ in range(N)]
    wide_texts = [
        "".join(chr(rng.choice([rng.randint(32, 0xD7FF), rng.randint(0xE000, 0xFFFF)])) for _ in range(rng.randint(1, 3)))
        for _ in range(N)
    ]
    codes5 = vorlask5.number5(byte_texts)
    codes3 = vorlask5.number3(wide_texts)
    codes5_list = codes5.tolist()
    codes3_list = codes3.tolist()
    assert ctypes_desnumber5(codes5_list[:1000]) == vorlask5.desnumber5(codes5[:1000]).tolist()
    assert ctypes_desnumber3(codes3_list[:1000]) == vorlask5.desnumber3(codes3[:1000]).tolist()

    rows = [
        ("desnumber5 -> bytes objects", ctypes_desnumber5, codes5_list, vorlask5.desnumber5, codes5),
        ("desnumber3 -> str objects", ctypes_desnumber3, codes3_list, vorlask5.desnumber3, codes3),
        ("desnumber5_buffers", ctypes_desnumber5, codes5_list, vorlask5.desnumber5_buffers, codes5),
        ("desnumber3_buffers", ctypes_desnumber3, codes3_list, vorlask5.desnumber3_buffers, codes3),
        ("number5 <- list of bytes", ctypes_number5, byte_texts, vorlask5.number5, byte_texts),
        ("number3 <- list of str", ctypes_number3, wide_texts, vorlask5.number3, wide_texts),
    ]
    print(f"{N} codes; best of three; ctypes: one reused buffer\n")
    print(f"{'operation':30} {'ctypes loop':>12} {'vorlask5':>10} {'ratio':>7}")
    for label, slow, slow_arg, fast, fast_arg in rows:
        t_slow = best(slow, slow_arg)
        t_fast = best(fast, fast_arg)
        print(f"{label:30} {t_slow * 1e3:9.0f} ms {t_fast * 1e3:7.1f} ms {t_slow / t_fast:6.0f}x")


if __name__ == "__main__":
    main()
