-- NULL, codes as double precision, numeric and text, each error with its
-- SQLSTATE and hint, the integer[] forms, and every function's markings.
SET client_min_messages = warning;
SET client_encoding = 'UTF8';
CREATE EXTENSION IF NOT EXISTS vorlask5;
-- NULL gives NULL
SELECT vorlask5_number5(NULL) IS NULL AS n5, vorlask5_number3(NULL) IS NULL AS n3,
       vorlask5_number3_units(NULL) IS NULL AS n3u, vorlask5_desnumber5(NULL::bigint) IS NULL AS d5,
       vorlask5_desnumber5(NULL::float8) IS NULL AS d5f, vorlask5_desnumber5(NULL::numeric) IS NULL AS d5n,
       vorlask5_desnumber3(NULL::bigint) IS NULL AS d3, vorlask5_desnumber3_units(NULL::numeric) IS NULL AS d3u,
       vorlask5_desnumber5(NULL::text) IS NULL AS d5t, vorlask5_desnumber3(NULL) IS NULL AS d3_untyped;
-- codes as double precision: whole numbers below 2^53 in magnitude
SELECT vorlask5_desnumber5(49050051052053::float8) AS d5, vorlask5_desnumber3(650006600067::float8) AS d3,
       vorlask5_desnumber3_units(-1::float8) AS m1, vorlask5_desnumber3_units('-0'::float8) AS m0,
       vorlask5_desnumber5(-9007199254740991::float8) AS min, vorlask5_desnumber5(9007199254740991::float8) AS top,
       vorlask5_desnumber5(1e15::float8) AS e15;
-- codes as text, and untyped literals and parameters, which take the text
-- route: read exactly, never through a double
SELECT vorlask5_desnumber5('9007199254740993') = vorlask5_desnumber5(9007199254740993) AS above_2_53,
       vorlask5_desnumber3_units('123456789012345678') = vorlask5_desnumber3_units(123456789012345678) AS units,
       vorlask5_desnumber5('9223372036854775807') = vorlask5_desnumber5(9223372036854775807) AS max,
       vorlask5_desnumber5('-9223372036854775808') = vorlask5_desnumber5(-9223372036854775808) AS min,
       vorlask5_desnumber3('650006600067') AS abc, vorlask5_desnumber3_units('+65') AS plus,
       vorlask5_desnumber3_units('.65e2') AS point_first, vorlask5_desnumber3_units('65.') AS point_last,
       vorlask5_desnumber3_units('6500e-2') AS e_minus, vorlask5_desnumber3_units('-0') AS m0,
       vorlask5_desnumber5('65'::varchar) AS varchar;
PREPARE untyped(unknown) AS SELECT vorlask5_desnumber5($1) AS d5, vorlask5_desnumber3_units($1) AS d3u;
PREPARE inferred AS SELECT vorlask5_desnumber5($1) AS d5;
EXECUTE untyped('9007199254740993');
EXECUTE inferred('9007199254740993');
SELECT vorlask5_desnumber5(9007199254740993) AS exact;
SELECT parameter_types FROM pg_prepared_statements WHERE name = 'inferred';
DEALLOCATE untyped;
DEALLOCATE inferred;
-- codes as numeric: exact, also at the ends of the range
SELECT vorlask5_desnumber5(9223372036854775807::numeric) AS max, vorlask5_desnumber5(-9223372036854775808::numeric) AS min,
       vorlask5_desnumber5(9223372036854775806::numeric) AS below_max, vorlask5_desnumber3(650006600067.000) AS abc,
       vorlask5_desnumber3_units(65.0) AS sixty_five, vorlask5_desnumber3_units(6.5e1) AS e1,
       vorlask5_desnumber3_units('-0.000'::numeric) AS zero;
-- literals and integer columns resolve to an overload with the same result
SELECT vorlask5_desnumber5(65) AS int4, vorlask5_desnumber5(65::smallint) AS int2,
       vorlask5_desnumber5(49050051052053) AS int8, vorlask5_desnumber5(65.0) AS numeric,
       vorlask5_desnumber3_units(2147483647) AS int4_max;
-- each error: SQLSTATE, message, hint
CREATE FUNCTION attempt(q text, OUT state text, OUT message text, OUT hint text)
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE q;
  state := 'ok';
EXCEPTION WHEN OTHERS THEN
  GET STACKED DIAGNOSTICS state = RETURNED_SQLSTATE, message = MESSAGE_TEXT, hint = PG_EXCEPTION_HINT;
