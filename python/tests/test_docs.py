"""The examples of docs/python.md, messages included, as the code prints
them: every `>>>` line there runs and must give the text shown."""

import doctest
import os
import pathlib

import pytest

SOURCE = os.environ.get("VORLASK5_SOURCE")


@pytest.mark.skipif(not SOURCE, reason="VORLASK5_SOURCE names no source tree")
def test_the_guide_shows_what_the_code_prints():
    guide = pathlib.Path(SOURCE, "docs", "python.md")
    result = doctest.testfile(str(guide), module_relative=False, report=True)
    assert result.attempted > 0 and result.failed == 0
