-- A UTF-16 database: every unit still comes back exactly, also U+FEFF at the
-- front and U+FFFE and U+FFFF, which SQLite's own conversions change; what
-- cannot be stored there is an error.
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
SELECT vorlask5_desnumber3(6553400066);
SELECT vorlask5_desnumber3(652796553400065);
SELECT vorlask5_desnumber3(5535700065);
