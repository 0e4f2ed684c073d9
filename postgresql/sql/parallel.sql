-- A query over a table of 100000 codes that the planner runs with 4 workers,
-- giving the same result as the serial plan.
SET client_min_messages = warning;
CREATE EXTENSION IF NOT EXISTS vorlask5;
CREATE TABLE many AS
  SELECT i::bigint * 7919 * 104729 % 655356553565535 - 1000 AS c FROM generate_series(1, 100000) AS i;
ALTER TABLE many SET (parallel_workers = 4);
ANALYZE many;
CREATE VIEW totals AS
  SELECT count(*) AS n, sum(length(vorlask5_desnumber5(c))) AS bytes,
         sum(vorlask5_number5(vorlask5_desnumber5(c)) % 1000003) AS back5,
         sum(cardinality(vorlask5_desnumber3_units(c))) AS units,
         sum(vorlask5_number3_units(vorlask5_desnumber3_units(c)) % 1000003) AS back3,
         sum(vorlask5_number3(vorlask5_desnumber3(6500000000 + c % 50000 + 100)) % 1000003) AS back_text,
         sum(length(vorlask5_desnumber5(c::float8)) + length(vorlask5_desnumber5(c::numeric))) AS stored
  FROM many;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 4;
SET parallel_leader_participation = off;
EXPLAIN (COSTS OFF) SELECT * FROM totals;
EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) SELECT * FROM totals;
SELECT row(t.*)::text AS parallel_result FROM totals t \gset
SET max_parallel_workers_per_gather = 0;
EXPLAIN (COSTS OFF) SELECT * FROM totals;
SELECT row(t.*)::text = :'parallel_result' AS same, * FROM totals t;