END $$;
\pset format unaligned
\pset fieldsep ' | '
SELECT q, (attempt(q)).* FROM (VALUES
  ('SELECT vorlask5_desnumber5(1.5::float8)'),
  ('SELECT vorlask5_desnumber5(9223372036854775807::float8)'),
  ('SELECT vorlask5_desnumber5(-9.3e18::float8)'),
  ('SELECT vorlask5_desnumber5(9007199254740992::float8)'),
  ('SELECT vorlask5_desnumber5(-9007199254740992::float8)'),
  ('SELECT vorlask5_desnumber5(9007199254740993::float8)'),
  ('SELECT vorlask5_desnumber3(1e300::float8)'),
  ('SELECT vorlask5_desnumber3(''Infinity''::float8)'),
  ('SELECT vorlask5_desnumber3_units(''-Infinity''::float8)'),
  ('SELECT vorlask5_desnumber5(''NaN''::float8)'),
  ('SELECT vorlask5_desnumber5(1e-300::float8)'),
  ('SELECT vorlask5_desnumber5(9223372036854775808::numeric)'),
  ('SELECT vorlask5_desnumber5(-9223372036854775809::numeric)'),
  ('SELECT vorlask5_desnumber5(1e19::numeric)'),
  ('SELECT vorlask5_desnumber5(1e400::numeric)'),
  ('SELECT vorlask5_desnumber5(65.5::numeric)'),
  ('SELECT vorlask5_desnumber5(65.0000000000000000000000000000000000000000000001)'),
  ('SELECT vorlask5_desnumber3(''NaN''::numeric)'),
  ('SELECT vorlask5_desnumber3_units(''Infinity''::numeric)'),
  ('SELECT vorlask5_desnumber3(0)'),
  ('SELECT vorlask5_desnumber3(-1)'),
  ('SELECT vorlask5_desnumber3(6500000)'),
  ('SELECT vorlask5_desnumber3(55357)'),
  ('SELECT vorlask5_desnumber3(56832)'),
  ('SELECT vorlask5_desnumber3(5535700065)'),
  ('SELECT vorlask5_desnumber3(5683255357)'),
  ('SELECT vorlask5_desnumber3(0::float8)'),
  ('SELECT vorlask5_desnumber3(55357::numeric)'),
  ('SELECT vorlask5_number3_units(''{65536}'')'),
  ('SELECT vorlask5_number3_units(''{-1}'')'),
  ('SELECT vorlask5_number3_units(''{65,NULL}'')'),
  ('SELECT vorlask5_number3_units(''[0:2]={65,66,70000}'')'),
  ('SELECT vorlask5_number3_units(''[5:7]={65,66,NULL}'')'),
  ('SELECT vorlask5_number3_units(''{{65,66},{67,68}}'')'),
  ('SELECT vorlask5_number5(''12345''::text)'),
  ('SELECT vorlask5_desnumber5(''9223372036854775808'')'),
  ('SELECT vorlask5_desnumber5(''-9223372036854775809'')'),
  ('SELECT vorlask5_desnumber3(''1e19'')'),
  ('SELECT vorlask5_desnumber3_units(''65.5'')'),
  ('SELECT vorlask5_desnumber5(''1e-1'')'),
  ('SELECT vorlask5_desnumber5('''')'),
  ('SELECT vorlask5_desnumber5('' 65'')'),
  ('SELECT vorlask5_desnumber5(''0x41'')'),
  ('SELECT vorlask5_desnumber5(''NaN'')'),
  ('SELECT vorlask5_desnumber5(''1,000'')'),
  ('SELECT vorlask5_desnumber5(''é'')'),
  ('SELECT vorlask5_desnumber5(repeat(''7'', 60))'),
  ('SELECT vorlask5_desnumber5(repeat(''€'', 60))'),
  ('SELECT vorlask5_desnumber3(''55357'')')
) AS t(q);
\pset format aligned
-- a text too long for a code: an error by default (22001, quoting the text
-- and giving its length and the limit, the hint naming the other words),
-- 0 with 'zero' and NULL with 'null', however long; the word is exactly
-- one of the three, checked for a NULL text too; other errors stay errors
\pset format unaligned
SELECT q, (attempt(q)).* FROM (VALUES
  ('SELECT vorlask5_number5(''ABCDEF''::bytea)'),
  ('SELECT vorlask5_number5(''\x000102030405''::bytea, ''raise'')'),
  ('SELECT vorlask5_number5(convert_to(''Zoëab'', ''UTF8''))'),
  ('SELECT vorlask5_number5(convert_to(repeat(''x'', 100000), ''UTF8''))'),
  ('SELECT vorlask5_number3(''ABCD'')'),
  ('SELECT vorlask5_number3(U&''\+01F600\+01F600'')'),
  ('SELECT vorlask5_number3(repeat(''é'', 100000), ''raise'')'),
  ('SELECT vorlask5_number3_units(''{65,66,67,68}'')'),
  ('SELECT vorlask5_number3_units(array_fill(65, ARRAY[100000]), errors => ''raise'')'),
  ('SELECT vorlask5_number5(''A'', ''Zero'')'),
  ('SELECT vorlask5_number5(''A'', ''ignore'')'),
  ('SELECT vorlask5_number5(''A'', '''')'),
  ('SELECT vorlask5_number3(''A'', ''zero '')'),
  ('SELECT vorlask5_number3_units(''{65}'', repeat(''z'', 100))'),
  ('SELECT vorlask5_number5(''A'', NULL)'),
  ('SELECT vorlask5_number5(NULL, ''nul'')'),
  ('SELECT vorlask5_number3_units(NULL, NULL)'),
  ('SELECT vorlask5_number3_units(''{65,66,67,68,70000}'', ''null'')'),
  ('SELECT vorlask5_number3_units(''{{65,66},{67,68}}'', ''zero'')'),
  ('SELECT vorlask5_number5(''A'', ''zero'', ''null'')')
) AS t(q);
\pset format aligned
SELECT vorlask5_number5(convert_to(repeat('x', 100000), 'UTF8'), 'zero') AS n5,
       vorlask5_number3(repeat('x', 100000), 'zero') AS n3,
       vorlask5_number3_units(array_fill(65, ARRAY[100000]), 'zero') AS n3u,
       vorlask5_number5('ABCDEF', errors => 'zero') AS named;
