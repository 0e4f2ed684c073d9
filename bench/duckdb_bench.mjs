// The DuckDB extension beside DuckDB's own functions of the same size, on one
// thread, over the same 10^7 rows: each decoder beside CAST(code AS VARCHAR)
// of the same codes, each encoder beside the byte length of the same texts
// (octet_length of a BLOB, strlen of a VARCHAR). The codes are those of
// texts of 1 to 5 (bytes) or 1 to 3 (UTF-16) characters, as every code an
// encoder makes is; ASCII, and for desnumber3 also characters up to U+D7FF.
// Each query runs count() over the function, so that every row is converted
// and nothing else is kept (a NULL row keeps DuckDB from counting without
// it); best of seven runs, ratios against the built-in on the same line.
// usage: node bench/duckdb_bench.mjs [NATIVE_BUILD]   (default build/native)
//        VORLASK5_DUCKDB_PACKAGE=duckdb-next node bench/duckdb_bench.mjs   (DuckDB 2.x)
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] ?? 'build/native');
const packageName = process.env.VORLASK5_DUCKDB_PACKAGE ?? '@duckdb/node-api';
const { DuckDBInstance } = createRequire(join(build, 'duckdb/node/package.json'))(packageName);
const rows = Number(process.env.VORLASK5_DUCKDB_BENCH_ROWS ?? 10_000_000);

const instance = await DuckDBInstance.create(':memory:', { allow_unsigned_extensions: 'true', threads: '1' });
const db = await instance.connect();
await db.run(`LOAD '${join(build, 'duckdb/vorlask5.duckdb_extension')}'`);

// Character k of row i, from the row's hash: printable ASCII, or anything
// from U+0020 to U+D7FF.
const ascii = (k) => `chr(32 + (hash(i * 8 + ${k}) % 95)::INT)`;
const bmp = (k) => `chr(32 + (hash(i * 8 + ${k}) % 55264)::INT)`;
const text = (char, most) => `left(${[0, 1, 2, 3, 4].map(char).join(' || ')}, 1 + (i % ${most})::INT)`;
await db.run(`CREATE TABLE t AS SELECT
    CASE WHEN i > 0 THEN ${text(ascii, 5)} END AS t5,
    CASE WHEN i > 0 THEN ${text(ascii, 3)} END AS t3,
    CASE WHEN i > 0 THEN ${text(bmp, 3)} END AS w3
  FROM range(${rows}) r(i)`);
await db.run(`CREATE TABLE c AS SELECT t5, t3, w3, encode(t5) AS b5,
    vorlask5_number5(t5) AS c5, vorlask5_number3(t3) AS c3, vorlask5_number3(w3) AS cw,
    vorlask5_desnumber3_units(c3) AS u3
  FROM t`);

async function best(sql) {
  let ms = Infinity;
  for (let k = 0; k < 7; ++k) {
    const t0 = performance.now();
    await db.run(sql);
    ms = Math.min(ms, performance.now() - t0);
  }
  return ms;
}

const pairs = [
  ['CAST(c5 AS VARCHAR)', 'vorlask5_desnumber5(c5)', 'codes of 1-5 ASCII bytes'],
  ['CAST(c3 AS VARCHAR)', 'vorlask5_desnumber3(c3)', 'codes of 1-3 ASCII characters'],
  ['CAST(cw AS VARCHAR)', 'vorlask5_desnumber3(cw)', 'codes of 1-3 characters to U+D7FF'],
  ['CAST(c3 AS VARCHAR)', 'vorlask5_desnumber3_units(c3)', 'codes of 1-3 ASCII characters'],
  ['octet_length(b5)', 'vorlask5_number5(b5)', 'BLOBs of 1-5 ASCII bytes'],
  ['strlen(t5)', 'vorlask5_number5(t5)', 'VARCHARs of 1-5 ASCII bytes'],
  ['strlen(t3)', 'vorlask5_number3(t3)', 'VARCHARs of 1-3 ASCII characters'],
  ['strlen(w3)', 'vorlask5_number3(w3)', 'VARCHARs of 1-3 characters to U+D7FF'],
  ['strlen(u3)', 'vorlask5_number3_units(u3)', "code lists ('65,66') of 1-3 units"],
];
console.log(`DuckDB ${(await (await db.runAndReadAll('SELECT version()')).getRowsJS())[0][0]}, ` +
  `${rows.toLocaleString('en')} rows, one thread, best of 7`);
for (const [builtin, ours, what] of pairs) {
  const base = await best(`SELECT count(${builtin}) FROM c`);
  const ms = await best(`SELECT count(${ours}) FROM c`);
  console.log(`  ${ours.padEnd(31)} ${ms.toFixed(1).padStart(7)} ms   ${builtin.padEnd(20)} ` +
    `${base.toFixed(1).padStart(7)} ms   ${(ms / base).toFixed(2)}x   ${what}`);
}
