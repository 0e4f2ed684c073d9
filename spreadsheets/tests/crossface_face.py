"""The spreadsheets as a face of the cross-face test (tests/crossface/):
its requests become one workbook for each spreadsheet (workbooks.py), which
is recalculated headless (recalc_test.py), and each result cell is an
answer.

Routes: "calc number" and "gnumeric number" (a code or text given as a
number cell), "calc text" and "gnumeric text" (a text cell). The decoders
give the code list (form "codes"), which holds every text the spreadsheet
file can keep. A request that a cell cannot hold is left out: a text with
control characters (which XML does not keep), a lone surrogate, bytes that
are not UTF-8, a float that is not finite, and the empty text, which a
decoder takes for a missing value.
"""

import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import recalc_test  # noqa: E402
import workbooks  # noqa: E402


def cases_of(requests):
    """(route kind, id, [function, input, form]) for what a cell can hold."""
    out = []
    for ident, function, form, value in requests:
        name = function.upper()
        if function.startswith("des"):
            if form == "int":
                if abs(value) < 2**53:
                    out.append(("number", ident, [name, ["number", value], "codes"]))
                out.append(("text", ident, [name, ["text", str(value)], "codes"]))
            elif form == "float" and math.isfinite(value):
                out.append(("number", ident, [name, ["number", value], "codes"]))
            elif form == "text" and value and workbooks.cell_text(value):
                out.append(("text", ident, [name, ["text", value], "codes"]))
        elif form == "bytes":
            try:
                text = bytes(value).decode("utf-8")
            except UnicodeDecodeError:
                continue
            if workbooks.cell_text(text):
                out.append(("text", ident, [name, ["text", text], None]))
        elif form == "units":
            text = b"".join(u.to_bytes(2, "little") for u in value).decode("utf-16-le",
                                                                           "surrogatepass")
            if workbooks.cell_text(text):
                out.append(("text", ident, [name, ["text", text], None]))
    return out


def answer(function, got):
    if got[0] == "error":
        return "error", "an error value"
    if function.startswith("DES") and got[0] == "text":
        return "ok", [int(x) for x in got[1].split(",")] if got[1] else []
    if got[0] == "number":
        return "ok", got[1]
    return "unreadable", repr(got)


def spreadsheet_faces(requests, oxt, plugins, env):
    """Answers of Calc (with oxt) and Gnumeric (with the plugin folder
    plugins and env, which has the package on PYTHONPATH), each left out
    when its program is missing."""
    import shutil

    cases = cases_of(requests)
    table = workbooks.rows([c for _, _, c in cases], [])
    answers = {}
    with tempfile.TemporaryDirectory(prefix="vorlask5-crossface.") as tmp:
        hosts = []
        if oxt and shutil.which("soffice"):
            hosts.append(("calc", workbooks.fods(table), "cases.fods", oxt))
        if shutil.which("ssconvert"):
            hosts.append(("gnumeric", workbooks.gnumeric(table), "cases.gnumeric", plugins))
        for host, content, name, where in hosts:
            path = os.path.join(tmp, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
            work = os.path.join(tmp, host)
            os.makedirs(work)
            rows = (recalc_test.calc if host == "calc" else recalc_test.gnumeric)(
                where, path, work, False, env)
            for k, (kind, ident, (function, _, _)) in enumerate(cases, 1):
                status, result = answer(function, recalc_test.got_of(rows[k] if k < len(rows)
                                                                     else []))
                answers.setdefault(f"{host} {kind}", []).append([ident, status, result])
    return answers
