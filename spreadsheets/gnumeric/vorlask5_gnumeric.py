"""NUMBER5, NUMBER3, DESNUMBER5 and DESNUMBER3 as a Gnumeric plugin, over the
vorlask5 package's vorlask5._sheets.

Gnumeric's Python loader hands a plugin each cell of a range in an array
formula one at a time (a range argument comes as a reference, whose values
it cannot read safely), so each call converts one cell. An error is an
exception, which Gnumeric shows as an error value with its message.
"""

from vorlask5 import _sheets as cells


def _one(function, value, *more):
    result = function([value], *more)[0]
    if isinstance(result, cells.Failure):
        raise ValueError(result.message)
    return result


# The help texts: Gnumeric's loader breaks on one that ends in a line break.
def number5(text):
    "@GNM_FUNC_HELP_NAME@NUMBER5:the code number of a text of up to five bytes in UTF-8\n" \
        "@GNM_FUNC_HELP_ARG@text:a text, or a whole number counted as its digits\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@Each byte's code in three digits, read as one number. " \
        "The empty text gives -1; a longer text is an error value.\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=NUMBER5(\"12345\") is 49050051052053.\n" \
        "@GNM_FUNC_HELP_SEEALSO@DESNUMBER5,NUMBER3"
    return _one(cells.number5, text)


def number3(text):
    "@GNM_FUNC_HELP_NAME@NUMBER3:the code number of a text of up to three UTF-16 units\n" \
        "@GNM_FUNC_HELP_ARG@text:a text, or a whole number counted as its digits\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@Each unit's code in five digits, read as one number. " \
        "The empty text gives -1; a longer text is an error value.\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=NUMBER3(\"ABC\") is 650006600067.\n" \
        "@GNM_FUNC_HELP_SEEALSO@DESNUMBER3,NUMBER5"
    return _one(cells.number3, text)


def desnumber5(code, form=None):
    "@GNM_FUNC_HELP_NAME@DESNUMBER5:the text of a code number, three digits a byte\n" \
        "@GNM_FUNC_HELP_ARG@code:a whole number below 2^53, or any 64-bit code as text\n" \
        "@GNM_FUNC_HELP_ARG@form:optional: \"escape\" or \"codes\"\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@The bytes read as UTF-8. Bytes that are not UTF-8 and " \
        "a character with code 0 are error values unless form is \"escape\" (the escape " \
        "form, \\x00) or \"codes\" (the list of codes, 65,0).\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=DESNUMBER5(49050051052053) is \"12345\".\n" \
        "@GNM_FUNC_HELP_SEEALSO@NUMBER5,DESNUMBER3"
    return _one(cells.desnumber5, code, form)


def desnumber3(code, form=None):
    "@GNM_FUNC_HELP_NAME@DESNUMBER3:the text of a code number, five digits a UTF-16 unit\n" \
        "@GNM_FUNC_HELP_ARG@code:a whole number below 2^53, or any 64-bit code as text\n" \
        "@GNM_FUNC_HELP_ARG@form:optional: \"escape\" or \"codes\"\n" \
        "@GNM_FUNC_HELP_DESCRIPTION@A character with code 0 and a lone surrogate are " \
        "error values unless form is \"escape\" (the escape form, \\uD800) or \"codes\" " \
        "(the list of codes, 55296).\n" \
        "@GNM_FUNC_HELP_EXAMPLES@=DESNUMBER3(650006600067) is \"ABC\".\n" \
        "@GNM_FUNC_HELP_SEEALSO@NUMBER3,DESNUMBER5"
    return _one(cells.desnumber3, code, form)


# S: a scalar, None for an empty cell (the loader breaks on an empty cell
# given for ?, any value).
vorlask5_functions = {
    "number5": ("S", "text", number5),
    "number3": ("S", "text", number3),
    "desnumber5": ("S|S", "code,form", desnumber5),
    "desnumber3": ("S|S", "code,form", desnumber3),
}
