"""The package against the documented cases and against the per-call C API:
scalars, arrays of every digit length and both signs, Arrow-layout buffers,
Series, errors, round trips and calls from several threads."""

import pickle
import random
import re
import sys
import threading
import time

import numpy as np
import pytest

import vorlask5
# The documented cases as (function, argument, result), made from the one
# table in tests/cases/ into the build folder, which CTest puts on the path.
from documented_cases import CASES

INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1


def units(text: str) -> list:
    """UTF-16 units of a str, lone surrogates as one unit each."""
    raw = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(raw[k : k + 2], "little") for k in range(0, len(raw), 2)]


def text_of(units_: list) -> str:
    raw = b"".join(u.to_bytes(2, "little") for u in units_)
    return raw.decode("utf-16-le", "surrogatepass")


@pytest.mark.parametrize("function,argument,expected", CASES)
def test_documented_cases(function, argument, expected):
    f = getattr(vorlask5, function)
    assert f(argument) == expected
    # The same value as a one-element array.
    [got] = f([argument]).tolist()
    assert got == expected


def boundary_codes():
    codes = [0, -1, INT64_MIN, INT64_MAX, INT64_MIN + 1, INT64_MAX - 1]
    for k in range(19):
        for c in (10**k - 1, 10**k, 10**k + 1):
            codes += [c, -c]
    return codes


def random_codes(n, seed):
    rng = random.Random(seed)
    codes = []
    for _ in range(n):
        digits = rng.randint(1, 19)
        c = rng.randrange(10 ** (digits - 1), min(10**digits, INT64_MAX + 1))
        codes.append(-c if rng.random() < 0.5 else c)
    return codes


@pytest.mark.parametrize("source", ["boundaries", "random"])
def test_decoders_match_the_per_call_api(per_call, source):
    codes = boundary_codes() if source == "boundaries" else random_codes(30000, 1)
    array = np.array(codes, dtype=np.int64)
    want5 = [per_call.desnumber5(c) for c in codes]
    want3 = [per_call.desnumber3(c) for c in codes]
    assert vorlask5.desnumber5(array).tolist() == want5
    assert [units(t) for t in vorlask5.desnumber3(array)] == want3
    assert [vorlask5.desnumber5(c) for c in codes[:2000]] == want5[:2000]
    # The buffers hold the same texts, one after another.
    offsets, data = vorlask5.desnumber5_buffers(array)
    assert offsets.dtype == np.int64 and data.dtype == np.uint8 and len(offsets) == len(codes) + 1
    assert offsets[0] == 0 and offsets[-1] == len(data)
    assert data.tobytes() == b"".join(want5)
    offsets3, data3 = vorlask5.desnumber3_buffers(array)
    assert data3.dtype == np.uint16 and offsets3[-1] == len(data3)
    assert data3.tolist() == [u for w in want3 for u in w]
    assert np.diff(offsets3).tolist() == [len(w) for w in want3]


def random_texts(rng, n, unit_max, length_max):
    # Units 0 and small ones often; lengths past the capacity too.
    def unit():
        return rng.randint(0, 2) if rng.random() < 0.2 else rng.randint(0, unit_max)

    return [[unit() for _ in range(rng.randint(0, length_max))] for _ in range(n)]


def test_encoders_match_the_per_call_api(per_call):
    rng = random.Random(2)
    byte_texts = [bytes(t) for t in random_texts(rng, 20000, 255, 7)]
    want = [per_call.number5(t) for t in byte_texts]
    assert vorlask5.number5(byte_texts).tolist() == want
    assert vorlask5.number5(np.array(byte_texts, dtype=object)).tolist() == want
    assert [vorlask5.number5(t) for t in byte_texts[:2000]] == want[:2000]
    offsets = np.cumsum([0] + [len(t) for t in byte_texts])
    assert vorlask5.number5_buffers(offsets, b"".join(byte_texts)).tolist() == want

    # Without pairs of a high and a low surrogate, so each text is its units.
    unit_texts = [
        t for t in random_texts(rng, 20000, 65535, 5) if not any(0xD800 <= u <= 0xDBFF for u in t)
    ]
    want3 = [per_call.number3(t) for t in unit_texts]
    strs = [text_of(t) for t in unit_texts]
    assert vorlask5.number3(strs).tolist() == want3
    offsets3 = np.cumsum([0] + [len(t) for t in unit_texts])
    flat = np.array([u for t in unit_texts for u in t], dtype=np.uint16)
    assert vorlask5.number3_buffers(offsets3, flat).tolist() == want3


def test_number3_counts_utf16_units():
    assert vorlask5.number3("\U0001f600") == 5535756832  # two units
    assert vorlask5.number3("\U0001f600A") == 553575683200065
    assert vorlask5.number3("\U0001f600\U0001f600") == 0  # four units: over-long
    assert vorlask5.number3("\ud83d") == 55357  # a lone surrogate: one unit
    assert vorlask5.number3("\ude00\ud83d") == 5683255357
    assert vorlask5.number3("A" * 1000) == 0


