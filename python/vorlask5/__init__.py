"""Short texts to decimal code numbers and back, exactly.

A byte text of up to five characters (three digits per byte) or a UTF-16
text of up to three units (five digits per unit) is one code number of at
most fifteen digits; the decoders accept every 64-bit value.

Every function takes one value or a whole array:

- ``number5(b"12345") == 49050051052053``; ``number5([b"A", b"AB"])`` is an
  int64 numpy array;
- ``desnumber5(65000) == b"A\\x00"``; ``desnumber5(np.array([...]))`` is a
  numpy object array of bytes;
- a pandas Series in gives a Series out, with the same index and name;
- a pandas Index gives an Index; a nullable column (Int64, Float64,
  string) gives NA where NA came in; a DataFrame is refused;
- ``desnumber5_buffers`` / ``number5_buffers`` (and the ``3`` forms) use
  Arrow's large layout, ``(int64 offsets, data)``, with no Python object per
  value, and write into the caller's arrays with ``out=``.

A text longer than a code holds (more than five bytes, more than three
UTF-16 units) is an error by default. The encoders' ``errors=`` chooses:
``"raise"`` (the default), ``"zero"`` (the code 0, as the C API gives) or
``"null"`` (None for one text, NA in a pandas column; refused where the
result is an int64 array, which has no place for it).

Codes are integers within int64, or floats that are whole and below 2**53
in magnitude (above that a float may have been rounded already); a bool is
no code. The work on buffers runs with the GIL released. Bad input raises
TypeError, ValueError or OverflowError naming the function and the element.
"""

import sys as _sys

try:
    from . import _vorlask5
except ImportError as _error:
    # Most often another interpreter than the one the module was built for,
    # one without numpy: say which one this is.
    raise ImportError(
        f"vorlask5 could not load its extension module in {_sys.executable}: {_error}. "
        "It needs the interpreter it was built for, with numpy (on Debian, /usr/bin/python3 "
        "with python3-numpy)"
    ) from _error

__all__ = [
    "number5",
    "number3",
    "desnumber5",
    "desnumber3",
    "number5_buffers",
    "number3_buffers",
    "desnumber5_buffers",
    "desnumber3_buffers",
    "DESNUMBER5_MAX",
    "DESNUMBER3_MAX",
]

__version__ = _vorlask5.__version__

#: The most characters one code decodes to (bytes, UTF-16 units).
DESNUMBER5_MAX = _vorlask5.DESNUMBER5_MAX
DESNUMBER3_MAX = _vorlask5.DESNUMBER3_MAX


def _pandas(value, function):
    """pandas, when value is a pandas Series or Index; otherwise None. A
    DataFrame is refused: it would be read as its column names."""
    # A Series can only exist once pandas is imported: no import here.
    pandas = _sys.modules.get("pandas")
    if pandas is None:
        return None
    if isinstance(value, (pandas.Series, pandas.Index)):
        return pandas
    if isinstance(value, pandas.DataFrame):
        raise TypeError(
            f"{function}: takes one column (a Series), not a DataFrame: "
            f"pass frame[name], or use frame.apply(vorlask5.{function})"
        )
    return None


def _missing(pandas, value):
    """The positions of NA in a column of a nullable dtype (Int64, Float64,
    string...), as a numpy bool array; None for numpy dtypes."""
    if not isinstance(value.dtype, pandas.api.extensions.ExtensionDtype):
        return None
    return value.isna().to_numpy() if isinstance(value, pandas.Series) else value.isna()


def _object_na(pandas, value):
    """The positions of pd.NA in an object column (what the decoders give for
    NA), or None where it holds none. Only pd.NA is NA there: a None or a NaN
    stays what it is, for the function to refuse by position."""
    if value.dtype != object:
        return None
    objects = value.to_numpy()
    missing = pandas.isna(objects)
    for k in missing.nonzero()[0]:
        missing[k] = objects[k] is pandas.NA
    return missing if missing.any() else None


def _wrap(pandas, value, result):
    if isinstance(value, pandas.Index):
        return pandas.Index(result, name=value.name)
    return pandas.Series(result, index=value.index, name=value.name, copy=False)


def _codes_of(pandas, value, mask):
    # The codes of a nullable column with its NA as 0, in the column's own
    # integer or floating type so that the float rule still applies.
    kind = value.dtype.kind
    if kind in "iu":
        return value.to_numpy(dtype="int64" if kind == "i" else "uint64", na_value=0)
    if kind == "f":
        return value.to_numpy(dtype="float64", na_value=0.0)
    if value.dtype == object:
        # Only the pd.NA at mask become 0: a None or NaN stays to be refused.
        codes = value.to_numpy(dtype=object, copy=True)
        codes[mask] = 0
        return codes
    return value.to_numpy(dtype=object, na_value=0)


