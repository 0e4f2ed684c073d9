#!/usr/bin/python3
"""The Calc add-in over a column of 100,000 cells, from a UNO script.

    /usr/bin/python3 bench/spreadsheet_bench.py OXT [ROWS]

Runs headless Calc (over a named pipe, no TCP) with OXT and a pass-through
add-in of the same shape (it hands the range back as it came, through the
same Python bridge: the floor of any Python add-in) installed into a
throwaway place, fills one column with texts and one with their codes, and
times one array formula over each column: NUMBER5 and DESNUMBER5, the
pass-through, and LEN, taking turns, best of five. Prints the times and
each function's ratio to the pass-through and to LEN.
"""

import os
import random
import subprocess
import sys
import tempfile
import time

import uno  # noqa: F401  (it makes com.sun.star importable)
from com.sun.star.beans import PropertyValue  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "spreadsheets", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "crossface"))
import model  # noqa: E402
import office  # noqa: E402

PASS_IDL = """#include <com/sun/star/uno/XInterface.idl>
module org { module vorlask5 { module bench {
  interface XPassThrough : com::sun::star::uno::XInterface {
    sequence< sequence< any > > passthrough([in] any value);
    sequence< sequence< any > > passtexts([in] any value);
  };
}; }; };
"""
PASS_PY = """import unohelper
try:
    from org.vorlask5.bench import XPassThrough
except ImportError:
    XPassThrough = object


class PassThrough(unohelper.Base, XPassThrough):
    def __init__(self, context):
        self.context = context

    def passthrough(self, value):
        return value if isinstance(value, tuple) else ((value,),)

    def passtexts(self, value):
        # Numbers in, texts of 1 to 5 characters out: the shape of DESNUMBER5
        # with no conversion at all.
        rows = value if isinstance(value, tuple) else ((value,),)
        return tuple((TEXTS[i % 5],) * len(row) for i, row in enumerate(rows))


TEXTS = ("a", "ab", "abc", "abcd", "abcde")


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(PassThrough, "org.vorlask5.bench.PassThrough",
                                         ("com.sun.star.sheet.AddIn",))
"""
PASS_XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:component-data xmlns:oor="http://openoffice.org/2001/registry"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="CalcAddIns" oor:package="org.openoffice.Office">
  <node oor:name="AddInInfo"><node oor:name="org.vorlask5.bench.PassThrough" oor:op="replace">
    <node oor:name="AddInFunctions"><node oor:name="passthrough" oor:op="replace">
      <prop oor:name="DisplayName"><value xml:lang="en">PASSTHROUGH</value></prop>
      <prop oor:name="Description"><value xml:lang="en">The range as it came.</value></prop>
      <prop oor:name="Category"><value>Add-In</value></prop>
      <node oor:name="Parameters"><node oor:name="value" oor:op="replace">
        <prop oor:name="DisplayName"><value xml:lang="en">value</value></prop>
        <prop oor:name="Description"><value xml:lang="en">a range</value></prop>
      </node></node>
    </node>
    <node oor:name="passtexts" oor:op="replace">
      <prop oor:name="DisplayName"><value xml:lang="en">PASSTEXTS</value></prop>
      <prop oor:name="Description"><value xml:lang="en">A short text for each cell.</value></prop>
      <prop oor:name="Category"><value>Add-In</value></prop>
      <node oor:name="Parameters"><node oor:name="value" oor:op="replace">
        <prop oor:name="DisplayName"><value xml:lang="en">value</value></prop>
        <prop oor:name="Description"><value xml:lang="en">a range</value></prop>
      </node></node>
    </node></node>
  </node></node>
</oor:component-data>
"""
MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="http://openoffice.org/2001/manifest">
  <manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-typelibrary;type=RDB"
      manifest:full-path="PassThrough.rdb"/>
  <manifest:file-entry manifest:media-type="application/vnd.sun.star.configuration-data"
      manifest:full-path="PassThrough.xcu"/>
  <manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-component;type=Python"
      manifest:full-path="passthrough.py"/>
</manifest:manifest>
"""


