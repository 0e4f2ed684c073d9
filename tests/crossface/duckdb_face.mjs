// The DuckDB extension as a face of the cross-face test, in the DuckDB that
// npm installed for its tests (1.4.4): requests as JSON on standard input
// ([id, function, form, value], ints and floats as decimal strings), answers
// on standard output as { route: [[id, "ok", result] | [id, "error", message]] }
// with codes as decimal strings and texts as lists of bytes or units. Each
// value is bound to a prepared statement, so that one error stays one answer.
// usage: node duckdb_face.mjs NODE_DIR EXTENSION
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [nodeDir, extension] = process.argv.slice(2);
const { DuckDBInstance } = createRequire(join(nodeDir, 'package.json'))('@duckdb/node-api');
let input = '';
for await (const chunk of process.stdin) input += chunk;
const requests = JSON.parse(input);

const instance = await DuckDBInstance.create(':memory:', { allow_unsigned_extensions: 'true' });
const db = await instance.connect();
await db.run(`LOAD '${extension.replaceAll("'", "''")}'`);

const statements = new Map();
async function one(sql, bind) {
  let statement = statements.get(sql);
  if (!statement) statements.set(sql, (statement = await db.prepare(sql)));
  bind(statement);
  return (await statement.runAndReadAll()).getRowsJS()[0][0];
}

const answers = {};
async function answer(route, id, call) {
  let row;
  try {
    const r = await call();
    row = [id, 'ok', typeof r === 'bigint' ? String(r) : r];
  } catch (e) {
    row = [id, 'error', String(e.message)];
  }
  (answers[route] ??= []).push(row);
}

// UTF-8 bytes to UTF-16 units, a leading U+FEFF kept.
const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const unitsOf = (text) => Array.from({ length: text.length }, (_, k) => text.charCodeAt(k));
const listOf = (list) => (list === null ? null : list === '' ? [] : list.split(',').map(Number));
const bytesOf = (buffer) => (buffer === null ? null : [...buffer]);
const float = (s) => ({ nan: NaN, inf: Infinity, '-inf': -Infinity })[s] ?? Number(s);
const isInt64 = (v) => BigInt.asIntN(64, v) === v;
const wellFormed = (units) => String.fromCharCode(...units).isWellFormed();

// Both decoders of one code, given as the SQL that makes it from $1.
async function decoders(route, id, fn, code, bind) {
  if (fn === 'desnumber5') {
    await answer(route, id, async () => bytesOf(await one(`SELECT vorlask5_desnumber5(${code})`, bind)));
    return;
  }
  // As bytes, since a JavaScript string of the VARCHAR would lose a leading U+FEFF.
  await answer(route, id, async () => {
    const b = await one(`SELECT encode(vorlask5_desnumber3(${code}))`, bind);
    return b === null ? null : unitsOf(utf8.decode(b));
  });
  await answer(`${route} _units`, id, async () => listOf(await one(`SELECT vorlask5_desnumber3_units(${code})`, bind)));
}

// An encoder of a text given as $1, by default and with each errors word.
async function encoders(route, id, sql, bind) {
  await answer(route, id, () => one(`SELECT ${sql}($1)`, bind));
  for (const word of ['raise', 'zero', 'null']) {
    await answer(`${route} errors=${word}`, id, () => one(`SELECT ${sql}($1, '${word}')`, bind));
  }
}

for (const [id, fn, form, value] of requests) {
  if (fn.startsWith('des') && form === 'int') {
    const v = BigInt(value);
    if (isInt64(v)) await decoders('duckdb BIGINT', id, fn, '$1::BIGINT', (s) => s.bindBigInt(1, v));
    if (BigInt.asIntN(128, v) === v) await decoders('duckdb HUGEINT', id, fn, '$1::HUGEINT', (s) => s.bindHugeInt(1, v));
    if (value.replace('-', '').length <= 38) {
      await decoders('duckdb DECIMAL', id, fn, 'CAST($1 AS DECIMAL(38,0))', (s) => s.bindVarchar(1, value));
    }
  } else if (fn.startsWith('des') && form === 'float') {
    const x = float(value);
    await decoders('duckdb DOUBLE', id, fn, '$1::DOUBLE', (s) => s.bindDouble(1, x));
  } else if (fn.startsWith('des') && form === 'text') {
    await decoders('duckdb VARCHAR', id, fn, '$1::VARCHAR', (s) => s.bindVarchar(1, value));
  } else if (fn === 'number5' && form === 'bytes') {
    const data = Uint8Array.from(value);
    await encoders('duckdb BLOB', id, 'vorlask5_number5', (s) => s.bindBlob(1, data));
    let text = null;
    try {
      text = utf8.decode(data);
    } catch {
      // not UTF-8: no VARCHAR holds it
    }
    if (text !== null) await encoders('duckdb VARCHAR', id, 'vorlask5_number5', (s) => s.bindVarchar(1, text));
  } else if (fn === 'number3' && form === 'units') {
    if (wellFormed(value)) {
      const text = String.fromCharCode(...value);
      await encoders('duckdb VARCHAR', id, 'vorlask5_number3', (s) => s.bindVarchar(1, text));
    }
    const list = value.join(',');
    await encoders('duckdb _units', id, 'vorlask5_number3_units', (s) => s.bindVarchar(1, list));
  } else if (fn === 'number3' && form === 'list') {
    await encoders('duckdb _units', id, 'vorlask5_number3_units', (s) => s.bindVarchar(1, value));
  }
}
process.stdout.write(JSON.stringify(answers));
