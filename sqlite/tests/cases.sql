-- The documented cases of the four conversions, as one table.
-- number3 rows: arg is the units, text the same units as TEXT (NULL where a
-- unit 0 would be in it). desnumber3 rows: text is the result as UTF-8.
CREATE TABLE cases(op TEXT, arg, expected, text);
INSERT INTO cases VALUES
  ('number5', CAST('12345' AS BLOB), 49050051052053, NULL),
  ('number5', CAST('1' AS BLOB), 49, NULL),
  ('number5', CAST('AB' AS BLOB), 65066, NULL),
  ('number5', CAST('abcde' AS BLOB), 97098099100101, NULL),
  ('number5', X'', -1, NULL),
  ('number5', CAST('123456' AS BLOB), 0, NULL),
  ('number5', X'00', 0, NULL),
  ('number5', X'0000000000', 0, NULL),
  ('number5', X'0041', 65, NULL),
  ('number5', X'4100', 65000, NULL),
  ('number5', X'410041', 65000065, NULL),
  ('number5', X'FFFFFFFFFF', 255255255255255, NULL),
  ('number3', '65', 65, 'A'),
  ('number3', '65,66', 6500066, 'AB'),
  ('number3', '65,66,67', 650006600067, 'ABC'),
  ('number3', '', -1, ''),
  ('number3', '65,66,67,68', 0, 'ABCD'),
  ('number3', '8364', 8364, '€'),
  ('number3', '55357,56832', 5535756832, '😀'),
  ('number3', '65535,65535,65535', 655356553565535, char(65535, 65535, 65535)),
  ('desnumber5', 49050051052053, CAST('12345' AS BLOB), NULL),
  ('desnumber5', 65, X'41', NULL),
  ('desnumber5', 65066067, X'414243', NULL),
  ('desnumber5', 65000, X'4100', NULL),
  ('desnumber5', 0, X'00', NULL),
  ('desnumber5', -1, X'0001', NULL),
  ('desnumber5', 256, X'00', NULL),
  ('desnumber5', 999, X'E7', NULL),
  ('desnumber5', 1000, X'0100', NULL),
  ('desnumber5', 255255255255255, X'FFFFFFFFFF', NULL),
  ('desnumber5', 999999999999999, X'E7E7E7E7E7', NULL),
  ('desnumber5', 1000000000000000, X'640000000000', NULL),
  ('desnumber5', 1234567890123456, X'0001EA377A7BC8', NULL),
  ('desnumber5', 9223372036854775807, X'09DF742456072A', NULL),
  ('desnumber5', -65, X'FA05', NULL),
  ('desnumber5', -12345, X'EA05', NULL),
  ('desnumber5', -9223372036854775808, X'009A51CBADDD4500', NULL),
  ('desnumber3', 650006600067, '65,66,67', CAST('ABC' AS BLOB)),
  ('desnumber3', 65, '65', X'41'),
  ('desnumber3', 0, '0', X'00'),
  ('desnumber3', -1, '0,1', X'0001'),
  ('desnumber3', 65536, '0', X'00'),
  ('desnumber3', 99999, '34463', X'E89A9F'),
  ('desnumber3', 655356553565535, '65535,65535,65535', X'EFBFBFEFBFBFEFBFBF'),
  ('desnumber3', 5535756832, '55357,56832', X'F09F9880'),
  ('desnumber3', 1000000000000000, '10000,0,0,0', X'E29C90000000'),
  ('desnumber3', -65, '65530,5', X'EFBFBA05'),
  ('desnumber3', -1234, '65413,4', X'EFBE8504'),
  ('desnumber3', -9223372036854775808, '0,922,33720,36854,12045,0', X'00CE9AE88EB8E8BFB6E2BC8D00');

.mode list
.separator " | "
.headers on
SELECT op, quote(arg) AS arg, quote(got) AS got, got IS expected AS ok,
       CASE op WHEN 'number3' THEN vorlask5_number3(text) IS expected
               WHEN 'desnumber3' THEN CAST(vorlask5_desnumber3(arg) AS BLOB) IS text END AS text_ok
FROM (SELECT *, CASE op WHEN 'number5' THEN vorlask5_number5(arg)
                        WHEN 'number3' THEN vorlask5_number3_units(arg)
                        WHEN 'desnumber5' THEN vorlask5_desnumber5(arg)
                        WHEN 'desnumber3' THEN vorlask5_desnumber3_units(arg) END AS got
      FROM cases);
.headers off
SELECT 'failed: ' || count(*) FROM (
  SELECT * FROM cases WHERE CASE op WHEN 'number5' THEN vorlask5_number5(arg)
                                    WHEN 'number3' THEN vorlask5_number3_units(arg)
                                    WHEN 'desnumber5' THEN vorlask5_desnumber5(arg)
                                    WHEN 'desnumber3' THEN vorlask5_desnumber3_units(arg) END
                            IS NOT expected
     OR (op = 'number3' AND vorlask5_number3(text) IS NOT expected)
     OR (op = 'desnumber3' AND CAST(vorlask5_desnumber3(arg) AS BLOB) IS NOT text));
