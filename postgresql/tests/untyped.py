"""Codes sent as untyped parameters that the server binds, the way client
libraries send text: psycopg 3 sends a Python str with no type, so the server
resolves the function itself. Every code must come out exactly as the same
code sent as bigint, or be refused with the error of the text route; a float
or an int parameter takes its own route. The encoders' errors word, sent the
same way, gives each of its outcomes, word after word.

    untyped.py CONNINFO
"""

import random
import sys

import psycopg
from psycopg import errors


def codes():
    edges = [0, 1, -1, 2**53 - 1, 2**53, 2**53 + 1, 2**63 - 1, -(2**63), 9007199254740993,
             123456789012345678, 655356553565535]
    for k in range(1, 19):
        edges += [10**k - 1, 10**k, 10**k + 1]
    rng = random.Random(5)
    rand = [rng.randrange(10 ** rng.randint(1, 19)) for _ in range(3000)]
    return edges + [-c for c in edges] + [c for c in rand] + [-c for c in rand[::3]]


def main(conninfo):
    failures = []
    with psycopg.connect(conninfo, autocommit=True) as admin:
        admin.execute("DROP DATABASE IF EXISTS vorlask5_untyped")
        admin.execute("CREATE DATABASE vorlask5_untyped")
    try:
        with psycopg.connect(conninfo.replace("dbname=postgres", "dbname=vorlask5_untyped"),
                             autocommit=True) as db:
            db.execute("CREATE EXTENSION vorlask5")
            for c in codes():
                c = max(min(c, 2**63 - 1), -(2**63))
                for fn in ("vorlask5_desnumber5", "vorlask5_desnumber3_units"):
                    # The server prepares it with an unknown-typed $1, both
                    # as a one-off and as a prepared statement.
                    for prepare in (False, True):
                        got = db.execute(f"SELECT {fn}(%s)", [str(c)], prepare=prepare).fetchone()
                        want = db.execute(f"SELECT {fn}(%s::bigint)", [str(c)]).fetchone()
                        if got != want:
                            failures.append(f"{fn}('{c}') gave {got}, as bigint {want}")
            for text, state in [("1.5", "22023"), ("9223372036854775808", "22003"),
                                ("65 ", "22P02"), ("", "22P02"), ("0x41", "22P02")]:
                try:
                    db.execute("SELECT vorlask5_desnumber5(%s)", [text])
                    failures.append(f"vorlask5_desnumber5('{text}') was taken")
                except errors.Error as e:
                    if e.sqlstate != state or "vorlask5_desnumber5: text code" not in str(e):
                        failures.append(f"vorlask5_desnumber5('{text}'): {e.sqlstate} {e}")
            # The errors word as an untyped parameter too, also in a statement
            # the server prepared once and runs with each word in turn.
            for prepare in (False, True):
                for word, want in [("zero", (0,)), ("null", (None,)), ("zero", (0,)),
                                   ("raise", "22001"), ("null", (None,)), ("Zero", "22023")]:
                    for sql, arg in [("SELECT vorlask5_number5(%s::bytea, %s)", b"ABCDEF"),
                                     ("SELECT vorlask5_number3(%s, %s)", "ABCD")]:
                        try:
                            got = db.execute(sql, [arg, word], prepare=prepare).fetchone()
                        except errors.Error as e:
                            got = e.sqlstate
                        if got != want:
                            failures.append(f"{sql} with {word!r} (prepared: {prepare}): {got}")
            # Typed routes: an int goes as an integer type, a float as double precision.
            exact = db.execute("SELECT vorlask5_desnumber5(9007199254740993::bigint)").fetchone()
            if db.execute("SELECT vorlask5_desnumber5(%s)", [9007199254740993]).fetchone() != exact:
                failures.append("an int parameter was not exact")
            if db.execute("SELECT vorlask5_desnumber3(%s)", [650006600067.0]).fetchone() != ("ABC",):
                failures.append("a whole float parameter below 2^53 was not taken")
            try:
                db.execute("SELECT vorlask5_desnumber5(%s)", [float(2**53)])
                failures.append("a float parameter of 2^53 was taken")
            except errors.NumericValueOutOfRange as e:
                if "2^53" not in str(e) or "bigint" not in (e.diag.message_hint or ""):
                    failures.append(f"a float of 2^53: {e}")
    finally:
        with psycopg.connect(conninfo, autocommit=True) as admin:
            admin.execute("DROP DATABASE IF EXISTS vorlask5_untyped")
    for f in failures[:20]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
