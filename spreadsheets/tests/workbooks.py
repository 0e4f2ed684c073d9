#!/usr/bin/env python3
"""The spreadsheet test workbooks, made from the table of documented cases
(tests/cases/documented.txt) and the spreadsheet functions' edges.

    workbooks.py --check     whether the checked-in cases.fods and
                             cases.gnumeric are what the table makes
    workbooks.py --update    rewrites them
    workbooks.py DIR [--from-json FILE]
                             writes both into DIR; with --from-json, the
                             cases of FILE ([function, input, form] each) instead

Each row is one case: A names it, B holds the input, C the form, D the
formula and E what D gave (error, text, number or empty), as both
spreadsheets can tell it. A block of rows marked "range" has one array
formula over all its inputs. Only the standard library is used.
"""

import difflib
import json
import os
import sys
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "cases"))
import generate  # noqa: E402

FODS = os.path.join(HERE, "cases.fods")
GNUMERIC = os.path.join(HERE, "cases.gnumeric")
CALC_NAME = "ORG.VORLASK5.VORLASK5."
TWO_53 = 2**53


# --- The cases ----------------------------------------------------------------
# An input is ["text", str], ["number", int or float], ["empty"] (an empty
# cell), ["empty text"] (a cell with ="") or ["error"] (a cell with =1/0).


def cell_text(s):
    """Whether s can stand in a cell of both workbooks (XML 1.0 holds no
    control character but tab and line breaks, nor U+FFFE and U+FFFF, and
    neither spreadsheet a lone surrogate)."""
    try:
        s.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return all(ord(c) >= 0x20 and c not in "\x7f\ufffe\uffff" for c in s)


def documented():
    out = []
    for c in generate.read_table():
        f = c.function.upper()
        if c.encodes:
            text = bytes(c.text).decode("utf-8", "replace") if not c.wide else generate.python_str(c.text)
            exact = (bytes(c.text) == text.encode("utf-8")) if not c.wide else True
            if exact and cell_text(text):
                out.append([f, ["text", text], None])
        else:
            if abs(c.code) < TWO_53:
                out.append([f, ["number", c.code], None])
            for form in (None, "escape", "codes"):
                out.append([f, ["text", str(c.code)], form])
    return out


def edges():
    e = []
    for f in ("NUMBER5", "NUMBER3"):
        for value in (["text", "123456"], ["text", "ABCD"], ["number", 65], ["number", 0],
                      ["number", -5], ["number", 1.5], ["number", 1e20], ["number", 12345],
                      ["number", 123456], ["empty"], ["empty text"], ["text", "\u00e9"],
                      ["text", "\u20ac"], ["text", "\U0001F600"], ["text", "a\U0001F600"],
                      ["text", "ab\U0001F600"], ["text", "\u20ac\u20ac"], ["text", "\t"],
                      ["text", "0"], ["error"]):
            e.append([f, value, None])
    for f in ("DESNUMBER5", "DESNUMBER3"):
        for value in (["number", TWO_53], ["number", TWO_53 - 1], ["number", -(TWO_53 - 1)],
                      ["number", 1.5], ["number", 0], ["number", -1], ["number", 65000],
                      ["number", 255], ["number", 133], ["number", 55296], ["number", 5535756832],
                      ["text", "9007199254740993"], ["text", "9223372036854775807"],
                      ["text", "-9223372036854775808"], ["text", "9223372036854775808"],
                      ["text", "1.5"], ["text", "4.9050051052053E13"], ["text", "65."],
                      ["text", " 65"], ["text", "abc"], ["empty"], ["empty text"]):
            for form in (None, "escape", "codes"):
                e.append([f, value, form])
        e.append([f, ["error"], None])
        e.append([f, ["number", 65], "bogus"])
        e.append([f, ["number", 65], "ESCAPE"])
    return e


