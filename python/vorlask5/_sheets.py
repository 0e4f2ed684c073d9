"""The four spreadsheet functions, one set of meanings for the LibreOffice
Calc extension and the Gnumeric plugin (spreadsheets/), over this package.

Each host turns its cell values into Python values first: None for an empty
cell (a missing value), str for a text, float for a number, bool for a
logical value. Every function takes a flat list of them and gives a list of
results of the same length, so that a range is converted in one call
through the package's batch forms: a float code, a str text, None for a
missing value, or a Failure, which the host shows as its error value.
"""

import numpy as np

from . import _vorlask5, desnumber3 as _desnumber3, desnumber5 as _desnumber5
from . import number3 as _number3, number5 as _number5

TWO_53 = 2**53
# Capacities in bytes and UTF-16 units: a longer text would encode as 0,
# which a spreadsheet shows as an error value instead.
CAPACITY = {"NUMBER5": 5, "NUMBER3": 3}
FORMS = ("escape", "codes")


class Failure:
    """A cell whose result is an error value; message says why."""

    __slots__ = ("message",)

    def __init__(self, message):
        self.message = message

    def __repr__(self):
        return f"Failure({self.message!r})"


def _what(value):
    return "a logical value" if isinstance(value, bool) else f"{type(value).__name__} {value!r}"


def text_of(value, function):
    """The text a cell stands for: a str as it is, a whole number as its
    decimal digits (spreadsheets turn typed digits into numbers); a Failure
    for anything else."""
    if isinstance(value, str):
        return value
    if isinstance(value, float) and value.is_integer():
        return str(int(value))  # -0.0 too is "0"
    if isinstance(value, float):
        return Failure(f"{function}: the number {value!r} is not whole: give the text itself")
    return Failure(f"{function}: takes a text, not {_what(value)}")


def code_of(value, function):
    """The code a cell holds: a whole number below 2^53 in magnitude, or a text
    in the code grammar; a Failure for anything else."""
    if isinstance(value, str):
        try:
            return _vorlask5.read_code(value)
        except (ValueError, OverflowError, UnicodeError) as e:
            reason = str(e).removeprefix("read_code: ")
            return Failure(f"{function}: the text {value[:40]!r} is no code: {reason}")
    if isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            return Failure(f"{function}: the number {value!r} is no code")
        if not value.is_integer():
            return Failure(f"{function}: the number {value!r} is not whole")
        if abs(value) >= TWO_53:
            # A spreadsheet number is a double: from 2^53 on it may be another
            # code rounded already.
            return Failure(f"{function}: the number {value!r} is 2^53 or more, where a "
                           "spreadsheet number may be rounded: give the code as text")
        return int(value)
    return Failure(f"{function}: takes a code, not {_what(value)}")


def form_of(form, function):
    """None for the plain text, or "escape" or "codes"; a Failure otherwise."""
    if isinstance(form, Failure) or form in FORMS:
        return form
    if form is None or form == "":
        return None
    return Failure(f'{function}: the form is "escape" or "codes", not {_what(form)}')


def _encode(values, function, units_of, engine):
    results = [None] * len(values)
    where, texts = [], []
    capacity = CAPACITY[function]
    for k, value in enumerate(values):
        if value is None:
            continue
        text = text_of(value, function)
        if isinstance(text, Failure):
            results[k] = text
            continue
        try:
            n = units_of(text)
        except UnicodeError:
            results[k] = Failure(f"{function}: the text holds a lone surrogate")
            continue
        if n > capacity:
            unit = "bytes in UTF-8" if function == "NUMBER5" else "UTF-16 units"
            results[k] = Failure(f"{function}: the text has {n} {unit}, more than the "
                                 f"{capacity} a code holds")
            continue
        where.append(k)
        texts.append(text)
    if texts:
        for k, code in zip(where, engine(texts).tolist()):
            results[k] = float(code)  # below 2^53, so exact
    return results


def number5(values):
    """NUMBER5 over cells: the codes of their texts' UTF-8 bytes."""
    return _encode(values, "NUMBER5", lambda t: len(t.encode("utf-8")),
                   lambda texts: _number5([t.encode("utf-8") for t in texts]))


def number3(values):
    """NUMBER3 over cells: the codes of their texts' UTF-16 units."""
    return _encode(values, "NUMBER3", lambda t: len(t.encode("utf-16-le")) // 2, _number3)


def _plain5(data):
    if 0 in data:
        return None, "a character with code 0"
    try:
        return data.decode("utf-8"), None
    except UnicodeDecodeError:
        return None, "bytes that are not UTF-8"


def _plain3(text):
    if "\0" in text:
        return None, "a character with code 0"
    try:
        text.encode("utf-8")
    except UnicodeEncodeError:
        return None, "a lone surrogate, which a spreadsheet text cannot hold"
    return text, None


def _decode(values, form, function, engine, plain, wide):
    results = [None] * len(values)
    form = form_of(form, function)
    if isinstance(form, Failure):
        return [form] * len(values)
    where, codes = [], []
    for k, value in enumerate(values):
        if value is None or value == "":
            continue  # the empty text is no code: a missing value, as an empty cell
        code = code_of(value, function)
        if isinstance(code, Failure):
            results[k] = code
        else:
            where.append(k)
            codes.append(code)
    if not codes:
        return results
    texts = engine(np.array(codes, dtype=np.int64))
    for k, code, text in zip(where, codes, texts):
        if form is None:
            shown, why = plain(text)
            results[k] = shown if why is None else Failure(
                f'{function}: code {code} gives {why}: use the form "escape" or "codes"')
        else:
            data = text.encode("utf-16-le", "surrogatepass") if wide else text
            results[k] = _vorlask5.write_form(data, wide, form == "escape")
    return results


def desnumber5(values, form=None):
    """DESNUMBER5 over cells: the texts of their codes, read as UTF-8."""
    return _decode(values, form, "DESNUMBER5", _desnumber5, _plain5, False)


def desnumber3(values, form=None):
    """DESNUMBER3 over cells: the texts of their codes' UTF-16 units."""
    return _decode(values, form, "DESNUMBER3", _desnumber3, _plain3, True)


FUNCTIONS = {"NUMBER5": number5, "NUMBER3": number3, "DESNUMBER5": desnumber5,
             "DESNUMBER3": desnumber3}
