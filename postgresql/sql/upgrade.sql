-- The upgrade path: 0.9 updated to 1.0 has exactly what 1.0 installs.
SET client_min_messages = warning;
CREATE DATABASE vorlask5_upgrade;
\c vorlask5_upgrade
SET client_min_messages = warning;
SELECT * FROM pg_extension_update_paths('vorlask5') ORDER BY source, target;
CREATE EXTENSION vorlask5 VERSION '0.9';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE TABLE old (c bigint, t bytea GENERATED ALWAYS AS (vorlask5_desnumber5(c)) STORED);
INSERT INTO old(c) VALUES (49050051052053);
ALTER EXTENSION vorlask5 UPDATE TO '1.0';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE VIEW functions AS
  SELECT p.oid::regprocedure::text AS function, p.prorettype::regtype::text AS returns, p.provolatile,
         p.proisstrict, p.proparallel, p.prosrc, p.probin, obj_description(p.oid, 'pg_proc') AS comment
  FROM pg_proc p JOIN pg_depend d ON d.objid = p.oid AND d.classid = 'pg_proc'::regclass
  JOIN pg_extension e ON d.refobjid = e.oid AND e.extname = 'vorlask5';
CREATE TABLE updated AS SELECT * FROM functions;
SELECT c, t, vorlask5_desnumber3_units(c::float8) AS units FROM old;
DROP TABLE old;
DROP EXTENSION vorlask5 CASCADE;
CREATE EXTENSION vorlask5;
SELECT count(*) AS functions,
       (SELECT count(*) FROM (SELECT * FROM functions EXCEPT SELECT * FROM updated) AS a) AS only_fresh,
       (SELECT count(*) FROM (SELECT * FROM updated EXCEPT SELECT * FROM functions) AS b) AS only_updated
FROM functions;
\c vorlask5_regress
SET client_min_messages = warning;
DROP DATABASE vorlask5_upgrade;
