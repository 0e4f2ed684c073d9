#!/usr/bin/env python3
"""Makes every face's case list from the one table of documented cases.

    generate.py OUT          writes into OUT: cases.h (native and Windows
                             tests), documented_cases.py (Python tests),
                             sqlite/cases.sql and .out, postgresql/cases.sql
                             and .out, duckdb/cases.sql
    generate.py --check      whether the checked-in PostgreSQL case script and
                             its expected output are what the table makes
    generate.py --update     rewrites those two checked-in files

The PostgreSQL pair stays checked in because pg_regress (also through PGXS)
reads its scripts and expected outputs from the source tree. Only the
standard library is used, so any Python 3 runs it.
"""

import difflib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TABLE = os.path.join(HERE, "documented.txt")
CHECKED_IN = {
    "postgresql/cases.sql": os.path.join(ROOT, "postgresql", "sql", "cases.sql"),
    "postgresql/cases.out": os.path.join(ROOT, "postgresql", "expected", "cases.out"),
}
FUNCTIONS = ("number5", "number3", "desnumber5", "desnumber3")
MADE_FROM = "Made by tests/cases/generate.py from tests/cases/documented.txt: edit those."


class Case:
    def __init__(self, function, argument, result, note, quoted):
        self.function, self.argument, self.result, self.note = function, argument, result, note
        self.quoted = quoted  # positions of the text written as quoted characters

    @property
    def encodes(self):
        return self.function.startswith("number")

    @property
    def wide(self):
        return self.function.endswith("3")

    @property
    def text(self):
        """The units (or bytes) of the case's text."""
        return self.argument if self.encodes else self.result

    @property
    def code(self):
        return self.result if self.encodes else self.argument


def fail(line, message):
    sys.exit(f"{TABLE}:{line}: {message}")


def parse_text(field, limit, line):
    """The units of a text, and the positions written as quoted characters."""
    units, quoted = [], set()
    for piece in re.findall(r'"[^"]*"|\S+', field):
        if piece.startswith('"'):
            body = piece[1:-1]
            if not body or any(not " " <= c <= "~" or c in '\\|"' for c in body):
                fail(line, f"a quoted piece is printable ASCII without \\, | or \": {piece}")
            quoted.update(range(len(units), len(units) + len(body)))
            units += [ord(c) for c in body]
        elif re.fullmatch(r"[0-9]+", piece) and int(piece) <= limit:
            units.append(int(piece))
        else:
            fail(line, f"not a character code from 0 to {limit}: {piece}")
    return units, quoted


def parse_code(field, line):
    if not re.fullmatch(r"-?[0-9]+", field) or not -(2**63) <= int(field) < 2**63:
        fail(line, f"not a 64-bit code: {field!r}")
    return int(field)


def read_table(path=TABLE):
    cases = []
    with open(path, encoding="utf-8") as f:
        for line, raw in enumerate(f, 1):
            if not raw.strip() or raw.lstrip().startswith("#"):
                continue
            fields = [x.strip() for x in raw.rstrip("\n").split("|", 3)]
            if len(fields) < 3 or fields[0] not in FUNCTIONS:
                fail(line, "expected FUNCTION | ARGUMENT | RESULT [| NOTE]")
            function, argument, result = fields[:3]
            note = fields[3] if len(fields) > 3 else ""
            limit = 65535 if function.endswith("3") else 255
            if function.startswith("number"):
                text, quoted = parse_text(argument, limit, line)
                c = Case(function, text, parse_code(result, line), note, quoted)
                if c.wide and 0 in c.text:
                    fail(line, "a number3 text holds no unit 0")
            else:
                text, quoted = parse_text(result, limit, line)
                c = Case(function, parse_code(argument, line), text, note, quoted)
            cases.append(c)
    return cases


def of(cases, function):
    return [c for c in cases if c.function == function]


def lone_surrogate(units):
    try:
        python_str(units).encode("utf-8")
        return False
    except UnicodeEncodeError:  # only a lone surrogate has no UTF-8
        return True


def utf16_bytes(units):
    return b"".join(u.to_bytes(2, "little") for u in units)


def python_str(units):
    return utf16_bytes(units).decode("utf-16-le", "surrogatepass")


def code_points(units):
    """Code points of units without lone surrogates (pairs joined)."""
    return [ord(c) for c in python_str(units)]


def utf8(units):
    return python_str(units).encode("utf-8")


def printable(units):
    return all(0x20 <= u <= 0x7E and chr(u) not in "'\\" for u in units)


# --- C++ -------------------------------------------------------------------


def cpp_text(c):
    return "{" + ", ".join(f"'{chr(u)}'" if k in c.quoted else str(u)
                           for k, u in enumerate(c.text)) + "}"


