"""NUMBER5, NUMBER3, DESNUMBER5 and DESNUMBER3 as a Gnumeric plugin, over the
vorlask5 package's vorlask5._sheets.

A range comes as a reference: its values are read in one piece through
Gnumeric's own TRANSPOSE and converted in one call through the package's
batch forms. An error is an exception for a single value, which Gnumeric
shows as an error value with its message, and an error value in its cell
of an array.
"""

import Gnumeric

from vorlask5 import _sheets as cells


class _ErrorType(type):
    def __str__(cls):
        return cls.message


def _error_value(message):
    # Gnumeric's loader turns an object of a type it does not know into an
    # error value whose text names that type: here the type is the message.
    return _ErrorType("Failure", (), {"message": message})()


def _values(value):
    """(rows of the cells' values, whether it was one value)."""
    # Only `is` on the type: the loader's reference objects break on anything
    # more (an attribute but start and end calls itself without end, and
    # their type compares by no other means).
    kind = type(value)
    if kind is list:  # an array an expression made: a list of columns
        return [list(row) for row in zip(*value)], False
    if value is None or kind is str or kind is float or kind is bool:
        return [[value]], True
    # A reference: TRANSPOSE gives its values as a list of the range's rows, or
    # the value of a single cell. An error value in a cell comes as None, as an
    # empty cell does; COUNTA, which counts both errors and texts, tells them
    # apart.
    rows = Gnumeric.functions["transpose"](value)
    single = type(rows) is not list
    rows = [[rows]] if single else rows
    filled = sum(v is not None for row in rows for v in row)
    if Gnumeric.functions["counta"](value) != filled:
        raise ValueError("the range holds an error value")
    return rows, single


def _over(function, value, *more):
    rows, single = _values(value)
    width = len(rows[0]) if rows else 0
    results = function([v for row in rows for v in row], *more)
    if single:
        if isinstance(results[0], cells.Failure):
            raise ValueError(results[0].message)
        return results[0]
    shown = [_error_value(r.message) if isinstance(r, cells.Failure) else r for r in results]
    # Gnumeric takes an array as a list of its columns.
    return [shown[c::width] for c in range(width)]


# The help texts: Gnumeric's loader breaks on one that ends in a line break.
def number5(text):
    "@GNM_FUNC_HELP_NAME@NUMBER5:the code number of a text of up to five bytes in UTF-8\n" \
        "@GNM_FUNC_HELP_ARG@text:a text, or a whole number counted as its digits\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@Each byte's code in three digits, read as one number. " \
        "The empty text gives -1; a longer text is an error value.\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=NUMBER5(\"12345\") is 49050051052053.\n" \
        "@GNM_FUNC_HELP_SEEALSO@DESNUMBER5,NUMBER3"
    return _over(cells.number5, text)


def number3(text):
    "@GNM_FUNC_HELP_NAME@NUMBER3:the code number of a text of up to three UTF-16 units\n" \
        "@GNM_FUNC_HELP_ARG@text:a text, or a whole number counted as its digits\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@Each unit's code in five digits, read as one number. " \
        "The empty text gives -1; a longer text is an error value.\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=NUMBER3(\"ABC\") is 650006600067.\n" \
        "@GNM_FUNC_HELP_SEEALSO@DESNUMBER3,NUMBER5"
    return _over(cells.number3, text)


def desnumber5(code, form=None):
    "@GNM_FUNC_HELP_NAME@DESNUMBER5:the text of a code number, three digits a byte\n" \
        "@GNM_FUNC_HELP_ARG@code:a whole number below 2^53, or any 64-bit code as text\n" \
        "@GNM_FUNC_HELP_ARG@form:optional: \"escape\" or \"codes\"\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@The bytes read as UTF-8. Bytes that are not UTF-8 and " \
        "a character with code 0 are error values unless form is \"escape\" (the escape " \
        "form, \\x00) or \"codes\" (the list of codes, 65,0).\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=DESNUMBER5(49050051052053) is \"12345\".\n" \
        "@GNM_FUNC_HELP_SEEALSO@NUMBER5,DESNUMBER3"
    return _over(cells.desnumber5, code, form)


def desnumber3(code, form=None):
    "@GNM_FUNC_HELP_NAME@DESNUMBER3:the text of a code number, five digits a UTF-16 unit\n" \
        "@GNM_FUNC_HELP_ARG@code:a whole number below 2^53, or any 64-bit code as text\n" \
        "@GNM_FUNC_HELP_ARG@form:optional: \"escape\" or \"codes\"\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@A character with code 0 and a lone surrogate are " \
        "error values unless form is \"escape\" (the escape form, \\uD800) or \"codes\" " \
        "(the list of codes, 55296).\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=DESNUMBER3(650006600067) is \"ABC\".\n" \
        "@GNM_FUNC_HELP_SEEALSO@NUMBER3,DESNUMBER5"
    return _over(cells.desnumber3, code, form)


# A: a value, an array or a reference; S: a value, None for an empty cell
# (the loader breaks on an empty cell given for ?, any value).
vorlask5_functions = {
    "number5": ("A", "text", number5),
    "number3": ("A", "text", number3),
    "desnumber5": ("A|S", "code,form", desnumber5),
    "desnumber3": ("A|S", "code,form", desnumber3),
}
