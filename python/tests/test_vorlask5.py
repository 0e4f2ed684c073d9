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


def length_of(function, text):
    """A text's length as its encoder counts it: bytes, or UTF-16 units."""
    return len(text) if function.startswith("number5") else len(units(text))


def too_long(function, text):
    return length_of(function, text) > (5 if function.startswith("number5") else 3)


@pytest.mark.parametrize("function,argument,expected", CASES)
def test_documented_cases(function, argument, expected):
    f = getattr(vorlask5, function)
    if function.startswith("number") and too_long(function, argument):
        # The documented 0 is errors="zero"'s; by default such a text is refused.
        assert f(argument, errors="zero") == expected == 0
        assert f([argument], errors="zero").tolist() == [expected]
        assert f(argument, errors="null") is None
        for arg, where in ((argument, "the argument"), ([argument], "element 0")):
            with pytest.raises(ValueError, match=f"{function}: {where} is {length_of(function, argument)} "):
                f(arg)
        return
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
    # errors="zero" is the C API's rule: the code 0 for a text too long.
    byte_texts = [bytes(t) for t in random_texts(rng, 20000, 255, 7)]
    want = [per_call.number5(t) for t in byte_texts]
    assert vorlask5.number5(byte_texts, errors="zero").tolist() == want
    assert vorlask5.number5(tuple(byte_texts), errors="zero").tolist() == want
    assert vorlask5.number5(np.array(byte_texts, dtype=object), errors="zero").tolist() == want
    assert [vorlask5.number5(t, errors="zero") for t in byte_texts[:2000]] == want[:2000]
    offsets = np.cumsum([0] + [len(t) for t in byte_texts])
    assert vorlask5.number5_buffers(offsets, b"".join(byte_texts), errors="zero").tolist() == want
    # By default the first text too long is named, whichever form.
    first = next(k for k, t in enumerate(byte_texts) if len(t) > 5)
    message = f"is {len(byte_texts[first])} bytes long, longer than the 5 a code holds"
    for call in (lambda: vorlask5.number5(byte_texts), lambda: vorlask5.number5(tuple(byte_texts)),
                 lambda: vorlask5.number5(np.array(byte_texts, dtype=object))):
        with pytest.raises(ValueError, match=f"number5: element {first} {message}"):
            call()
    with pytest.raises(ValueError, match=re.escape(
            f"number5_buffers: text {first} (offsets[{first}] = {offsets[first]} to "
            f"offsets[{first + 1}] = {offsets[first + 1]}) {message}")):
        vorlask5.number5_buffers(offsets, b"".join(byte_texts))
    fitting = [t for t in byte_texts if len(t) <= 5]
    assert vorlask5.number5(fitting).tolist() == [per_call.number5(t) for t in fitting]

    # Without pairs of a high and a low surrogate, so each text is its units.
    unit_texts = [
        t for t in random_texts(rng, 20000, 65535, 5) if not any(0xD800 <= u <= 0xDBFF for u in t)
    ]
    want3 = [per_call.number3(t) for t in unit_texts]
    strs = [text_of(t) for t in unit_texts]
    assert vorlask5.number3(strs, errors="zero").tolist() == want3
    offsets3 = np.cumsum([0] + [len(t) for t in unit_texts])
    flat = np.array([u for t in unit_texts for u in t], dtype=np.uint16)
    assert vorlask5.number3_buffers(offsets3, flat, errors="zero").tolist() == want3
    first = next(k for k, t in enumerate(unit_texts) if len(t) > 3)
    with pytest.raises(ValueError, match=f"number3: element {first} is {len(unit_texts[first])} UTF-16 units long"):
        vorlask5.number3(strs)
    with pytest.raises(ValueError, match=rf"number3_buffers: text {first} \(offsets.*\) is {len(unit_texts[first])} UTF-16 units long"):
        vorlask5.number3_buffers(offsets3, flat)


def test_number3_counts_utf16_units():
    assert vorlask5.number3("\U0001f600") == 5535756832  # two units
    assert vorlask5.number3("\U0001f600A") == 553575683200065
    assert vorlask5.number3("\U0001f600\U0001f600", errors="zero") == 0  # four units: over-long
    assert vorlask5.number3("\ud83d") == 55357  # a lone surrogate: one unit
    assert vorlask5.number3("\ude00\ud83d") == 5683255357
    assert vorlask5.number3("A" * 1000, errors="zero") == 0
    for text, n in (("\U0001f600\U0001f600", 4), ("A\U0001f600A", 4), ("\U0001f600" * 3, 6),
                    ("A" * 1000, 1000), ("\xe9" * 4, 4), ("\u20ac" * 4, 4), ("\ud83d" * 4, 4)):
        with pytest.raises(ValueError, match=f"number3: the argument is {n} UTF-16 units long, longer than the 3 a code holds"):
            vorlask5.number3(text)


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
    # Floats below 2**53 in magnitude are codes; from there on they may have
    # been rounded already, and the message names the exact route.
    assert vorlask5.desnumber5(np.array([-(2.0**53 - 1)]))[0] == vorlask5.desnumber5(-(2**53 - 1))
    for big in (2.0**53, -(2.0**53), -(2.0**63), 1e300):
        with pytest.raises(ValueError, match=r"2\*\*53 or more.*pandas Int64 column"):
            vorlask5.desnumber5(np.array([0.0, big]))


