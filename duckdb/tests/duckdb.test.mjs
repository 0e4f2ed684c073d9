// The DuckDB extension in the DuckDB that npm installs, through
// @duckdb/node-api: the documented cases, every type a code comes as, NULLs,
// the errors rule and every error, constant and dictionary vectors, a query
// on 8 threads against one, and a Parquet round trip. One DuckDB a process:
//   VORLASK5_DUCKDB_NODE       the folder npm installed the packages into
//   VORLASK5_DUCKDB_PACKAGE    @duckdb/node-api (1.4.4) or duckdb-next (2.x)
//   VORLASK5_DUCKDB_MAJOR      the major version that package must be
//   VORLASK5_DUCKDB_EXTENSION  vorlask5.duckdb_extension
//   VORLASK5_DUCKDB_CASES      the documented cases (tests/cases/generate.py)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const env = process.env;
const require = createRequire(join(env.VORLASK5_DUCKDB_NODE, 'package.json'));
const { DuckDBInstance } = require(env.VORLASK5_DUCKDB_PACKAGE);
const extension = env.VORLASK5_DUCKDB_EXTENSION;

async function open(options = {}) {
  const instance = await DuckDBInstance.create(':memory:', { allow_unsigned_extensions: 'true', ...options });
  const connection = await instance.connect();
  await connection.run(`LOAD '${extension.replaceAll("'", "''")}'`);
  return connection;
}

const db = await open();
const rows = async (sql, connection = db) => (await connection.runAndReadAll(sql)).getRowsJS();
const one = async (sql, connection = db) => (await rows(sql, connection))[0][0];
const bytes = (buffer) => (buffer === null ? null : [...buffer]);
const fails = (sql, pattern) => assert.rejects(db.run(sql), pattern);

const INT64_MAX = 9223372036854775807n;
const INT64_MIN = -9223372036854775808n;

test('the DuckDB asked for', async () => {
  assert.match(await one('SELECT version()'), new RegExp(`^v${env.VORLASK5_DUCKDB_MAJOR}\\.`));
});

test('LOAD needs allow_unsigned_extensions: the extension is not signed by DuckDB', async () => {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  await assert.rejects(connection.run(`LOAD '${extension}'`), /signature|unsigned/i);
  // and it cannot be allowed once the database is open
  await assert.rejects(connection.run('SET allow_unsigned_extensions = true'), /allow_unsigned_extensions/);
});

test('the documented cases', async () => {
  const script = readFileSync(env.VORLASK5_DUCKDB_CASES, 'utf8');
  const statements = script.split(/;\n/).filter((s) => s.replace(/--.*$/gm, '').trim());
  const connection = await open();
  for (const s of statements.slice(0, -1)) await connection.run(s);
  const results = (await connection.runAndReadAll(statements.at(-1))).getRowObjectsJS();
  assert.ok(results.length > 40, `${results.length} cases`);
  for (const r of results) {
    assert.ok(r.ok, `${r.op}(${r.arg}): wants ${r.expected}, got ${r.got}`);
    assert.notEqual(r.text_ok, false, `${r.op}(${r.arg}) as VARCHAR`);
  }
});

