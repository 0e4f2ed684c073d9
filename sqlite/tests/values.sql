-- NULL, codes stored as REAL and TEXT, each error, lossless texts, and the
-- uses that need deterministic, innocuous functions.
.mode list
.separator " | "
.print -- NULL gives NULL
SELECT quote(vorlask5_number5(NULL)), quote(vorlask5_number3(NULL)),
       quote(vorlask5_number3_units(NULL)), quote(vorlask5_desnumber5(NULL)),
       quote(vorlask5_desnumber3(NULL)), quote(vorlask5_desnumber3_units(NULL));
.print -- codes as REAL: whole numbers below 2^53 in magnitude
SELECT hex(vorlask5_desnumber5(49050051052053.0)), vorlask5_desnumber3(650006600067.0),
       vorlask5_desnumber3_units(-1.0), vorlask5_desnumber3_units(-0.0),
       hex(vorlask5_desnumber5(9007199254740991.0)), hex(vorlask5_desnumber5(-9007199254740991.0)),
       hex(vorlask5_desnumber5(1e15)), hex(vorlask5_desnumber5(655356553565535.0));
.print -- codes as TEXT: exact decimals, never through a double
SELECT hex(vorlask5_desnumber5('9223372036854775807')), hex(vorlask5_desnumber5('-9223372036854775808')),
       hex(vorlask5_desnumber5('9223372036854775806')), vorlask5_desnumber3('650006600067'),
       vorlask5_desnumber3_units('-1'), vorlask5_desnumber3_units('+65'),
       vorlask5_desnumber3_units('65.000'), vorlask5_desnumber3_units('6.5e1'),
       vorlask5_desnumber3_units('6500e-2'), vorlask5_desnumber3_units('0.0e999999999999'),
       vorlask5_desnumber3_units('-0'), vorlask5_desnumber3_units('.65e2'),
       vorlask5_desnumber3_units('65.'), vorlask5_desnumber3_units('00000000000000000000065'),
       hex(vorlask5_desnumber5('922337203685477580.7e1')),
       hex(vorlask5_desnumber5(CAST(49050051052053.0 AS TEXT)));
.print -- stored in a REAL and a TEXT column
CREATE TABLE stored(r REAL, t TEXT);
INSERT INTO stored VALUES (49050051052053, '49050051052053'), (65066067.0, '65066067.0');
SELECT typeof(r), typeof(t), hex(vorlask5_desnumber5(r)), hex(vorlask5_desnumber5(t)) FROM stored;
.print -- errors: each names the function and the problem
SELECT vorlask5_desnumber5(1.5);
SELECT vorlask5_desnumber5(9223372036854775807.0);
SELECT vorlask5_desnumber5(-9.3e18);
SELECT vorlask5_desnumber5(9007199254740992.0);
SELECT vorlask5_desnumber5(-9007199254740992.0);
SELECT vorlask5_desnumber5(CAST(9007199254740993 AS REAL));
SELECT vorlask5_desnumber5('9007199254740993') = vorlask5_desnumber5(9007199254740993);
SELECT vorlask5_desnumber3(-9.2233720368547758e18);
SELECT vorlask5_desnumber3(1e300);
SELECT vorlask5_desnumber3(0.5);
SELECT vorlask5_desnumber3(-4.9e-324);
SELECT vorlask5_desnumber3(1e308 * 10);
SELECT vorlask5_desnumber3_units(-(1e308 * 10));
SELECT vorlask5_desnumber5('9223372036854775808');
SELECT vorlask5_desnumber5('-9223372036854775809');
SELECT vorlask5_desnumber5('1e19');
SELECT vorlask5_desnumber5('123456789012345678901234567890');
SELECT vorlask5_desnumber5(printf('%.*c', 60, '7'));
SELECT vorlask5_desnumber5('65.5');
SELECT vorlask5_desnumber5('1e-1');
SELECT vorlask5_desnumber5('65.0000000000000000000000000001');
SELECT vorlask5_desnumber5('');
SELECT vorlask5_desnumber5(' 65');
SELECT vorlask5_desnumber5('65 ');
SELECT vorlask5_desnumber5('0x41');
SELECT vorlask5_desnumber5('1e');
SELECT vorlask5_desnumber5('-');
SELECT vorlask5_desnumber5('.');
SELECT vorlask5_desnumber3_units('1.2.3');
SELECT vorlask5_desnumber5(X'41');
SELECT vorlask5_desnumber3(5535756832 / 100000);
SELECT vorlask5_desnumber3(56832);
SELECT vorlask5_desnumber3(5535700065);
SELECT vorlask5_number5(12345);
SELECT vorlask5_number5(1.5);
SELECT vorlask5_number3(X'41');
SELECT vorlask5_number3(65);
SELECT vorlask5_number3(CAST(X'FF' AS TEXT));
SELECT vorlask5_number3(CAST(X'C0AF' AS TEXT));
SELECT vorlask5_number3(CAST(X'EDA080' AS TEXT));
SELECT vorlask5_number3(CAST(X'F4908080' AS TEXT));
SELECT vorlask5_number3(CAST(X'E282' AS TEXT));
SELECT vorlask5_number3_units(65);
SELECT vorlask5_number3_units('65536');
SELECT vorlask5_number3_units('99999999999');
SELECT vorlask5_number3_units('65,');
SELECT vorlask5_number3_units(',65');
SELECT vorlask5_number3_units('65, 66');
SELECT vorlask5_number3_units('-1');
SELECT vorlask5_number3_units(X'3635');
.print -- a text too long for a code: an error that quotes it (cut between characters, in
.print -- the escape form where it is not plain UTF-8) and gives its length and the limit
SELECT vorlask5_number5('ABCDEF');
SELECT vorlask5_number5(CAST('ABCDEF' AS BLOB));
SELECT vorlask5_number5('Zoëab');
SELECT vorlask5_number3('ABCD');
SELECT vorlask5_number3(char(0x1F600, 0x1F600));
SELECT vorlask5_number3_units('65,66,67,68');
SELECT vorlask5_number5(zeroblob(100000));
SELECT vorlask5_number3(printf('%.*c', 100000, 'x'));
SELECT vorlask5_number5(printf('%.*c', 30, 'é'));
SELECT vorlask5_number5(CAST(X'0A41FF4243444546' AS TEXT));
SELECT vorlask5_number5(CAST(X'0A41FF4243444546' AS BLOB), 'raise');
.print -- with 'zero' the C API's 0, with 'null' NULL, however long
SELECT vorlask5_number5(zeroblob(100000), 'zero'), vorlask5_number5('ABCDEF', 'zero'),
       vorlask5_number3(printf('%.*c', 100000, 'x'), 'zero'),
       vorlask5_number3_units('1,2,3,4,5,6,7,8,9', 'zero');
