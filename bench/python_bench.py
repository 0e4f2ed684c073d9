"""The Python package beside the fastest ctypes loop over libvorlask5.so
(one reused result buffer, argtypes set once), on the same million codes of
random texts of 1 to 5 characters, in one process. Best of three runs,
with the garbage collector as it is by default.

    PYTHONPATH=build/native/python VORLASK5_LIBRARY=build/native/libvorlask5.so \\
        /usr/bin/python3 bench/python_bench.py

Then, at VORLASK5_BENCH_BIG codes (10^7), the _buffers forms writing into
reused arrays (out=) beside one call of the C batch form on the same
reused arrays: the ratio is the package's cost over the C API's.

VORLASK5_BENCH_BEFORE=DIR (a folder holding another build's vorlask5/)
adds a column for that build, timed in the same process, turn about (for
the _buffers encoders, its ratio to the C batch form beside).
"""

import ctypes
import importlib.util
import os
import random
import sys
import time

import numpy as np

import vorlask5

N = int(os.environ.get("VORLASK5_BENCH_CODES", "1000000"))
BIG = int(os.environ.get("VORLASK5_BENCH_BIG", "10000000"))


def load_before():
    """Another build of the package, imported under the name vorlask5_before."""
    where = os.environ.get("VORLASK5_BENCH_BEFORE")
    if not where:
        return None
    init = os.path.join(where, "vorlask5", "__init__.py")
    found = importlib.util.spec_from_file_location(
        "vorlask5_before", init, submodule_search_locations=[os.path.dirname(init)]
    )
    module = importlib.util.module_from_spec(found)
    sys.modules["vorlask5_before"] = module
    found.loader.exec_module(module)
    return module


before = load_before()

lib = ctypes.CDLL(os.environ.get("VORLASK5_LIBRARY", "libvorlask5.so.1"))
lib.vorlask5_number5.restype = ctypes.c_int64
lib.vorlask5_number5.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.vorlask5_number3.restype = ctypes.c_int64
lib.vorlask5_number3.argtypes = [ctypes.c_char_p, ctypes.c_size_t]  # the units' bytes
lib.vorlask5_desnumber5.restype = ctypes.c_size_t
lib.vorlask5_desnumber5.argtypes = [ctypes.c_int64, ctypes.c_char_p]
lib.vorlask5_desnumber3.restype = ctypes.c_size_t
lib.vorlask5_desnumber3.argtypes = [ctypes.c_int64, ctypes.c_char_p]
for _name in ("vorlask5_desnumber5_batch", "vorlask5_desnumber3_batch"):
    getattr(lib, _name).restype = ctypes.c_int64
    getattr(lib, _name).argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p]
for _name in ("vorlask5_number5_batch", "vorlask5_number3_batch"):
    getattr(lib, _name).restype = None
    getattr(lib, _name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]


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


def best(f, arg, runs=3):
    # Results are kept until the clock stops: freeing a million objects is
    # not part of making them.
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = f(arg)
        times.append(time.perf_counter() - start)
        del result
    return min(times)


def big_rows():
    """The _buffers forms into reused arrays against the C batch form."""
    # Codes of random texts of 1 to 5 bytes (1 to 3 units), 65,536 of them
    # over and over, so that no branch is learnt.
    rng = random.Random(4)
    texts5 = [bytes(rng.randint(1, 255) for _ in range(rng.randint(1, 5))) for _ in range(65536)]
    texts3 = ["".join(chr(rng.randint(1, 0xD7FF)) for _ in range(rng.randint(1, 3))) for _ in range(65536)]
    codes5 = np.resize(vorlask5.number5(texts5), BIG)
    codes3 = np.resize(vorlask5.number3(texts3), BIG)
    rows = []
    for name, codes, unit, most in (("desnumber5", codes5, np.uint8, 8), ("desnumber3", codes3, np.uint16, 6)):
        offsets = np.zeros(BIG + 1, dtype=np.int64)
        data = np.zeros(BIG * most, dtype=unit)
        batch = getattr(lib, f"vorlask5_{name}_batch")
        f = getattr(vorlask5, f"{name}_buffers")
        c_call = lambda _: batch(codes.ctypes.data, BIG, offsets.ctypes.data, data.ctypes.data)
        py_call = lambda _: f(codes, out=(offsets, data))
        t_c, t_py = best(c_call, None, 5), best(py_call, None, 5)
        rows.append((f"{name}_buffers(out=)", t_c, t_py, None))
        # The encoders read back what the decoders wrote.
        got_offsets, got_data = f(codes, out=(offsets, data))
        out = np.zeros(BIG, dtype=np.int64)
        encode = getattr(lib, f"vorlask5_number{name[-1]}_batch")
        g = getattr(vorlask5, f"number{name[-1]}_buffers")
        c_call = lambda _: encode(got_offsets.ctypes.data, got_data.ctypes.data, BIG, out.ctypes.data)
        py_call = lambda _: g(got_offsets, got_data, out=out)
        t_c, t_py = best(c_call, None, 5), best(py_call, None, 5)
        assert np.array_equal(out, codes)
        t_before = None
        if before:
            # Turn about, as above.
            h = getattr(before, f"number{name[-1]}_buffers")
            before_call = lambda _: h(got_offsets, got_data, out=out)
            times_c, times_py, times_before = [], [], []
            for _ in range(5):
                times_c.append(best(c_call, None, 1))
                times_py.append(best(py_call, None, 1))
                times_before.append(best(before_call, None, 1))
            t_c, t_py, t_before = min(times_c), min(times_py), min(times_before)
        rows.append((f"number{name[-1]}_buffers(out=)", t_c, t_py, t_before))
    return rows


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
        ("number5 <- tuple of bytes", ctypes_number5, tuple(byte_texts), vorlask5.number5,
         tuple(byte_texts)),
        ("number3 <- tuple of str", ctypes_number3, tuple(wide_texts), vorlask5.number3,
         tuple(wide_texts)),
    ]
    print(f"{N} codes; best of three; ctypes: one reused buffer\n")
    extra = f" {'before':>10} {'after/before':>12}" if before else ""
    print(f"{'operation':30} {'ctypes loop':>12} {'vorlask5':>10} {'ratio':>7}{extra}")
    for label, slow, slow_arg, fast, fast_arg in rows:
        t_slow = best(slow, slow_arg)
        if before:
            # Turn about, so that both builds see the same machine.
            earlier = getattr(before, fast.__name__)
            times_fast, times_before = [], []
            for _ in range(5):
                times_fast.append(best(fast, fast_arg, 1))
                times_before.append(best(earlier, fast_arg, 1))
            t_fast, t_before = min(times_fast), min(times_before)
            tail = f" {t_before * 1e3:7.1f} ms {t_fast / t_before:11.2f}x"
        else:
            t_fast, tail = best(fast, fast_arg), ""
        print(f"{label:30} {t_slow * 1e3:9.0f} ms {t_fast * 1e3:7.1f} ms {t_slow / t_fast:6.0f}x{tail}")

    print(f"\n{BIG} codes into reused arrays; best of five\n")
    extra = f" {'before':>10} {'ratio':>7}" if before else ""
    print(f"{'operation':30} {'C batch':>12} {'vorlask5':>10} {'ratio':>7}{extra}")
    for label, t_c, t_py, t_before in big_rows():
        tail = "" if t_before is None else f" {t_before * 1e3:7.1f} ms {t_before / t_c:6.2f}x"
        print(f"{label:30} {t_c * 1e3:9.1f} ms {t_py * 1e3:7.1f} ms {t_py / t_c:6.2f}x{tail}")


if __name__ == "__main__":
    main()
