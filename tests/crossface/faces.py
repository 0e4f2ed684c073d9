"""The faces that the cross-face test drives from Python, one process each:

    faces.py capi LIBRARY              the C API through ctypes
    faces.py python                    the package (on PYTHONPATH)
    faces.py sqlite MODULE             the extension in UTF-8, UTF-16le and UTF-16be databases
    faces.py postgresql BINDIR         the extension, installed in the server of BINDIR,
                                       in a throwaway cluster, through psycopg 3

Requests come on standard input as JSON, [id, function, form, value] each;
the answers go to standard output as JSON: for each route, a list of
[id, "ok", result] or [id, "error", message]. A route is one way a face takes
a value (a type, an encoding, a way of binding); a request that a route
cannot even express (an int beyond 64 bits for an int64_t parameter) is left
out of that route. Results are codes, or lists of the bytes or units of a
text. Forms: int, float, text (a code as text), bytes, units, list (a text
as comma-separated decimal codes).
"""

import ctypes
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

from model import to_str, to_units, utf8_or_cesu


# What a face gives for a text too long for a code, the same words on every face.
WORDS = ("raise", "zero", "null")


class Answers(dict):
    def run(self, route, ident, call):
        try:
            self.setdefault(route, []).append([ident, "ok", call()])
        except Exception as e:  # every failure is an answer of its own
            self.setdefault(route, []).append([ident, "error", f"{type(e).__name__}: {e}"])


def with_words(answers, route, ident, one, sql, *args):
    """An SQL encoder call, whose "{w}" takes the errors argument: by default
    on route, and with each of the three words on "route errors=WORD"."""
    answers.run(route, ident, lambda: one(sql.format(w=""), *args))
    for word in WORDS:
        answers.run(f"{route} errors={word}", ident,
                    lambda: one(sql.format(w=f", '{word}'"), *args))


def is_int64(v):
    return isinstance(v, int) and -(2**63) <= v < 2**63


# --- C API -------------------------------------------------------------------


def capi(requests, path):
    lib = ctypes.CDLL(path)
    c = ctypes
    for name, result, args in (
            ("number5", c.c_int64, [c.c_char_p, c.c_size_t]),
            ("number3", c.c_int64, [c.POINTER(c.c_uint16), c.c_size_t]),
            ("desnumber5", c.c_size_t, [c.c_int64, c.c_char_p]),
            ("desnumber3", c.c_size_t, [c.c_int64, c.POINTER(c.c_uint16)])):
        f = getattr(lib, "vorlask5_" + name)
        f.restype, f.argtypes = result, args
    out5 = ctypes.create_string_buffer(8)
    out3 = (ctypes.c_uint16 * 6)()

    def number3(units):
        array = (ctypes.c_uint16 * max(1, len(units)))(*units)
        return lib.vorlask5_number3(array, len(units))

    def desnumber5(code):
        n = lib.vorlask5_desnumber5(code, out5)
        return list(out5.raw[:n])

    def desnumber3(code):
        return list(out3[: lib.vorlask5_desnumber3(code, out3)])

    calls = {"number5": lambda v: lib.vorlask5_number5(bytes(v), len(v)), "number3": number3,
             "desnumber5": desnumber5, "desnumber3": desnumber3}
    answers = Answers()
    for ident, function, form, value in requests:
        if form in ("bytes", "units") or (form == "int" and is_int64(value)):
            answers.run("C API", ident, lambda: calls[function](value))
    return answers


# --- Python ------------------------------------------------------------------