def cpp_code(code):
    return {-(2**63): "kMin", 2**63 - 1: "kMax"}.get(code, str(code))


def cpp_header(cases):
    out = ["// The documented cases of the four conversions, for the native tests and",
           "// the DLL's tests under Wine. number3 texts hold no unit 0, which would end",
           "// a zero-terminated text.",
           "// Made by tests/cases/generate.py from tests/cases/documented.txt: edit those.",
           "#ifndef VORLASK5_TESTS_CASES_H", "#define VORLASK5_TESTS_CASES_H", "",
           "#include <cstdint>", "#include <vector>", "", "namespace cases {",
           "", "using Codes = std::vector<unsigned>;", "",
           "struct Encode {", "  Codes text;", "  std::int64_t code;", "};", "",
           "struct Decode {", "  std::int64_t code;", "  Codes text;", "};", "",
           "inline constexpr std::int64_t kMin = INT64_MIN;",
           "inline constexpr std::int64_t kMax = INT64_MAX;"]
    for function in FUNCTIONS:
        kind = "Encode" if function.startswith("number") else "Decode"
        out += ["", f"inline const {kind} k{function[0].upper()}{function[1:]}[] = {{"]
        for c in of(cases, function):
            if c.note:
                out.append(f"    // {c.note}")
            text = cpp_text(c)
            pair = (text, cpp_code(c.code)) if c.encodes else (cpp_code(c.code), text)
            out.append(f"    {{{pair[0]}, {pair[1]}}},")
        out.append("};")
    out += ["", "} // namespace cases", "", "#endif", ""]
    return "\n".join(out)


# --- Python ----------------------------------------------------------------


def python_module(cases):
    out = [f'"""The documented cases as (function, argument, result). {MADE_FROM}"""', "",
           "CASES = ["]
    for c in cases:
        text = python_str(c.text) if c.wide else bytes(c.text)
        pair = (text, c.code) if c.encodes else (c.code, text)
        note = f"  # {c.note}" if c.note else ""
        out.append(f"    ({c.function!r}, {pair[0]!r}, {pair[1]!r}),{note}")
    out += ["]", ""]
    return "\n".join(out)


# --- SQLite ----------------------------------------------------------------


def sqlite_blob(data):
    return "X'" + data.hex().upper() + "'"


def sqlite_units(units):
    return "'" + ",".join(map(str, units)) + "'"


def sqlite_text(units):
    """A TEXT literal of the units, or NULL where a TEXT cannot be made of them here."""
    if 0 in units or lone_surrogate(units):
        return "NULL"
    if printable(units):
        return "'" + "".join(map(chr, units)) + "'"
    return "char(" + ", ".join(map(str, code_points(units))) + ")"


SQLITE_QUERY = """
.mode list
.separator " | "
.headers on
SELECT op, quote(arg) AS arg, quote(got) AS got, got IS expected AS ok,
       CASE WHEN op = 'number3' AND text IS NOT NULL THEN vorlask5_number3(text, 'zero') IS expected
            WHEN op = 'desnumber3' AND text IS NOT NULL
            THEN CAST(vorlask5_desnumber3(arg) AS BLOB) IS text END AS text_ok
FROM (SELECT *, CASE op WHEN 'number5' THEN vorlask5_number5(arg, 'zero')
                        WHEN 'number3' THEN vorlask5_number3_units(arg, 'zero')
                        WHEN 'desnumber5' THEN vorlask5_desnumber5(arg)
                        WHEN 'desnumber3' THEN vorlask5_desnumber3_units(arg) END AS got
      FROM cases);
.headers off
SELECT 'failed: ' || count(*) FROM (
  SELECT * FROM cases WHERE CASE op WHEN 'number5' THEN vorlask5_number5(arg, 'zero')
                                    WHEN 'number3' THEN vorlask5_number3_units(arg, 'zero')
                                    WHEN 'desnumber5' THEN vorlask5_desnumber5(arg)
                                    WHEN 'desnumber3' THEN vorlask5_desnumber3_units(arg) END
                            IS NOT expected
     OR (op = 'number3' AND text IS NOT NULL AND vorlask5_number3(text, 'zero') IS NOT expected)
     OR (op = 'desnumber3' AND text IS NOT NULL
         AND CAST(vorlask5_desnumber3(arg) AS BLOB) IS NOT text));
"""


def sqlite_row(c):
    """(arg, expected, text) as SQLite literals."""
    if c.function == "number5":
        return sqlite_blob(bytes(c.text)), str(c.code), "NULL"
    if c.function == "number3":
        return sqlite_units(c.text), str(c.code), sqlite_text(c.text)
    if c.function == "desnumber5":
        return str(c.code), sqlite_blob(bytes(c.text)), "NULL"
    text = "NULL" if lone_surrogate(c.text) else sqlite_blob(utf8(c.text))
    return str(c.code), sqlite_units(c.text), text