def ranges():
    """Blocks for one array formula each: [function, [inputs], form]."""
    texts = [["text", "12345"], ["empty"], ["text", "A"], ["text", "123456"], ["number", 42],
             ["empty text"], ["text", "\u20ac"]]
    codes = [["number", 49050051052053], ["empty"], ["text", "9223372036854775807"],
             ["number", 65000], ["text", "x"], ["number", 1.5], ["number", 55296],
             ["number", 8364]]
    # An error value in a range makes the whole result one.
    broken = [["text", "A"], ["error"], ["number", 65]]
    return [["NUMBER5", texts, None], ["NUMBER3", texts, None],
            ["DESNUMBER5", codes, None], ["DESNUMBER5", codes, "escape"],
            ["DESNUMBER3", codes, None], ["DESNUMBER3", codes, "codes"],
            ["NUMBER5", broken, None], ["DESNUMBER3", broken, "codes"]]


def rows(singles, blocks):
    """Every row: [label, function, input, form, block] where block is None
    or (first row index, length) of its array formula (0-based rows)."""
    out = [["case", None, None, None, None]]  # a header row
    for k, (f, value, form) in enumerate(singles):
        out.append([f"{f} {k + 1}", f, value, form, None])
    for k, (f, values, form) in enumerate(blocks):
        first = len(out)
        for j, value in enumerate(values):
            out.append([f"{f} range {k + 1}.{j + 1}", f, value, form, (first, len(values))])
    return out


def all_rows():
    return rows(documented() + edges(), ranges())


# --- Writing --------------------------------------------------------------------


def number_text(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


def fods_cell(value):
    if value is None or value[0] == "empty":
        return "<table:table-cell/>"
    if value[0] == "empty text":
        return '<table:table-cell table:formula="of:=&quot;&quot;"/>'
    if value[0] == "error":
        return '<table:table-cell table:formula="of:=1/0"/>'
    if value[0] == "number":
        return (f'<table:table-cell office:value-type="float" '
                f'office:value="{number_text(value[1])}"/>')
    return (f'<table:table-cell office:value-type="string">'
            f'<text:p>{escape(value[1])}</text:p></table:table-cell>')


def fods_string(s):
    return f'<table:table-cell office:value-type="string"><text:p>{escape(s)}</text:p></table:table-cell>'


def kind_formula(ref, odf):
    sep = ";" if odf else ","
    return (f'=IF(ISERROR({ref}){sep}"error"{sep}IF(ISTEXT({ref}){sep}"text"{sep}'
            f'IF(ISNUMBER({ref}){sep}"number"{sep}"empty")))')


def fods(table):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Made by spreadsheets/tests/workbooks.py from tests/cases/documented.txt: "
           "edit those. -->",
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
           'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">',
           "<office:body><office:spreadsheet>",
           '<table:table table:name="Cases">']
    for r, (label, f, value, form, block) in enumerate(table):
        cells = [fods_string(label)]
        if f is None:
            cells += [fods_string(h) for h in ("input", "form", "result", "kind")]
        else:
            cells.append(fods_cell(value))
            cells.append(fods_string(form) if form else "<table:table-cell/>")
            if block is None or block[0] == r:
                first, n = (r, 1) if block is None else block
                ref = f"[.B{first + 1}]" if block is None else f"[.B{first + 1}:.B{first + n}]"
                args = ref + (f";[.C{first + 1}]" if form else "")
                span = ("" if block is None else
                        f' table:number-matrix-columns-spanned="1" '
                        f'table:number-matrix-rows-spanned="{n}"')
                result = f"of:={CALC_NAME}{f}({args})"
                d = f"[.D{first + 1}]" if block is None else f"[.D{first + 1}:.D{first + n}]"
                cells.append(f"<table:table-cell{span} table:formula={quoteattr(result)}/>")
                cells.append(f"<table:table-cell{span} "
                             f"table:formula={quoteattr('of:' + kind_formula(d, True))}/>")
            else:
                cells += ["<table:table-cell/>", "<table:table-cell/>"]
        out.append("<table:table-row>" + "".join(cells) + "</table:table-row>")
    out += ["</table:table>", "</office:spreadsheet></office:body></office:document>", ""]
    return "\n".join(out)


