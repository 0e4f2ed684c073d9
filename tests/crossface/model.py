"""The conversions and the faces' reading rules, done the slow and literal way:
the cross-face test's reference. Text steps on Python strings, exact
integers, nothing clever.
"""

import re
from fractions import Fraction

INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1


# --- Decimal text primitives ----------------------------------------------


def working_magnitude(v):
    """The magnitude written by both text forms: a 19-digit one rounded to a
    multiple of ten, half to even."""
    a = abs(v)
    if a < 10**18:
        return a
    q, r = divmod(a, 10)
    if r > 5 or (r == 5 and q % 2 == 1):
        q += 1
    return 10 * q


def compact_text(v):
    """Plain digits below 10^15 in magnitude, else the exponent form rounded
    to fifteen significant digits (from the 16th digit alone, half to even)."""
    if v == 0:
        return "0"
    sign = "-" if v < 0 else ""
    digits = str(working_magnitude(v))
    if len(digits) <= 15:
        return sign + digits
    p = len(digits)
    k = int(digits[:15])
    d16, d15 = int(digits[15]), int(digits[14])
    if d16 > 5 or (d16 == 5 and d15 % 2 == 1):
        k += 1
    if k == 10**15:
        k, p = 10**14, p + 1
    m = str(k).rstrip("0")
    mantissa = m[0] + ("." + m[1:] if len(m) > 1 else "")
    return f"{sign}{mantissa}E+{p - 1}"


def zero_mask(v, k):
    digits = str(working_magnitude(v)).rjust(k, "0")
    return ("-" if v < 0 else "") + digits


def leading_number(text):
    k, negative = 0, False
    if text[:1] == "-":
        negative, k = True, 1
    digits = ""
    while k < len(text) and text[k].isdigit():
        digits += text[k]
        k += 1
    value = int(digits) if digits else 0
    return -value if negative else value


# --- The four conversions ---------------------------------------------------


def encode(codes, capacity, width):
    if len(codes) > capacity:
        return 0
    joined = ""
    for i in range(capacity):
        joined += zero_mask(codes[i] if i < len(codes) else -1, width)
    return leading_number(joined)


def decode(n, width, bits):
    d = len(compact_text(n))
    e = next(e for e in range(width) if (d + e) % width == 0)
    r = zero_mask(n, d + e)
    out = []
    for pos in range(0, len(r), width):
        v = leading_number(r[pos : pos + width])
        if v != -1:
            out.append(v % (1 << bits))
    return out


def number5(data):
    return encode(list(data), 5, 3)


def number3(units):
    return encode(list(units), 3, 5)


def desnumber5(code):
    return decode(code, 3, 8)


def desnumber3(code):
    return decode(code, 5, 16)


# --- How a face reads a code ---------------------------------------------


CODE_TEXT = re.compile(r"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?")


def decimal_value(text):
    """The exact value of a text of the code grammar's shape, or None."""
    if not isinstance(text, str) or not CODE_TEXT.fullmatch(text):
        return None
    body, _, exponent = text.lower().partition("e")
    negative = body.startswith("-")
    whole, _, fraction = body.lstrip("+-").partition(".")
    digits = (whole + fraction).lstrip("0")
    if not digits:
        return Fraction(0)
    shift = int(exponent or "0") - len(fraction)
    # A value this far from the 64-bit range needs no exact power.
    if len(digits) + shift > 20:
        return Fraction(10**21) * (-1 if negative else 1)
    if len(digits) + shift < -1:
        return Fraction(1, 10**2) * (-1 if negative else 1)
    value = Fraction(int(digits)) * Fraction(10) ** shift
    return -value if negative else value


def code_of_value(value):
    """A code when the exact value is a whole number within 64 bits."""
    if value is None or value.denominator != 1 or not INT64_MIN <= value <= INT64_MAX:
        return None
    return int(value)


def code_of_text(text):
    """The one grammar for codes written as text: an optional sign, digits with
    an optional fraction ("65." and ".65e2" too), an optional exponent, and a
    value that is exactly a whole number within 64 bits; no blanks, no hex."""
    return code_of_value(decimal_value(text))


def code_of_float(x):
    """The one float rule: a float is a code only when whole and below 2^53 in
    magnitude; above that it may have been rounded before it got here."""
    if x != x or x in (float("inf"), float("-inf")) or x != int(x) or abs(x) >= 2.0**53:
        return None
    return int(x)


def code_of_int(n):
    return n if INT64_MIN <= n <= INT64_MAX else None


# --- Texts ------------------------------------------------------------------


def lone_surrogates(units):
    """Whether the units hold a surrogate that is not part of a pair."""
    k = 0
    while k < len(units):
        if 0xD800 <= units[k] <= 0xDBFF and k + 1 < len(units) and 0xDC00 <= units[k + 1] <= 0xDFFF:
            k += 2
        elif 0xD800 <= units[k] <= 0xDFFF:
            return True
        else:
            k += 1
    return False


def to_str(units):
    """A Python str of the units: pairs joined, lone surrogates kept as they are."""
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", "surrogatepass")


def to_units(s):
    raw = s.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(raw[k : k + 2], "little") for k in range(0, len(raw), 2)]


def utf8_or_cesu(units):
    """UTF-8 of the units; a lone surrogate as the three bytes it would have as
    a code point, which is not UTF-8 (what a host that can only hold UTF-8
    must refuse)."""
    return to_str(units).encode("utf-8", "surrogatepass")


def with_replacement(units):
    """The units with each lone surrogate replaced by U+FFFD."""
    out, k = [], 0
    while k < len(units):
        if 0xD800 <= units[k] <= 0xDBFF and k + 1 < len(units) and 0xDC00 <= units[k + 1] <= 0xDFFF:
            out += units[k : k + 2]
            k += 2
        else:
            out.append(0xFFFD if 0xD800 <= units[k] <= 0xDFFF else units[k])
            k += 1
    return out


def units_of_list(text, largest):
    """A text written as comma-separated decimal codes, each at most largest
    (zeros in front are fine); the empty list is the empty text."""
    if text == "":
        return []
    if not re.fullmatch(r"[0-9]+(,[0-9]+)*", text):
        return None
    units = [int(x) for x in text.split(",")]
    return units if max(units) <= largest else None