test('a code of any integer type, or a DECIMAL, whole and within 64 bits', async () => {
  const good = [
    ['65::TINYINT', [65]], ['-1::TINYINT', [0, 1]], ['65::SMALLINT', [65]], ['65::INTEGER', [65]],
    ['65::BIGINT', [65]], ['65::UTINYINT', [65]], ['65::USMALLINT', [65]], ['65::UINTEGER', [65]],
    ['65::UBIGINT', [65]], ['65::HUGEINT', [65]], ['65::UHUGEINT', [65]], ['65', [65]],
    ['65::DECIMAL(4,0)', [65]], ['65.00::DECIMAL(9,2)', [65]], ['65::DECIMAL(18,6)', [65]],
    ['65::DECIMAL(38,20)', [65]], ['-65.0', [250, 5]],
    ['9223372036854775807::HUGEINT', [9, 223, 116, 36, 86, 7, 42]],
    ['9223372036854775807::UBIGINT', [9, 223, 116, 36, 86, 7, 42]],
    ['(-9223372036854775808)::HUGEINT', [0, 154, 81, 203, 173, 221, 69, 0]],
    ['(-9223372036854775808)::DECIMAL(38,0)', [0, 154, 81, 203, 173, 221, 69, 0]],
    ['9223372036854775807.000::DECIMAL(38,3)', [9, 223, 116, 36, 86, 7, 42]],
  ];
  for (const [code, want] of good) {
    assert.deepEqual(bytes(await one(`SELECT vorlask5_desnumber5(${code})`)), want, code);
  }
  const bad = [
    ['18446744073709551615::UBIGINT', /vorlask5_desnumber5: UBIGINT code 18446744073709551615 is out of the 64-bit range/],
    ['9223372036854775808::HUGEINT', /HUGEINT code 9223372036854775808 is out of the 64-bit range/],
    ['(-9223372036854775809)::HUGEINT', /HUGEINT code -9223372036854775809 is out/],
    ['170141183460469231731687303715884105727::HUGEINT', /HUGEINT code 170141183460469231731687303715884105727 is out/],
    ['340282366920938463463374607431768211455::UHUGEINT', /UHUGEINT code 340282366920938463463374607431768211455 is out/],
    ['65.5', /DECIMAL code 65.5 is not a whole number/],
    ['0.000000001::DECIMAL(18,9)', /DECIMAL code 0.000000001 is not a whole number/],
    ['(-0.5)::DECIMAL(3,1)', /DECIMAL code -0.5 is not a whole number/],
    ['9223372036854775808::DECIMAL(38,0)', /DECIMAL code 9223372036854775808 is out of the 64-bit range/],
  ];
  for (const [code, pattern] of bad) await fails(`SELECT vorlask5_desnumber5(${code})`, pattern);
});

test('a code as DOUBLE or FLOAT under the float rule, and as VARCHAR in the code grammar', async () => {
  const good = [
    ['65.0::DOUBLE', [65]], ['(-0.0)::DOUBLE', [0]], ['65::FLOAT', [65]],
    ['9007199254740991::DOUBLE', [0, 9, 7, 199, 254, 228, 223]],
    ["'65'", [65]], ["'+65'", [65]], ["'0065'", [65]], ["'65.'", [65]], ["'6.5E1'", [65]],
    ["'.65e2'", [65]], ["'6500e-2'", [65]], ["'-0'", [0]], ["'9223372036854775807'", [9, 223, 116, 36, 86, 7, 42]],
    ["'9007199254740993'", [0, 9, 7, 199, 254, 228, 225]],
    ["'65'::VARCHAR", [65]],
  ];
  for (const [code, want] of good) {
    assert.deepEqual(bytes(await one(`SELECT vorlask5_desnumber5(${code})`)), want, code);
  }
  const bad = [
    ['1.5::DOUBLE', /vorlask5_desnumber5: DOUBLE code 1.5 is not a whole number/],
    ["'nan'::DOUBLE", /DOUBLE code nan is not a finite number/],
    ["'-inf'::DOUBLE", /DOUBLE code -inf is not a finite number/],
    ['9007199254740992::DOUBLE', /DOUBLE code 9007199254740992 is 2\^53 or more in magnitude.*BIGINT, a DECIMAL or a VARCHAR/],
    ['1.5::FLOAT', /FLOAT code 1.5 is not a whole number/],
    ["'65 '", /VARCHAR code '65 ' is not a number/],
    ["''", /VARCHAR code '' is not a number/],
    ["'0x41'", /VARCHAR code '0x41' is not a number/],
    ["'1.5'", /VARCHAR code '1.5' is not a whole number/],
    ["'1e19'", /VARCHAR code '1e19' is out of the 64-bit range/],
    ["'65' || chr(10)", /VARCHAR code '65\\n' is not a number/],
    ["repeat('9', 100)", /VARCHAR code '9{40}'\.\.\. is out of the 64-bit range/],
    ['true', /vorlask5_desnumber5: the code must be an integer, a DECIMAL, a DOUBLE or a VARCHAR, not BOOLEAN/],
    ["DATE '2020-01-01'", /not DATE/],
    ["'ab'::BLOB", /not BLOB/],
  ];
  for (const [code, pattern] of bad) await fails(`SELECT vorlask5_desnumber5(${code})`, pattern);
  for (const fn of ['vorlask5_desnumber3', 'vorlask5_desnumber3_units']) {
    await fails(`SELECT ${fn}(1.5::DOUBLE)`, new RegExp(`${fn}: DOUBLE code 1.5 is not a whole number`));
  }
});