def test_round_trips_with_code_0_and_lone_surrogates():
    rng = random.Random(3)
    for _ in range(20000):
        n = rng.randint(1, 3)
        t = [rng.choice([0, 1, 65, 0xD83D, 0xDE00, 0xDFFF, rng.randint(0, 65535)]) for _ in range(n)]
        t[0] = t[0] or 7  # a unit 0 at the front is lost, by design
        code = vorlask5.number3(text_of(t))
        back = vorlask5.desnumber3(code)
        assert units(back) == t
        assert vorlask5.number3(back) == code
        b = bytes(rng.choice([0, 255, rng.randint(0, 255)]) for _ in range(rng.randint(1, 5)))
        b = bytes([b[0] or 9]) + b[1:]
        assert vorlask5.desnumber5(vorlask5.number5(b)) == b


def test_integral_floats_and_other_integer_types():
    assert vorlask5.desnumber5(65000.0) == b"A\x00"
    assert vorlask5.desnumber5(np.float32(65)) == b"A"
    assert vorlask5.desnumber5(np.int16(65)) == b"A"
    for dtype in (np.int8, np.int32, np.uint8, np.uint32, np.uint64, np.float64, np.float32):
        assert vorlask5.desnumber5(np.array([65, 66], dtype=dtype)).tolist() == [b"A", b"B"]
    assert vorlask5.desnumber5(np.array([65, 2**63 - 1], dtype=np.uint64))[1] == bytes(
        [9, 223, 116, 36, 86, 7, 42]
    )
    assert vorlask5.desnumber5(np.array([655356553565535.0]))[0] == vorlask5.desnumber5(655356553565535)
    assert vorlask5.desnumber5(np.array([-(2.0**63)]))[0] == vorlask5.desnumber5(INT64_MIN)


@pytest.mark.parametrize(
    "function,argument,error,message",
    [
        ("desnumber5", [1, 2.5], ValueError, "element 1 (2.5) is not a whole number"),
        ("desnumber5", np.array([1.0, np.nan]), ValueError, "element 1 is NaN"),
        ("desnumber3", [0, 0, 2**63], OverflowError, "element 2 is outside"),
        ("desnumber5", [-(2**63) - 1], OverflowError, "element 0 is outside"),
        ("desnumber5", np.array([0, 2**64 - 1], dtype=np.uint64), OverflowError, "element 1"),
        ("desnumber5", np.array([0.0, np.inf]), OverflowError, "element 1 (inf)"),
        ("desnumber5", np.array([[0.0, 1.0], [2.0, 0.5]]), ValueError, "element (1, 1)"),
        ("desnumber5", [1, "2"], TypeError, "element 1 is of type str"),
        ("desnumber3", [None], TypeError, "element 0 is of type NoneType"),
        ("desnumber5", "65", TypeError, "not str"),
        ("desnumber5", np.array([True]), TypeError, "dtype bool"),
        ("desnumber5", 1.5, ValueError, "the argument (1.5) is not a whole number"),
        ("desnumber5", 2**70, OverflowError, "the argument is outside"),
        ("number5", [b"a", "b"], TypeError, "element 1 is of type str"),
        ("number5", [b"a", None], TypeError, "element 1 is of type NoneType"),
        ("number5", "abc", TypeError, "not str"),
        ("number5", 5, TypeError, "not int"),
        ("number3", ["a", b"b"], TypeError, "element 1 is of type bytes, not str"),
        ("number3", b"abc", TypeError, "not bytes"),
        ("number3", np.array([1, 2]), TypeError, "dtype int64"),
        ("desnumber5_buffers", np.zeros((2, 2), dtype=np.int64), ValueError, "one-dimensional"),
    ],
)
def test_errors_name_the_element(function, argument, error, message):
    with pytest.raises(error) as info:
        getattr(vorlask5, function)(argument)
    assert function in str(info.value) and message in str(info.value)