def sqlite_script(cases):
    rows = [f"  ('{c.function}', {', '.join(sqlite_row(c))})" for c in cases]
    return "\n".join([
        "-- The documented cases of the four conversions, as one table.",
        f"-- {MADE_FROM}",
        "-- number3 rows: arg is the units, text the same units as TEXT (NULL where a",
        "-- unit 0 or a lone surrogate would be in it). desnumber3 rows: text is the",
        "-- result as UTF-8 (NULL where it holds a lone surrogate). The encoders take",
        "-- 'zero', under which a text too long for a code gives the C API's 0.",
        "CREATE TABLE cases(op TEXT, arg, expected, text);",
        "INSERT INTO cases VALUES",
        ",\n".join(rows) + ";",
    ]) + "\n" + SQLITE_QUERY


def sqlite_output(cases):
    out = ["op | arg | got | ok | text_ok"]
    for c in cases:
        arg, expected, text = sqlite_row(c)
        text_ok = "1" if c.wide and text != "NULL" else ""
        out.append(f"{c.function} | {arg} | {expected} | 1 | {text_ok}")
    out += ["failed: 0", ""]
    return "\n".join(out)


# --- PostgreSQL ------------------------------------------------------------


def pg_text(units):
    """A text literal of the units, or NULL where text cannot hold them."""
    if 0 in units or lone_surrogate(units):
        return "NULL"
    if printable(units):
        return "'" + "".join(map(chr, units)) + "'"
    return "U&'" + "".join(f"\\{p:04X}" if p <= 0xFFFF else f"\\+{p:06X}"
                           for p in code_points(units)) + "'"


def pg_row(c):
    """(arg, expected, txt) as the text values the table holds, and txt's literal."""
    array = "{" + ",".join(map(str, c.text)) + "}"
    if c.function == "number5":
        # bytea input: plain characters as they are, or \x and hex digits.
        shown = "".join(map(chr, c.text)) if printable(c.text) else "\\x" + bytes(c.text).hex()
        return shown, str(c.code), "NULL"
    if c.function == "number3":
        return array, str(c.code), pg_text(c.text)
    if c.function == "desnumber5":
        return str(c.code), "\\x" + bytes(c.text).hex(), "NULL"
    return str(c.code), array, pg_text(c.text)


PG_QUERY = """SELECT op, arg, got, got = expected AS ok, text_ok
FROM (SELECT op, arg, expected,
             CASE op WHEN 'number5' THEN vorlask5_number5(arg::bytea, 'zero')::text
                     WHEN 'number3' THEN vorlask5_number3_units(arg::integer[], 'zero')::text
                     WHEN 'desnumber5' THEN vorlask5_desnumber5(arg::bigint)::text
                     WHEN 'desnumber3' THEN vorlask5_desnumber3_units(arg::bigint)::text END AS got,
             CASE WHEN txt IS NULL THEN NULL
                  WHEN op = 'number3' THEN vorlask5_number3(txt, 'zero')::text = expected
                  WHEN op = 'desnumber3' THEN vorlask5_desnumber3(arg::bigint) = txt END AS text_ok
      FROM cases) AS results;
"""


def pg_script(cases):
    rows = []
    for c in cases:
        arg, expected, txt = pg_row(c)
        rows.append(f"  ('{c.function}', '{arg}', '{expected}', {txt})")
    return "\n".join([
        "-- The documented cases of the four conversions, as one table.",
        f"-- {MADE_FROM}",
        "-- number3 rows: arg is the units, txt the same text (NULL where text cannot",
        "-- hold it). desnumber3 rows: expected is the units, txt the text. The",
        "-- encoders take 'zero', under which a text too long gives the C API's 0.",
        "SET client_min_messages = warning;",
        "SET client_encoding = 'UTF8';",
        "CREATE EXTENSION IF NOT EXISTS vorlask5;",
        "CREATE TABLE cases (op text, arg text, expected text, txt text);",
        "INSERT INTO cases VALUES",
        ",\n".join(rows) + ";",
    ]) + "\n" + PG_QUERY


def psql_table(header, rows):
    """psql's aligned output of text columns, as pg_regress records it."""
    widths = [max([len(h)] + [len(r[k]) for r in rows]) for k, h in enumerate(header)]
    centred = []
    for h, w in zip(header, widths):
        left = (w - len(h)) // 2
        centred.append(" " + " " * left + h + " " * (w - len(h) - left) + " ")
    out = ["|".join(centred), "+".join("-" * (w + 2) for w in widths)]
    for r in rows:
        cells = [" " + v.ljust(w) + " " for v, w in zip(r[:-1], widths)]
        out.append("|".join(cells + [" " + r[-1]]))
    out.append(f"({len(rows)} rows)")
    return "\n".join(out) + "\n\n"


