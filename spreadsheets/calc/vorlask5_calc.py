"""NUMBER5, NUMBER3, DESNUMBER5 and DESNUMBER3 as a LibreOffice Calc add-in,
over the vorlask5 package's
vorlask5._sheets (in the extension's pythonpath/, or installed)."""

import struct

import unohelper

try:
    from org.vorlask5.calc import XVorlask5
except ImportError:
    # unopkg imports this module to register it before the extension's own
    # type library is live; Calc imports it again once it is.
    XVorlask5 = object

from vorlask5 import _sheets as cells

# Calc keeps an error value in a number as a NaN whose low bits are the
# error's number: 519 is #VALUE!.
VALUE_ERROR = struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000000 | 519))[0]
IMPLEMENTATION = "org.vorlask5.Vorlask5"


def _cell(result):
    return VALUE_ERROR if isinstance(result, cells.Failure) else result


def _over(function, value, *more):
    """function over a value or a range (a tuple of rows), shaped as it came."""
    if isinstance(value, tuple):
        width = len(value[0]) if value else 0
        flat = [v for row in value for v in row]
        results = [_cell(r) for r in function(flat, *more)]
        return tuple(tuple(results[k : k + width]) for k in range(0, len(results), width))
    # A single empty cell reaches an add-in as the number 0; within a range, as
    # the empty text.
    return ((_cell(function([value], *more)[0]),),)


def _form(form):
    # An omitted argument is void; a range is no form.
    return cells.Failure("the form is one text") if isinstance(form, tuple) else form


class Vorlask5(unohelper.Base, XVorlask5):
    def __init__(self, context):
        self.context = context

    def number5(self, text):
        return _over(cells.number5, text)

    def number3(self, text):
        return _over(cells.number3, text)

    def desnumber5(self, code, form):
        return _over(cells.desnumber5, code, _form(form))

    def desnumber3(self, code, form):
        return _over(cells.desnumber3, code, _form(form))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Vorlask5, IMPLEMENTATION, ("com.sun.star.sheet.AddIn",))
