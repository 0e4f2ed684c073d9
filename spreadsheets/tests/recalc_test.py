#!/usr/bin/env python3
"""Recalculates a test workbook headless and holds every result to the slow
model (tests/crossface/model.py).

    recalc_test.py calc OXT WORKBOOK.fods [--without]
    recalc_test.py gnumeric PLUGINS WORKBOOK.gnumeric [--without]
    recalc_test.py calc|gnumeric --installed WORKBOOK


calc installs OXT with unopkg into a throwaway place (nothing under /usr,
no user profile but a temporary one) and converts the workbook with soffice;
gnumeric runs ssconvert --recalc with PLUGINS (a folder holding the plugin's
folder) as GNUMERIC_PLUGIN_PATH and the vorlask5 package on PYTHONPATH.
With --without the extension or plugin is left out, and every result must
be an error value: so the results above came from the add-in. With
--installed the spreadsheet uses what is installed on the machine (the
Debian packages).
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "crossface"))
sys.path.insert(0, HERE)
import crossface  # noqa: E402  (the escape forms, as the command writes them)
import model  # noqa: E402
import workbooks  # noqa: E402

NS = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
      "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
      "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"}
T, O = "{%s}" % NS["table"], "{%s}" % NS["office"]


# --- What each case must give ---------------------------------------------------


def escape5(data):
    return crossface.escape5(data).decode("ascii")


def escape3(units):
    return crossface.escape3(units).decode("utf-8")


def expected(host, function, value, form, in_range):
    """("number", code), ("text", str), ("error",) or ("empty",). in_range:
    the inputs of the array formula the case is in, or None."""
    kind = value[0]
    if kind == "error" or (in_range and ["error"] in in_range):
        return ("error",)
    if kind == "empty":
        # Calc hands an add-in a single empty cell as the number 0, and an
        # empty cell within a range as the empty text.
        if host == "calc":
            value, kind = (["text", ""], "text") if in_range else (["number", 0], "number")
        else:
            # Gnumeric shows an empty element of an array formula's result as 0.
            return ("number", 0) if in_range else ("empty",)
    if kind == "empty text":
        value, kind = ["text", ""], "text"
    if function.startswith("NUMBER"):
        if kind == "number":
            v = value[1]
            if float(v) != int(v):
                return ("error",)
            text = str(int(v))
        else:
            text = value[1]
        if function == "NUMBER5":
            data = list(text.encode("utf-8"))
            return ("error",) if len(data) > 5 else ("number", model.number5(data))
        units = model.to_units(text)
        return ("error",) if len(units) > 3 else ("number", model.number3(units))
    if form not in (None, "escape", "codes"):
        return ("error",)
    if kind == "text" and value[1] == "":
        return ("empty",)
    code = model.code_of_text(value[1]) if kind == "text" else model.code_of_float(float(value[1]))
    if code is None:
        return ("error",)
    if function == "DESNUMBER5":
        data = model.desnumber5(code)
        if form == "codes":
            return ("text", ",".join(map(str, data)))
        if form == "escape":
            return ("text", escape5(data))
        if 0 in data:
            return ("error",)
        try:
            return ("text", bytes(data).decode("utf-8"))
        except UnicodeDecodeError:
            return ("error",)
    units = model.desnumber3(code)
    if form == "codes":
        return ("text", ",".join(map(str, units)))
    if form == "escape":
        return ("text", escape3(units))
    if 0 in units or model.lone_surrogates(units):
        return ("error",)
    return ("text", model.to_str(units))


# --- Reading what the spreadsheet gave ------------------------------------------


def read_ods(content):
    """Rows of [(value-type, value, text)] of the first table."""
    # Gnumeric writes control characters as they are, which XML 1.0 has no
    # place for: they go, as Calc leaves them out.
    content = re.sub(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]|\xef\xbf[\xbe\xbf]", b"", content)
    root = ET.fromstring(content)
    table = root.find(".//table:table", NS)
    out = []
    for row in table.iter(T + "table-row"):
        cells = []
        for cell in row:
            if cell.tag not in (T + "table-cell", T + "covered-table-cell"):
                continue
            repeat = int(cell.get(T + "number-columns-repeated", "1"))
            kind = cell.get(O + "value-type")
            value = cell.get(O + "value") if kind == "float" else cell.get(O + "string-value")
            text = "\n".join("".join(p.itertext()) for p in cell.findall("text:p", NS))
            if kind == "string" and value is None:
                value = text
            cells += [(kind, value, text)] * min(repeat, 8)
        for _ in range(min(int(row.get(T + "number-rows-repeated", "1")), 2)):
            out.append(cells)
    return out


def xml_safe(want):
    """want as an ODF file can keep it: XML 1.0 has no place for most control
    characters, nor U+FFFE and U+FFFF, which the spreadsheets leave out when
    they write the file."""
    if want[0] != "text":
        return want
    return ("text", "".join(c for c in want[1] if c in "\t\n\r" or (
        ord(c) >= 0x20 and c not in "\ufffe\uffff")))


def got_of(cells):
    """What a row's result (D) and kind (E) say, as expected() writes it."""
    pad = cells + [(None, None, None)] * (5 - len(cells))
    (kind, value, _), (_, said, _) = pad[3], pad[4]
    if said == "error":
        return ("error",)
    if said == "empty":
        return ("empty",)
    if said == "number" and kind == "float":
        number = float(value)
        return ("number", int(number)) if number == int(number) else ("number", number)
    if said == "text" and kind == "string":
        return ("text", value)
    return ("unreadable", kind, value, said)


