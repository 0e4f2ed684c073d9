/* vorlask5--1.0--1.1.sql: codes as text, read exactly in the library's code
 * grammar. An untyped literal or an untyped parameter, as client libraries
 * send them, prefers a text overload to every numeric one, so it takes this
 * exact route instead of going through double precision. */

\echo Use "ALTER EXTENSION vorlask5 UPDATE TO '1.1'" to load this file. \quit

CREATE FUNCTION vorlask5_desnumber5(text) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber5_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3(text) RETURNS text
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3_units(text) RETURNS integer[]
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_units_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

COMMENT ON FUNCTION vorlask5_desnumber5(text) IS
  'the bytes of a code number written as text (exactly a whole number within 64 bits)';
COMMENT ON FUNCTION vorlask5_desnumber3(text) IS
  'the text of a code number written as text (exactly a whole number within 64 bits)';
COMMENT ON FUNCTION vorlask5_desnumber3_units(text) IS
  'the UTF-16 units of a code number written as text (exactly a whole number within 64 bits)';
COMMENT ON FUNCTION vorlask5_desnumber5(double precision) IS
  'the bytes of a code number stored as a whole double below 2^53 in magnitude';
COMMENT ON FUNCTION vorlask5_desnumber3(double precision) IS
  'the text of a code number stored as a whole double below 2^53 in magnitude';
COMMENT ON FUNCTION vorlask5_desnumber3_units(double precision) IS
  'the UTF-16 units of a code number stored as a whole double below 2^53 in magnitude';