SELECT vorlask5_number5(convert_to(repeat('x', 100000), 'UTF8'), 'null') IS NULL AS n5,
       vorlask5_number3(repeat('x', 100000), 'null') IS NULL AS n3,
       vorlask5_number3_units(array_fill(65, ARRAY[100000]), 'null') IS NULL AS n3u;
-- texts that fit give their codes under every word, the edges and NULL included
SELECT w, vorlask5_number5('ABCDE', w) AS n5, vorlask5_number5('\x00', w) AS byte_0,
       vorlask5_number5('', w) AS empty5, vorlask5_number3('ABC', w) AS n3,
       vorlask5_number3(U&'\+01F600', w) AS pair, vorlask5_number3('', w) AS empty3,
       vorlask5_number3_units('{65,66,67}', w) AS n3u, vorlask5_number3_units('{}', w) AS empty3u,
       vorlask5_number5(NULL, w) IS NULL AS null5, vorlask5_number3(NULL, w) IS NULL AS null3,
       vorlask5_number3_units(NULL, w) IS NULL AS null3u
FROM (VALUES ('raise'), ('zero'), ('null')) AS words(w);
-- a word that changes is read again: from row to row, between executions
-- of a prepared statement, and in a PL/pgSQL variable, whose call is kept
-- while the variable changes (a literal word is read once)
SELECT w, vorlask5_number5('ABCDEF', w) AS n5, vorlask5_number3('ABCD', w) AS n3
FROM (VALUES (1, 'zero'), (2, 'null'), (3, 'zero')) AS t(k, w) ORDER BY k;
PREPARE word(text) AS SELECT vorlask5_number5('ABCDEF', $1) AS n5;
EXECUTE word('zero');
EXECUTE word('null');
EXECUTE word('raise');
DEALLOCATE word;
CREATE TEMP TABLE seen (k serial, w text, got text);
DO $$
DECLARE
  w text;
  got text;
BEGIN
  FOREACH w IN ARRAY ARRAY['zero', 'null', 'zero', 'raise', 'null'] LOOP
    BEGIN
      got := coalesce(vorlask5_number3_units('{65,66,67,68}', w)::text, 'NULL');
    EXCEPTION WHEN string_data_right_truncation THEN
      got := '22001';
    END;
    INSERT INTO seen(w, got) VALUES (w, got);
  END LOOP;
