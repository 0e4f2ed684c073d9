-- Databases that are not UTF8: texts are converted from and to the server
-- encoding; what it cannot hold is an error that names the function and the
-- _units form.
SET client_min_messages = warning;
CREATE DATABASE vorlask5_latin1 TEMPLATE template0 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C';
CREATE DATABASE vorlask5_ascii TEMPLATE template0 ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C';
\c vorlask5_latin1
SET client_encoding = 'UTF8';
CREATE EXTENSION vorlask5;
SHOW server_encoding;
SELECT vorlask5_number3('é') AS e_acute, vorlask5_number3('ÿA') AS y_a, vorlask5_desnumber3(233) AS back,
       vorlask5_desnumber3(233) = 'é' AS same, vorlask5_number3(vorlask5_desnumber3(25500065)) AS round;
SELECT vorlask5_desnumber3(8364);
\c vorlask5_ascii
SET client_encoding = 'SQL_ASCII';
CREATE EXTENSION vorlask5;
SHOW server_encoding;
SELECT vorlask5_number3('A') AS a, vorlask5_number3(convert_from('\xe282ac', 'SQL_ASCII')) AS euro,
       convert_to(vorlask5_desnumber3(8364), 'SQL_ASCII') AS euro_bytes;
SELECT vorlask5_number3(convert_from('\xff', 'SQL_ASCII'));
\c vorlask5_regress
SET client_min_messages = warning;
DROP DATABASE vorlask5_latin1;
DROP DATABASE vorlask5_ascii;