@pytest.mark.parametrize(
    "function,argument,error,message",
    [
        ("desnumber5", [1, 2.5], ValueError, "element 1 (2.5) is not a whole number"),
        ("desnumber5", np.array([1.0, np.nan]), ValueError, "element 1 is a missing value (NaN); use an Int64 column"),
        ("desnumber3", [0, 0, 2**63], OverflowError, "element 2 (9223372036854775808) is outside the 64-bit code range"),
        ("desnumber5", [-(2**63) - 1], OverflowError, "element 0 (-9223372036854775809) is outside"),
        ("desnumber5", np.array([0, 2**64 - 1], dtype=np.uint64), OverflowError, "element 1"),
        ("desnumber5", np.array([0.0, np.inf]), OverflowError, "element 1 (inf)"),
        ("desnumber5", np.array([[0.0, 1.0], [2.0, 0.5]]), ValueError, "element (1, 1)"),
        ("desnumber5", [1, "2"], TypeError, "element 1 is of type str"),
        ("desnumber3", [None], TypeError, "element 0 is a missing value (None); use an Int64 column"),
        ("desnumber3", None, TypeError, "the argument is a missing value (None); use an Int64 column"),
        ("desnumber5", "65", TypeError, "not str"),
        ("desnumber5", np.array([True]), TypeError, "dtype bool"),
        ("desnumber5", 1.5, ValueError, "the argument (1.5) is not a whole number"),
        ("desnumber5", 2**70, OverflowError, "the argument (1180591620717411303424) is outside"),
        ("number5", [b"a", "b"], TypeError, "element 1 is of type str"),
        ("number5", [b"a", None], TypeError, "element 1 is a missing value (None); use errors='null' for NA out (on a pandas Series or one value, not a list or array)"),
        ("number5", [b"a", float("nan")], TypeError, "element 1 is a missing value (NaN)"),
        ("number3", ["a", None], TypeError, "element 1 is a missing value (None); use a string column"),
        ("number3", np.array(["a", np.nan], dtype=object), TypeError, "element 1 is a missing value (NaN); use a string column"),
        ("number3", None, TypeError, "the argument is a missing value (None)"),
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
    with pytest.raises(ValueError, match=re.escape("units[1] is 70000, outside 0 to 65535")):
        vorlask5.number3_buffers([0, 2], [65, 70000])
    empty_offsets, empty_data = vorlask5.desnumber5_buffers([])
    assert empty_offsets.tolist() == [0] and len(empty_data) == 0
    assert vorlask5.number5_buffers(empty_offsets, empty_data).tolist() == []


@pytest.mark.parametrize("name, data, dtype", [
    ("number5_buffers", np.array([65], dtype=np.int64), "int64"),
    ("number3_buffers", np.array([65], dtype=np.int64), "int64"),
    ("number3_buffers", np.array([65], dtype=np.uint8), "uint8"),
    ("number3_buffers", np.array([65.0]), "float64"),
])
def test_wrong_data_arrays_are_named_by_their_dtype(name, data, dtype):
    with pytest.raises(TypeError, match=rf"{name}: .* \(an array of dtype {dtype}\)"):
        getattr(vorlask5, name)([0, 1], data)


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
    with pytest.raises(ValueError, match=re.escape("desnumber5: element 1 is a missing value (NaN); use an Int64 column for NA out (column.astype(\"Int64\"))")):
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
    want_codes = vorlask5.number5(texts, errors="zero")
    failures = []
    start = threading.Barrier(8)

    def work(k):
        try:
            start.wait()
            for _ in range(3):
                if k % 2 == 0:
                    offsets, data = vorlask5.desnumber5_buffers(codes)
                    assert np.array_equal(offsets, want5[0]) and np.array_equal(data, want5[1])
                    assert np.array_equal(vorlask5.number5(texts, errors="zero"), want_codes)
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


# ---- exact numbers, one rule for floats and bools ---------------------------------


@pytest.mark.parametrize(
    "value,expected",
    [
        (np.longdouble(2**52) + 1, 2**52 + 1),
        (np.longdouble(-(2**53) + 1), -(2**53) + 1),
        (np.float32(16777216), 16777216),
        (np.float16(2048), 2048),
        (2.0**53 - 1, 2**53 - 1),
        (-0.0, 0),
    ],
)
def test_floats_below_2_53_are_codes(value, expected):
    assert vorlask5.desnumber5(value) == vorlask5.desnumber5(expected)
    assert vorlask5.desnumber3(np.array([value])).tolist() == [vorlask5.desnumber3(expected)]


@pytest.mark.parametrize(
    "value,message",
    [
        # Read exactly, never through a double: these are not 2**59, 10**17, 2**63 - 1.
        (np.longdouble(2**59) + 1, "(576460752303423489) is a float of magnitude 2**53 or more"),
        (np.longdouble(1e17) + 0.25, "(100000000000000000.25) is not a whole number"),
        (np.longdouble(2**63) - 1, "(9223372036854775807) is a float of magnitude 2**53 or more"),
        (np.longdouble(2**40) + 0.5, "(1099511627776.5) is not a whole number"),
        (2.0**53, "(9007199254740992) is a float of magnitude 2**53 or more, which may have been "
         "rounded already: pass such codes as integers (an int64 array, a pandas Int64 column)"),
        (-(2.0**63), "is a float of magnitude 2**53 or more"),
        (np.float64(1e17), "(1e+17) is a float of magnitude 2**53 or more"),
    ],
)
def test_floats_that_may_be_rounded_are_refused(value, message):
    for arg, where in ((value, "the argument"), ([0, value], "element 1"),
                       (np.array([0, value], dtype=np.asarray(value).dtype), "element 1")):
        with pytest.raises(ValueError) as info:
            vorlask5.desnumber5(arg)
        assert str(info.value).startswith(f"desnumber5: {where} ") and message in str(info.value)


@pytest.mark.parametrize("value", [True, np.True_, False, np.False_])
def test_bools_are_no_codes(value):
    for function in ("desnumber5", "desnumber3"):
        for arg, where in ((value, "the argument"), ([65, value], "element 1"),
                           (np.array([65, value], dtype=object), "element 1")):
            with pytest.raises(TypeError, match=re.escape(f"{function}: {where} is a bool, not an integer")):
                getattr(vorlask5, function)(arg)
    with pytest.raises(TypeError, match=re.escape("number5_buffers: offsets[1] is a bool")):
        vorlask5.number5_buffers([0, value], b"A")
    with pytest.raises(TypeError, match="offsets must be integers, not an array of dtype bool"):
        vorlask5.number5_buffers(np.array([False, True]), b"A")


@pytest.mark.parametrize(
    "offsets,error,message",
    [
        ([0, 2.5], ValueError, "number5_buffers: offsets[1] (2.5) is not a whole number"),
        ([0, 2**64], OverflowError,
         "number5_buffers: offsets[1] (18446744073709551616) is outside the range of an offset (int64)"),
        (np.array([0, 2**64 - 1], dtype=np.uint64), OverflowError,
         "offsets[1] (18446744073709551615) is outside the range of an offset"),
        (np.array([0.0, np.nan]), ValueError, "number5_buffers: offsets[1] is NaN, not an integer"),
        (np.array([0.0, 2.0**60]), ValueError,
         "offsets[1] (1.152921504606847e+18) is a float of magnitude 2**53 or more, which may have "
         "been rounded already: pass them as integers (an int64 array)"),
        ([0, "1"], TypeError, "number5_buffers: offsets[1] is of type str, not an integer"),
        ("01", TypeError, "number5_buffers: offsets must be integers, not str"),
        ({0: 1}, TypeError, "number5_buffers: expected a sequence or an array of integers, not dict"),
    ],
)
def test_bad_offsets_are_worded_as_offsets(offsets, error, message):
    with pytest.raises(error) as info:
        vorlask5.number5_buffers(offsets, b"abc")
    assert message in str(info.value)
    assert "code" not in str(info.value)


def test_bad_units_are_worded_as_units():
    with pytest.raises(OverflowError, match=re.escape("number3_buffers: units[1] (1180591620717411303424) is outside 0 to 65535")):
        vorlask5.number3_buffers([0, 2], [65, 2**70])
    with pytest.raises(ValueError, match=re.escape("number3_buffers: units[0] is -1, outside 0 to 65535")):
        vorlask5.number3_buffers([0, 1], [-1])


# ---- bytes-like objects of every layout -----------------------------------------


def layouts():
    raw = bytes(range(60, 90))
    grid = np.frombuffer(raw, dtype=np.uint8)[:24].reshape(4, 6)
    readonly = np.frombuffer(b"ABC", dtype=np.uint8)
    return [
        memoryview(b"abcdef")[::2],  # strided
        memoryview(b"abcdef")[::-1],  # negative stride
        memoryview(b"abcdef")[::-2],
        memoryview(np.frombuffer(raw, dtype=np.uint8).reshape(5, 6)[::2, ::-3]),  # 2-d, strided
        memoryview(grid.T),  # Fortran order
        memoryview(b"A").cast("B", ()),  # 0-d
        memoryview(readonly),  # read-only
        memoryview(np.array([65, 66], dtype=np.uint16)),  # 2-byte items: their bytes
        memoryview(b""),
        bytearray(b"xyz"),
    ]


@pytest.mark.parametrize("text", layouts(), ids=lambda v: str(getattr(v, "strides", "")))
def test_bytes_like_objects_of_every_layout(text):
    # A bytes-like object is the text bytes(text) holds.
    want = vorlask5.number5(bytes(text), errors="zero")
    assert vorlask5.number5(text, errors="zero") == want
    assert vorlask5.number5([b"A", text], errors="zero").tolist() == [65, want]
    if len(bytes(text)) > 5:
        with pytest.raises(ValueError, match=f"number5: element 1 is {len(bytes(text))} bytes long"):
            vorlask5.number5([b"A", text])
    else:
        assert vorlask5.number5(text) == want


def test_buffers_data_of_every_layout():
    for text in layouts():
        if not isinstance(text, bytearray) and text.format not in ("B", "b", "c"):
            with pytest.raises(TypeError, match="number5_buffers: data must hold bytes, not items of format 'H'"):
                vorlask5.number5_buffers([0, 1], text)
            continue
        raw = bytes(text)
        assert vorlask5.number5_buffers([0, len(raw)], text, errors="zero").tolist() == [
            vorlask5.number5(raw, errors="zero")]
    units = np.array([65, 0, 66, 0, 67, 0], dtype=np.uint16)[::2]  # strided units
    assert vorlask5.number3_buffers([0, 3], units).tolist() == [650006600067]
    assert vorlask5.number3_buffers([0, 3], units[::-1]).tolist() == [670006600065]


@pytest.mark.parametrize("order", ["<", ">", "=", "|"])
def test_units_in_either_byte_order(order):
    # A uint16 array is units whichever byte order it keeps them in: read
    # through a buffer, through a strided, reversed or read-only view too.
    offsets, units = vorlask5.desnumber3_buffers([650006600067, 5535756832, -1, 65535])
    held = units.astype(units.dtype.newbyteorder(order) if order != "|" else units.dtype)
    want = vorlask5.number3_buffers(offsets, units).tolist()
    assert vorlask5.number3_buffers(offsets, held).tolist() == want
    assert vorlask5.number3_buffers(offsets, memoryview(held)).tolist() == want
    doubled = np.repeat(held, 2)[::2]
    doubled.flags.writeable = False
    assert vorlask5.number3_buffers(offsets, doubled).tolist() == want
    backwards = held[::-1]
    assert vorlask5.number3_buffers([0, 3], backwards).tolist() == [
        vorlask5.number3_buffers([0, 3], units[::-1].copy()).tolist()[0]]


@pytest.mark.parametrize("call, where", [
    (lambda a: vorlask5.desnumber5(a), "desnumber5: element 1"),
    (lambda a: vorlask5.desnumber3(a.reshape(1, 3)), r"desnumber3: element \(0, 1\)"),
    (lambda a: vorlask5.desnumber5_buffers(a), "desnumber5_buffers: element 1"),
    (lambda a: vorlask5.desnumber3_buffers(a), "desnumber3_buffers: element 1"),
    (lambda a: vorlask5.number5_buffers(a, b"ABCDEF"), r"number5_buffers: offsets\[1\]"),
    (lambda a: vorlask5.number3_buffers([0, 3], a.astype(np.uint16)), r"number3_buffers: units\[1\]"),
    (lambda a: vorlask5.number5_buffers([0, 3], a.astype(np.uint8)), r"number5_buffers: data\[1\]"),
    (lambda a: vorlask5.number5(np.ma.array([b"A", b"B", b"C"], mask=a.mask, dtype=object)),
     "number5: element 1"),
    (lambda a: vorlask5.number3(np.ma.array(["A", "B", "C"], mask=a.mask)), "number3: element 1"),
])
def test_masked_elements_are_no_values(call, where):
    # What a masked array holds under its mask is no value: never read as one.
    masked = np.ma.array([0, 1, 2], mask=[False, True, False])
    with pytest.raises(ValueError, match=f"{where} is masked"):
        call(masked)
    masked.mask = False
    call(masked)  # nothing masked: the values themselves


def test_objects_that_give_no_bytes_name_the_function():
    class NoBuffer:
        pass

    with pytest.raises(TypeError, match="number5: element 1 is of type NoBuffer, not bytes-like"):
        vorlask5.number5([b"A", NoBuffer()])


@pytest.mark.parametrize(
    "function,argument,message",
    [
        ("number3", memoryview(b"A"), "number3: takes str, not memoryview (number5 takes bytes-like objects)"),
        ("number3", bytearray(b"A"), "number3: takes str, not bytearray"),
        ("number3", b"A", "number3: takes str, not bytes"),
        ("number5", "A", "number5: takes bytes-like objects, not str (number3 takes str)"),
        ("number5", {b"A"}, "number5: expected a bytes or a sequence of them, not set"),
        ("number5", np.array([65], dtype=np.uint8), "number5: texts must be an array of bytes objects, not of dtype uint8 (one text: number5(a.tobytes())"),
        ("desnumber5", {65: 1}, "desnumber5: expected a sequence or an array of integers, not dict"),
        ("desnumber5", np.array([1 + 2j]), "desnumber5: codes must be integers, not an array of dtype complex128"),
        ("desnumber5", [1 + 2j], "desnumber5: element 0 is of type complex, not an integer"),
    ],
)
def test_wrong_kinds_of_argument(function, argument, message):
    with pytest.raises(TypeError) as info:
        getattr(vorlask5, function)(argument)
    assert message in str(info.value)


# ---- pandas conventions ----------------------------------------------------------


def test_a_dataframe_is_refused():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"code": [65, 66]})
    for name in ("number5", "number3", "desnumber5", "desnumber3", "desnumber5_buffers", "desnumber3_buffers"):
        with pytest.raises(TypeError, match=f"{name}: takes one column \\(a Series\\), not a DataFrame"):
            getattr(vorlask5, name)(frame)
    # The route the message names works.
    assert frame.apply(vorlask5.desnumber5)["code"].tolist() == [b"A", b"B"]