END $$;
SELECT w, got FROM seen ORDER BY k;
DROP TABLE seen;
-- in a generated column: by default a row with a text too long is refused
-- and the statement keeps nothing; under 'null' it is kept with a NULL code
CREATE TABLE strict_names (name text, code bigint GENERATED ALWAYS AS (vorlask5_number3(name)) STORED);
INSERT INTO strict_names(name) VALUES ('Ada'), ('Barbara');
SELECT count(*) AS kept FROM strict_names;
CREATE TABLE names (name text, code bigint GENERATED ALWAYS AS (vorlask5_number3(name, 'null')) STORED);
CREATE INDEX names_code ON names (vorlask5_number3(name, 'zero'));
INSERT INTO names(name) VALUES ('Ada'), ('Barbara'), ('Bo');
SELECT name, code FROM names ORDER BY name;
DROP TABLE strict_names, names;
-- the integer[] forms hold every wide text: a unit 0, lone surrogates
SELECT vorlask5_desnumber3_units(-1) AS m1, vorlask5_desnumber3_units(6500000) AS a0,
       vorlask5_desnumber3_units(5535700065) AS lone,
       vorlask5_number3_units(vorlask5_desnumber3_units(5535700065)) AS back,
       vorlask5_number3_units('[5:7]={65,66,67}') AS lower_bound_5;
-- U+FEFF and U+FFFE at the front, and noncharacters, come back exactly
SELECT vorlask5_number3(vorlask5_desnumber3(6527900065)) AS feff, vorlask5_number3(vorlask5_desnumber3(6553400066)) AS fffe,
       convert_to(vorlask5_desnumber3(655356553465279), 'UTF8') AS bytes,
       vorlask5_number3(U&'\FDD0\FFFE\FEFF') AS nonchars;
-- every function: immutable, parallel safe, strict but for the two-argument
-- encoders, which refuse a NULL word themselves
SELECT p.oid::regprocedure AS function, p.prorettype::regtype AS returns,
       p.provolatile, p.proisstrict, p.proparallel
FROM pg_proc p JOIN pg_depend d ON d.objid = p.oid AND d.classid = 'pg_proc'::regclass
JOIN pg_extension e ON d.refobjid = e.oid AND e.extname = 'vorlask5'
ORDER BY p.oid::regprocedure::text;
-- numeric and double precision codes of every scale and size, against
-- PostgreSQL's own arithmetic: whole, not whole, out of range
SELECT setseed(0.5);
CREATE TABLE numerics AS
  SELECT round((floor(random() * 1e9)::numeric * 10000000000 + floor(random() * 1e10)::numeric)
               * 10::numeric ^ ((random() * 25)::int - 22) * sign(random() - 0.3)::numeric,
               (random() * 8)::int - 2) AS x
  FROM generate_series(1, 3000)
  UNION ALL VALUES (9223372036854775807), (-9223372036854775808), (9223372036854775808),
                   (-9223372036854775809), (0.0), (-0.5), (1e-30);
SELECT count(*) AS numerics,
       count(*) FILTER (WHERE state = expected) AS as_expected,
       count(*) FILTER (WHERE expected = 'ok') AS whole,
       count(*) FILTER (WHERE expected = '22023') AS not_whole,
       count(*) FILTER (WHERE expected = '22003') AS out_of_range,
       count(*) FILTER (WHERE state = 'ok' AND vorlask5_desnumber5(x) IS DISTINCT FROM
                                              vorlask5_desnumber5(x::bigint)) AS wrong
FROM (SELECT x, (attempt(format('SELECT vorlask5_desnumber5(%s::numeric)', x))).state,
             CASE WHEN x <> trunc(x) THEN '22023'
                  WHEN x NOT BETWEEN -9223372036854775808 AND 9223372036854775807 THEN '22003'
                  ELSE 'ok' END AS expected
      FROM numerics) AS t;
CREATE TABLE doubles AS
  SELECT ((random() - 0.5) * 10 ^ (random() * 22))::float8 AS x FROM generate_series(1, 3000)
  UNION ALL SELECT round((random() - 0.5) * 10 ^ (random() * 20))::float8 FROM generate_series(1, 3000)
  UNION ALL VALUES ('NaN'::float8), ('Infinity'), ('-Infinity'), (9223372036854775807),
                   (-9223372036854775808), (9223372036854774784), ('-0');
SELECT count(*) AS doubles,
       count(*) FILTER (WHERE state = expected) AS as_expected,
       count(*) FILTER (WHERE expected = 'ok') AS whole,
       count(*) FILTER (WHERE state = 'ok' AND vorlask5_desnumber5(x) IS DISTINCT FROM
                                              vorlask5_desnumber5(x::bigint)) AS wrong
FROM (SELECT x, (attempt(format('SELECT vorlask5_desnumber5(%s::float8)', quote_literal(x)))).state,
             CASE WHEN x = 'NaN' THEN '22023'
                  WHEN abs(x) >= 9007199254740992::float8 THEN '22003'
                  WHEN x <> trunc(x) THEN '22023'
                  ELSE 'ok' END AS expected
      FROM doubles) AS t;
DROP TABLE numerics, doubles;
DROP FUNCTION attempt;
