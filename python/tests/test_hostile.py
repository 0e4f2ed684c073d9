"""Hostile input: elements whose __index__ or __float__ edit their container
or raise, sequences whose length changes, threads that write the inputs
during a call, and numpy arrays of every dtype, byte order and layout. Every
call gives the result a slow model gives, or an exception that names the
function and the element; none crashes."""

import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

import vorlask5

INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1
pytestmark = pytest.mark.filterwarnings("ignore::RuntimeWarning")
# New examples every run, no database written, and no health check that a
# loaded machine could trip: a failure is a fault, and hypothesis prints how
# to see it again.
quick = settings(max_examples=60, deadline=None, database=None,
                 suppress_health_check=list(HealthCheck))

DECODERS = ["desnumber5", "desnumber3", "desnumber5_buffers", "desnumber3_buffers"]


def call(name, values):
    """The function `name` on a list of numbers, whichever place it reads
    numbers from: codes, or the offsets or units of an encoder's buffers."""
    f = getattr(vorlask5, name)
    # Texts too long get the code 0 here: what is tested is the reading.
    if name == "number5_buffers":
        return f(values, b"\0" * 100, errors="zero")
    if name == "number3_buffers":
        return f([0, len(values)], values, errors="zero")
    return f(values)


# ---- the model ------------------------------------------------------------------


def model_code(x):
    """The code a number stands for by the package's rules, or the exception
    type it must raise."""
    if isinstance(x, (bool, np.bool_)):
        return TypeError
    if isinstance(x, (int, np.integer)):
        return int(x) if INT64_MIN <= int(x) <= INT64_MAX else OverflowError
    x = np.longdouble(x) if isinstance(x, np.longdouble) else float(x)
    if np.isnan(x):
        return ValueError
    if np.isinf(x):
        return OverflowError
    if x != np.trunc(x) or abs(x) >= 2**53:
        return ValueError
    return int(x)


def check_decoders(values, flat):
    """desnumber5 on values (an array or a sequence) against the per-element
    model over the flat C-order list of its values."""
    want = [model_code(x) for x in flat]
    bad = [k for k, w in enumerate(want) if isinstance(w, type)]
    if bad:
        with pytest.raises(want[bad[0]]) as info:
            vorlask5.desnumber5(values)
        message = str(info.value)
        assert message.startswith("desnumber5: ") and ("element" in message or "dtype" in message)
        return
    got = vorlask5.desnumber5(values)
    assert [bytes(b) for b in np.asarray(got).ravel()] == [vorlask5.desnumber5(w) for w in want]


# ---- every dtype, byte order and layout ---------------------------------------------------


def dtypes():
    plain = st.sampled_from(
        ["i1", "i2", "i4", "i8", "u1", "u2", "u4", "u8", "f2", "f4", "f8", "g", "b1"]
    )
    return st.tuples(plain, st.sampled_from(["<", ">", "="])).map(
        lambda t: np.dtype(t[0]) if t[0] in ("g", "b1", "i1", "u1") else np.dtype(t[1] + t[0])
    )


def values_for(dtype):
    if dtype.kind == "b":
        return st.booleans()
    if dtype.kind in "iu":
        info = np.iinfo(dtype)
        return st.one_of(
            st.integers(int(info.min), int(info.max)),
            st.sampled_from([int(info.min), int(info.max), 0, -1 if info.min < 0 else 1]),
        )
    edges = [2.0**53 - 1, 2.0**53, -(2.0**53), 2.0**63, 0.5, -0.0, float("nan"), float("inf")]
    # Values the dtype holds exactly, so that hypothesis stores them as drawn.
    fit = lambda v: float(np.array(v, dtype=dtype)) if dtype.itemsize < 8 else v
    return st.one_of(
        st.floats(allow_nan=True, allow_infinity=True, width=min(64, dtype.itemsize * 8)),
        st.integers(-(2**60), 2**60).map(float).map(fit),
        st.sampled_from(edges).map(fit),
    )


@st.composite
def laid_out_arrays(draw):
    dtype = draw(dtypes())
    shape = draw(hnp.array_shapes(min_dims=0, max_dims=3, min_side=0, max_side=5))
    base = draw(hnp.arrays(dtype, shape, elements=values_for(dtype)))
    # Strided, reversed, transposed or read-only views of it.
    view = base
    if view.ndim >= 1 and draw(st.booleans()):
        step = draw(st.sampled_from([2, -1, -2]))
        view = view[::step]
    if view.ndim >= 2 and draw(st.booleans()):
        view = view.T
    if draw(st.booleans()):
        view.flags.writeable = False
    return view


