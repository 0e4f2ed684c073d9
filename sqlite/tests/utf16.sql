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
-- The encoders read the stored units themselves: a lone surrogate stays a
-- unit of its own for vorlask5_number3, and vorlask5_number5, which takes a
-- TEXT's UTF-8, refuses it instead of joining it with the next unit. The
-- units go in as bytes in either order; the database's own is used.
CREATE TABLE u(units TEXT, le BLOB, be BLOB, s TEXT);
INSERT INTO u(units, le, be) VALUES
  ('55357,65', X'3DD84100', X'D83D0041'),
  ('55357', X'3DD8', X'D83D'),
  ('56320,65', X'00DC4100', X'DC000041'),
  ('56832,55357', X'00DE3DD8', X'DE00D83D'),
  ('65,56320', X'410000DC', X'0041DC00'),
  ('55357,56832', X'3DD800DE', X'D83DDE00'),
  ('65279,65', X'FFFE4100', X'FEFF0041'),
  ('65534,66', X'FEFF4200', X'FFFE0042'),
  ('0,65', X'00004100', X'00000041'),
  ('65,66,67,68', X'4100420043004400', X'0041004200430044'),
  ('', X'', X'');
UPDATE u SET s = CAST(iif((SELECT encoding FROM pragma_encoding) = 'UTF-16le', le, be) AS TEXT);
SELECT units, vorlask5_number3(s, 'zero'), vorlask5_number3_units(units, 'zero') FROM u;
SELECT vorlask5_number3(s) FROM u WHERE units = '65,66,67,68';
SELECT quote(vorlask5_number3(s, 'null')) FROM u WHERE units = '65,66,67,68';
SELECT units, vorlask5_number5(s), hex(CAST(s AS BLOB)) FROM u
  WHERE units IN ('55357,56832', '65279,65', '65534,66', '0,65', '65,66,67,68', '');
SELECT vorlask5_number5(s) FROM u WHERE units = '55357,65';
SELECT vorlask5_number5(s) FROM u WHERE units = '65,56320';
-- A text too long: an error that quotes it and gives its length (in bytes
-- of UTF-8 for vorlask5_number5), 0 with 'zero', NULL with 'null'.
SELECT vorlask5_number5(printf('%.*c', 1000, 'x') || s, 'zero'),
       vorlask5_number3(printf('%.*c', 1000, 'x') || s, 'zero'),
       quote(vorlask5_number5(printf('%.*c', 1000, 'x') || s, 'null')),
       quote(vorlask5_number3(printf('%.*c', 1000, 'x') || s, 'null'))
  FROM u WHERE units = '65,66,67,68';
SELECT vorlask5_number5(printf('%.*c', 1000, 'x') || s) FROM u WHERE units = '65,66,67,68';
SELECT vorlask5_number3(printf('%.*c', 1000, 'x') || s) FROM u WHERE units = '65,66,67,68';
SELECT vorlask5_number3(printf('%.*c', 1000, 'x') || s) FROM u WHERE units = '55357';
-- A lone surrogate has no bytes at all: an error under every word.
SELECT vorlask5_number5(printf('%.*c', 1000, 'x') || s) FROM u WHERE units = '55357';
SELECT vorlask5_number5(printf('%.*c', 1000, 'x') || s, 'zero') FROM u WHERE units = '55357';
SELECT vorlask5_number5(s, 'null') FROM u WHERE units = '55357,65';
-- Long texts are checked a piece at a time: a pair cut by a piece's end is
-- whole, and a lone surrogate is found wherever it lies.
SELECT n, vorlask5_number5(printf('%.*c', n, 'x') || char(0x1F600) || 'y', 'zero') FROM
  (SELECT 254 AS n UNION ALL SELECT 255 UNION ALL SELECT 256 UNION ALL SELECT 511 UNION ALL SELECT 5000);
SELECT vorlask5_number5(printf('%.*c', 255, 'x') || char(0x1F600) || 'y');
SELECT vorlask5_number5(printf('%.*c', 5000, 'x') || char(0x1F600) || 'y');
SELECT vorlask5_number5(printf('%.*c', 255, 'x') || s || 'y') FROM u WHERE units = '55357';
SELECT vorlask5_number5(printf('%.*c', 256, 'x') || s) FROM u WHERE units = '56320,65';
SELECT vorlask5_number5(printf('%.*c', 100000, 'x') || s) FROM u WHERE units = '55357';
-- number5 counts the UTF-8 bytes: five units of one byte each are a code,
-- six are over-long, and so are three units of two bytes each.
SELECT vorlask5_number5('ABCDE'), vorlask5_number5('ABCDEF', 'zero'), vorlask5_number5('éAB'),
       vorlask5_number5('ééé', 'zero'), vorlask5_number5('€A'), vorlask5_number5(char(0x1F600) || 'A');
SELECT vorlask5_number5('ABCDEF');
SELECT vorlask5_number5('ééé');
SELECT vorlask5_number5('Zoëab');
