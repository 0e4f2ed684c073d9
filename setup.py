"""Builds the Python package vorlask5 with setuptools: the extension module
from python/ext/*.cpp and the library's own core sources (the files
core-sources.txt lists, with the flags of core-flags.txt, as the CMake build
compiles them).
Metadata is in pyproject.toml; the version comes from
include/vorlask5/version.h and the project's web address from
VORLASK5_MAKER_ADDRESS (a release states it; in an unpacked sdist it is the
one the sdist was made with).

    python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation .
    python/dist.sh                       # sdist and wheel into build/dist
"""

import email.parser
import glob
import os
import re

import numpy
from setuptools import Extension, setup
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
PLACEHOLDER = "https://vorlask5.invalid/"


def listed(name):
    """The lines of one of the lists beside this file that every build reads
    (core-sources.txt, core-flags.txt), without its comments."""
    with open(os.path.join(HERE, name), encoding="ascii") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


# The core's sources and flags: the lists the CMake build reads too.
CORE = listed("core-sources.txt")
FLAGS = listed("core-flags.txt")
# The extension's own files, one a concern, as the CMake build finds them.
EXTENSION = sorted(os.path.relpath(p, HERE)
                   for p in glob.glob(os.path.join(HERE, "python", "ext", "*.cpp")))


def version():
    """The version from version.h, by the rule of cmake/version.cmake (the
    reader the CMake build and the scripts use; a test holds the two equal):
    the lines '#define VORLASK5_VERSION_MAJOR N' and so on."""
    with open(os.path.join(HERE, "include", "vorlask5", "version.h"), encoding="ascii") as f:
        text = f.read()
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        found = re.search(r"^#define VORLASK5_VERSION_%s ([0-9]+)$" % part, text, re.M)
        if found is None:
            raise SystemExit(f"setup.py: version.h has no line '#define VORLASK5_VERSION_{part} N'")
        parts.append(found.group(1))
    return ".".join(parts)


def maker_address():
    """VORLASK5_MAKER_ADDRESS, else the address of the sdist this tree was
    unpacked from, else the placeholder of a development build."""
    address = os.environ.get("VORLASK5_MAKER_ADDRESS")
    if address:
        return address
    try:
        with open(os.path.join(HERE, "PKG-INFO"), encoding="utf-8") as f:
            info = email.parser.Parser().parse(f, headersonly=True)
        for url in info.get_all("Project-URL") or []:
            label, _, value = url.partition(",")
            if label.strip() == "Homepage":
                return value.strip()
    except FileNotFoundError:
        pass
    return PLACEHOLDER


# setuptools' scratch files go under build/, which git ignores, not beside
# the sources.
os.makedirs(os.path.join(HERE, "build"), exist_ok=True)


class Sdist(sdist):
    """The sdist without build/: setuptools adds its scratch list of files
    (build/vorlask5.egg-info/SOURCES.txt) after the manifest's rules have
    run, and nothing builds from it."""

    def make_release_tree(self, base_dir, files):
        kept = [f for f in files if os.path.normpath(f).split(os.sep)[0] != "build"]
        super().make_release_tree(base_dir, kept)


setup(
    version=version(),
    project_urls={"Homepage": maker_address()},
    options={"egg_info": {"egg_base": "build"}},
    cmdclass={"sdist": Sdist},
    # The core as an archive, so that the module links only the units it
    # uses (not the CSV unit).
    libraries=[("vorlask5core", {"sources": CORE, "cflags": FLAGS,
                                 "include_dirs": [HERE, os.path.join(HERE, "include")]})],
    ext_modules=[
        Extension(
            "vorlask5._vorlask5",
            sources=EXTENSION,
            include_dirs=[HERE, os.path.join(HERE, "include"), numpy.get_include()],
            language="c++",
            extra_compile_args=FLAGS,
        )
    ],
)