def _over(engine, function, value, nullable):
    """engine on value; a pandas column of a nullable dtype goes through
    nullable(pandas, value, mask) instead, for NA out where NA came in."""
    pandas = _pandas(value, function)
    if pandas is None:
        return engine(value)
    mask = _missing(pandas, value)
    if mask is None:
        try:
            return _wrap(pandas, value, engine(value.to_numpy()))
        except (TypeError, ValueError):
            # An object column may hold pd.NA, which is looked for only
            # now, so that columns without it pay nothing for the search.
            mask = _object_na(pandas, value)
            if mask is None:
                raise
    return _wrap(pandas, value, nullable(pandas, value, mask))


def _decode(engine, function, code, nullable_dtype):
    def nullable(pandas, code, mask):
        result = engine(_codes_of(pandas, code, mask))
        result[mask] = pandas.NA
        return result if nullable_dtype is None else pandas.array(result, dtype=nullable_dtype)

    return _over(engine, function, code, nullable)


def _encode(engine, function, text, errors):
    # The engine reads the word (and refuses any other); only null on a
    # column is done here.
    empty = b"" if function == "number5" else ""
    if isinstance(errors, str) and errors == "null":
        pandas = _pandas(text, function)
        if pandas is None:
            return engine(text, errors)  # None for one text; refused for an array
        # A column: NA for every missing value and every text too long.
        if text.dtype == object:
            values = text.to_numpy(dtype=object, copy=True)
        else:
            values = text.to_numpy(dtype=object, na_value=None)
        mask = pandas.isna(values)
        values[mask] = empty
        # The texts too long are marked in the encoder's own pass.
        codes, too_long = getattr(_vorlask5, f"{function}_masked")(values)
        return _wrap(pandas, text, pandas.arrays.IntegerArray(codes, mask | too_long))

    def nullable(pandas, text, mask):
        if text.dtype == object:
            values = text.to_numpy(dtype=object, copy=True)  # a None stays to be refused
        else:
            values = text.to_numpy(dtype=object, na_value=None)
        values[mask] = empty
        return pandas.arrays.IntegerArray(engine(values, errors), mask)

    return _over(lambda value: engine(value, errors), function, text, nullable)


def _column(codes, function):
    # The _buffers forms have no place for NA: they are refused by position.
    pandas = _pandas(codes, function)
    if pandas is None:
        return codes
    mask = _missing(pandas, codes)
    if mask is not None and mask.any():
        raise _no_na_here(function, mask)
    return codes.to_numpy() if mask is None else _codes_of(pandas, codes, mask)


def _no_na_here(function, mask):
    return ValueError(
        f"{function}: element {int(mask.argmax())} is missing (NA), which the buffers cannot "
        f"hold: use {function[: -len('_buffers')]}() for NA out, or drop missing values first"
    )


def _decode_buffers(engine, function, codes, out):
    column = _column(codes, function)
    try:
        return engine(column, out)
    except TypeError:
        # pd.NA in an object column, looked for only once refused.
        pandas = _pandas(codes, function)
        mask = None if pandas is None else _object_na(pandas, codes)
        if mask is None:
            raise
        raise _no_na_here(function, mask) from None


def number5(text, *, errors="raise"):
    """Code number of a byte text of up to five characters.

    ``text`` is any bytes-like object (bytes, bytearray, memoryview): returns
    an ``int``, -1 for the empty text. A sequence or numpy object array of
    bytes-like values gives a numpy int64 array of the same shape; a pandas
    Series gives a Series with the same index and name.

    A text of more than five bytes raises ValueError naming the element,
    its length and the limit; ``errors="zero"`` gives it the code 0 (as the
    C API does), ``errors="null"`` None (NA in a Series, whose result is
    then an Int64 column, with NA for missing values too). An int64 array
    has no place for a missing value: there ``errors="null"`` raises
    TypeError.

    >>> number5(b"12345"), number5(b"123456", errors="zero")
    (49050051052053, 0)

    Raises TypeError, naming the element, for anything not bytes-like.
    """
    return _encode(_vorlask5.number5, "number5", text, errors)


