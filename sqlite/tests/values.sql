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
.print -- over-long texts give 0, however long; a long bad list is still an error
SELECT vorlask5_number5(zeroblob(100000)), vorlask5_number3(printf('%.*c', 100000, 'x')),
       vorlask5_number3_units('1,2,3,4,5,6,7,8,9');
SELECT vorlask5_number3(printf('%.*c', 100000, 'x') || CAST(X'FF' AS TEXT));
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
