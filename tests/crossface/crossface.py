#!/usr/bin/python3
"""Every face against the same answers: the same codes (as integers, as code
text and as floats) and the same texts (bytes, UTF-8 and UTF-16 units,
with code 0, lone surrogates and over-long texts) through the C API, the
command, the Python package, the SQLite extension (UTF-8 and both UTF-16
databases), the PostgreSQL extension (bigint, numeric, double precision,
an untyped literal and an untyped parameter bound by the server), the
32-bit Vorlask5.dll and vorlask5.exe under Wine, the Calc add-in and the
Gnumeric plugin (one workbook each, recalculated headless), the npm package
(BigInt, Number, code text, typed arrays, strings and its batch forms) under
Node, and the DuckDB extension (BIGINT, HUGEINT, DECIMAL, DOUBLE, VARCHAR,
BLOB and the _units forms) in the DuckDB that npm installs, each held
against the slow model in model.py. A face must give the
model's result, or an error where the model has none or where its host type
cannot hold the value. Texts too long for a code go through the faces'
errors word too, each of raise, zero and null where a face takes one.

    crossface.py NATIVE_BUILD [WIN32_BUILD]

Without WIN32_BUILD (a cross build with its Wine prefix made) the DLL and
vorlask5.exe are left out, and said so. One process per face and form, all
at once.
"""

import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import model  # noqa: E402
from model import INT64_MAX, INT64_MIN  # noqa: E402

# Faults still open on main, each as (route pattern, which inputs, the fault).
# A mismatch of a matching route on such an input is listed but does not fail
# the test; a mark that no mismatch needs any more is reported, so that it goes.
KNOWN_FAULTS = []


# Routes whose every error comes from the face itself.
# The npm readCode route is left out: its errors name readCode, which refused.
NAMING = ("python", "sqlite", "postgresql untyped", "npm BigInt", "npm Number", "npm batch",
          "npm Uint", "npm string")
NAMING += ("duckdb",)


# --- Inputs -------------------------------------------------------------------


def boundary_codes():
    codes = {0, 1, -1, INT64_MIN, INT64_MAX, INT64_MIN + 1, INT64_MAX - 1, 2**53 - 1, 2**53,
             2**53 + 1, -(2**53), 655356553565535, 999999999999999, 10000000000000051,
             9000000000000014994, 9000000000000014995, 999999999999999499, 999999999999999500,
             1000000000000000015, 1000000000000000025, 9007199254740993, 123456789012345678}
    for k in range(19):
        for c in (10**k - 1, 10**k, 10**k + 1):
            codes |= {c, -c}
    return codes


