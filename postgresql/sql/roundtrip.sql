-- Round trips over generated tables, against what the C API gives (the
-- Makefile has the SQL test-data generator write them, as COPY data, into
-- roundtrip_data.sql in the build folder).
SET client_min_messages = warning;
CREATE EXTENSION IF NOT EXISTS vorlask5;
CREATE TABLE codes (c bigint, d5 text, d3u text, d3 text, nul int, d16le text, d16be text);
CREATE TABLE texts (b text, n5 bigint, u text, n3 bigint, u8 text, u16le text, u16be text);
\getenv builddir PG_ABS_BUILDDIR
\set data :builddir '/roundtrip_data.sql'
\set ECHO none
\i :data
\set ECHO all
ALTER TABLE codes ADD units integer[], ADD bytes bytea;
UPDATE codes SET units = string_to_array(d3u, ',')::integer[], bytes = decode(d5, 'hex');
ALTER TABLE texts ADD units integer[];
UPDATE texts SET units = string_to_array(u, ',')::integer[];
SELECT count(*) AS codes, count(*) FILTER (WHERE d3 IS NULL) AS lone_surrogate,
       count(*) FILTER (WHERE nul = 1) AS unit_0 FROM codes;
SELECT count(*) FILTER (WHERE vorlask5_desnumber5(c) IS DISTINCT FROM bytes) AS desnumber5_wrong,
       count(*) FILTER (WHERE vorlask5_desnumber3_units(c) IS DISTINCT FROM units) AS units_wrong,
       count(*) FILTER (WHERE vorlask5_desnumber5(c::numeric) IS DISTINCT FROM bytes OR
                              vorlask5_desnumber3_units(c::numeric) IS DISTINCT FROM units) AS numeric_wrong
FROM codes;
SELECT count(*) AS text_rows,
       count(*) FILTER (WHERE vorlask5_desnumber3(c) IS DISTINCT FROM convert_from(decode(d3, 'hex'), 'UTF8'))
         AS desnumber3_wrong
FROM codes WHERE d3 IS NOT NULL AND nul = 0;
SELECT count(*) AS double_rows,
       count(*) FILTER (WHERE vorlask5_desnumber5(c::float8) IS DISTINCT FROM bytes OR
                              vorlask5_desnumber3_units(c::float8) IS DISTINCT FROM units) AS double_wrong
FROM codes WHERE c BETWEEN -9007199254740991 AND 9007199254740991;
SELECT count(*) AS text_code_rows,
       count(*) FILTER (WHERE vorlask5_desnumber5(c::text) IS DISTINCT FROM bytes OR
                              vorlask5_desnumber3_units(c::text) IS DISTINCT FROM units) AS text_code_wrong
FROM codes;
-- The C API's codes, 0 for a text too long, are what 'zero' gives; 'null'
-- gives NULL for exactly those texts, and the default the code of every
-- text that fits (values.sql has the errors for the others).
ALTER TABLE texts ADD bytes bytea, ADD too_long5 boolean, ADD too_long3 boolean;
UPDATE texts SET bytes = decode(b, 'hex');
UPDATE texts SET too_long5 = length(bytes) > 5, too_long3 = coalesce(cardinality(units), 0) > 3;
SELECT count(*) AS texts, count(*) FILTER (WHERE u8 IS NULL) AS lone_surrogate,
       count(*) FILTER (WHERE too_long5) AS too_long5, count(*) FILTER (WHERE too_long3) AS too_long3,
       count(*) FILTER (WHERE vorlask5_number5(bytes, 'zero') IS DISTINCT FROM n5) AS number5_wrong,
       count(*) FILTER (WHERE vorlask5_number5(bytes, 'null') IS DISTINCT FROM
                              CASE WHEN NOT too_long5 THEN n5 END) AS number5_null_wrong,
       count(*) FILTER (WHERE vorlask5_number3_units(units, 'zero') IS DISTINCT FROM n3) AS number3_units_wrong,
       count(*) FILTER (WHERE vorlask5_number3_units(units, 'null') IS DISTINCT FROM
                              CASE WHEN NOT too_long3 THEN n3 END) AS number3_units_null_wrong
FROM texts;
SELECT count(*) AS fitting5,
       count(*) FILTER (WHERE vorlask5_number5(bytes) IS DISTINCT FROM n5) AS number5_raise_wrong
FROM texts WHERE NOT too_long5;
SELECT count(*) AS fitting3,
       count(*) FILTER (WHERE vorlask5_number3_units(units) IS DISTINCT FROM n3) AS number3_units_raise_wrong
FROM texts WHERE NOT too_long3;
SELECT count(*) AS text_rows,
       count(*) FILTER (WHERE vorlask5_number3(convert_from(decode(u8, 'hex'), 'UTF8'), 'zero') IS DISTINCT FROM n3)
         AS number3_wrong,
       count(*) FILTER (WHERE vorlask5_number3(convert_from(decode(u8, 'hex'), 'UTF8'), 'null') IS DISTINCT FROM
                              CASE WHEN NOT too_long3 THEN n3 END) AS number3_null_wrong,
       count(*) FILTER (WHERE CASE WHEN too_long3 THEN false
                                   ELSE vorlask5_number3(convert_from(decode(u8, 'hex'), 'UTF8'))
                                        IS DISTINCT FROM n3 END) AS number3_raise_wrong
FROM texts WHERE u8 IS NOT NULL AND 0 <> ALL (units);
SELECT count(*) AS byte_rows,
       count(*) FILTER (WHERE vorlask5_desnumber5(n5) IS DISTINCT FROM decode(b, 'hex')) AS bytes_back_wrong
FROM texts WHERE length(b) BETWEEN 2 AND 10 AND b NOT LIKE '00%';
SELECT count(*) AS unit_rows,
       count(*) FILTER (WHERE vorlask5_desnumber3_units(n3) IS DISTINCT FROM units) AS units_back_wrong
FROM texts WHERE cardinality(units) BETWEEN 1 AND 3 AND units[1] <> 0;
SELECT count(*) AS text_rows,
       count(*) FILTER (WHERE vorlask5_desnumber3(n3) IS DISTINCT FROM convert_from(decode(u8, 'hex'), 'UTF8'))
         AS text_back_wrong
FROM texts WHERE cardinality(units) BETWEEN 1 AND 3 AND u8 IS NOT NULL AND 0 <> ALL (units);
DROP TABLE codes, texts;
