"""The stubs with mypy as Debian ships it (and pandas without stubs, as
Debian's): wrong calls are flagged, and right ones have precise types, not
Any. The package is found through the PYTHONPATH the tests run with."""

import os
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

pytest.importorskip("mypy")

SNIPPET = textwrap.dedent(
    """
    import numpy as np
    import pandas as pd
    import vorlask5

    reveal_type(vorlask5.number3(["A"]))  # R: numpy.ndarray[Any, numpy.dtype[numpy.signedinteger[numpy._typing._64Bit]]]
    reveal_type(vorlask5.desnumber5([65]))  # R: numpy.ndarray[Any, numpy.dtype[numpy.object_]]
    reveal_type(vorlask5.number5(b"A"))  # R: builtins.int
    reveal_type(vorlask5.number3("A"))  # R: builtins.int
    reveal_type(vorlask5.desnumber3(65))  # R: builtins.str
    reveal_type(vorlask5.desnumber5(np.int64(65)))  # R: builtins.bytes
    reveal_type(vorlask5.number5([b"A", bytearray(b"B")]))  # R: numpy.ndarray[Any, numpy.dtype[numpy.signedinteger[numpy._typing._64Bit]]]
    reveal_type(vorlask5.desnumber3(np.array([65])))  # R: numpy.ndarray[Any, numpy.dtype[numpy.object_]]
    reveal_type(vorlask5.number5_buffers([0, 1], b"A"))  # R: numpy.ndarray[Any, numpy.dtype[numpy.signedinteger[numpy._typing._64Bit]]]
    reveal_type(vorlask5.desnumber3_buffers([65])[1])  # R: numpy.ndarray[Any, numpy.dtype[numpy.unsignedinteger[numpy._typing._16Bit]]]
    vorlask5.desnumber5_buffers([65], out=(np.empty(2, np.int64), np.empty(8, np.uint8)))
    vorlask5.desnumber5(pd.Series([65]))
    reveal_type(vorlask5.number5(b"ABCDEF", errors="zero"))  # R: builtins.int
    reveal_type(vorlask5.number5(b"ABCDEF", errors="null"))  # R: Union[builtins.int, None]
    reveal_type(vorlask5.number3("ABCD", errors="null"))  # R: Union[builtins.int, None]
    reveal_type(vorlask5.number3(["A"], errors="raise"))  # R: numpy.ndarray[Any, numpy.dtype[numpy.signedinteger[numpy._typing._64Bit]]]
    vorlask5.number5(pd.Series([b"A"]), errors="null")
    vorlask5.number3_buffers([0, 1], [65], errors="zero")

    vorlask5.number5("ABC")  # E
    vorlask5.number3(b"ABC")  # E
    vorlask5.number3([b"A"])  # E
    vorlask5.desnumber5("65")  # E
    vorlask5.desnumber3(["65"])  # E
    vorlask5.number5_buffers([0, 1], "A")  # E
    vorlask5.desnumber5_buffers([65], (None, None))  # E
    vorlask5.number5(5)  # E
    vorlask5.number5([b"A"], errors="null")  # E
    vorlask5.number5(b"A", errors="ignore")  # E
    vorlask5.number5_buffers([0, 1], b"A", errors="null")  # E
    vorlask5.number3("A", "zero")  # E
    """
)


def test_mypy_flags_wrong_calls_and_gives_precise_types(tmp_path):
    source = tmp_path / "snippet.py"
    source.write_text(SNIPPET)
    config = tmp_path / "mypy.ini"
    config.write_text("[mypy]\n[mypy-pandas.*]\nignore_missing_imports = True\n")
    env = dict(os.environ, MYPYPATH=os.environ.get("PYTHONPATH", ""))
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--config-file", str(config), "--no-incremental",
         "--cache-dir", os.devnull, "--show-error-codes", str(source)],
        capture_output=True, text=True, env=env, cwd=tmp_path,
    )
    lines = SNIPPET.splitlines()
    reported = {}
    for line in done.stdout.splitlines():
        m = re.match(r"snippet\.py:(\d+): (error|note): (.*)", line)
        if m:
            reported.setdefault(int(m.group(1)), []).append((m.group(2), m.group(3)))
    assert not [l for l in done.stdout.splitlines() if "__init__.pyi" in l], done.stdout
    for number, text in enumerate(lines, start=1):
        got = reported.pop(number, [])
        if "# R: " in text:
            want = text.split("# R: ")[1]
            assert got == [("note", f'Revealed type is "{want}"')], (text, got)
        elif text.endswith("# E"):
            assert got and got[0][0] == "error", (text, got)
        else:
            assert got == [], (text, got)
    assert reported == {}, done.stdout
