"""The Python packages as a user gets them: python/dist.sh makes the sdist
(and a wheel); in an empty folder the sdist alone builds a wheel, offline;
that wheel goes into a fresh venv with the system's site packages (numpy
from the distribution) and works there, with full metadata."""

import json
import os
import pathlib
import subprocess
import sys
import tarfile

import pytest

SOURCE = os.environ.get("VORLASK5_SOURCE")
ADDRESS = "https://example.org/vorlask5/"


def run(*command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    assert done.returncode == 0, (command, done.stdout[-3000:], done.stderr[-3000:])
    return done.stdout


@pytest.mark.skipif(not SOURCE, reason="VORLASK5_SOURCE names no source tree")
def test_sdist_builds_a_wheel_that_works_in_a_fresh_venv(tmp_path):
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    version = run("cmake", "-P", os.path.join(SOURCE, "cmake", "version.cmake")).strip()
    dist = tmp_path / "dist"
    run(os.path.join(SOURCE, "python", "dist.sh"), str(dist),
        env=dict(env, VORLASK5_MAKER_ADDRESS=ADDRESS))
    sdist = dist / f"vorlask5-{version}.tar.gz"
    assert sdist.exists() and list(dist.glob(f"vorlask5-{version}-cp3*.whl"))

    # The sdist holds everything a wheel is built from.
    with tarfile.open(sdist) as archive:
        names = {n.split("/", 1)[1] for n in archive.getnames() if "/" in n}
        archive.extractall(tmp_path / "empty")
    listed = pathlib.Path(SOURCE, "core-sources.txt").read_text().splitlines()
    core = [line for line in listed if line and not line.startswith("#")]
    headers = [str(p.relative_to(SOURCE)) for d in ("include/vorlask5", "numtext", "conv")
               for p in pathlib.Path(SOURCE, d).rglob("*.h")]
    extension = [str(p.relative_to(SOURCE)) for p in pathlib.Path(SOURCE, "python", "ext").iterdir()]
    needs = core + headers + extension + [
        "core-sources.txt", "core-flags.txt", "include/vorlask5/version.h", "LICENSE", "setup.py",
        "pyproject.toml",
        "python/vorlask5/__init__.pyi", "python/vorlask5/py.typed"]
    for needed in needs:
        assert needed in names, needed
    # And nothing else: no build/ scratch files, no other face's sources.
    own = {"PKG-INFO", "setup.cfg", "MANIFEST.in", "CHANGELOG.md", "docs/python.md"}
    own |= {f"python/vorlask5/{p.name}" for p in pathlib.Path(SOURCE, "python", "vorlask5").glob("*.py")}
    with tarfile.open(sdist) as archive:
        files = {m.name.split("/", 1)[1] for m in archive.getmembers() if m.isfile()}
    assert files - set(needs) - own == set()

    # In an empty folder, from the sdist alone, without the address set: the
    # sdist's own address is kept.
    unpacked = tmp_path / "empty" / f"vorlask5-{version}"
    run(sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir",
        str(tmp_path / "wheel"), str(unpacked), env=env, cwd=tmp_path / "empty")
    [wheel] = (tmp_path / "wheel").glob("*.whl")

    venv = tmp_path / "venv"
    run(sys.executable, "-m", "venv", "--system-site-packages", str(venv), env=env)
    python = str(venv / "bin" / "python")
    # --ignore-installed: the system's site-packages may hold Debian's
    # python3-vorlask5 of the same version, which pip would take as installed.
    run(python, "-m", "pip", "install", "-q", "--no-index", "--no-deps", "--ignore-installed",
        str(wheel), env=env,
        cwd=tmp_path)
    check = (
        "import importlib.metadata as m, json, pathlib, sys, vorlask5\n"
        "where = pathlib.Path(vorlask5.__file__).parent\n"
        "assert str(where).startswith(sys.prefix), where\n"
        "assert (where / 'py.typed').exists() and (where / '__init__.pyi').exists()\n"
        "assert vorlask5.number5(b'12345') == 49050051052053\n"
        "assert vorlask5.desnumber3([5535756832]).tolist() == ['\\U0001F600']\n"
        "d = m.distribution('vorlask5')\n"
        "meta = d.metadata\n"
        "print(json.dumps({'version': meta['Version'], 'module': vorlask5.__version__,\n"
        "  'urls': meta.get_all('Project-URL'), 'classifiers': meta.get_all('Classifier'),\n"
        "  'license': meta['License'], 'files': [str(f) for f in d.files]}))\n"
    )
    got = json.loads(run(python, "-c", check, env=env, cwd=tmp_path))
    # setup.py and cmake/version.cmake read version.h alike; the library agrees.
    assert got["version"] == version == got["module"]
    assert got["urls"] == [f"Homepage, {ADDRESS}"]
    assert "License :: OSI Approved :: MIT License" in got["classifiers"]
    assert got["license"] == "MIT"
    assert f"vorlask5-{version}.dist-info/LICENSE" in got["files"]