def documented_cases():
    """The one table of documented cases (tests/cases/), which the model must
    give back before it judges anything."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "cases"))
    import generate

    return generate.read_table()


def model_misses(cases):
    misses = []
    for c in cases:
        f = getattr(model, c.function)
        if f(c.argument) != c.result:
            misses.append(f"{c.function}({c.argument}) is {c.result}, the model gives "
                          f"{f(c.argument)}")
    return misses


def make_inputs(rng, cases):
    codes = boundary_codes() | {c.code for c in cases}
    for digits in range(1, 20):
        for _ in range(8):
            c = rng.randrange(10 ** (digits - 1), min(10**digits, INT64_MAX + 1))
            codes |= {c, -c}

    byte_texts = [[], [0], [0] * 5, [0, 65], [65, 0], [65, 0, 65], [255] * 5, [10], [65, 13],
                  [92, 120, 52, 49], [44], [0] * 6, [65] * 1000]
    byte_texts += [c.text for c in cases if c.function == "number5" and c.text not in byte_texts]
    for n in range(8):
        for _ in range(12):
            byte_texts.append([rng.choice([0, 1, 9, 10, 13, 92, 127, 128, 255, rng.randrange(256)])
                               for _ in range(n)])
    high, low = 0xD83D, 0xDE00
    unit_texts = [[], [8364], [high, low], [high], [low], [low, high], [high, 65], [65, high],
                  [high, low, 65], [65, high, low], [0xFEFF, 65], [0xFFFE], [65535] * 3, [10],
                  [65, 13], [92], [0xDFFF, 0xD800], [65] * 4, [65] * 1000, [0, 65], [65, 0]]
    unit_texts += [c.text for c in cases if c.function == "number3" and c.text not in unit_texts]
    for n in range(6):
        for _ in range(16):
            unit_texts.append([rng.choice([0, 1, 10, 65, 127, 0x80, 0x7FF, 0x800, 0xD800, 0xDBFF,
                                           0xDC00, 0xDFFF, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF,
                                           rng.randrange(65536)]) for _ in range(n)])
    # The codes of those texts decode to them again.
    codes |= {model.number5(t) for t in byte_texts} | {model.number3(t) for t in unit_texts}

    texts = set()
    for c in codes:
        texts.add(str(c))
    for c in rng.sample(sorted(codes), 150) + [0, 65, -65, 49050051052053, INT64_MAX, INT64_MIN]:
        digits, sign = str(abs(c)), "-" if c < 0 else rng.choice(["", "+"])
        texts |= {sign + digits + ".", sign + digits + ".000", "+" + str(c).lstrip("-"),
                  sign + "." + digits + f"e{len(digits)}", sign + digits[0] + "." + digits[1:]
                  + f"E+{len(digits) - 1}", sign + digits + "0e-1", sign + "000" + digits,
                  sign + digits + "e0", sign + digits + ".5", sign + digits + "e-1"}
    texts |= {"", " 65", "65 ", "\t65", "0x41", "1e", "-", "+", ".", "e5", "1.2.3", "65.5", "1e-1",
              "1e19", "9223372036854775808", "-9223372036854775809", "nan", "NaN", "inf",
              "Infinity", "-inf", "1_000", "\uff16\uff15", "+-65", "--65", "65e+", "1E+15", "-0",
              "+0", "-0.0", ".0", "0.", "0.0e999999999", "1e999999999", "1e-999999999",
              "4.9050051052053E13", "49050051052053.0", "922337203685477580.7e1",
              "65.0000000000000000000000000001", "0000000000000000000000065", "6500e-2",
              "9223372036854775807.0", "9223372036854775807.5", "-9223372036854775808.0",
              "9007199254740993", "123456789012345678", "65\0", "\x0065", "\u0666\u0665",
              "0" * 5000 + "65", "1" + "0" * 3000 + "e-3000", "65" + "0" * 3000 + "e-3000",
              "0." + "0" * 3000 + "1e3001", "1e-3000"}

    # Near-numerals: the grammar's own characters in random order.
    for _ in range(400):
        texts.add("".join(rng.choice("0123456789000+-..eE") for _ in range(rng.randint(1, 12))))

    # Texts as code lists, as the command's --codes and SQLite's _units take them.
    lists = {",".join(map(str, t)) for t in unit_texts + byte_texts if len(t) < 8}
    lists |= {"", ",", "65,", ",65", "65,,66", " 65", "65 ", "+65", "-1", "0x41", "1e1", "65.0",
              "065", "0" * 30 + "65", "255", "256", "65535", "65536", "4294967361",
              "18446744073709551681", "65;66", "\uff16\uff15"}
    for _ in range(200):
        lists.add("".join(rng.choice("0123456789,,, +-") for _ in range(rng.randint(1, 14))))

    floats = {float(c) for c in codes if abs(c) < 2**53}
    floats |= {2.0**53 - 1, 2.0**53, 2.0**53 + 2, -(2.0**53), 2.0**63, -(2.0**63), 1e300, 0.5, 1.5,
               -2.5, 2.0**52 + 0.5, float("nan"), float("inf"), float("-inf"), -0.0, 65000.0}
    ints = sorted(codes) + [2**63, -(2**63) - 1, 2**64, 10**30]

    requests = []
    for function in ("desnumber5", "desnumber3"):
        requests += [(function, "int", c) for c in ints]
        requests += [(function, "float", x) for x in sorted(floats, key=repr)]
        requests += [(function, "text", t) for t in sorted(texts)]
    requests += [("number5", "bytes", t) for t in byte_texts]
    requests += [("number3", "units", t) for t in unit_texts]
    requests += [(f, "list", t) for f in ("number5", "number3") for t in sorted(lists)]
    return [[k, *r] for k, r in enumerate(requests)]


# --- What each route must give --------------------------------------------------

ERROR = "error"
COMMANDS = ("command", "vorlask5.exe")


# A text too long for a code: a route that ends in " errors=WORD" passes one
# of the three words; the other routes take their face's default, an error
# on the faces that start these routes, the C API's 0 elsewhere.
RAISE_BY_DEFAULT = ("sqlite", "npm", "postgresql")
RAISE_BY_DEFAULT += ("python",)
RAISE_BY_DEFAULT += ("calc", "gnumeric")  # an error value, so that it is seen
RAISE_BY_DEFAULT += COMMANDS
RAISE_BY_DEFAULT += ("duckdb",)
TOO_LONG = {"raise": ERROR, "zero": 0, "null": None}


def errors_word(route):
    """The errors word of a route, and the route without it."""
    m = re.fullmatch(r"(.*) errors=(raise|zero|null)", route)
    if m:
        return m.group(2), m.group(1)
    return ("raise" if route.startswith(RAISE_BY_DEFAULT) else "zero"), route


def expected(route, function, form, value):
    """The model's result for this route, or ERROR."""
    word, route = errors_word(route)
    if function.startswith("des"):
        if form == "int":
            code = model.code_of_int(value)
        elif form == "float":
            code = model.code_of_float(value)
        else:
            code = model.code_of_text(value)
        if code is None:
            return ERROR
        text = (model.desnumber5 if function == "desnumber5" else model.desnumber3)(code)
        raw_command = route.endswith(" raw") and route.startswith(COMMANDS)
        if raw_command and (10 in text or 13 in text):
            return ERROR  # a line break would split the output line
        if function == "desnumber3" and not route.endswith("_units"):
            # SQLite's and PostgreSQL's TEXT hold no lone surrogate (SQLite reads
            # every TEXT as Unicode, whatever its encoding); PostgreSQL's no U+0000.
            # DuckDB's VARCHAR holds U+0000 but no lone surrogate either.
            if model.lone_surrogates(text) and route.startswith(("sqlite", "postgresql", "duckdb")):
                return ERROR
            if 0 in text and route.startswith("postgresql"):
                return ERROR
            if raw_command:
                return model.with_replacement(text)  # the documented replacement, with a warning
        return text
    utf8_host = route in ("sqlite UTF-8 TEXT", "postgresql text") or (
        route.endswith(" raw") and route.startswith(COMMANDS))
    if form == "list":
        value = model.units_of_list(value, 255 if function == "number5" else 65535)
        if value is None:
            return ERROR
    elif function == "number3" and utf8_host:
        if model.lone_surrogates(value) or (0 in value and route == "postgresql text"):
            return ERROR
    if len(value) > (5 if function == "number5" else 3):
        return TOO_LONG[word]
    return (model.number5 if function == "number5" else model.number3)(value)


