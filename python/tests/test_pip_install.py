"""pip install --no-build-isolation --no-index of a copy of the source tree
into a fresh venv with the system's site packages (numpy from the
distribution), then the installed package at work, away from the build."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

SOURCE = os.environ.get("VORLASK5_SOURCE")


@pytest.mark.skipif(not SOURCE, reason="VORLASK5_SOURCE names no source tree")
def test_pip_install_into_a_fresh_venv(tmp_path):
    tree = tmp_path / "src"
    shutil.copytree(
        SOURCE, tree, ignore=shutil.ignore_patterns("build", "build-*", ".git", "__pycache__")
    )
    venv = tmp_path / "venv"
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    subprocess.run(
        [sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True, env=env
    )
    python = venv / "bin" / "python"
    subprocess.run(
        # --ignore-installed: Debian's python3-vorlask5 of the same version may
        # be in the system's site-packages, which pip would take as installed;
        # --no-deps, since it would ignore Debian's numpy as well.
        [python, "-m", "pip", "install", "-q", "--no-build-isolation", "--no-index",
         "--ignore-installed", "--no-deps", str(tree)],
        check=True,
        env=env,
        cwd=tmp_path,
    )
    check = (
        "import pathlib, pickle, sys, vorlask5\n"
        "where = pathlib.Path(vorlask5.__file__).parent\n"
        "assert str(where).startswith(sys.prefix), where\n"
        "assert (where / 'py.typed').exists() and (where / '__init__.pyi').exists()\n"
        "assert vorlask5.number5(b'12345') == 49050051052053\n"
        "assert vorlask5.desnumber3([5535756832]).tolist() == ['\\U0001F600']\n"
        "assert pickle.loads(pickle.dumps(vorlask5.desnumber5)) is vorlask5.desnumber5\n"
        "from importlib import metadata\n"
        "assert 'numpy' in metadata.requires('vorlask5'), metadata.requires('vorlask5')\n"
        "print(vorlask5.__version__)\n"
    )
    out = subprocess.run(
        [python, "-c", check], check=True, env=env, cwd=tmp_path, capture_output=True, text=True
    )
    version_h = pathlib.Path(SOURCE, "include", "vorlask5", "version.h").read_text()
    for part in out.stdout.strip().split("."):
        assert part.isdigit()
    assert f"VERSION_MAJOR {out.stdout.split('.')[0]}" in version_h
    # The copy's scratch files stayed under build/.
    assert not list((tree / "python").glob("*.egg-info"))
