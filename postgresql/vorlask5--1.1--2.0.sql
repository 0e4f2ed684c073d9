/* vorlask5--1.1--2.0.sql: a text too long for a code (more than 5 bytes, or
 * 3 UTF-16 units) is an error by default, and a second argument, errors,
 * chooses: 'raise' (the error), 'zero' (the code 0, as 1.1 gave) or 'null'
 * (NULL). The encoders move to new C functions; a database still at 1.1
 * keeps the old ones. The two-argument forms are not STRICT, so that a NULL
 * word is an error instead of a NULL for every row. */

\echo Use "ALTER EXTENSION vorlask5 UPDATE TO '2.0'" to load this file. \quit

CREATE OR REPLACE FUNCTION vorlask5_number5(bytea) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number5_bytea_2_0'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE OR REPLACE FUNCTION vorlask5_number3(text) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_text_2_0'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE OR REPLACE FUNCTION vorlask5_number3_units(integer[]) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_units_array_2_0'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION vorlask5_number5(bytea, errors text) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number5_bytea_2_0'
  LANGUAGE C IMMUTABLE CALLED ON NULL INPUT PARALLEL SAFE;
CREATE FUNCTION vorlask5_number3(text, errors text) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_text_2_0'
  LANGUAGE C IMMUTABLE CALLED ON NULL INPUT PARALLEL SAFE;
CREATE FUNCTION vorlask5_number3_units(integer[], errors text) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_units_array_2_0'
  LANGUAGE C IMMUTABLE CALLED ON NULL INPUT PARALLEL SAFE;

COMMENT ON FUNCTION vorlask5_number5(bytea) IS
  'code number of up to 5 bytes: three digits a byte; -1 for none; more is an error';
COMMENT ON FUNCTION vorlask5_number3(text) IS
  'code number of up to 3 UTF-16 units of the text: five digits a unit; -1 for none; more is an error';
COMMENT ON FUNCTION vorlask5_number3_units(integer[]) IS
  'code number of up to 3 UTF-16 units (0 to 65535); -1 for none; more is an error';
COMMENT ON FUNCTION vorlask5_number5(bytea, text) IS
  'code number of up to 5 bytes; more gives what errors says: ''raise'', ''zero'' (0) or ''null''';
COMMENT ON FUNCTION vorlask5_number3(text, text) IS
  'code number of up to 3 UTF-16 units; more gives what errors says: ''raise'', ''zero'' (0) or ''null''';
COMMENT ON FUNCTION vorlask5_number3_units(integer[], text) IS
  'code number of up to 3 UTF-16 units; more gives what errors says: ''raise'', ''zero'' (0) or ''null''';
