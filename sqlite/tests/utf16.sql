-- A UTF-16 database: every unit still comes back exactly, also U+FEFF and
-- U+FFFE at the front and U+FFFE and U+FFFF anywhere, which SQLite's own
-- conversions change; a lone surrogate is still an error.
.mode list
.separator " | "
CREATE TABLE t(c INTEGER PRIMARY KEY, s TEXT);
INSERT INTO t VALUES (6527900065, NULL), (6553500067, NULL), (6500065534, NULL),
                     (6500000, NULL), (8364, NULL), (650006553465535, NULL), (5535756832, NULL), (-1, NULL),
                     (6527900066, NULL);
UPDATE t SET s = vorlask5_desnumber3(c);
PRAGMA encoding;
SELECT c, hex(s), vorlask5_desnumber3_units(c), vorlask5_number3(s) = vorlask5_number3_units(vorlask5_desnumber3_units(c)) FROM t;
SELECT vorlask5_number3(char(0xFEFF, 65)), vorlask5_number5(char(0xFEFF)), vorlask5_number5('€');
WITH v(c) AS (VALUES (6553400066), (6553400065), (652796553400065), (6527965535), (655346527900065))
SELECT c, hex(vorlask5_desnumber3(c)), vorlask5_number3(vorlask5_desnumber3(c)) = c FROM v;
SELECT vorlask5_desnumber3(5535700065);