def test_nullable_columns_give_na_at_the_same_places():
    pd = pytest.importorskip("pandas")
    index = pd.Index([7, 8, 9, 10], name="row")
    for dtype in ("Int64", "Float64", "UInt64"):
        codes = pd.Series([65, None, 650006600067, None], dtype=dtype, index=index, name="c")
        five = vorlask5.desnumber5(codes)
        assert five.index.equals(index) and five.name == "c"
        assert five.isna().tolist() == [False, True, False, True]
        assert five[7] == b"A" and five[9] == vorlask5.desnumber5(650006600067)
        three = vorlask5.desnumber3(codes)
        assert three.dtype == "string" and three.isna().tolist() == [False, True, False, True]
        assert three[9] == "ABC"
        back = vorlask5.number3(three)
        assert back.dtype == "Int64" and back.isna().tolist() == [False, True, False, True]
        assert back[9] == 650006600067 and back.index.equals(index)
    texts = pd.Series(["A", pd.NA, "\U0001f600"], dtype="string")
    assert vorlask5.number3(texts).tolist() == [65, pd.NA, 5535756832]
    # The float rule holds in nullable columns too.
    with pytest.raises(ValueError, match="desnumber5: element 1 .* 2\\*\\*53 or more"):
        vorlask5.desnumber5(pd.Series([None, 2.0**60], dtype="Float64"))
    # The buffers have no place for NA.
    with pytest.raises(ValueError, match="desnumber5_buffers: element 1 is missing \\(NA\\)"):
        vorlask5.desnumber5_buffers(pd.Series([65, None], dtype="Int64"))
    assert vorlask5.desnumber5_buffers(pd.Series([65, 66], dtype="Int64"))[1].tobytes() == b"AB"