def python(requests):
    import numpy as np
    import pandas as pd

    import vorlask5

    answers = Answers()
    decoded = {"desnumber5": list, "desnumber3": to_units}
    batch = {"desnumber5": [], "desnumber3": [], "number5": [], "number3": []}
    for ident, function, form, value in requests:
        f = getattr(vorlask5, function)
        if function.startswith("des"):
            if form == "int":
                answers.run("python int", ident, lambda: decoded[function](f(value)))
                if is_int64(value):
                    batch[function].append((ident, value))
            elif form == "float":
                answers.run("python float", ident, lambda: decoded[function](f(value)))
                answers.run("python float64 array", ident,
                            lambda: decoded[function](f(np.array([value]))[0]))
                if np.float32(value) == value or value != value:
                    answers.run("python float32 array", ident, lambda: decoded[function](
                        f(np.array([value], dtype=np.float32))[0]))
            if form == "int" and 0 <= value < 2**64:
                answers.run("python uint64 array", ident, lambda: decoded[function](
                    f(np.array([value], dtype=np.uint64))[0]))
        elif form == "bytes":
            answers.run("python bytes", ident, lambda: f(bytes(value)))
            for word in WORDS:
                answers.run(f"python bytes errors={word}", ident,
                            lambda: f(bytes(value), errors=word))
            batch[function].append((ident, bytes(value)))
        elif form == "units":
            answers.run("python str", ident, lambda: f(to_str(value)))
            for word in WORDS:
                answers.run(f"python str errors={word}", ident,
                            lambda: f(to_str(value), errors=word))
            batch[function].append((ident, value))

    # Whole columns at once: every form must give what the single calls gave.
    for function in ("desnumber5", "desnumber3"):
        idents = [i for i, _ in batch[function]]
        codes = np.array([c for _, c in batch[function]], dtype=np.int64)
        f = getattr(vorlask5, function)
        whole = f(codes)
        column = f(pd.Series(codes, index=np.arange(len(codes))[::-1], name="code"))
        offsets, data = getattr(vorlask5, function + "_buffers")(codes)
        for k, ident in enumerate(idents):
            answers.run("python int64 array", ident, lambda: decoded[function](whole[k]))
            answers.run("python Series", ident, lambda: decoded[function](column.iloc[k]))
            answers.run("python _buffers", ident,
                        lambda: data[offsets[k] : offsets[k + 1]].tolist())
    # The encoders: whole columns under errors="zero", and "null" where the
    # result has a place for NA (a Series); by default, where one text too
    # long refuses the whole call, each text as a column of its own.
    def units_array(texts):
        return np.array([u for t in texts for u in t], dtype=np.uint16)

    forms = {
        "number5": (("python object array", lambda ts, **e: vorlask5.number5(
                        np.array(ts, dtype=object), **e)),
                    ("python _buffers", lambda ts, **e: vorlask5.number5_buffers(
                        np.cumsum([0] + [len(t) for t in ts]), b"".join(ts), **e))),
        "number3": (("python list", lambda ts, **e: vorlask5.number3([to_str(t) for t in ts], **e)),
                    ("python _buffers", lambda ts, **e: vorlask5.number3_buffers(
                        np.cumsum([0] + [len(t) for t in ts]), units_array(ts), **e))),
    }
    for function, routes in forms.items():
        idents = [i for i, _ in batch[function]]
        texts = [t for _, t in batch[function]]
        for route, f in routes:
            whole = f(texts, errors="zero")
            for k, ident in enumerate(idents):
                answers.run(f"{route} errors=zero", ident, lambda: int(whole[k]))
                answers.run(route, ident, lambda: int(f(texts[k : k + 1])[0]))
        series = pd.Series([t if function == "number5" else to_str(t) for t in texts],
                           index=np.arange(len(texts))[::-1], dtype=object)
        for word in ("zero", "null"):
            column = getattr(vorlask5, function)(series, errors=word)
            for k, ident in enumerate(idents):
                answers.run(f"python Series errors={word}", ident,
                            lambda: None if column.iloc[k] is pd.NA else int(column.iloc[k]))
    return answers


# --- SQLite ------------------------------------------------------------------