def number3(text, *, errors="raise"):
    """Code number of a text of up to three UTF-16 units.

    ``text`` is a ``str``, counted in UTF-16 units: a character outside the
    BMP is two units, a lone surrogate one. Returns an ``int``, -1 for the
    empty text. A sequence or numpy array of str gives a numpy int64 array;
    a pandas Series gives a Series.

    A text of more than three units raises ValueError naming the element,
    its length in units and the limit; ``errors=`` chooses as for
    :func:`number5`: ``"raise"``, ``"zero"`` (the code 0) or ``"null"``.

    >>> number3("\\u20ac"), number3("\\U0001F600")
    (8364, 5535756832)

    Raises TypeError, naming the element, for anything not a str.
    """
    return _encode(_vorlask5.number3, "number3", text, errors)


def desnumber5(code):
    """Byte text of a code number (three digits per byte), as ``bytes``.

    ``code`` is an ``int`` within int64 (or a float that is whole and below
    2**53 in magnitude): every such value has a text of 1 to 8 bytes. A
    numpy integer array of any shape, or a sequence of ints, gives a numpy
    object array of bytes; a pandas Series gives a Series with the same
    index and name.

    >>> desnumber5(49050051052053), desnumber5(-1)
    (b'12345', b'\\x00\\x01')

    Raises TypeError (not a number, a bool), ValueError (NaN, not whole, a
    float of 2**53 or more) or OverflowError (outside int64), naming the
    element.
    """
    return _decode(_vorlask5.desnumber5, "desnumber5", code, None)


def desnumber3(code):
    """UTF-16 text of a code number (five digits per unit), as ``str``.

    Like :func:`desnumber5`, with 1 to 6 UTF-16 units: a surrogate pair
    becomes one character, a lone surrogate stays a lone surrogate code
    point, so ``number3(desnumber3(c))`` gives back the units exactly.

    >>> desnumber3(650006600067), desnumber3(5535756832) == "\\U0001F600"
    ('ABC', True)
    """
    return _decode(_vorlask5.desnumber3, "desnumber3", code, "string")


def desnumber5_buffers(codes, *, out=None):
    """Byte texts of a one-dimensional array of codes in Arrow's large layout.

    Returns ``(offsets, data)``: ``offsets`` an int64 array of ``n + 1``
    entries from 0, ``data`` a uint8 array; text ``i`` is
    ``data[offsets[i]:offsets[i + 1]]``. No Python object is made per value,
    e.g. ``pyarrow.LargeBinaryArray.from_buffers``.

    ``out=(offsets, data)`` writes into the caller's arrays instead and
    returns views of them trimmed to what was written: numpy arrays, one
    -dimensional, C-contiguous and writable, of dtype int64 with at least
    ``n + 1`` entries and of dtype uint8 with at least ``n * DESNUMBER5_MAX``
    (the most any ``n`` codes need), overlapping neither each other nor the
    codes. Reusing them saves making new memory on every call.
    """
    return _decode_buffers(_vorlask5.desnumber5_buffers, "desnumber5_buffers", codes, out)


def desnumber3_buffers(codes, *, out=None):
    """UTF-16 texts of codes: ``(int64 offsets, uint16 units)``, as
    :func:`desnumber5_buffers`, with offsets counting units; ``out=(offsets,
    units)`` with uint16 units of at least ``n * DESNUMBER3_MAX``."""
    return _decode_buffers(_vorlask5.desnumber3_buffers, "desnumber3_buffers", codes, out)


def number5_buffers(offsets, data, *, out=None, errors="raise"):
    """Codes of byte texts in Arrow's large layout: an int64 array of ``n``.

    ``offsets`` holds ``n + 1`` non-decreasing entries from 0 or more, the
    last within ``data``, a bytes-like object or uint8 array. Raises
    ValueError naming the first bad offset. ``out=codes`` writes into the
    caller's int64 array of at least ``n`` entries (one-dimensional,
    C-contiguous, writable, overlapping neither input) and returns
    ``codes[:n]``; on an error its content is unspecified.

    A text of more than five bytes raises ValueError naming it, its length
    and the limit; ``errors="zero"`` gives it the code 0. The int64 result
    has no place for a missing value, so ``errors="null"`` raises TypeError.
    """
    return _vorlask5.number5_buffers(offsets, data, out, errors)


def number3_buffers(offsets, units, *, out=None, errors="raise"):
    """Codes of UTF-16 texts: ``units`` is a uint16 array (or a sequence of
    ints 0 to 65535) and offsets count units, as :func:`number5_buffers`;
    more than three units is too long for a code."""
    return _vorlask5.number3_buffers(offsets, units, out, errors)