def test_what_the_decoders_give_for_na_goes_back():
    # desnumber5 of a nullable column is an object column of bytes and
    # pd.NA: it goes back through number5 with NA at the same places, as a
    # Series or an Index; only pd.NA is NA there, a None is still no text.
    pd = pytest.importorskip("pandas")
    for make in (pd.Series, pd.Index):
        codes = make([65, None, 65066067, None], dtype="Int64")
        texts = vorlask5.desnumber5(codes)
        back = vorlask5.number5(texts)
        assert type(back) is type(texts) and back.dtype == "Int64"
        assert back.isna().tolist() == [False, True, False, True]
        assert back.tolist()[::2] == [65, 65066067]
        again = vorlask5.desnumber5(pd.Series(list(texts), dtype=object).map(vorlask5.number5, na_action="ignore"))
        assert again.isna().tolist() == [False, True, False, True]
    codes = pd.Series([65, pd.NA, 66], dtype=object)
    assert vorlask5.desnumber3(codes).isna().tolist() == [False, True, False]
    assert vorlask5.desnumber5(codes).tolist()[::2] == [b"A", b"B"]
    with pytest.raises(TypeError, match=re.escape("number5: element 1 is a missing value (None); use errors='null' for NA out (on a pandas Series or one value, not a list or array)")):
        vorlask5.number5(pd.Series([b"A", None, pd.NA], dtype=object))
    with pytest.raises(TypeError, match=re.escape("desnumber5: element 2 is a missing value (None); use an Int64 column")):
        vorlask5.desnumber5(pd.Series([65, pd.NA, None], dtype=object))
    with pytest.raises(ValueError, match=re.escape("desnumber5: element 2 is a missing value (NaN)")):
        vorlask5.desnumber5(pd.Series([65, pd.NA, float("nan")], dtype=object))
    for name in ("desnumber5_buffers", "desnumber3_buffers"):
        with pytest.raises(ValueError, match=f"{name}: element 1 is missing \\(NA\\)"):
            getattr(vorlask5, name)(codes)