def gnumeric_cell(r, c, value):
    if value is None or value[0] == "empty":
        return None
    if value[0] == "empty text":
        return f'<gnm:Cell Row="{r}" Col="{c}">=""</gnm:Cell>'
    if value[0] == "error":
        return f'<gnm:Cell Row="{r}" Col="{c}">=1/0</gnm:Cell>'
    if value[0] == "number":
        return f'<gnm:Cell Row="{r}" Col="{c}" ValueType="40">{number_text(value[1])}</gnm:Cell>'
    return f'<gnm:Cell Row="{r}" Col="{c}" ValueType="60">{escape(value[1])}</gnm:Cell>'


def gnumeric(table):
    cells = []
    for r, (label, f, value, form, block) in enumerate(table):
        cells.append(gnumeric_cell(r, 0, ["text", label]))
        if f is None:
            cells += [gnumeric_cell(r, c, ["text", h])
                      for c, h in enumerate(("input", "form", "result", "kind"), 1)]
            continue
        cells.append(gnumeric_cell(r, 1, value))
        if form:
            cells.append(gnumeric_cell(r, 2, ["text", form]))
        if block is None or block[0] == r:
            first, n = (r, 1) if block is None else block
            ref = f"B{first + 1}" if block is None else f"B{first + 1}:B{first + n}"
            args = ref + (f",C{first + 1}" if form else "")
            span = "" if block is None else f' Rows="{n}" Cols="1"'
            d = f"D{first + 1}" if block is None else f"D{first + 1}:D{first + n}"
            cells.append(f'<gnm:Cell Row="{r}" Col="3"{span}>={f.lower()}({escape(args)})</gnm:Cell>')
            cells.append(f'<gnm:Cell Row="{r}" Col="4"{span}>{escape(kind_formula(d, False))}</gnm:Cell>')
    body = "\n".join(c for c in cells if c)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f"<!-- Made by spreadsheets/tests/workbooks.py from tests/cases/documented.txt: "
            f"edit those. -->\n"
            f'<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">\n'
            f"<gnm:SheetNameIndex><gnm:SheetName>Cases</gnm:SheetName></gnm:SheetNameIndex>\n"
            f"<gnm:Sheets><gnm:Sheet><gnm:Name>Cases</gnm:Name>"
            f"<gnm:MaxCol>4</gnm:MaxCol><gnm:MaxRow>{len(table) - 1}</gnm:MaxRow>\n"
            f"<gnm:Cells>\n{body}\n</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n")


def write(path, content):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(content)


def main(argv):
    if argv[:1] == ["--check"] or argv[:1] == ["--update"]:
        table = all_rows()
        bad = 0
        for path, content in ((FODS, fods(table)), (GNUMERIC, gnumeric(table))):
            if argv[0] == "--update":
                write(path, content)
                continue
            with open(path, encoding="utf-8") as f:
                old = f.read()
            if old != content:
                bad += 1
                sys.stdout.writelines(difflib.unified_diff(
                    old.splitlines(True), content.splitlines(True), path, "made now", n=1))
        if bad:
            print("the checked-in workbooks differ from the table: run "
                  "spreadsheets/tests/workbooks.py --update")
        return 1 if bad else 0
    if len(argv) == 1 or (len(argv) == 3 and argv[1] == "--from-json"):
        if len(argv) == 3:
            with open(argv[2], encoding="utf-8") as f:
                table = rows([tuple(c) for c in json.load(f)], [])
        else:
            table = all_rows()
        os.makedirs(argv[0], exist_ok=True)
        write(os.path.join(argv[0], "cases.fods"), fods(table))
        write(os.path.join(argv[0], "cases.gnumeric"), gnumeric(table))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