SELECT quote(vorlask5_number5(zeroblob(100000), 'null')), quote(vorlask5_number5('ABCDEF', 'null')),
       quote(vorlask5_number3(printf('%.*c', 100000, 'x'), 'null')),
       quote(vorlask5_number3_units('1,2,3,4,5,6,7,8,9', 'null'));
.print -- texts that fit give their codes under every word, the edges and NULL included
SELECT w, vorlask5_number5('ABCDE', w), vorlask5_number5(X'00', w), vorlask5_number5('', w),
       vorlask5_number3('ABC', w), vorlask5_number3(char(0x1F600), w), vorlask5_number3('', w),
       vorlask5_number3_units('65,66,67', w), vorlask5_number3_units('', w),
       quote(vorlask5_number5(NULL, w)), quote(vorlask5_number3(NULL, w)),
       quote(vorlask5_number3_units(NULL, w))
FROM (SELECT 'raise' AS w UNION ALL SELECT 'zero' UNION ALL SELECT 'null');
.print -- a word that changes from row to row is read on each row
SELECT w, quote(vorlask5_number5('ABCDEF', w)), quote(vorlask5_number3('ABCD', w))
FROM (SELECT 1 AS k, 'zero' AS w UNION ALL SELECT 2, 'null' UNION ALL SELECT 3, 'zero') ORDER BY k;
SELECT w, quote(vorlask5_number5('ABCDEF', w))
FROM (SELECT 1 AS k, 'null' AS w UNION ALL SELECT 2, 'raise') ORDER BY k;
.print -- other errors stay errors under every word; a long bad list is still an error
SELECT vorlask5_number3(printf('%.*c', 100000, 'x') || CAST(X'FF' AS TEXT), 'zero');
SELECT vorlask5_number3_units('1,2,3,4,5,6,7,8,x', 'null');
SELECT vorlask5_number5(65, 'zero');
.print -- the word is exactly raise, zero or null, checked for a NULL text too
SELECT vorlask5_number5('A', 'Zero');
SELECT vorlask5_number5('A', 'ignore');
SELECT vorlask5_number5('A', '');
SELECT vorlask5_number5('A', 'zero ');
SELECT vorlask5_number5('A', NULL);
SELECT vorlask5_number5(NULL, 'nul');
SELECT vorlask5_number3('A', 0);
SELECT vorlask5_number3_units('65', CAST('zero' AS BLOB));
SELECT vorlask5_number3('A', printf('%.*c', 100, 'z'));
SELECT vorlask5_number3('A', CAST(X'7A65726F00' AS TEXT));
SELECT vorlask5_number5('A', 'zero', 'null');
SELECT vorlask5_desnumber5(65, 'zero');
.print -- lossless: every unit back exactly, U+FEFF and U+FFFE at the front, unit 0
SELECT hex(CAST(vorlask5_desnumber3(6527900065) AS BLOB)), vorlask5_number3(vorlask5_desnumber3(6527900065)),
       hex(CAST(vorlask5_desnumber3(6553400066) AS BLOB)), vorlask5_number3(vorlask5_desnumber3(6553400066)),
       hex(CAST(vorlask5_desnumber3(6500000) AS BLOB)), vorlask5_number3(vorlask5_desnumber3(6500000)),
       vorlask5_number3(vorlask5_desnumber3(-1)), vorlask5_number3(char(0xFEFF, 0xFFFE, 0xFFFF)),
       vorlask5_desnumber3(6500000) = vorlask5_desnumber3(6500001),
       length(CAST(vorlask5_desnumber3(6500000) AS BLOB));
