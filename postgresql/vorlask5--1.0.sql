/* vorlask5--1.0.sql: the conversions; codes as bigint, double precision
 * (exactly whole) and numeric (exactly whole); wide texts also as integer[]
 * of UTF-16 units, which hold every text losslessly. */

\echo Use "CREATE EXTENSION vorlask5" to load this file. \quit

CREATE FUNCTION vorlask5_number5(bytea) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number5_bytea' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_number3(text) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber5(bigint) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber5_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3(bigint) RETURNS text
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION vorlask5_number3_units(integer[]) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_units_array' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber5(double precision) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber5_float8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber5(numeric) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber5_numeric' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3(double precision) RETURNS text
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_float8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3(numeric) RETURNS text
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_numeric' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3_units(bigint) RETURNS integer[]
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_units_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3_units(double precision) RETURNS integer[]
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_units_float8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3_units(numeric) RETURNS integer[]
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_units_numeric' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

COMMENT ON FUNCTION vorlask5_number5(bytea) IS
  'code number of up to 5 bytes: three digits a byte; -1 for none, 0 when longer';
COMMENT ON FUNCTION vorlask5_number3(text) IS
  'code number of up to 3 UTF-16 units of the text: five digits a unit; -1 for none, 0 when longer';
COMMENT ON FUNCTION vorlask5_number3_units(integer[]) IS
  'code number of up to 3 UTF-16 units (0 to 65535); -1 for none, 0 when longer';
COMMENT ON FUNCTION vorlask5_desnumber5(bigint) IS 'the bytes of a code number';
COMMENT ON FUNCTION vorlask5_desnumber5(double precision) IS
  'the bytes of a code number stored as a whole double';
COMMENT ON FUNCTION vorlask5_desnumber5(numeric) IS
  'the bytes of a code number stored as a whole numeric';
COMMENT ON FUNCTION vorlask5_desnumber3(bigint) IS
  'the text of a code number''s UTF-16 units; an error when text cannot hold them';
COMMENT ON FUNCTION vorlask5_desnumber3(double precision) IS
  'the text of a code number stored as a whole double';
COMMENT ON FUNCTION vorlask5_desnumber3(numeric) IS
  'the text of a code number stored as a whole numeric';
COMMENT ON FUNCTION vorlask5_desnumber3_units(bigint) IS 'the UTF-16 units of a code number';
COMMENT ON FUNCTION vorlask5_desnumber3_units(double precision) IS
  'the UTF-16 units of a code number stored as a whole double';
COMMENT ON FUNCTION vorlask5_desnumber3_units(numeric) IS
  'the UTF-16 units of a code number stored as a whole numeric';