test('the three decoders, and the encoders back', async () => {
  assert.deepEqual(await rows(`SELECT vorlask5_desnumber3(650006600067), vorlask5_desnumber3_units(-1),
      vorlask5_number3('ABC'), vorlask5_number3('€'), vorlask5_number3(chr(128512)),
      vorlask5_number5('12345'), vorlask5_number5('12345'::BLOB), vorlask5_number5('é'),
      vorlask5_number3_units('65,66'), vorlask5_number3_units(''), vorlask5_number5(''), vorlask5_number3('')`),
  [['ABC', '0,1', 650006600067n, 8364n, 5535756832n, 49050051052053n, 49050051052053n, 195169n, 6500066n, -1n, -1n, -1n]]);
  await fails("SELECT vorlask5_number3_units('65,,66')", /vorlask5_number3_units: not a list of comma-separated decimal units \(at byte 3\)/);
  await fails("SELECT vorlask5_number3_units('65536')", /vorlask5_number3_units: unit out of range \(0 to 65535\) at byte 0/);
  await fails("SELECT vorlask5_number3_units(' 65')", /not a list of comma-separated decimal units/);
  await fails('SELECT vorlask5_number5(65)', /No function matches/);
});

test('NULL gives NULL', async () => {
  for (const fn of ['vorlask5_desnumber5', 'vorlask5_desnumber3', 'vorlask5_desnumber3_units']) {
    for (const arg of ['NULL', 'NULL::BIGINT', 'NULL::VARCHAR', 'NULL::DOUBLE', 'NULL::DECIMAL(20,2)', 'NULL::HUGEINT']) {
      assert.equal(await one(`SELECT ${fn}(${arg})`), null, `${fn}(${arg})`);
    }
    // A column with NULLs among codes, codes that would fail among them too.
    const got = await rows(`SELECT ${fn}(c) FROM (VALUES (65), (NULL), (66), (NULL)) v(c)`);
    assert.deepEqual(got.map((r) => r[0] === null), [false, true, false, true], fn);
  }
  for (const fn of ['vorlask5_number5', 'vorlask5_number3', 'vorlask5_number3_units']) {
    for (const tail of ['', ", 'raise'", ", 'zero'", ", 'null'"]) {
      assert.equal(await one(`SELECT ${fn}(NULL${tail})`), null, `${fn}(NULL${tail})`);
    }
    const got = await rows(`SELECT ${fn}(t) FROM (VALUES ('65'), (NULL), ('66'), (NULL)) v(t)`);
    assert.deepEqual(got.map((r) => r[0] === null), [false, true, false, true], fn);
  }
  assert.equal(await one('SELECT vorlask5_number5(NULL::BLOB)'), null);
  // The stored value of a NULL row is never read as a code.
  assert.equal(await one(`SELECT count(vorlask5_desnumber3(CASE WHEN i % 2 = 0 THEN 55357 END))
      FROM range(5000) t(i) WHERE i % 2 = 1`), 0n);
});

