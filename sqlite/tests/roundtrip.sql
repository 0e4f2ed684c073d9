-- Round trips over generated tables, against what the C API gives
-- (vorlask5_sql_expected writes codes.sql and texts.sql), in the database's
-- encoding: UTF-8, UTF-16le or UTF-16be.
CREATE TABLE codes(c INTEGER, d5 BLOB, d3u TEXT, d3 BLOB, nul INTEGER, d16le BLOB, d16be BLOB);
CREATE TABLE texts(b BLOB, n5 INTEGER, u TEXT, n3 INTEGER, u8 BLOB, u16le BLOB, u16be BLOB);
BEGIN;
.read codes.sql
.read texts.sql
COMMIT;
-- A text's bytes as the database stores them: NULL for lone surrogates in
-- UTF-8, which cannot hold them.
CREATE TEMP VIEW stored AS SELECT *,
  CASE (SELECT encoding FROM pragma_encoding) WHEN 'UTF-8' THEN d3 WHEN 'UTF-16le' THEN d16le
       ELSE d16be END AS d FROM codes;
CREATE TEMP VIEW stored_texts AS SELECT *,
  CASE (SELECT encoding FROM pragma_encoding) WHEN 'UTF-8' THEN u8 WHEN 'UTF-16le' THEN u16le
       ELSE u16be END AS s FROM texts;
.mode list
.separator " | "
PRAGMA encoding;
SELECT 'codes', count(*), sum(d3 IS NULL) AS lone_surrogate, sum(nul) AS unit_0 FROM codes;
SELECT 'desnumber5 wrong', count(*) FROM codes WHERE vorlask5_desnumber5(c) IS NOT d5;
SELECT 'desnumber3_units wrong', count(*) FROM codes WHERE vorlask5_desnumber3_units(c) IS NOT d3u;
SELECT 'desnumber3: rows, wrong', count(*), sum(CAST(vorlask5_desnumber3(c) AS BLOB) IS NOT d)
  FROM stored WHERE d IS NOT NULL;
SELECT 'units back', count(*) FROM codes
  WHERE vorlask5_desnumber3_units(vorlask5_number3_units(d3u, 'zero')) IS NOT d3u
    AND d3u NOT LIKE '0,%' AND d3u <> '0' AND length(d3u) - length(replace(d3u, ',', '')) < 3;
SELECT 'as REAL: rows, wrong', count(*), sum(vorlask5_desnumber5(CAST(c AS REAL)) IS NOT d5 OR
                                         vorlask5_desnumber3_units(CAST(c AS REAL)) IS NOT d3u)
  FROM codes WHERE c BETWEEN -9007199254740991 AND 9007199254740991;
SELECT 'as TEXT: wrong', sum(vorlask5_desnumber5(CAST(c AS TEXT)) IS NOT d5 OR
                             vorlask5_desnumber3_units(CAST(c AS TEXT)) IS NOT d3u) FROM codes;
SELECT 'as REAL in TEXT: rows, wrong', count(*),
       sum(vorlask5_desnumber5(CAST(CAST(c AS REAL) AS TEXT)) IS NOT d5)
  FROM codes WHERE c BETWEEN -999999999999999 AND 999999999999999;
SELECT 'texts', count(*), sum(u8 IS NULL) AS lone_surrogate FROM texts;
-- The C API's codes, 0 for a text too long, are what 'zero' gives; 'null'
-- gives NULL for exactly those texts, and the default the code of every
-- text that fits (a text too long is an error there, which would stop the
-- query: values.sql has those).
CREATE TEMP VIEW measured AS SELECT *, length(b) AS bytes,
  iif(u = '', 0, length(u) - length(replace(u, ',', '')) + 1) AS unit_count FROM stored_texts;
SELECT 'number5 wrong', count(*) FROM texts WHERE vorlask5_number5(b, 'zero') IS NOT n5;
SELECT 'number5 null: too long, wrong', sum(bytes > 5),
       sum(vorlask5_number5(b, 'null') IS NOT iif(bytes > 5, NULL, n5)) FROM measured;
SELECT 'number5 raise: rows, wrong', count(*), sum(vorlask5_number5(b) IS NOT n5)
  FROM measured WHERE bytes <= 5;
SELECT 'number3_units wrong', count(*) FROM texts WHERE vorlask5_number3_units(u, 'zero') IS NOT n3;
SELECT 'number3_units null: too long, wrong', sum(unit_count > 3),
       sum(vorlask5_number3_units(u, 'null') IS NOT iif(unit_count > 3, NULL, n3)) FROM measured;
SELECT 'number3_units raise: rows, wrong', count(*), sum(vorlask5_number3_units(u) IS NOT n3)
  FROM measured WHERE unit_count <= 3;
SELECT 'number3: rows, wrong', count(*), sum(vorlask5_number3(CAST(s AS TEXT), 'zero') IS NOT n3),
       sum(vorlask5_number3(CAST(s AS TEXT), 'null') IS NOT iif(unit_count > 3, NULL, n3))
  FROM measured WHERE s IS NOT NULL;
SELECT 'number3 raise: rows, wrong', count(*), sum(vorlask5_number3(CAST(s AS TEXT)) IS NOT n3)
  FROM measured WHERE s IS NOT NULL AND unit_count <= 3;
SELECT 'number5 of TEXT: rows, wrong', count(*),
       sum(vorlask5_number5(CAST(s AS TEXT), 'zero') IS NOT vorlask5_number5(u8, 'zero')),
       sum(vorlask5_number5(CAST(s AS TEXT), 'null') IS NOT vorlask5_number5(u8, 'null'))
  FROM stored_texts WHERE u8 IS NOT NULL;
SELECT 'number5 of TEXT raise: rows, wrong', count(*),
       sum(vorlask5_number5(CAST(s AS TEXT)) IS NOT vorlask5_number5(u8))
  FROM stored_texts WHERE u8 IS NOT NULL AND length(u8) <= 5;
SELECT 'bytes back: rows, wrong', count(*), sum(vorlask5_desnumber5(n5) IS NOT b) FROM texts
  WHERE length(b) BETWEEN 1 AND 5 AND substr(b, 1, 1) <> X'00';
SELECT 'text back: rows, wrong', count(*), sum(CAST(vorlask5_desnumber3(n3) AS BLOB) IS NOT s)
  FROM stored_texts WHERE u8 IS NOT NULL AND u <> '' AND u NOT LIKE '0,%' AND u <> '0'
                          AND length(u) - length(replace(u, ',', '')) < 3;