def test_an_index_gives_an_index():
    pd = pytest.importorskip("pandas")
    index = pd.Index([65, 66067], name="code")
    texts = vorlask5.desnumber5(index)
    assert isinstance(texts, pd.Index) and texts.name == "code"
    assert texts.tolist() == [b"A", b"BC"]
    codes = vorlask5.number5(texts)
    assert isinstance(codes, pd.Index) and codes.tolist() == [65, 66067]


# ---- caller-provided outputs -------------------------------------------------------


def test_decoders_write_into_the_callers_arrays():
    codes = np.array(random_codes(5000, 9), dtype=np.int64)
    for function, unit, most in (("desnumber5_buffers", np.uint8, vorlask5.DESNUMBER5_MAX),
                                 ("desnumber3_buffers", np.uint16, vorlask5.DESNUMBER3_MAX)):
        f = getattr(vorlask5, function)
        want_offsets, want_data = f(codes)
        offsets = np.full(len(codes) + 3, -7, dtype=np.int64)
        data = np.full(len(codes) * most + 5, 7, dtype=unit)
        for _ in range(2):  # reused
            got_offsets, got_data = f(codes, out=(offsets, data))
            assert np.shares_memory(got_offsets, offsets) and np.shares_memory(got_data, data)
            assert np.array_equal(got_offsets, want_offsets) and np.array_equal(got_data, want_data)
        assert offsets[-2:].tolist() == [-7, -7] and (data[len(want_data):] == 7).all()
        # The first codes again, into the same arrays.
        few_offsets, few_data = f(codes[:3], out=(offsets, data))
        assert len(few_offsets) == 4 and few_data.tobytes() == want_data[: want_offsets[3]].tobytes()