test('the errors rule for texts too long for a code: raise, zero, null', async () => {
  const cases = [
    ['vorlask5_number5', "'123456'", "VARCHAR '123456' is 6 bytes long, more than the 5 a code holds"],
    ['vorlask5_number5', "'123456'::BLOB", "BLOB X'313233343536' is 6 bytes long, more than the 5 a code holds"],
    ['vorlask5_number5', "'Zoëab'", null], // five characters, six bytes: too long
    ['vorlask5_number3', "'ABCD'", "VARCHAR 'ABCD' is 4 UTF-16 units long, more than the 3 a code holds"],
    ['vorlask5_number3', 'chr(128512) || chr(128512)', 'is 4 UTF-16 units long'],
    ['vorlask5_number3_units', "'1,2,3,4'", "list '1,2,3,4' is 4 units long, more than the 3 a code holds"],
  ];
  for (const [fn, text, message] of cases) {
    const escaped = (message ?? 'long, more than').replace(/[()[\].*+?^$|\\]/g, '\\$&');
    const pattern = new RegExp(`${fn}: .*${escaped}.*; ${fn}\\(x, 'zero'\\) gives the code 0 for it, ${fn}\\(x, 'null'\\) NULL`);
    await fails(`SELECT ${fn}(${text})`, pattern);
    await fails(`SELECT ${fn}(${text}, 'raise')`, pattern);
    assert.equal(await one(`SELECT ${fn}(${text}, 'zero')`), 0n);
    assert.equal(await one(`SELECT ${fn}(${text}, 'null')`), null);
  }
  await fails(`SELECT vorlask5_number5(repeat('x', 1000))`, /VARCHAR 'x{40}'\.\.\. is 1000 bytes long/);
  // Texts that fit are the same under every word.
  assert.deepEqual(await rows(`SELECT vorlask5_number5('AB', 'zero'), vorlask5_number5('AB', 'null'),
      vorlask5_number3('AB', 'null'), vorlask5_number3_units('65', 'zero')`), [[65066n, 65066n, 6500066n, 65n]]);
  // A word a row.
  assert.deepEqual(await rows(`SELECT vorlask5_number5(t, w) FROM (VALUES (1, 'toolong', 'zero'),
      (2, 'toolong', 'null'), (3, 'A', 'raise'), (4, 'A', 'null')) v(k, t, w) ORDER BY k`), [[0n], [null], [65n], [65n]]);
  await fails(`SELECT vorlask5_number5(t, w) FROM (VALUES ('toolong', 'zero'), ('toolong', 'raise')) v(t, w)`,
    /VARCHAR 'toolong' is 7 bytes long/);
  const word = /the second argument, what a text too long for a code gives, must be 'raise' \(an error\), 'zero' \(the code 0\) or 'null' \(NULL\), not/;
  for (const fn of ['vorlask5_number5', 'vorlask5_number3', 'vorlask5_number3_units']) {
    await fails(`SELECT ${fn}('65', 'Zero')`, new RegExp(`${fn}: ${word.source} 'Zero'`));
    await fails(`SELECT ${fn}('65', ' zero')`, new RegExp(`${word.source} ' zero'`));
    await fails(`SELECT ${fn}('65', NULL)`, new RegExp(`${word.source} NULL`));
    await fails(`SELECT ${fn}(t, w) FROM (VALUES ('65', 'zero'), ('66', 'nul')) v(t, w)`, new RegExp(`${word.source} 'nul'`));
  }
  // Over a whole column: as many rows NULL as are too long.
  assert.deepEqual(await rows(`SELECT count(*), count(vorlask5_number5(repeat('a', (i % 8)::INT), 'null'))
      FROM range(10000) t(i)`), [[10000n, 7500n]]);
});

test('a decoded text a VARCHAR cannot hold is an error that names the _units form', async () => {
  await fails('SELECT vorlask5_desnumber3(55357)',
    /vorlask5_desnumber3: code 55357 decodes to a lone surrogate \(unit 55357\), which VARCHAR cannot hold; vorlask5_desnumber3_units gives its units/);
  await fails('SELECT vorlask5_desnumber3(5535700065)', /code 5535700065 decodes to a lone surrogate \(unit 55357\)/);
  await fails('SELECT vorlask5_desnumber3(c) FROM (VALUES (65), (6500056320)) v(c)', /unit 56320/);
  // Two texts in a row, the first ending in the first half of a pair and the
  // second starting with the second half: two lone surrogates, not a pair.
  await fails('SELECT vorlask5_desnumber3(c) FROM (VALUES (8364), (6555357), (5683200065)) v(c)',
    /code 6555357 decodes to a lone surrogate \(unit 55357\)/);
  await fails('SELECT vorlask5_desnumber3(c) FROM (VALUES (55357), (56832)) v(c)', /code 55357 decodes to a lone surrogate/);
  assert.equal(await one('SELECT vorlask5_desnumber3_units(5535700065)'), '55357,65');
  assert.equal(await one("SELECT vorlask5_number3_units('55357,65')"), 5535700065n);
  // DuckDB's VARCHAR holds U+0000: -1 decodes to the units 0, 1, and back.
  assert.deepEqual(await rows(`SELECT vorlask5_desnumber3(-1) = chr(0) || chr(1), strlen(vorlask5_desnumber3(-1)),
      vorlask5_number3(vorlask5_desnumber3(-1)), vorlask5_desnumber3(0) = chr(0)`), [[true, 2n, 1n, true]]);
  // A surrogate pair is a character.
  assert.equal(await one('SELECT vorlask5_desnumber3(5535756832)'), '😀');
});