def pass_through_oxt(tmp):
    import zipfile

    with open(f"{tmp}/PassThrough.idl", "w") as f:
        f.write(PASS_IDL)
    subprocess.run(["/usr/lib/libreoffice/sdk/bin/unoidl-write",
                    "/usr/lib/libreoffice/program/types.rdb", f"{tmp}/PassThrough.idl",
                    f"{tmp}/PassThrough.rdb"], check=True)
    path = f"{tmp}/passthrough.oxt"
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("META-INF/manifest.xml", MANIFEST)
        z.write(f"{tmp}/PassThrough.rdb", "PassThrough.rdb")
        z.writestr("PassThrough.xcu", PASS_XCU)
        z.writestr("passthrough.py", PASS_PY)
        z.writestr("description.xml", '<?xml version="1.0" encoding="UTF-8"?><description '
                   'xmlns="http://openoffice.org/extensions/description/2006"><identifier '
                   'value="org.vorlask5.bench"/><version value="1"/></description>')
    return path


def texts(n, rng):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "
    return ["".join(rng.choice(letters) for _ in range(rng.randint(1, 5))) for _ in range(n)]


def main(argv):
    if len(argv) not in (1, 2):
        sys.exit(__doc__)
    oxt, rows = os.path.abspath(argv[0]), int(argv[1]) if len(argv) == 2 else 100_000
    with tempfile.TemporaryDirectory(prefix="vorlask5-bench.") as tmp:
        with office.running([oxt, pass_through_oxt(tmp)], tmp) as context:
            return bench(context, rows)


def bench(context, rows):
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                context)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    sheet = doc.Sheets.getByIndex(0)
    rng = random.Random(5)
    words = texts(rows, rng)
    codes = [float(model.number5(list(w.encode()))) for w in words]
    sheet.getCellRangeByName(f"A1:A{rows}").setDataArray(tuple((w,) for w in words))
    sheet.getCellRangeByName(f"B1:B{rows}").setDataArray(tuple((c,) for c in codes))

    runs = {
        "NUMBER5": "=NUMBER5(A1:A{n})", "pass-through of the texts": "=PASSTHROUGH(A1:A{n})",
        "LEN of the texts": "=LEN(A1:A{n})",
        "DESNUMBER5": "=DESNUMBER5(B1:B{n})", "pass-through of the codes": "=PASSTHROUGH(B1:B{n})",
        "LEN of the codes": "=LEN(B1:B{n})",
        "pass-through, codes to texts": "=PASSTEXTS(B1:B{n})",
    }
    target = sheet.getCellRangeByName(f"D1:D{rows}")
    best = {name: float("inf") for name in runs}
    for _ in range(5):
        for name, formula in runs.items():
            start = time.perf_counter()
            target.setArrayFormula(formula.format(n=rows))
            # Calc computes a formula when its result is asked for: the last
            # cell's, which is the whole array formula's.
            check = sheet.getCellByPosition(3, rows - 1)
            error = check.getError()
            took = time.perf_counter() - start
            if error != 0:
                sys.exit(f"{name}: the last cell is an error value ({error})")
            best[name] = min(best[name], took)
            target.setArrayFormula("")
    doc.close(True)
    print(f"{rows} cells, one array formula each, best of five (seconds):")
    for name, took in best.items():
        print(f"  {name:28} {took:8.3f}")
    for function, kind in (("NUMBER5", "texts"), ("DESNUMBER5", "codes")):
        print(f"{function}: {best[function] / best[f'pass-through of the {kind}']:.2f}x the "
              f"pass-through, {best[function] / best[f'LEN of the {kind}']:.1f}x LEN")
    print(f"DESNUMBER5: {best['DESNUMBER5'] / best['pass-through, codes to texts']:.2f}x the "
          "pass-through of the same shape (codes in, texts out)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