@pytest.mark.parametrize(
    "offsets,data,message",
    [
        ([0, 3, 2], b"abc", "offsets[2] is 2, below offsets[1] = 3"),
        ([-1, 2], b"abc", "offsets[0] is -1, below 0"),
        ([0, 4], b"abc", "offsets[1] is 4, past the end of the data (3)"),
        ([], b"abc", "at least one entry"),
    ],
)
def test_bad_offsets(offsets, data, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        vorlask5.number5_buffers(offsets, data)
    with pytest.raises(ValueError, match=r"number3_buffers"):
        vorlask5.number3_buffers(offsets, np.frombuffer(data + b"\0" * len(data), np.uint16))


def test_buffers_data_types():
    assert vorlask5.number5_buffers(np.array([0, 1, 2], dtype=np.int32), np.frombuffer(b"AB", np.uint8)).tolist() == [65, 66]
    assert vorlask5.number5_buffers([1, 2], memoryview(b"xA")).tolist() == [65]  # a slice
    with pytest.raises(TypeError, match="format"):
        vorlask5.number5_buffers([0, 1], np.array([65], dtype=np.int64))
    with pytest.raises(TypeError, match="format"):
        vorlask5.number3_buffers([0, 1], np.array([65], dtype=np.uint8))
    with pytest.raises(ValueError, match="unit 1 is 70000"):
        vorlask5.number3_buffers([0, 2], [65, 70000])
    empty_offsets, empty_data = vorlask5.desnumber5_buffers([])
    assert empty_offsets.tolist() == [0] and len(empty_data) == 0
    assert vorlask5.number5_buffers(empty_offsets, empty_data).tolist() == []


def test_shapes_and_fixed_width_arrays():
    grid = np.array([[65, 66, 67], [0, -1, 65000]])
    out = vorlask5.desnumber5(grid)
    assert out.shape == (2, 3) and out.dtype == object
    assert vorlask5.number5(out).tolist() == [[65, 66, 67], [0, 1, 65000]]
    assert vorlask5.number5(np.array([b"A", b"AB"])).tolist() == [65, 65066]  # dtype S2
    assert vorlask5.number3(np.array(["A", "\u20ac"])).tolist() == [65, 8364]  # dtype <U1
    assert vorlask5.desnumber5(np.array(65)).shape == ()
    assert vorlask5.number5([]).dtype == np.int64 and len(vorlask5.desnumber3([])) == 0
    assert vorlask5.number5((b"A", bytearray(b"B"), memoryview(b"C"))).tolist() == [65, 66, 67]


def test_series_in_series_out():
    pd = pytest.importorskip("pandas")
    index = pd.Index([10, 30, 20], name="row")
    codes = pd.Series([49050051052053, -1, 65000], index=index, name="code")
    texts = vorlask5.desnumber5(codes)
    assert isinstance(texts, pd.Series)
    assert texts.index.equals(index) and texts.name == "code"
    assert texts.tolist() == [b"12345", b"\x00\x01", b"A\x00"]
    back = vorlask5.number5(texts)
    assert back.index.equals(index) and back.dtype == np.int64
    assert back.tolist() == [49050051052053, 1, 65000]
    wide = vorlask5.desnumber3(pd.Series([650006600067.0], name="old"))  # codes kept as doubles
    assert wide.tolist() == ["ABC"] and wide.name == "old"
    assert vorlask5.number3(wide).tolist() == [650006600067]
    offsets, data = vorlask5.desnumber5_buffers(codes)
    assert data.tobytes() == b"12345\x00\x01A\x00"
    with pytest.raises(ValueError, match="element 1 is NaN"):
        vorlask5.desnumber5(pd.Series([65.0, None]))


def test_no_pandas_import_without_a_series():
    import subprocess

    code = (
        "import sys, vorlask5; vorlask5.desnumber5([65]); vorlask5.number5([b'A']);"
        "assert 'pandas' not in sys.modules, 'pandas imported'"
    )
    subprocess.run([sys.executable, "-c", code], check=True)


def test_picklable_by_reference_and_documented():
    for name in vorlask5.__all__:
        value = getattr(vorlask5, name)
        if callable(value):
            assert pickle.loads(pickle.dumps(value)) is value
            assert b"vorlask5" in pickle.dumps(value) and len(pickle.dumps(value)) < 100
            assert value.__doc__ and len(value.__doc__) > 80


def test_eight_threads_at_once():
    codes = np.array(random_codes(200000, 5), dtype=np.int64)
    want5 = vorlask5.desnumber5_buffers(codes)
    want3 = vorlask5.desnumber3(codes).tolist()
    texts = vorlask5.desnumber5(codes)
    want_codes = vorlask5.number5(texts)
    failures = []
    start = threading.Barrier(8)

    def work(k):
        try:
            start.wait()
            for _ in range(3):
                if k % 2 == 0:
                    offsets, data = vorlask5.desnumber5_buffers(codes)
                    assert np.array_equal(offsets, want5[0]) and np.array_equal(data, want5[1])
                    assert np.array_equal(vorlask5.number5(texts), want_codes)
                else:
                    assert vorlask5.desnumber3(codes).tolist() == want3
        except Exception as e:  # reported below, with the thread
            failures.append((k, repr(e)))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_the_gil_is_released_around_batch_work():
    # A worker thread marks the call it makes; with a switch interval far
    # longer than the call, this thread can run while the mark is up only if
    # the call itself lets go of the GIL.
    codes = np.arange(4_000_000, dtype=np.int64) * 33333333
    state = {"in_call": False, "done": False}

    def worker():
        for _ in range(3):
            state["in_call"] = True
            vorlask5.desnumber5_buffers(codes)
            state["in_call"] = False
        state["done"] = True

    previous = sys.getswitchinterval()
    sys.setswitchinterval(5.0)
    seen = 0
    try:
        t = threading.Thread(target=worker)
        t.start()
        while not state["done"]:
            seen += state["in_call"]
            time.sleep(0)  # lets the worker have the GIL whenever it wants it
        t.join()
    finally:
        sys.setswitchinterval(previous)
    assert seen > 0