@quick
@given(laid_out_arrays())
def test_arrays_of_every_dtype_and_layout(array):
    flat = [array[index] for index in np.ndindex(array.shape)]
    if array.dtype.kind == "b":
        with pytest.raises(TypeError, match="desnumber5: codes must be integers, not an array of dtype bool"):
            vorlask5.desnumber5(array)
        return
    check_decoders(array, flat)
    if array.ndim == 1 and not any(isinstance(model_code(x), type) for x in flat):
        offsets, data = vorlask5.desnumber5_buffers(array)
        assert data.tobytes() == b"".join(vorlask5.desnumber5(array).tolist())


def model_encode(items, digits, capacity):
    """The code of a text of `items` (bytes or units): -1 when empty, 0 past
    the capacity, otherwise each item `digits` decimal digits wide."""
    if not items:
        return -1
    if len(items) > capacity:
        return 0
    code = 0
    for item in items:
        code = code * 10**digits + int(item)
    return code


@st.composite
def laid_out_texts(draw, dtype):
    """Offsets and a 1-d array of dtype (any byte order) holding the texts,
    strided, reversed or read-only, and the texts as lists."""
    order = draw(st.sampled_from(["<", ">", "="]))
    top = np.iinfo(dtype).max
    values = draw(st.lists(st.integers(0, top), max_size=40))
    step = draw(st.sampled_from([1, 2, -1, -2]))
    base = np.zeros(len(values) * abs(step), dtype=np.dtype(dtype).newbyteorder(order))
    view = base[:: abs(step)] if step > 0 else base[::step]
    view[:] = values
    if draw(st.booleans()):
        view.flags.writeable = False
    cuts = sorted(draw(st.lists(st.integers(0, len(values)), max_size=8)))
    offsets = [0] + cuts + [len(values)]
    texts = [values[a:b] for a, b in zip(offsets, offsets[1:])]
    return offsets, view, texts


def check_encoder(encode, texts, digits, capacity, where):
    """encode(errors) against the model: errors="zero" gives its codes; by
    default the first text too long is refused, named by where(k)."""
    want = [model_encode(t, digits, capacity) for t in texts]
    assert np.asarray(encode("zero")).ravel().tolist() == want
    long = [k for k, t in enumerate(texts) if len(t) > capacity]
    if long:
        with pytest.raises(ValueError, match=re.escape(where(long[0])) + rf"(?: \(.*\))? is {len(texts[long[0]])} "):
            encode("raise")
    else:
        assert np.asarray(encode("raise")).ravel().tolist() == want


@quick
@given(laid_out_texts(np.uint16))
def test_units_of_every_byte_order_and_layout(drawn):
    offsets, units, texts = drawn
    check_encoder(lambda errors: vorlask5.number3_buffers(np.array(offsets, dtype=">i8"), units,
                                                          errors=errors),
                  texts, 5, 3, lambda k: f"number3_buffers: text {k}")


@quick
@given(laid_out_texts(np.uint8))
def test_bytes_of_every_layout(drawn):
    offsets, data, texts = drawn
    check_encoder(lambda errors: vorlask5.number5_buffers(offsets, data, errors=errors),
                  texts, 3, 5, lambda k: f"number5_buffers: text {k}")


def utf16_units(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(raw[k : k + 2], "little") for k in range(0, len(raw), 2)]


@st.composite
def laid_out_text_arrays(draw):
    """A numpy S or U array (either byte order for U) of any shape, strided,
    reversed, transposed or read-only."""
    wide = draw(st.booleans())
    width = draw(st.integers(1, 7))
    if wide:
        chars = st.one_of(st.characters(), st.sampled_from(["\ud83d", "\ude00", "\x00", "A"]))
        # Trailing zeros are not kept by the dtype: hypothesis draws none.
        element = st.lists(chars, max_size=width).map("".join).map(lambda t: t.rstrip("\x00"))
        dtype = np.dtype(draw(st.sampled_from(["<", ">", "="])) + f"U{width}")
    else:
        element = st.binary(max_size=width).map(lambda b: b.rstrip(b"\x00"))
        dtype = np.dtype(f"S{width}")
    shape = draw(hnp.array_shapes(min_dims=0, max_dims=3, min_side=0, max_side=4))
    view = draw(hnp.arrays(dtype, shape, elements=element))
    if view.ndim >= 1 and draw(st.booleans()):
        view = view[:: draw(st.sampled_from([2, -1, -2]))]
    if view.ndim >= 2 and draw(st.booleans()):
        view = view.T
    if draw(st.booleans()):
        view.flags.writeable = False
    return wide, view