def sqlite(requests, module):
    import sqlite3

    answers = Answers()
    for encoding, codec in (("UTF-8", "utf-8"), ("UTF-16le", "utf-16-le"),
                            ("UTF-16be", "utf-16-be")):
        db = sqlite3.connect(":memory:", isolation_level=None)
        db.execute(f"PRAGMA encoding = '{encoding}'")
        db.enable_load_extension(True)
        db.load_extension(module)
        db.enable_load_extension(False)

        def one(sql, *args):
            [(value,)] = db.execute(sql, args).fetchall()
            return value

        def text_arg(units):
            """A TEXT of exactly these units in this database (for UTF-8, a lone
            surrogate as the bytes it would have, which are not UTF-8)."""
            if codec == "utf-8":
                return utf8_or_cesu(units)
            return b"".join(u.to_bytes(2, codec[-2:] == "le" and "little" or "big") for u in units)

        def units_of_text(blob):
            if codec == "utf-8":
                return to_units(blob.decode("utf-8"))
            order = "little" if codec.endswith("le") else "big"
            return [int.from_bytes(blob[k : k + 2], order) for k in range(0, len(blob), 2)]

        def encoders(route, ident, sql, *args):
            with_words(answers, route, ident, one, sql, *args)

        def units_list(text):
            return [int(u) for u in text.split(",")] if text else []

        def decoders(route, ident, function, code):
            if function == "desnumber5":
                answers.run(route, ident, lambda: list(one("SELECT vorlask5_desnumber5(?)", code)))
            else:
                answers.run(route, ident, lambda: units_of_text(
                    one("SELECT CAST(vorlask5_desnumber3(?) AS BLOB)", code)))
                answers.run(route + " _units", ident, lambda: units_list(
                    one("SELECT vorlask5_desnumber3_units(?)", code)))

        for ident, function, form, value in requests:
            if function.startswith("des"):
                if form == "int" and is_int64(value):
                    decoders(f"sqlite {encoding} INTEGER", ident, function, value)
                elif form == "float" and value == value:  # SQLite keeps no NaN: it binds NULL
                    decoders(f"sqlite {encoding} REAL", ident, function, value)
                elif form == "text":
                    decoders(f"sqlite {encoding} TEXT", ident, function, value)
            elif form == "list":
                if function == "number3":
                    encoders(f"sqlite {encoding} _units", ident,
                             "SELECT vorlask5_number3_units(?{w})", value)
            elif function == "number5":
                encoders(f"sqlite {encoding} BLOB", ident, "SELECT vorlask5_number5(?{w})",
                         bytes(value))
                try:
                    text = bytes(value).decode("utf-8")
                except UnicodeDecodeError:
                    continue
                # A UTF-16 database changes U+FFFE and U+FFFF on the way in: SQLite's own doing.
                if codec == "utf-8" or not {"\ufffe", "\uffff"} & set(text):
                    encoders(f"sqlite {encoding} TEXT", ident, "SELECT vorlask5_number5(?{w})",
                             text)
            else:
                # A literal: a bound BLOB cast to TEXT is taken as UTF-8 (SQLite's doing).
                encoders(f"sqlite {encoding} TEXT", ident,
                         f"SELECT vorlask5_number3(CAST(x'{text_arg(value).hex()}' AS TEXT){{w}})")
                encoders(f"sqlite {encoding} _units", ident, "SELECT vorlask5_number3_units(?{w})",
                         ",".join(map(str, value)))
        db.close()
    return answers


# --- PostgreSQL ----------------------------------------------------------------


