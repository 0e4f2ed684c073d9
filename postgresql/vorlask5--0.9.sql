/* vorlask5--0.9.sql: the first release, with bigint codes only. */

\echo Use "CREATE EXTENSION vorlask5" to load this file. \quit

CREATE FUNCTION vorlask5_number5(bytea) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number5_bytea' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_number3(text) RETURNS bigint
  AS 'MODULE_PATHNAME', 'vorlask5_number3_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber5(bigint) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber5_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vorlask5_desnumber3(bigint) RETURNS text
  AS 'MODULE_PATHNAME', 'vorlask5_desnumber3_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
