"""Builds the Python package vorlask5 with setuptools: the extension module
from python/_vorlask5.cpp and the library's own core sources, compiled as
C++20 (the same files the CMake build compiles). Metadata is in
pyproject.toml; the version comes from include/vorlask5/version.h.

    python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation .
"""

import os
import re

import numpy
from setuptools import Extension, setup

HERE = os.path.dirname(os.path.abspath(__file__))
CORE = [
    "numtext/decimal.cpp",
    "numtext/textforms.cpp",
    "conv/codec.cpp",
    "conv/batch.cpp",
    "conv/vorlask5.cpp",
]


def version():
    with open(os.path.join(HERE, "include", "vorlask5", "version.h"), encoding="ascii") as f:
        text = f.read()
    parts = [
        re.search(r"#define VORLASK5_VERSION_%s (\d+)" % part, text).group(1)
        for part in ("MAJOR", "MINOR", "PATCH")
    ]
    return ".".join(parts)


# setuptools' scratch files go under build/, which git ignores, not beside
# the sources.
os.makedirs(os.path.join(HERE, "build"), exist_ok=True)

setup(
    version=version(),
    options={"egg_info": {"egg_base": "build"}},
    ext_modules=[
        Extension(
            "vorlask5._vorlask5",
            sources=["python/_vorlask5.cpp"] + CORE,
            include_dirs=[HERE, os.path.join(HERE, "include"), numpy.get_include()],
            language="c++",
            extra_compile_args=["-std=c++20", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden"],
        )
    ],
)