test('constant and dictionary vectors, and texts of every length in one chunk', async () => {
  // A prepared parameter is a constant vector, flattened for the extension.
  const statement = await db.prepare('SELECT count(*), count(DISTINCT d), min(d), max(n) FROM (SELECT vorlask5_desnumber3($1) AS d, vorlask5_number5($2, $3) AS n FROM range(10000))');
  statement.bindBigInt(1, 650006600067n);
  statement.bindVarchar(2, 'ABCDEF');
  statement.bindVarchar(3, 'zero');
  assert.deepEqual((await statement.runAndReadAll()).getRowsJS(), [[10000n, 1n, 'ABC', 0n]]);
  statement.bindVarchar(3, 'null');
  assert.deepEqual((await statement.runAndReadAll()).getRowsJS(), [[10000n, 1n, 'ABC', null]]);
  statement.bindVarchar(3, 'raise');
  await assert.rejects(statement.run(), /VARCHAR 'ABCDEF' is 6 bytes long/);
  // The same code in every row of a column, not as a constant.
  assert.deepEqual(await rows(`SELECT count(DISTINCT vorlask5_desnumber5(c)), min(vorlask5_desnumber3_units(c))
      FROM (SELECT 6500066 + 0 * i AS c FROM range(5000) t(i))`), [[1n, '65,66']]);
  // The texts of an ENUM, cast to VARCHAR.
  await db.run("CREATE TYPE name AS ENUM ('AB', 'ABC', 'Zoë', 'toolong')");
  assert.deepEqual(await rows(`SELECT vorlask5_number3(n::name::VARCHAR, 'null') AS c, count(*) FROM
      (SELECT (['AB', 'ABC', 'Zoë', 'toolong'])[1 + i % 4] AS n FROM range(10000) t(i)) GROUP BY c ORDER BY c NULLS LAST`),
  [[6500066n, 2500n], [650006600067n, 2500n], [900011100235n, 2500n], [null, 2500n]]);
});

test('decoded VARCHARs of every length are the units of the _units form', async () => {
  // Codes of every digit count and sign: their texts run from 1 to 18 bytes,
  // kept inside DuckDB's string_t up to 12 and in its heap beyond.
  // (As bytes: a JavaScript string of the VARCHAR would lose a leading U+FEFF.)
  const got = await rows(`SELECT c, encode(TRY(vorlask5_desnumber3(c))), vorlask5_desnumber3_units(c) FROM
      (SELECT CASE WHEN i % 2 = 0 THEN -1 ELSE 1 END * ((hash(i) >> 1)::BIGINT // (10 ** (i % 19))::BIGINT) AS c
       FROM range(20000) t(i))`);
  const seen = new Set();
  for (const [code, text, list] of got) {
    const units = list === '' ? [] : list.split(',').map(Number);
    const string = String.fromCharCode(...units);
    if (string.isWellFormed()) {
      assert.deepEqual(text, Buffer.from(string), `vorlask5_desnumber3(${code})`);
      seen.add(text.length);
    } else {
      assert.equal(text, null, `vorlask5_desnumber3(${code}) of a lone surrogate`);
    }
  }
  for (const n of [1, 5, 9, 12]) assert.ok(seen.has(n), `no text of ${n} bytes among ${[...seen]}`);
  assert.ok(Math.max(...seen) > 12, `no text of more than 12 bytes among ${[...seen]}`);
});

test('DuckDB folds the functions over constants', async () => {
  const plan = async (sql) => (await rows(`EXPLAIN ${sql}`)).map((r) => r[1]).join('\n');
  const folded = await plan(`SELECT i FROM range(3) t(i)
      WHERE vorlask5_desnumber3(650006600067) = 'ABC' AND vorlask5_number5('AB', 'zero') = 65066 AND i > 0`);
  assert.doesNotMatch(folded, /vorlask5/);
  assert.match(folded, /i > 0/);
  assert.match(await plan(`SELECT i FROM range(3) t(i) WHERE vorlask5_desnumber3(i) = 'A'`), /vorlask5_desnumber3/);
});