# --- The faces run here: the command and the DLL --------------------------------


def escape5(data):
    out = ""
    for b in data:
        c = chr(b)
        out += ({"\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}.get(c)
                or (c if 0x20 <= b < 0x7F else f"\\x{b:02X}"))
    return out.encode()


def escape3(units):
    out, k = "", 0
    while k < len(units):
        u = units[k]
        if 0xD800 <= u <= 0xDBFF and k + 1 < len(units) and 0xDC00 <= units[k + 1] <= 0xDFFF:
            out += model.to_str(units[k : k + 2])
            k += 2
            continue
        c = chr(u)
        if c in "\\\n\r\t":
            out += {"\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}[c]
        elif u < 0x20 or 0x7F <= u <= 0x9F or 0xD800 <= u <= 0xDFFF:  # as the library writes
            out += f"\\u{u:04X}"
        else:
            out += c
        k += 1
    return out.encode("utf-8")


def unescape(line, wide):
    """Bytes (or units) of the command's escape form; raises on a malformed one."""
    s = line.decode("utf-8") if wide else line.decode("latin-1")
    out, k = [], 0
    while k < len(s):
        if s[k] != "\\":
            out += model.to_units(s[k]) if wide else [ord(s[k])]
            k += 1
            continue
        e = s[k + 1 : k + 2]
        if e in ("\\", "n", "r", "t"):
            out.append(ord({"\\": "\\", "n": "\n", "r": "\r", "t": "\t"}[e]))
            k += 2
        elif e == "x" and not wide:
            out.append(int(s[k + 2 : k + 4], 16))
            k += 4
        elif e == "u" and wide:
            out.append(int(s[k + 2 : k + 6], 16))
            k += 6
        else:
            raise ValueError(f"malformed escape in {line!r}")
    return out


def run_program(args, **options):
    """subprocess.run, with one more try when Wine's server drops its client
    ("wine client error: ... Connection reset by peer"), which now and then
    happens whatever the program does."""
    done = subprocess.run(args, **options)
    if re.search(rb"^wine client error", done.stderr, re.M):
        done = subprocess.run(args, **options)
    return done


def run_command(command, function, form, word, items):
    """Runs the command once over all items (id, input line, reader of an
    output line), with --errors=WORD unless word is None; an item is an
    error when its line is reported as bad."""
    args = command + [function] + ([f"--{form}"] if form != "raw" else [])
    args += [f"--errors={word}"] if word else []
    data = b"".join(line + b"\n" for _, line, _ in items)
    done = run_program(args, input=data, capture_output=True, timeout=120)
    lines = done.stdout.split(b"\n")
    bad = {int(n) for n in re.findall(rb"^vorlask5: line (\d+): (?!warning:)", done.stderr, re.M)}
    if len(lines) != len(items) + 1 or lines[-1] != b"":
        raise RuntimeError(f"{' '.join(args)}: {len(lines) - 1} output lines for {len(items)} "
                           f"inputs; standard error: {done.stderr[-2000:]!r}")
    answers = []
    for k, (ident, _, read) in enumerate(items):
        if k + 1 in bad:
            answers.append([ident, "error", "reported as a bad line"])
        else:
            try:
                answers.append([ident, "ok", read(lines[k])])
            except Exception as e:  # an output that is not of the form asked for
                answers.append([ident, "unreadable", f"{lines[k]!r}: {e}"])
    return answers


def command_face(requests, command, name):
    """The command (a list: the program, or the runner and the program) in
    every text form, one process for each function and form, all at once."""
    def codes_list(line):
        return [int(x) for x in line.split(b",")] if line else []

    def utf8_units(line):
        return model.to_units(line.decode("utf-8"))

    jobs = {}
    for form in ("codes", "escape", "raw"):
        for function in ("desnumber5", "desnumber3"):
            read = {"codes": codes_list, "escape": lambda l, w=function == "desnumber3":
                    unescape(l, w), "raw": list if function == "desnumber5" else utf8_units}[form]
            jobs[(function, form, None)] = [(i, v.encode("utf-8"), read)
                                            for i, f, kind, v in requests if f == function and kind == "text"]
        for function, kind in (("number5", "bytes"), ("number3", "units")):
            items = []
            for i, f, k, v in requests:
                if f != function or (k == "list" and form != "codes"):
                    continue
                if k == "list":
                    line = v.encode()
                elif form == "codes":
                    line = ",".join(map(str, v)).encode()
                elif form == "escape":
                    line = escape5(v) if kind == "bytes" else escape3(v)
                elif 10 in v or 13 in v:
                    continue  # a raw line cannot hold a line break
                else:
                    line = bytes(v) if kind == "bytes" else model.utf8_or_cesu(v)
                items.append((i, line, int))
            jobs[(function, form, None)] = items
            # The errors words: null gives an empty line, the model's None.
            jobs[(function, form, "zero")] = items
            jobs[(function, form, "null")] = [(i, line, lambda l: int(l) if l else None)
                                              for i, line, _ in items]
    answers = {}
    with concurrent.futures.ThreadPoolExecutor(min(len(jobs), 8)) as pool:
        runs = {key: pool.submit(run_command, command, *key, items) for key, items in jobs.items()}
        for (function, form, word), run in runs.items():
            route = f"{name} {'raw' if form == 'raw' else '--' + form}"
            route += f" errors={word}" if word else ""
            answers.setdefault(route, []).extend(run.result())
    return answers


def dll_face(requests, win32):
    lines, idents = [], []
    for i, function, form, value in requests:
        if form == "int" and INT64_MIN <= value <= INT64_MAX:
            lines.append(("d5 " if function == "desnumber5" else "d3 ") + str(value))
        elif form == "list":
            continue
        elif function == "number5":
            lines.append("n5 " + bytes(value).hex())
        elif function == "number3" and 0 not in value:  # a zero-terminated text holds no unit 0
            lines.append("n3 " + ",".join(map(str, value)))
        else:
            continue
        idents.append((i, function))
    bin_dir = os.path.join(win32, "bin")
    done = run_program(["sh", os.path.join(win32, "wine-run.sh"), "crossface_dll_driver.exe",
                        "Vorlask5.dll"], input="".join(x + "\n" for x in lines).encode(),
                       capture_output=True, cwd=bin_dir, timeout=120)
    out = done.stdout.decode().replace("\r\n", "\n").split("\n")
    if done.returncode != 0 or len(out) != len(lines) + 1:
        raise RuntimeError(f"the DLL driver under Wine: status {done.returncode}, "
                           f"{len(out) - 1} answers for {len(lines)}: {done.stderr[-2000:]!r}")
    answers = []
    for (i, function), line in zip(idents, out):
        if function.startswith("des"):
            answers.append([i, "ok", [int(x) for x in line.split(",")]])
        else:
            x = float(line)
            answers.append([i, "ok", int(x)] if x == int(x) else [i, "unreadable", line])
    return {"Vorlask5.dll under Wine": answers}


# --- The faces run by faces.py ----------------------------------------------------


def python_faces(face, requests, *args, env=None):
    done = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "faces.py"), face, *args],
                          input=json.dumps(requests).encode(), capture_output=True, env=env,
                          timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"faces.py {face}: status {done.returncode}: "
                           f"{done.stderr.decode(errors='replace')[-3000:]}")
    return json.loads(done.stdout)