.print -- lone surrogates through the units form
SELECT vorlask5_desnumber3_units(5535700065), vorlask5_number3_units(vorlask5_desnumber3_units(5535700065)),
       vorlask5_desnumber3_units(56832);
SELECT vorlask5_number5(vorlask5_desnumber5(255000255)), hex(vorlask5_desnumber5(255000255)),
       vorlask5_number5('€'), vorlask5_number3('€'), vorlask5_number5(CAST('€' AS BLOB));
.print -- in generated columns, indexes and views, with untrusted schemas too
PRAGMA trusted_schema = OFF;
CREATE TABLE old(c INTEGER, t BLOB GENERATED ALWAYS AS (vorlask5_desnumber5(c)) STORED,
                 w TEXT GENERATED ALWAYS AS (vorlask5_desnumber3_units(c)) VIRTUAL);
CREATE INDEX old_text ON old(vorlask5_desnumber5(c));
CREATE VIEW old_view AS SELECT c, vorlask5_desnumber3(c) AS s, vorlask5_number5(t) AS back FROM old;
INSERT INTO old(c) VALUES (49050051052053), (65066067), (-1);
SELECT c, hex(t), w, hex(CAST(s AS BLOB)), back FROM old JOIN old_view USING (c) ORDER BY c;
-- The errors word in a generated column and an index: under 'null' a name
-- too long is kept with a NULL code; by default it is refused, and a
-- statement that brings one inserts nothing.
CREATE TABLE names(name TEXT, code INTEGER GENERATED ALWAYS AS (vorlask5_number5(name, 'null')) STORED);
CREATE INDEX names_code ON names(vorlask5_number5(name, 'zero'));
INSERT INTO names(name) VALUES ('Ada'), ('Barbara'), ('Grace');
SELECT name, quote(code), vorlask5_number5(name, 'zero') FROM names ORDER BY name;
SELECT name FROM names WHERE vorlask5_number5(name, 'zero') = 0;
CREATE TABLE strict_names(name TEXT, code INTEGER GENERATED ALWAYS AS (vorlask5_number3(name)) VIRTUAL);
INSERT INTO strict_names(name) VALUES ('Ada'), ('Barbara');
SELECT count(*) FROM strict_names;
EXPLAIN QUERY PLAN SELECT c FROM old WHERE vorlask5_desnumber5(c) = CAST('ABC' AS BLOB);
SELECT c FROM old WHERE vorlask5_desnumber5(c) = CAST('ABC' AS BLOB);
-- A quoted code is valid UTF-8 with no control bytes, whatever the TEXT
-- holds: one that is not is quoted in the escape form, and a cut falls
-- between characters.
SELECT vorlask5_desnumber5(CAST(X'FF41' AS TEXT));
SELECT vorlask5_desnumber5(CAST(X'363500' AS TEXT));
SELECT vorlask5_desnumber5(char(0xD83D, 0x36, 0x35));
SELECT vorlask5_desnumber3(CAST(X'3635C3' AS TEXT));
SELECT vorlask5_desnumber5(printf('%.*c', 39, '7') || 'é');
SELECT vorlask5_desnumber5(printf('%.*c', 37, '7') || CAST(X'0AFF' AS TEXT) || 'é');
