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
- ``desnumber5_buffers`` / ``number5_buffers`` (and the ``3`` forms) use
  Arrow's large layout, ``(int64 offsets, data)``, with no Python object per
  value.

The work on arrays runs with the GIL released. Bad input raises TypeError,
ValueError or OverflowError naming the element.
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


def _as_series(value):
    # A Series can only exist once pandas is imported: no import here.
    pandas = _sys.modules.get("pandas")
    if pandas is not None and isinstance(value, pandas.Series):
        return pandas
    return None


def _over_series(engine, value):
    pandas = _as_series(value)
    if pandas is None:
        return engine(value)
    return pandas.Series(engine(value.to_numpy()), index=value.index, name=value.name, copy=False)


def number5(text):
    """Code number of a byte text of up to five characters.

    ``text`` is any bytes-like object (bytes, bytearray, memoryview): returns
    an ``int``, -1 for the empty text and 0 for one of more than five bytes.
    A sequence or numpy object array of bytes-like values gives a numpy
    int64 array of the same shape; a pandas Series gives a Series with the
    same index and name.

    >>> number5(b"12345")
    49050051052053

    Raises TypeError, naming the element, for anything not bytes-like.
    """
    return _over_series(_vorlask5.number5, text)


def number3(text):
    """Code number of a text of up to three UTF-16 units.

    ``text`` is a ``str``, counted in UTF-16 units: a character outside the
    BMP is two units, a lone surrogate one. Returns an ``int``, -1 for the
    empty text and 0 for one of more than three units. A sequence or numpy
    array of str gives a numpy int64 array; a pandas Series gives a Series.

    >>> number3("\\u20ac"), number3("\\U0001F600")
    (8364, 5535756832)

    Raises TypeError, naming the element, for anything not a str.
    """
    return _over_series(_vorlask5.number3, text)


def desnumber5(code):
    """Byte text of a code number (three digits per byte), as ``bytes``.

    ``code`` is an ``int`` within int64 (or a float that is exactly whole):
    every such value has a text of 1 to 8 bytes. A numpy integer array of any
    shape, or a sequence of ints, gives a numpy object array of bytes; a
    pandas Series gives a Series with the same index and name.

    >>> desnumber5(49050051052053), desnumber5(-1)
    (b'12345', b'\\x00\\x01')

    Raises TypeError (not a number), ValueError (NaN, not whole) or
    OverflowError (outside int64), naming the element.
    """
    return _over_series(_vorlask5.desnumber5, code)


def desnumber3(code):
    """UTF-16 text of a code number (five digits per unit), as ``str``.

    Like :func:`desnumber5`, with 1 to 6 UTF-16 units: a surrogate pair
    becomes one character, a lone surrogate stays a lone surrogate code
    point, so ``number3(desnumber3(c))`` gives back the units exactly.

    >>> desnumber3(650006600067), desnumber3(5535756832) == "\\U0001F600"
    ('ABC', True)
    """
    return _over_series(_vorlask5.desnumber3, code)


def desnumber5_buffers(codes):
    """Byte texts of a one-dimensional array of codes in Arrow's large layout.

    Returns ``(offsets, data)``: ``offsets`` an int64 array of ``n + 1``
    entries from 0, ``data`` a uint8 array; text ``i`` is
    ``data[offsets[i]:offsets[i + 1]]``. No Python object is made per value,
    e.g. ``pyarrow.LargeBinaryArray.from_buffers``.
    """
    if _as_series(codes) is not None:
        codes = codes.to_numpy()
    return _vorlask5.desnumber5_buffers(codes)


def desnumber3_buffers(codes):
    """UTF-16 texts of codes: ``(int64 offsets, uint16 units)``, as
    :func:`desnumber5_buffers`, with offsets counting units."""
    if _as_series(codes) is not None:
        codes = codes.to_numpy()
    return _vorlask5.desnumber3_buffers(codes)


def number5_buffers(offsets, data):
    """Codes of byte texts in Arrow's large layout: an int64 array of ``n``.

    ``offsets`` holds ``n + 1`` non-decreasing entries from 0 or more, the
    last within ``data``, a bytes-like object or uint8 array. Raises
    ValueError naming the first bad offset.
    """
    return _vorlask5.number5_buffers(offsets, data)


def number3_buffers(offsets, units):
    """Codes of UTF-16 texts: ``units`` is a uint16 array (or a sequence of
    ints 0 to 65535) and offsets count units, as :func:`number5_buffers`."""
    return _vorlask5.number3_buffers(offsets, units)