# --- Running the spreadsheets ---------------------------------------------------


def run(args, env, timeout=300):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)


def calc(oxt, workbook, tmp, without, base=None):
    """The rows soffice gave; base: the environment, os.environ's when None."""
    profile = f"file://{tmp}/profile"
    env = dict(os.environ if base is None else base, HOME=tmp, SAL_USE_VCLPLUGIN="svp")
    options = [f"-env:UserInstallation={profile}",
               f"-env:UNO_SHARED_PACKAGES_CACHE=file://{tmp}/shared"]
    if not without and oxt != "--installed":
        done = run(["unopkg", "add", "--shared", *options, oxt], env)
        if done.returncode != 0:
            raise RuntimeError(f"unopkg add: {done.returncode}: {done.stdout}{done.stderr}")
    # Recalculate on load, whatever saved the file last.
    os.makedirs(f"{tmp}/profile/user", exist_ok=True)
    with open(f"{tmp}/profile/user/registrymodifications.xcu", "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<oor:items '
                'xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n<item '
                'oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop '
                'oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>\n'
                "</oor:items>\n")
    done = run(["soffice", "--headless", "--norestore", *options, "--convert-to", "fods",
                "--outdir", f"{tmp}/out", workbook], env)
    out = os.path.join(tmp, "out", os.path.basename(workbook))
    if done.returncode != 0 or not os.path.exists(out):
        raise RuntimeError(f"soffice --convert-to: {done.returncode}: {done.stdout}{done.stderr}")
    with open(out, "rb") as f:
        return read_ods(f.read())


def gnumeric(plugins, workbook, tmp, without, base=None):
    """The rows ssconvert gave; base: the environment, os.environ's when None."""
    env = dict(os.environ if base is None else base, HOME=tmp)
    if without or plugins == "--installed":
        env.pop("GNUMERIC_PLUGIN_PATH", None)
    else:
        env["GNUMERIC_PLUGIN_PATH"] = plugins
    out = os.path.join(tmp, "out.ods")
    done = run(["ssconvert", "--recalc", "-T", "Gnumeric_OpenCalc:odf", workbook, out], env)
    # Debian 12's ssconvert (1.12.55) ends with SIGSEGV when it shuts down
    # its Python loader after any Python plugin ran, once the file is
    # written; every other ending is a failure, and the file is read in full
    # below in any case.
    if done.returncode not in (0, -11) or not os.path.exists(out):
        raise RuntimeError(f"ssconvert: {done.returncode}: {done.stdout}{done.stderr}")
    with zipfile.ZipFile(out) as z:
        return read_ods(z.read("content.xml"))


def main(argv):
    if len(argv) not in (3, 4) or argv[0] not in ("calc", "gnumeric"):
        sys.exit(__doc__)
    host, where, workbook = argv[0], argv[1], os.path.abspath(argv[2])
    if where != "--installed":
        where = os.path.abspath(where)
    without = argv[3:] == ["--without"]
    if workbook.endswith(".fods") == (host == "gnumeric"):
        sys.exit("calc takes the .fods, gnumeric the .gnumeric")
    # The cases come from the workbook's own column A and B through the table
    # it was made from: the checked-in one, or one made for this run.
    table = table_of(workbook)
    with tempfile.TemporaryDirectory(prefix="vorlask5-sheet.") as tmp:
        got = (calc if host == "calc" else gnumeric)(where, workbook, tmp, without)
    bad = 0
    for r, (label, function, value, form, block) in enumerate(table):
        if function is None:
            continue
        row = got[r] if r < len(got) else []
        have = got_of(row)
        if without:
            want = ("error",)
        else:
            inputs = None if block is None else [row[2] for row in table[block[0] : block[0] + block[1]]]
            want = xml_safe(expected(host, function, value, form, inputs))
        if have != want:
            bad += 1
            if bad <= 20:
                print(f"FAIL row {r + 1} {label}: {function}({value}, form {form}): "
                      f"wants {want}, got {have}")
    checked = sum(1 for row in table if row[1])
    print(f"{host}{' without the add-in' if without else ''}: {checked} cases, {bad} wrong")
    return 1 if bad else 0


def table_of(workbook):
    """The rows the workbook was made from: the checked-in table when it is
    the checked-in workbook, else the JSON beside it (cases.json)."""
    side = os.path.join(os.path.dirname(workbook), "cases.json")
    if os.path.exists(side) and os.path.dirname(workbook) != HERE:
        import json

        with open(side, encoding="utf-8") as f:
            return workbooks.rows([tuple(c) for c in json.load(f)], [])
    return workbooks.all_rows()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
