#!/usr/bin/env python3
"""Lays out the Calc extension and packs it.

    make_oxt.py OUT RDB VERSION [--package DIR]

OUT is the .oxt to write, or, for a name without that ending, a folder to
lay it out in unpacked (as Debian installs bundled extensions). RDB is the
type library unoidl-write made. With --package DIR (a built vorlask5 package
folder) the extension carries it, with its compiled module, for the Python
it was built for; without, it uses the vorlask5 package installed beside
LibreOffice's Python (python3-vorlask5 on Debian). The zip is the same bytes
for the same inputs: fixed times, sorted names.
"""

import argparse
import os
import shutil
import sys
import sysconfig
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def files(rdb, version, package):
    """(name in the extension, bytes) of every file."""
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    if package:
        platform = sysconfig.get_platform().replace("-", "_")  # linux_x86_64
        python = f"CPython {sys.version_info.major}.{sys.version_info.minor}"
        where = (f"This build carries the vorlask5 package compiled for {python} on "
                 f"{platform.replace('_', '-', 1)}: it works in a LibreOffice whose Python is "
                 f"{python} with numpy, such as Debian 12's (python3-uno, python3-numpy).")
    else:
        platform = "all"
        where = ("This build uses the vorlask5 package installed for LibreOffice's Python "
                 "(on Debian, python3-vorlask5).")
    description = read(os.path.join(HERE, "description.xml.in")).decode()
    text = read(os.path.join(HERE, "description-en.txt.in")).decode()
    out = {
        "META-INF/manifest.xml": read(os.path.join(HERE, "manifest.xml")),
        "description.xml": description.replace("@VERSION@", version)
        .replace("@PLATFORM@", platform).encode(),
        "description-en.txt": text.replace("@WHERE@", where).encode(),
        "Vorlask5.rdb": read(rdb),
        "Vorlask5.xcu": read(os.path.join(HERE, "Vorlask5.xcu")),
        "vorlask5_calc.py": read(os.path.join(HERE, "vorlask5_calc.py")),
    }
    if package:
        # The extension's pythonpath/ is on Python's path while it is installed.
        for name in sorted(os.listdir(package)):
            if name.endswith((".py", ".so", ".pyi")) or name == "py.typed":
                out[f"pythonpath/vorlask5/{name}"] = read(os.path.join(package, name))
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("rdb")
    parser.add_argument("version")
    parser.add_argument("--package")
    args = parser.parse_args(argv)
    content = files(args.rdb, args.version, args.package)
    if args.out.endswith(".oxt"):
        temporary = args.out + ".part"
        with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as z:
            for name in sorted(content):
                info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = (0o755 if name.endswith(".so") else 0o644) << 16
                z.writestr(info, content[name])
        os.replace(temporary, args.out)
    else:
        shutil.rmtree(args.out, ignore_errors=True)
        for name, data in content.items():
            path = os.path.join(args.out, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