@quick
@given(laid_out_text_arrays())
def test_text_arrays_of_every_layout(drawn):
    wide, array = drawn
    f = vorlask5.number3 if wide else vorlask5.number5
    got = f(array, errors="zero")
    assert got.shape == array.shape and got.dtype == np.int64
    for index in np.ndindex(array.shape):
        item = array[index]
        want = model_encode(utf16_units(str(item)), 5, 3) if wide else model_encode(bytes(item), 3, 5)
        assert got[index] == want, (index, item)
    # By default the first text too long in C order is named.
    indexes = list(np.ndindex(array.shape))
    texts = [utf16_units(str(array[i])) if wide else bytes(array[i]) for i in indexes]
    position = (lambda k: f"element {k}" if array.ndim <= 1 else f"element {indexes[k]}")
    check_encoder(lambda errors: f(array, errors=errors), texts, 5 if wide else 3,
                  3 if wide else 5, lambda k: f"{f.__name__}: {position(k)}")


@quick
@given(st.lists(st.one_of(st.integers(INT64_MIN - 5, INT64_MAX + 5), st.floats(), st.booleans(),
                          st.integers(-(2**60), 2**60).map(np.longdouble),
                          st.integers(0, 2**64 - 1).map(np.uint64)), max_size=8))
def test_sequences_of_mixed_numbers(values):
    check_decoders(values, values)


class Str(str):
    pass


class Bytes(bytes):
    pass


@quick
@given(st.lists(st.one_of(
    st.binary(max_size=9),
    st.binary(max_size=9).map(Bytes),
    st.binary(max_size=9).map(bytearray),
    st.binary(max_size=9).map(memoryview),
    st.text(max_size=6),
    st.text(st.characters(max_codepoint=0xFF), max_size=6),
    st.text(st.characters(min_codepoint=0x100, max_codepoint=0xFFFF), max_size=6),
    st.text(max_size=6).map(Str),
), max_size=40), st.integers(0, 1100))
def test_texts_of_every_kind_against_the_model(items, pad):
    # Each bytes or str is read in place, whatever its width and length, and
    # the rest through its buffer: the codes are the model's, wherever in
    # the pieces of a thousand they stand.
    texts5 = [b"A"] * pad + [t for t in items if not isinstance(t, str)]
    texts3 = ["A"] * pad + [t for t in items if isinstance(t, str)]
    check_encoder(lambda errors: vorlask5.number5(texts5, errors=errors),
                  [bytes(t) for t in texts5], 3, 5, lambda k: f"number5: element {k}")
    check_encoder(lambda errors: vorlask5.number3(tuple(texts3), errors=errors),
                  [utf16_units(t) for t in texts3], 5, 3, lambda k: f"number3: element {k}")


# ---- the caller's code run while we read -------------------------------------------------


class Hostile:
    """An element whose __index__ (or __float__) runs `action` on the
    container first, then returns `value` or raises."""

    def __init__(self, action, value=65):
        self.action, self.value = action, value

    def __index__(self):
        self.action()
        if isinstance(self.value, BaseException):
            raise self.value
        return self.value

    __float__ = __index__


ACTIONS = {
    "empty": lambda L: L.clear(),
    "grow": lambda L: L.extend([0] * 100000),
    "replace all": lambda L: L.__setitem__(slice(None), [0] * 100000),
    "shrink": lambda L: L.__delitem__(slice(1, None)),
    "same size": lambda L: L.__setitem__(slice(None), [66] * len(L)),
    "nothing": lambda L: None,
}


@pytest.mark.parametrize("name", DECODERS + ["number5_buffers", "number3_buffers"])
@pytest.mark.parametrize("action", sorted(ACTIONS))
def test_index_that_edits_the_list(name, action):
    L = []
    L += [Hostile(lambda: ACTIONS[action](L), 1)] + [1] * 1000
    changes_size = action not in ("same size", "nothing")
    if changes_size:
        with pytest.raises(RuntimeError, match=f"{name}: the sequence changed size while it was read"):
            call(name, L)
    else:
        call(name, L)  # items read after the edit are the new ones; no error


@quick
@given(
    st.lists(st.sampled_from(sorted(ACTIONS)), min_size=1, max_size=4),
    st.lists(st.integers(0, 60), min_size=1, max_size=60),
    st.sampled_from(DECODERS + ["number5_buffers", "number3_buffers"]),
    st.sampled_from([65, 2**70, ValueError("boom"), KeyError("k"), 1.5]),
    st.booleans(),
)
def test_hostile_elements_anywhere(actions, plain, name, value, as_array):
    L = list(plain)
    for k, action in enumerate(actions):
        L.insert(k * 7 % (len(L) + 1), Hostile(lambda a=action: ACTIONS[a](L), value))
    target = np.array(L, dtype=object) if as_array else L
    try:
        call(name, target)
    except RuntimeError as e:
        assert not as_array and "changed size" in str(e)
    except (ValueError, KeyError, TypeError, OverflowError) as e:
        # Ours name the function; the caller's own (and Python's about an
        # __index__ that returned no int) carry a note that says where.
        notes = getattr(e, "__notes__", [])
        assert str(e).startswith(f"{name}: ") or any(
            n.startswith(f"{name}: while reading") for n in notes
        ), (e, notes)


