-- The documented cases of the four conversions, as one table.
-- Made by tests/cases/generate.py from tests/cases/documented.txt: edit those.
-- number3 rows: arg is the units, txt the same text (NULL where text cannot
-- hold it). desnumber3 rows: expected is the units, txt the text. The
-- encoders take 'zero', under which a text too long gives the C API's 0.
SET client_min_messages = warning;
SET client_encoding = 'UTF8';
CREATE EXTENSION IF NOT EXISTS vorlask5;
CREATE TABLE cases (op text, arg text, expected text, txt text);
INSERT INTO cases VALUES
  ('number5', '12345', '49050051052053', NULL),
  ('number5', '1', '49', NULL),
  ('number5', 'AB', '65066', NULL),
  ('number5', 'abcde', '97098099100101', NULL),
  ('number5', '', '-1', NULL),
  ('number5', '123456', '0', NULL),
  ('number5', '\x00', '0', NULL),
  ('number5', '\x0000000000', '0', NULL),
  ('number5', '\x0041', '65', NULL),
  ('number5', '\x4100', '65000', NULL),
  ('number5', '\x410041', '65000065', NULL),
  ('number5', '\xffffffffff', '255255255255255', NULL),
  ('number3', '{65}', '65', 'A'),
  ('number3', '{65,66}', '6500066', 'AB'),
  ('number3', '{65,66,67}', '650006600067', 'ABC'),
  ('number3', '{}', '-1', ''),
  ('number3', '{65,66,67,68}', '0', 'ABCD'),
  ('number3', '{8364}', '8364', U&'\20AC'),
  ('number3', '{55357,56832}', '5535756832', U&'\+01F600'),
  ('number3', '{65535,65535,65535}', '655356553565535', U&'\FFFF\FFFF\FFFF'),
  ('desnumber5', '49050051052053', '\x3132333435', NULL),
  ('desnumber5', '65', '\x41', NULL),
  ('desnumber5', '65066067', '\x414243', NULL),
  ('desnumber5', '65000', '\x4100', NULL),
  ('desnumber5', '0', '\x00', NULL),
  ('desnumber5', '-1', '\x0001', NULL),
  ('desnumber5', '256', '\x00', NULL),
  ('desnumber5', '999', '\xe7', NULL),
  ('desnumber5', '1000', '\x0100', NULL),
  ('desnumber5', '255255255255255', '\xffffffffff', NULL),
  ('desnumber5', '999999999999999', '\xe7e7e7e7e7', NULL),
  ('desnumber5', '1000000000000000', '\x640000000000', NULL),
  ('desnumber5', '1234567890123456', '\x0001ea377a7bc8', NULL),
  ('desnumber5', '9223372036854775807', '\x09df742456072a', NULL),
  ('desnumber5', '-65', '\xfa05', NULL),
  ('desnumber5', '-12345', '\xea05', NULL),
  ('desnumber5', '-9223372036854775808', '\x009a51cbaddd4500', NULL),
  ('desnumber3', '650006600067', '{65,66,67}', 'ABC'),
  ('desnumber3', '65', '{65}', 'A'),
  ('desnumber3', '0', '{0}', NULL),
  ('desnumber3', '-1', '{0,1}', NULL),
  ('desnumber3', '65536', '{0}', NULL),
  ('desnumber3', '99999', '{34463}', U&'\869F'),
  ('desnumber3', '655356553565535', '{65535,65535,65535}', U&'\FFFF\FFFF\FFFF'),
  ('desnumber3', '5535756832', '{55357,56832}', U&'\+01F600'),
  ('desnumber3', '1000000000000000', '{10000,0,0,0}', NULL),
  ('desnumber3', '-65', '{65530,5}', U&'\FFFA\0005'),
  ('desnumber3', '-1234', '{65413,4}', U&'\FF85\0004'),
  ('desnumber3', '-9223372036854775808', '{0,922,33720,36854,12045,0}', NULL);
SELECT op, arg, got, got = expected AS ok, text_ok
FROM (SELECT op, arg, expected,
             CASE op WHEN 'number5' THEN vorlask5_number5(arg::bytea, 'zero')::text
                     WHEN 'number3' THEN vorlask5_number3_units(arg::integer[], 'zero')::text
                     WHEN 'desnumber5' THEN vorlask5_desnumber5(arg::bigint)::text
                     WHEN 'desnumber3' THEN vorlask5_desnumber3_units(arg::bigint)::text END AS got,
             CASE WHEN txt IS NULL THEN NULL
                  WHEN op = 'number3' THEN vorlask5_number3(txt, 'zero')::text = expected
                  WHEN op = 'desnumber3' THEN vorlask5_desnumber3(arg::bigint) = txt END AS text_ok
      FROM cases) AS results;