def test_encoders_write_into_the_callers_array():
    offsets = np.array([0, 1, 3, 3], dtype=np.int64)
    codes = np.full(5, -9, dtype=np.int64)
    got = vorlask5.number5_buffers(offsets, b"ABC", out=codes)
    assert np.shares_memory(got, codes) and got.tolist() == [65, 66067, -1]
    assert codes.tolist() == [65, 66067, -1, -9, -9]
    got3 = vorlask5.number3_buffers(offsets, np.array([65, 66, 67], dtype=np.uint16), out=codes)
    assert got3.tolist() == [65, 6600067, -1]


def bad_outputs():
    n = 4
    ok_offsets, ok_data = np.empty(n + 1, np.int64), np.empty(n * 8, np.uint8)
    readonly = np.empty(n * 8, np.uint8)
    readonly.flags.writeable = False
    shared = np.empty(n + 1 + n, np.int64)
    return [
        ((np.empty(n, np.int64), ok_data), ValueError, "out offsets has 4 items, too few: 5 are needed (len(codes) + 1)"),
        ((ok_offsets, np.empty(n * 8 - 1, np.uint8)), ValueError, "out data has 31 items, too few: 32 are needed (len(codes) * DESNUMBER5_MAX, the most any codes need)"),
        ((ok_offsets, np.empty(n * 16, np.uint8)[::2]), ValueError, "out data is not C-contiguous"),
        ((ok_offsets, readonly), ValueError, "out data is read-only"),
        ((ok_offsets.astype(np.int32), ok_data), TypeError, "out offsets must be an array of dtype int64, not int32"),
        ((ok_offsets, ok_data.view(np.int8)), TypeError, "out data must be an array of dtype uint8, not int8"),
        ((ok_offsets, np.empty((4, 8), np.uint8)), ValueError, "out data must be one-dimensional, not 2-dimensional"),
        ((shared[: n + 1], shared[: n + 1].view(np.uint8)), ValueError, "out offsets and out data overlap"),
        ((ok_offsets, bytearray(32)), TypeError, "out data must be a numpy array, not bytearray"),
        ([ok_offsets, ok_data], TypeError, "out must be a tuple (offsets, data) of two numpy arrays, not list"),
        ((ok_offsets, ok_data, ok_data), TypeError, "out must be a tuple (offsets, data) of two numpy arrays, not a tuple of 3"),
    ]


@pytest.mark.parametrize("out,error,message", bad_outputs())
def test_unfit_outputs_are_refused(out, error, message):
    codes = np.array([65, 66, 67, 68], dtype=np.int64)
    with pytest.raises(error) as info:
        vorlask5.desnumber5_buffers(codes, out=out)
    assert str(info.value) == "desnumber5_buffers: " + message or message in str(info.value)
    assert str(info.value).startswith("desnumber5_buffers: ")


def test_outputs_that_overlap_an_input_are_refused():
    memory = np.zeros(64, dtype=np.int64)
    codes = memory[:4]
    with pytest.raises(ValueError, match="desnumber5_buffers: out offsets overlaps the codes"):
        vorlask5.desnumber5_buffers(codes, out=(memory[2:8], np.empty(32, np.uint8)))
    with pytest.raises(ValueError, match="desnumber5_buffers: out data overlaps the codes"):
        vorlask5.desnumber5_buffers(codes, out=(memory[8:16], memory.view(np.uint8)[:64]))
    offsets = memory[:4]
    with pytest.raises(ValueError, match="number5_buffers: out codes overlaps the offsets"):
        vorlask5.number5_buffers(offsets, b"", out=memory[3:8])
    data = np.zeros(8, dtype=np.int64)
    with pytest.raises(ValueError, match="number5_buffers: out codes overlaps the data"):
        vorlask5.number5_buffers([0, 0, 0], data.view(np.uint8), out=data)
    with pytest.raises(ValueError, match=re.escape("number5_buffers: out codes has 1 items, too few: 2 are needed (len(offsets) - 1)")):
        vorlask5.number5_buffers([0, 0, 0], b"", out=np.empty(1, np.int64))


