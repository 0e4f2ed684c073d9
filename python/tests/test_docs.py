"""The examples of docs/python.md, messages included, as the code prints
them: every `>>>` line there runs and must give the text shown, and every
script there runs (or names the package Debian lacks that it needs)."""

import doctest
import importlib.util
import os
import pathlib
import re
import subprocess
import sys

import pytest

SOURCE = os.environ.get("VORLASK5_SOURCE")


@pytest.mark.skipif(not SOURCE, reason="VORLASK5_SOURCE names no source tree")
def test_the_guide_shows_what_the_code_prints():
    guide = pathlib.Path(SOURCE, "docs", "python.md")
    result = doctest.testfile(str(guide), module_relative=False, report=True)
    assert result.attempted > 0 and result.failed == 0


def scripts(guide_text):
    """The guide's ```python blocks without >>> prompts, as scripts: a block
    that starts with an import begins a new one, any other block continues
    the one before. Blocks marked "not in Debian 12" are kept apart, with
    the module they need."""
    blocks = re.findall(r"```python\n(.*?)```", guide_text, re.S)
    found, current = [], None
    for block in blocks:
        if block.lstrip().startswith(">>>"):
            continue
        marked = re.search(r"needs (\w+): not in Debian 12", block)
        if marked:
            found.append((block, marked.group(1), current))
        elif block.lstrip().startswith("import") or current is None:
            current = block
            found.append((block, None, None))
        else:
            current = current + block
            found[-1] = (current, None, None)
    return found


@pytest.mark.skipif(not SOURCE, reason="VORLASK5_SOURCE names no source tree")
def test_the_guides_scripts_run(tmp_path):
    pytest.importorskip("pandas")
    guide = pathlib.Path(SOURCE, "docs", "python.md").read_text()
    # With empty cells, as files have them.
    (tmp_path / "old_table.csv").write_text("id,code\n1,49050051052053\n2,\n3,65000\n4,65066\n")
    (tmp_path / "people.csv").write_text("id,name\n1,Ana\n2,\n3,Zoë\n4,Bartholomew\n",
                                         encoding="utf-8")
    ran = 0
    for k, (script, needs, before) in enumerate(scripts(guide)):
        if needs is not None:
            if importlib.util.find_spec(needs) is None:
                continue  # shown as what it needs; the route beside it runs
            script = (before or "") + script
        path = tmp_path / f"example{k}.py"
        path.write_text(script)
        done = subprocess.run([sys.executable, str(path)], cwd=tmp_path, capture_output=True,
                              text=True, timeout=240)
        assert done.returncode == 0, (script, done.stderr[-3000:])
        ran += 1
    assert ran > 0