def node_face(script, args, requests):
    """A face driven by a Node script of this folder: ints and floats go as
    decimal strings, and codes come back as them."""
    sent = [[i, f, form, str(v) if form in ("int", "float") else v] for i, f, form, v in requests]
    done = subprocess.run(["node", os.path.join(HERE, script), *args], input=json.dumps(sent),
                          capture_output=True, text=True, check=False, timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"{script}: status {done.returncode}: {done.stderr.strip()[-2000:]}")
    answers = json.loads(done.stdout)
    for rows in answers.values():
        for row in rows:
            if row[1] == "ok" and isinstance(row[2], str):
                row[2] = int(row[2])  # a code
    return answers


def npm_face(requests, native):
    """The npm package under Node, over the WebAssembly module (npm_face.mjs)."""
    package = os.path.join(native, "npm", "vorlask5", "src", "index.js")
    return node_face("npm_face.mjs", [package], requests)


def duckdb_face(requests, native):
    """The DuckDB extension in the DuckDB that the build's tests installed
    from npm (duckdb_face.mjs)."""
    return node_face("duckdb_face.mjs", [os.path.join(native, "duckdb", "node"),
                                         os.path.join(native, "duckdb", "vorlask5.duckdb_extension")],
                     requests)


def postgresql_face(requests, native):
    """This build's extension installed into the server's folders for the run
    (postgresql/tests/with-extension.sh, which takes the machine-wide lock and
    puts back what was there), in a throwaway cluster of faces.py's."""
    # The server the build made its extension for, as its CMake cache names it.
    pg_config = "pg_config"
    with open(os.path.join(native, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("VORLASK5_PG_CONFIG:"):
                pg_config = line.split("=", 1)[1].strip()
    bindir = subprocess.run([pg_config, "--bindir"], capture_output=True, text=True,
                            check=True).stdout.strip()
    face = ["/usr/bin/python3", os.path.join(HERE, "faces.py"), "postgresql", bindir]
    src = os.path.join(ROOT, "postgresql")
    command = [os.path.join(src, "tests", "with-extension.sh"), pg_config,
               os.path.join(native, "postgresql")] + face
    done = subprocess.run(command, input=json.dumps(requests).encode(), capture_output=True,
                          timeout=300)
    if done.returncode != 0:
        raise RuntimeError(f"the PostgreSQL face: status {done.returncode}: "
                           f"{done.stdout.decode(errors='replace')[-1000:]}"
                           f"{done.stderr.decode(errors='replace')[-3000:]}")
    return json.loads(done.stdout)


def model_version():
    done = subprocess.run(["cmake", "-P", os.path.join(ROOT, "cmake", "version.cmake")],
                          capture_output=True, text=True, check=True)
    return done.stdout.strip()


# --- Comparing ----------------------------------------------------------------------


def show(value):
    text = repr(value)
    return text if len(text) < 70 else text[:60] + f"... ({len(value)} long)"


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    native = os.path.abspath(argv[1])
    win32 = os.path.abspath(argv[2]) if len(argv) == 3 else None
    cases = documented_cases()
    misses = model_misses(cases)
    if misses:
        print("FAIL the model misses documented cases:\n    " + "\n    ".join(misses))
        return 1
    # One fixed draw, so that a failure comes back; VORLASK5_CROSSFACE_SEED draws others.
    requests = make_inputs(random.Random(int(os.environ.get("VORLASK5_CROSSFACE_SEED", "14"))),
                           cases)
    by_id = {r[0]: r for r in requests}
    env = dict(os.environ, PYTHONPATH=os.path.join(native, "python"), PYTHONDONTWRITEBYTECODE="1")

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        runs = {
            "C API": pool.submit(python_faces, "capi", requests,
                                 os.path.join(native, "libvorlask5.so")),
            "command": pool.submit(command_face, requests,
                                   [os.path.join(native, "tools", "vorlask5")], "command"),
            "Python": pool.submit(python_faces, "python", requests, env=env),
            "SQLite": pool.submit(python_faces, "sqlite", requests,
                                  os.path.join(native, "sqlite", "vorlask5")),
            "PostgreSQL": pool.submit(postgresql_face, requests, native),
        }
        if os.path.exists(os.path.join(native, "npm", "vorlask5", "src", "wasm.js")):
            runs["npm"] = pool.submit(npm_face, requests, native)
        else:
            print("the npm package is left out: not built (needs node and clang's wasm32 target)")
        # The spreadsheets, through a workbook made from these requests.
        sys.path.insert(0, os.path.join(ROOT, "spreadsheets", "tests"))
        import crossface_face

        oxt = os.path.join(native, "spreadsheets", f"vorlask5-{model_version()}.oxt")
        runs["spreadsheets"] = pool.submit(
            crossface_face.spreadsheet_faces, requests, oxt if os.path.exists(oxt) else None,
            os.path.join(native, "spreadsheets", "gnumeric"), env)
        if os.path.exists(os.path.join(native, "duckdb", "node", "node_modules", "@duckdb")):
            runs["DuckDB"] = pool.submit(duckdb_face, requests, native)
        else:
            print("the DuckDB extension is left out: its tests' DuckDB is not installed (needs npm)")
        if win32:
            runs["Vorlask5.dll"] = pool.submit(dll_face, requests, win32)
            runs["vorlask5.exe"] = pool.submit(command_face, requests, [
                "sh", os.path.join(win32, "wine-run.sh"), os.path.join(win32, "bin", "vorlask5.exe")],
                "vorlask5.exe under Wine")
        else:
            print("the 32-bit DLL and vorlask5.exe are left out: no Windows build given")
        answers, broken = {}, []
        for face, run in runs.items():
            try:
                answers.update(run.result())
            except Exception as e:  # a face that did not run at all fails the test
                broken.append(f"{face}: {e}")

    failures, known, used_marks = 0, 0, set()
    for route in sorted(answers):
        wrong = []
        for ident, status, got in answers[route]:
            _, function, form, value = by_id[ident]
            want = expected(route, function, form, value)
            if (status == "error") == (want == ERROR) and (want == ERROR or got == want):
                # The face's own errors name the function (those of a host's
                # cast before the call, such as '...'::bigint, cannot).
                if status != "error" or function in got or not route.startswith(NAMING):
                    continue
                status = "error that does not name the function:"
            marks = [k for k, (pattern, which, _) in enumerate(KNOWN_FAULTS)
                     if re.search(pattern, route) and which(function, form, value)]
            used_marks.update(marks)
            wrong.append((bool(marks), function, form, value, want, status, got))
        bad = [w for w in wrong if not w[0]]
        failures += len(bad)
        known += len(wrong) - len(bad)
        print(f"{'FAIL' if bad else 'ok  '} {route}: {len(answers[route])} values"
              + (f", {len(bad)} wrong" if bad else "")
              + (f", {len(wrong) - len(bad)} known faults" if len(wrong) > len(bad) else ""))
        for is_known, function, form, value, want, status, got in bad[:8] + (wrong[:2] if not bad else []):
            got_text = show(got) if status == "ok" else " ".join(str(got).split())[:160]
            print(f"    {'(known) ' if is_known else ''}{function} of {form} {show(value)}: "
                  f"wants {show(want)}, got {status} {got_text}")
    for k, (pattern, _, fault) in enumerate(KNOWN_FAULTS):
        if k not in used_marks:
            print(f"NOTE: the known fault '{fault}' ({pattern}) shows no more: remove its mark")
    for b in broken:
        print(f"FAIL {b}")
    print(f"{len(requests)} inputs, {sum(len(a) for a in answers.values())} answers over "
          f"{len(answers)} routes: {failures} wrong, {known} known faults")
    return 1 if failures or broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