@pytest.mark.parametrize("n", [1, 4, 5, 8, 255, 256, 257, 511, 512, 513, 2000])
def test_offsets_checked_at_every_place(n):
    # The offsets are checked in pieces, four at a time where the CPU can:
    # a fall or an end past the data is found wherever it is.
    data = bytes(range(65, 91)) * 100
    good = np.arange(n + 1, dtype=np.int64)
    assert vorlask5.number5_buffers(good, data).tolist() == [vorlask5.number5(data[k : k + 1]) for k in range(n)]
    for k in sorted({1, 2, 3, 4, n // 2 + 1, n - 1, n} & set(range(1, n + 1))):
        bad = good.copy()
        bad[k] = bad[k - 1] - 1
        with pytest.raises(ValueError, match=re.escape(f"number5_buffers: offsets[{k}] is {bad[k]}, below offsets[{k - 1}] = {bad[k - 1]}")):
            vorlask5.number5_buffers(bad, data)
    past = good.copy()
    past[-1] = len(data) + 1
    with pytest.raises(ValueError, match=re.escape(f"offsets[{n}] is {len(data) + 1}, past the end of the data ({len(data)})")):
        vorlask5.number5_buffers(past, data)


# ---- texts too long: errors= ----------------------------------------------------------


class Str(str):
    pass


class Bytes(bytes):
    pass


def test_every_kind_of_text_at_every_length(per_call):
    # Bytes and str objects are read in place and the rest by their buffer:
    # every length around the capacity, each width of str (one, two and four
    # bytes a character), subclasses, and other bytes-like objects in
    # between, across the edges of the thousand-item pieces.
    rng = random.Random(7)
    texts5 = [bytes([fill] * n) for n in range(10) for fill in (0, 0x41, 0xFF)]
    texts5 += [bytes(range(1, n + 1)) for n in range(10)]
    forms = [Bytes, bytearray, memoryview, lambda b: np.frombuffer(b, np.uint8)]
    items5 = [rng.choice(forms)(t) if rng.random() < 0.3 else t for t in texts5 * 60]
    want5 = [per_call.number5(bytes(t)) for t in items5]
    assert vorlask5.number5(items5, errors="zero").tolist() == want5
    assert vorlask5.number5(tuple(items5), errors="zero").tolist() == want5
    # (a numpy array alone is an array of texts, not one)
    assert [vorlask5.number5(bytes(t) if isinstance(t, np.ndarray) else t, errors="zero")
            for t in items5] == want5

    chars = ["A", "\x00", "\xe9", "\xff", "\u0100", "\u20ac", "\uffff", "\ud83d", "\ude00",
             "\U0001f600", "\U0010ffff"]
    texts3 = [c * n for n in range(7) for c in chars]
    texts3 += ["A" * (n - 1) + c for n in range(1, 7) for c in chars]
    texts3 += [c + "A" * (n - 1) for n in range(1, 7) for c in chars]
    items3 = [Str(t) if rng.random() < 0.2 else t for t in texts3 * 20]
    want3 = [per_call.number3(units(t)) for t in items3]
    assert vorlask5.number3(items3, errors="zero").tolist() == want3
    assert [vorlask5.number3(t, errors="zero") for t in items3] == want3

    for f, items in ((vorlask5.number5, items5), (vorlask5.number3, items3)):
        first = next(k for k, t in enumerate(items) if too_long(f.__name__, t))
        with pytest.raises(ValueError, match=f"{f.__name__}: element {first} is {length_of(f.__name__, items[first])} "):
            f(items)
        fitting = [t for t in items if not too_long(f.__name__, t)]
        assert f(fitting).tolist() == f(fitting, errors="zero").tolist()


def test_the_words_of_errors():
    for f in (vorlask5.number5, vorlask5.number3, vorlask5.number5_buffers, vorlask5.number3_buffers):
        args = ([0, 0], b"") if f is vorlask5.number5_buffers else (
            ([0, 0], np.zeros(0, np.uint16)) if f is vorlask5.number3_buffers else
            (b"" if f is vorlask5.number5 else "",))
        with pytest.raises(ValueError, match=f"{f.__name__}: errors must be 'raise', 'zero' or 'null', not 'ignore'"):
            f(*args, errors="ignore")
        with pytest.raises(TypeError, match=f"{f.__name__}: errors must be .* not None"):
            f(*args, errors=None)
        with pytest.raises(TypeError):
            f(*args, "zero")  # a keyword only
        for word in ("raise", "zero"):
            assert np.asarray(f(*args, errors=word)).tolist() in (-1, [-1])


@pytest.mark.parametrize("call", [
    lambda: vorlask5.number5([b"A"], errors="null"),
    lambda: vorlask5.number5((b"A",), errors="null"),
    lambda: vorlask5.number5(np.array([b"A"], dtype=object), errors="null"),
    lambda: vorlask5.number3(np.array(["A"]), errors="null"),
    lambda: vorlask5.number3([], errors="null"),
    lambda: vorlask5.number5_buffers([0, 1], b"A", errors="null"),
    lambda: vorlask5.number3_buffers([0, 1], [65], errors="null"),
])
def test_null_is_refused_where_the_result_has_no_place_for_it(call):
    with pytest.raises(TypeError, match=r"errors='null' needs a place for a missing value, which an int64 array has not: pass errors='zero' \(the code 0\) or errors='raise'"):
        call()


def test_one_text_too_long():
    assert vorlask5.number5(b"123456", errors="null") is None
    assert vorlask5.number5(bytearray(b"1234567"), errors="null") is None
    assert vorlask5.number5(b"12345", errors="null") == 49050051052053
    assert vorlask5.number3("ABCD", errors="null") is None and vorlask5.number3("ABC", errors="null") == 650006600067
    assert vorlask5.number5(memoryview(b"123456")[::2], errors="null") == 49051053
    # A missing value in is a missing value out under null, and an error otherwise.
    assert vorlask5.number5(None, errors="null") is None
    assert vorlask5.number3(float("nan"), errors="null") is None
    for errors in ("raise", "zero"):
        with pytest.raises(TypeError, match=re.escape("number3: the argument is a missing value (None)")):
            vorlask5.number3(None, errors=errors)
    with pytest.raises(ValueError, match=re.escape(
            "number5: the argument is 6 bytes long, longer than the 5 a code holds: shorten it, or "
            "pass errors='zero' (the code 0) or errors='null' (a missing value)")):
        vorlask5.number5(b"123456")


def test_columns_with_texts_too_long():
    pd = pytest.importorskip("pandas")
    index = pd.Index([3, 1, 2, 0], name="row")
    names = pd.Series([b"AB", b"ABCDEF", None, b"\x00" * 5], index=index, name="name")
    with pytest.raises(ValueError, match="number5: element 1 is 6 bytes long"):
        vorlask5.number5(names.fillna(b""))
    zero = vorlask5.number5(names.fillna(b""), errors="zero")
    assert zero.dtype == np.int64 and zero.tolist() == [65066, 0, -1, 0] and zero.index.equals(index)
    null = vorlask5.number5(names, errors="null")
    assert null.dtype == "Int64" and null.index.equals(index) and null.name == "name"
    # A text of code-0 bytes keeps its code 0; only the text too long and the missing one are NA.
    assert null.isna().tolist() == [False, True, True, False] and null[3] == 65066 and null[0] == 0
    for make in (pd.Series, pd.Index):
        words = make(["A", "ABCD", pd.NA, "\U0001f600\U0001f600", "\U0001f600A"], dtype="string")
        with pytest.raises(ValueError, match="number3: element 1 is 4 UTF-16 units long"):
            vorlask5.number3(words)
        zero = vorlask5.number3(words, errors="zero")
        assert type(zero) is make and zero.dtype == "Int64"
        assert zero.isna().tolist() == [False, False, True, False, False]
        assert zero.tolist()[:2] == [65, 0] and zero.tolist()[3:] == [0, 553575683200065]
        null = vorlask5.number3(words, errors="null")
        assert type(null) is make and null.isna().tolist() == [False, True, True, True, False]
    # An object column as read_csv makes it, NaN for an empty cell.
    frame = pd.DataFrame({"name": ["Ana", np.nan, "Zoë", "Bartholomew"]})
    with pytest.raises(TypeError, match=re.escape("number3: element 1 is a missing value (NaN); use a string column")):
        vorlask5.number3(frame["name"])
    codes = vorlask5.number3(frame["name"], errors="null")
    assert codes.isna().tolist() == [False, True, False, True]
    assert codes[0] == vorlask5.number3("Ana") and codes[2] == vorlask5.number3("Zoë")
    assert vorlask5.number3(frame["name"].astype("string"), errors="null").isna().tolist() == codes.isna().tolist()


def test_long_columns_with_texts_too_long_against_the_model():
    # Over many chunks: NA exactly where a text is missing or too long, and
    # elsewhere the code the scalar form gives.
    pd = pytest.importorskip("pandas")
    rng = np.random.default_rng(23)
    for function, capacity, make in (
        (vorlask5.number5, 5, lambda n: bytes(rng.integers(0, 256, n, dtype=np.uint8))),
        (vorlask5.number3, 3, lambda n: "".join(chr(int(c)) for c in rng.integers(1, 0xD800, n))),
    ):
        texts = [None if rng.random() < 0.05 else make(int(rng.integers(0, capacity + 4))) for _ in range(20000)]
        got = function(pd.Series(texts, dtype=object), errors="null")
        want_na = [t is None or len(t) > capacity for t in texts]
        assert got.isna().tolist() == want_na
        assert [int(c) for c, na in zip(got, want_na) if not na] == [
            function(t) for t, na in zip(texts, want_na) if not na
        ]