test('SET threads = 8 over 10^7 rows gives what one thread gives', async () => {
  const connection = await open();
  // Codes of every kind for the byte texts and the units, and codes of
  // texts a VARCHAR holds (units below the surrogates) for desnumber3.
  const query = `SELECT count(*), bit_xor(hash(b)), bit_xor(hash(u)), bit_xor(hash(t)), sum(n5), sum(n3)
    FROM (SELECT vorlask5_desnumber5(c) AS b, vorlask5_desnumber3_units(c) AS u, vorlask5_desnumber3(w) AS t,
                 vorlask5_number5(vorlask5_desnumber5(c), 'zero') AS n5, vorlask5_number3(vorlask5_desnumber3(w)) AS n3
          FROM (SELECT (i * 2654435761) % 1000000000000000 - 20000000000 AS c,
                       (i % 55000) * 10000000000 + (i * 7 % 55000) * 100000 + i * 13 % 55000 AS w
                FROM range(10000000) t(i)))`;
  await connection.run('SET threads = 1');
  const serial = await rows(query, connection);
  await connection.run('SET threads = 8');
  assert.equal(await one("SELECT current_setting('threads')", connection), 8n);
  const parallel = await rows(query, connection);
  assert.deepEqual(parallel, serial);
  assert.equal(serial[0][0], 10000000n);
});

test('a Parquet round trip: codes and texts written, read back, converted', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vorlask5-duckdb-'));
  try {
    const file = join(dir, 'codes.parquet');
    // 1000 codes of three-character texts, repeated: Parquet keeps them in
    // dictionaries, and DuckDB reads them back as dictionary vectors.
    await db.run(`CREATE TABLE names AS SELECT i AS id,
        chr(65 + (i % 1000 % 26)::INT) || chr(97 + (i % 1000 // 26 % 26)::INT) || chr(8364 + (i % 1000 // 676)::INT) AS name
        FROM range(200000) t(i)`);
    await db.run(`COPY (SELECT id, vorlask5_number3(name) AS code, vorlask5_number5(encode(left(name, 2))) AS code5
        FROM names) TO '${file}' (FORMAT parquet)`);
    assert.deepEqual(await rows(`SELECT count(*), count(DISTINCT code) FROM '${file}'`), [[200000n, 1000n]]);
    assert.deepEqual(await rows(`SELECT count(*) FROM '${file}' AS p JOIN names USING (id)
        WHERE vorlask5_desnumber3(p.code) = names.name AND decode(vorlask5_desnumber5(p.code5)) = left(names.name, 2)`),
    [[200000n]]);
    // The decoded texts as Parquet columns, and back to their codes.
    const texts = join(dir, 'texts.parquet');
    await db.run(`COPY (SELECT id, code, vorlask5_desnumber3(code) AS name, vorlask5_desnumber5(code5) AS bytes,
        vorlask5_desnumber3_units(code) AS units FROM '${file}') TO '${texts}' (FORMAT parquet)`);
    assert.deepEqual(await rows(`SELECT count(*) FILTER (vorlask5_number3(name) = code
        AND vorlask5_number3_units(units) = code AND vorlask5_number5(bytes) = vorlask5_number5(encode(left(name, 2))))
        FROM '${texts}'`), [[200000n]]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the extreme codes and the shortest and longest texts', async () => {
  assert.deepEqual(bytes(await one(`SELECT vorlask5_desnumber5(${INT64_MIN})`)), [0, 154, 81, 203, 173, 221, 69, 0]);
  assert.deepEqual(bytes(await one(`SELECT vorlask5_desnumber5('${INT64_MIN}')`)), [0, 154, 81, 203, 173, 221, 69, 0]);
  assert.equal(await one("SELECT vorlask5_number5('\\xFF\\xFF\\xFF\\xFF\\xFF'::BLOB)"), 255255255255255n);
  assert.equal(await one('SELECT vorlask5_number3(chr(65535) || chr(65535) || chr(65535))'), 655356553565535n);
});
