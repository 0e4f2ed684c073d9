-- The upgrade paths: 0.9, 1.0 and 1.1 updated to the current version have
-- exactly what a new installation has, and objects that use the functions
-- keep working across the update. A database at 1.1 keeps 1.1's encoders
-- with this module until it is updated.
SET client_min_messages = warning;
CREATE DATABASE vorlask5_upgrade;
\c vorlask5_upgrade
SET client_min_messages = warning;
SELECT * FROM pg_extension_update_paths('vorlask5') ORDER BY source, target;
CREATE VIEW functions AS
  SELECT p.oid::regprocedure::text AS function, p.prorettype::regtype::text AS returns, p.provolatile,
         p.proisstrict, p.proparallel, p.prosrc, p.probin, obj_description(p.oid, 'pg_proc') AS comment
  FROM pg_proc p JOIN pg_depend d ON d.objid = p.oid AND d.classid = 'pg_proc'::regclass
  JOIN pg_extension e ON d.refobjid = e.oid AND e.extname = 'vorlask5';
-- 0.9 to the current version
CREATE EXTENSION vorlask5 VERSION '0.9';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE TABLE old (c bigint, t bytea GENERATED ALWAYS AS (vorlask5_desnumber5(c)) STORED);
INSERT INTO old(c) VALUES (49050051052053);
ALTER EXTENSION vorlask5 UPDATE;
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE TABLE from_0_9 AS SELECT * FROM functions;
SELECT c, t, vorlask5_desnumber3_units(c::float8) AS units FROM old;
DROP TABLE old;
DROP EXTENSION vorlask5;
-- 1.0 to the current version: in 1.0 an untyped literal takes the double
-- precision route, which refuses a code it could not hold exactly; after the
-- update it takes the exact text route
CREATE EXTENSION vorlask5 VERSION '1.0';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE TABLE old (c bigint, t bytea GENERATED ALWAYS AS (vorlask5_desnumber5(c)) STORED);
CREATE VIEW old_view AS SELECT c, vorlask5_desnumber3_units(c::float8) AS units FROM old;
INSERT INTO old(c) VALUES (49050051052053);
SELECT vorlask5_desnumber5('9007199254740993');
SELECT vorlask5_desnumber5('65') AS untyped_1_0;
ALTER EXTENSION vorlask5 UPDATE TO '1.1';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
SELECT vorlask5_desnumber5('9007199254740993') = vorlask5_desnumber5(9007199254740993) AS exact;
ALTER EXTENSION vorlask5 UPDATE;
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE TABLE from_1_0 AS SELECT * FROM functions;
SELECT c, t, units FROM old JOIN old_view USING (c);
DROP VIEW old_view;
DROP TABLE old;
DROP EXTENSION vorlask5;
-- 1.1 to 2.0: at 1.1 a text too long for a code gives 0 and there is no
-- errors argument; after the update it is an error by default, the errors
-- word chooses, and what was stored before stays as it was
CREATE EXTENSION vorlask5 VERSION '1.1';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
CREATE TABLE old (name text, code bigint GENERATED ALWAYS AS (vorlask5_number3(name)) STORED);
CREATE INDEX old_code ON old (vorlask5_number3(name));
CREATE VIEW old_view AS
  SELECT name, vorlask5_number3_units((ARRAY[65, 66, 67, 68])[1:length(name)]) AS units FROM old;
INSERT INTO old(name) VALUES ('Ada'), ('Barbara');
SELECT name, code, units FROM old JOIN old_view USING (name) ORDER BY name;
SELECT vorlask5_number5('ABCDEF'::bytea) AS n5, vorlask5_number3('ABCD') AS n3,
       vorlask5_number3_units('{65,66,67,68}') AS n3u;
SELECT vorlask5_number5('ABCDEF'::bytea, 'zero');
ALTER EXTENSION vorlask5 UPDATE TO '2.0';
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
SELECT name, code FROM old ORDER BY name;
SELECT vorlask5_number5('ABCDEF'::bytea);
SELECT vorlask5_number3('ABCD');
SELECT * FROM old_view;
SELECT vorlask5_number5('ABCDEF'::bytea, 'zero') AS n5, vorlask5_number3('ABCD', 'zero') AS n3,
       vorlask5_number3_units('{65,66,67,68}', 'null') IS NULL AS n3u_null,
       vorlask5_number5('ABCDE'::bytea) AS fits;
INSERT INTO old(name) VALUES ('Bo');
INSERT INTO old(name) VALUES ('Charlotte');
SELECT name, code FROM old ORDER BY name;
CREATE TABLE from_1_1 AS SELECT * FROM functions;
DROP VIEW old_view;
DROP TABLE old;
DROP EXTENSION vorlask5;
CREATE EXTENSION vorlask5;
SELECT extversion FROM pg_extension WHERE extname = 'vorlask5';
SELECT count(*) AS functions,
       (SELECT count(*) FROM (SELECT * FROM functions EXCEPT SELECT * FROM from_0_9) AS a) AS only_fresh_0_9,
       (SELECT count(*) FROM (SELECT * FROM from_0_9 EXCEPT SELECT * FROM functions) AS b) AS only_0_9,
       (SELECT count(*) FROM (SELECT * FROM functions EXCEPT SELECT * FROM from_1_0) AS a) AS only_fresh_1_0,
       (SELECT count(*) FROM (SELECT * FROM from_1_0 EXCEPT SELECT * FROM functions) AS b) AS only_1_0,
       (SELECT count(*) FROM (SELECT * FROM functions EXCEPT SELECT * FROM from_1_1) AS a) AS only_fresh_1_1,
       (SELECT count(*) FROM (SELECT * FROM from_1_1 EXCEPT SELECT * FROM functions) AS b) AS only_1_1
FROM functions;
\c vorlask5_regress
SET client_min_messages = warning;
DROP DATABASE vorlask5_upgrade;