def pg_output(cases):
    rows = []
    for c in cases:
        arg, expected, txt = pg_row(c)
        rows.append([c.function, arg, expected, "t", "" if txt == "NULL" else "t"])
    return pg_script(cases) + psql_table(["op", "arg", "got", "ok", "text_ok"], rows)


# --- DuckDB ----------------------------------------------------------------


def duckdb_text(units):
    """A VARCHAR expression of the units, or NULL where a VARCHAR cannot hold them."""
    if lone_surrogate(units):
        return "NULL"
    if not units:
        return "''"
    if printable(units):
        return "'" + "".join(map(chr, units)) + "'"
    return " || ".join(f"chr({p})" for p in code_points(units))


def duckdb_row(c):
    """(arg, expected, txt): byte texts in hex, wide texts as code lists,
    codes in decimal, and txt the case's text as a VARCHAR expression."""
    units = ",".join(map(str, c.text))
    if c.function == "number5":
        return bytes(c.text).hex().upper(), str(c.code), "NULL"
    if c.function == "number3":
        return units, str(c.code), duckdb_text(c.text)
    if c.function == "desnumber5":
        return str(c.code), bytes(c.text).hex().upper(), "NULL"
    return str(c.code), units, duckdb_text(c.text)


# Each case's result through the BLOB and code-list forms (got, beside
# expected), and through VARCHAR where one holds the text (text_ok). The
# documented over-long texts give the C API's 0, which is 'zero'.
DUCKDB_QUERY = """SELECT op, arg, expected, got, got IS NOT DISTINCT FROM expected AS ok, text_ok
FROM (SELECT *,
        CASE op WHEN 'number5' THEN CAST(vorlask5_number5(unhex(arg), 'zero') AS VARCHAR)
                WHEN 'number3' THEN CAST(vorlask5_number3_units(arg, 'zero') AS VARCHAR)
                WHEN 'desnumber5' THEN hex(vorlask5_desnumber5(CAST(arg AS BIGINT)))
                WHEN 'desnumber3' THEN vorlask5_desnumber3_units(CAST(arg AS BIGINT)) END AS got,
        CASE WHEN txt IS NULL THEN NULL
             WHEN op = 'number3' THEN CAST(vorlask5_number3(txt, 'zero') AS VARCHAR) = expected
             WHEN op = 'desnumber3' THEN vorlask5_desnumber3(CAST(arg AS BIGINT)) = txt END AS text_ok
      FROM cases)
ORDER BY k;
"""


def duckdb_script(cases):
    rows = []
    for k, c in enumerate(cases):
        arg, expected, txt = duckdb_row(c)
        rows.append(f"  ({k}, '{c.function}', '{arg}', '{expected}', {txt})")
    return "\n".join([
        "-- The documented cases of the four conversions, as one table, and the",
        "-- query that gives each one's result (a statement a line-ending ';').",
        f"-- {MADE_FROM}",
        "CREATE TABLE cases AS SELECT * FROM (VALUES",
        ",\n".join(rows),
        ") AS v(k, op, arg, expected, txt);",
    ]) + "\n" + DUCKDB_QUERY


# --- main ------------------------------------------------------------------


def outputs(cases):
    return {
        "cases.h": cpp_header(cases),
        "documented_cases.py": python_module(cases),
        "sqlite/cases.sql": sqlite_script(cases),
        "sqlite/cases.out": sqlite_output(cases),
        "postgresql/cases.sql": pg_script(cases),
        "postgresql/cases.out": pg_output(cases),
        "duckdb/cases.sql": duckdb_script(cases),
    }


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(content)


def main(argv):
    made = outputs(read_table())
    if argv[1:] == ["--check"]:
        stale = 0
        for name, path in CHECKED_IN.items():
            with open(path, encoding="utf-8", newline="") as f:
                have = f.read()
            if have != made[name]:
                stale += 1
                sys.stdout.writelines(difflib.unified_diff(
                    have.splitlines(True), made[name].splitlines(True),
                    os.path.relpath(path, ROOT), "made from tests/cases/documented.txt"))
        if stale:
            print("the checked-in PostgreSQL cases differ from the table: run "
                  "tests/cases/generate.py --update")
            return 1
        print("the checked-in PostgreSQL cases are what the table makes")
        return 0
    if argv[1:] == ["--update"]:
        for name, path in CHECKED_IN.items():
            write_if_changed(path, made[name])
        return 0
    if len(argv) != 2 or argv[1].startswith("-"):
        sys.exit(__doc__)
    for name, content in made.items():
        write_if_changed(os.path.join(argv[1], name), content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