def test_index_that_raises_keeps_its_type_and_says_where():
    with pytest.raises(KeyError) as info:
        vorlask5.desnumber5([65, 66, Hostile(lambda: None, KeyError("mine"))])
    assert info.value.__notes__ == ["desnumber5: while reading element 2"]


def test_float_methods_are_not_called():
    # Only real floats are floats: an object with __float__ alone is no code.
    class F:
        def __float__(self):
            raise AssertionError("called")

    with pytest.raises(TypeError, match="desnumber5: element 0 is of type F, not an integer"):
        vorlask5.desnumber5([F()])


class Shifting:
    """A sequence whose length changes every time it is asked."""

    def __init__(self):
        self.n = 3

    def __len__(self):
        self.n += 5
        return self.n

    def __getitem__(self, k):
        if k >= 20:
            raise IndexError(k)
        return 65


def test_sequences_whose_length_changes():
    # Read once into a list of our own by iteration: twenty items.
    assert vorlask5.desnumber5(Shifting()).tolist() == [b"A"] * 20
    assert vorlask5.number5_buffers(Shifting(), b"A" * 65).tolist() == [-1] * 19


# ---- threads that write the inputs during a call ------------------------------------------

RACE = textwrap.dedent(
    """
    import sys, threading, numpy as np, vorlask5
    n = 4_000_000
    off = np.arange(n + 1, dtype=np.int64)
    data = np.full(n, 65, dtype=np.uint8)
    units = np.full(n, 65, dtype=np.uint16)
    codes = np.arange(n, dtype=np.int64) * 33333333
    stop = False

    def writer():
        k = n // 2
        while not stop:
            off[k : k + 2] = (1 << 45, (1 << 45) + 1)
            off[k : k + 2] = (k, k + 1)
            codes[k : k + 2] = (-1, 2**63 - 1)
            codes[k : k + 2] = (0, 65)

    t = threading.Thread(target=writer)
    t.start()
    outcomes = set()
    for _ in range(12):
        try:
            got = vorlask5.number5_buffers(off, data)
            assert len(got) == n
            outcomes.add("codes")
        except ValueError as e:
            assert "number5_buffers: offsets[" in str(e), e
            outcomes.add("error")
        try:
            assert len(vorlask5.number3_buffers(off, units)) == n
        except ValueError as e:
            assert "number3_buffers: offsets[" in str(e), e
        o, d = vorlask5.desnumber5_buffers(codes)
        assert o[0] == 0 and o[-1] == len(d) and (np.diff(o) >= 1).all()
        o, d = vorlask5.desnumber3_buffers(codes)
        assert o[0] == 0 and o[-1] == len(d) and (np.diff(o) >= 1).all()
    stop = True
    t.join()
    print(sorted(outcomes))
    """
)


def test_threads_that_write_the_inputs():
    # In a process of its own, so that a crash is a failure with its signal.
    done = subprocess.run([sys.executable, "-c", RACE], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, (done.returncode, done.stderr[-2000:])


@pytest.mark.skipif(sys.version_info < (3, 12), reason="a buffer in Python code (__buffer__) needs 3.12")
@pytest.mark.parametrize("action", ["empty", "grow", "shrink", "replace all", "same size", "nothing"])
def test_buffer_that_edits_the_list(action):
    # An item read through its buffer runs the caller's code, which may edit
    # the list: the texts after it are read from the list as it is then.
    L = []
    edits = {"empty": L.clear, "grow": lambda: L.extend([b"A"] * 5000),
             "shrink": lambda: L.__delitem__(slice(1, None)),
             "replace all": lambda: L.__setitem__(slice(None), [b"C"] * 5000),
             "same size": lambda: L.__setitem__(slice(None), [b"B"] * len(L)),
             "nothing": lambda: None}

    class Edits:
        def __buffer__(self, flags):
            edits[action]()
            return memoryview(b"E")

    for place in (0, 1023, 1024, 1500):
        L[:] = [b"A"] * 2000
        L[place] = Edits()
        if action in ("same size", "nothing"):
            got = vorlask5.number5(L).tolist()
            after = 66 if action == "same size" else 65
            assert got == [65] * place + [69] + [after] * (2000 - place - 1)
        else:
            with pytest.raises(RuntimeError, match="number5: the sequence changed size while it was read"):
                vorlask5.number5(L)