def throwaway_cluster(bindir, run):
    """run(socket_dir) against a new cluster in a temporary folder, listening
    only on a Unix socket there, as the unprivileged user postgres when run as
    root; the server is stopped and the folder removed however run ends."""
    as_user = ["runuser", "-u", "postgres", "--"] if os.getuid() == 0 else []
    tmp = tempfile.mkdtemp(prefix="vorlask5-crossface-pg.", dir="/tmp")
    data = os.path.join(tmp, "data")

    def step(*args):
        done = subprocess.run(as_user + [os.path.join(bindir, args[0]), *args[1:]],
                              capture_output=True, text=True)
        if done.returncode != 0:
            log = os.path.join(tmp, "server.log")
            raise RuntimeError(f"{args[0]}: {done.stdout}{done.stderr}"
                               + (open(log).read() if os.path.exists(log) else ""))

    try:
        os.chmod(tmp, 0o755)
        if as_user:
            shutil.chown(tmp, "postgres", "postgres")
        step("initdb", "-D", data, "-E", "UTF8", "--locale=C", "-A", "trust")
        step("pg_ctl", "-D", data, "-w", "-l", os.path.join(tmp, "server.log"), "-o",
             f"-c listen_addresses='' -c unix_socket_directories='{tmp}' -c port=5432 "
             "-c fsync=off", "start")
        return run(tmp)
    finally:
        if os.path.exists(os.path.join(data, "postmaster.pid")):
            subprocess.run(as_user + [os.path.join(bindir, "pg_ctl"), "-D", data, "-m",
                                      "immediate", "-w", "stop"], capture_output=True)
        shutil.rmtree(tmp, ignore_errors=True)


def postgresql(requests, socket_dir):
    import psycopg

    db = psycopg.connect(host=socket_dir, port=5432, user="postgres", dbname="postgres",
                         autocommit=True)
    db.execute("SET client_encoding = 'UTF8'")
    db.execute("CREATE EXTENSION IF NOT EXISTS vorlask5")
    answers = Answers()

    def one(sql, *args):
        [(value,)] = db.execute(sql, args or None).fetchall()
        return value

    def decoders(route, ident, function, sql_arg, *args):
        if function == "desnumber5":
            answers.run(route, ident, lambda: list(one(f"SELECT vorlask5_desnumber5({sql_arg})",
                                                       *args)))
        else:
            answers.run(route, ident, lambda: to_units(
                one(f"SELECT vorlask5_desnumber3({sql_arg})", *args)))
            answers.run(route + " _units", ident, lambda: list(
                one(f"SELECT vorlask5_desnumber3_units({sql_arg})", *args)))

    def encoders(route, ident, sql, *args):
        with_words(answers, route, ident, one, sql, *args)

    from model import decimal_value

    for ident, function, form, value in requests:
        if function.startswith("des"):
            if form == "int":
                decoders("postgresql bigint", ident, function, "%s::bigint", value)
            elif form == "float":
                decoders("postgresql double precision", ident, function, "%s::double precision",
                         value)
            elif form == "text":
                # (numeric's exponents stop far short of a billion)
                if (decimal_value(value) is not None and not re.search(r"[eE][+-]?[0-9]{5}", value)
                        or value.lower().lstrip("+-") in ("nan", "inf", "infinity")):
                    decoders("postgresql numeric", ident, function, "%s::numeric", Decimal(value))
                if not set(value) & set("'\\\0%"):
                    literal = "'" + value + "'"
                    decoders("postgresql untyped literal", ident, function, literal)
                # psycopg sends a str as a parameter of unknown type: the server
                # picks the function, as for a literal, but binds the value itself.
                if "\0" not in value:  # which no PostgreSQL text holds
                    decoders("postgresql untyped parameter", ident, function, "%s", value)
        elif form == "list":
            continue  # integer[] is no text
        elif function == "number5":
            encoders("postgresql bytea", ident, "SELECT vorlask5_number5(%s::bytea{w})",
                     bytes(value))
        else:
            encoders("postgresql text", ident, "SELECT vorlask5_number3(%s::text{w})",
                     to_str(value))
            encoders("postgresql integer[]", ident,
                     "SELECT vorlask5_number3_units(%s::integer[]{w})", value)
    return answers


def main(argv):
    requests = json.load(sys.stdin)
    face = argv[1]
    if face == "capi":
        answers = capi(requests, argv[2])
    elif face == "python":
        answers = python(requests)
    elif face == "sqlite":
        answers = sqlite(requests, argv[2])
    elif face == "postgresql":
        answers = throwaway_cluster(argv[2], lambda socket_dir: postgresql(requests, socket_dir))
    else:
        sys.exit(__doc__)
    json.dump(answers, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
