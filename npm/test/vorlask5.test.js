// The npm package against the documented cases and against the native
// library's results (VORLASK5_RESULTS, written by write_results.cpp), through
// every entry point: per call, batch over typed arrays and over Arrays.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import * as v from '../src/index.js';

const ascii = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));

// Offsets and data of texts laid one after another.
function pack(texts, Type) {
  const offsets = new Int32Array(texts.length + 1);
  let total = 0;
  texts.forEach((t, k) => (offsets[k + 1] = total += t.length));
  const data = new Type(total);
  texts.forEach((t, k) => data.set(t, offsets[k]));
  return { offsets, data };
}

// The one table of documented cases (tests/cases/documented.txt, named by
// VORLASK5_DOCUMENTED): "function | argument | result | note", a text as
// pieces that are quoted ASCII or bare character codes.
function documented() {
  const pieces = (field) =>
    [...field.matchAll(/"([^"]*)"|(\d+)/g)].flatMap(([, quoted, code]) =>
      quoted !== undefined ? Array.from(quoted, (c) => c.charCodeAt(0)) : [Number(code)],
    );
  return readFileSync(process.env.VORLASK5_DOCUMENTED, 'utf8')
    .split('\n')
    .filter((line) => /^[a-z]/.test(line))
    .map((line) => {
      const [fn, argument, result] = line.split('|').map((f) => f.trim());
      return fn.startsWith('des')
        ? { fn, code: BigInt(argument), text: pieces(result) }
        : { fn, text: pieces(argument), code: BigInt(result) };
    });
}

test('documented cases, every entry point', () => {
  const cases = documented();
  assert.ok(cases.length > 0);
  for (const fn of ['number5', 'number3', 'desnumber5', 'desnumber3']) {
    assert.ok(cases.some((c) => c.fn === fn), `no documented case of ${fn}`);
  }
  for (const { fn, code, text } of cases) {
    const what = `${fn} ${fn.startsWith('des') ? code : text}`;
    if (fn === 'number5') {
      assert.equal(v.number5(Uint8Array.from(text)), code, what);
      const { offsets, data } = pack([text], Uint8Array);
      assert.deepEqual(v.number5Batch(offsets, data), BigInt64Array.of(code), what);
    } else if (fn === 'number3') {
      assert.equal(v.number3(Uint16Array.from(text)), code, what);
      assert.equal(v.number3(String.fromCharCode(...text)), code, what);
      const { offsets, data } = pack([text], Uint16Array);
      assert.deepEqual(v.number3Batch(offsets, data), BigInt64Array.of(code), what);
    } else if (fn === 'desnumber5') {
      assert.deepEqual([...v.desnumber5(code)], text, what);
      assert.deepEqual([...v.desnumber5Batch([code]).data], text, what);
    } else {
      assert.deepEqual([...v.desnumber3Units(code)], text, what);
      assert.equal(v.desnumber3(code), String.fromCharCode(...text), what);
      assert.deepEqual([...v.desnumber3Batch([code]).units], text, what);
    }
  }
});

test('lone surrogates are kept both ways', () => {
  assert.equal(v.number3('\uD83D'), 55357n);
  assert.equal(v.number3('A\uDC00B'), 655632000066n);
  assert.equal(v.desnumber3(55357n), '\uD83D');
  assert.equal(v.desnumber3(655632000066n), 'A\uDC00B');
  assert.equal(v.desnumber3(5535756832n), '\u{1F600}');
  assert.equal(v.number3('\u{1F600}'), 5535756832n);
});

test('the native results, per call and in batches', () => {
  const table = JSON.parse(readFileSync(process.env.VORLASK5_RESULTS, 'utf8'));
  assert.equal(v.version, table.version);
  const codes = BigInt64Array.from(table.codes, ([c]) => BigInt(c));
  for (const [c, text5, text3] of table.codes) {
    const code = BigInt(c);
    assert.deepEqual([...v.desnumber5(code)], text5, `desnumber5 ${c}`);
    assert.deepEqual([...v.desnumber3Units(code)], text3, `desnumber3Units ${c}`);
    assert.equal(v.desnumber3(code), String.fromCharCode(...text3), `desnumber3 ${c}`);
    if (Number.isSafeInteger(Number(code)) && BigInt(Number(code)) === code) {
      assert.deepEqual([...v.desnumber5(Number(code))], text5, `desnumber5 Number ${c}`);
    }
  }
  const expect5 = pack(table.codes.map(([, t]) => t), Uint8Array);
  const expect3 = pack(table.codes.map(([, , t]) => t), Uint16Array);
  assert.deepEqual(v.desnumber5Batch(codes), expect5);
  assert.deepEqual(v.desnumber3Batch(codes), { offsets: expect3.offsets, units: expect3.data });
  assert.deepEqual(v.desnumber5Batch([...codes]), expect5, 'an Array of BigInts');

  for (const [text, c] of table.bytes) assert.equal(v.number5(Uint8Array.from(text)), BigInt(c), `number5 ${text}`);
  const b = pack(table.bytes.map(([t]) => t), Uint8Array);
  assert.deepEqual(v.number5Batch(b.offsets, b.data), BigInt64Array.from(table.bytes, ([, c]) => BigInt(c)));

  for (const [text, c] of table.units) {
    assert.equal(v.number3(Uint16Array.from(text)), BigInt(c), `number3 ${text}`);
    assert.equal(v.number3(String.fromCharCode(...text)), BigInt(c), `number3 string ${text}`);
  }
  const u = pack(table.units.map(([t]) => t), Uint16Array);
  assert.deepEqual(v.number3Batch(u.offsets, u.data), BigInt64Array.from(table.units, ([, c]) => BigInt(c)));
});

test('codes written as text: the native reading of each, exactly', () => {
  const table = JSON.parse(readFileSync(process.env.VORLASK5_RESULTS, 'utf8'));
  assert.ok(table.texts.length > 100);
  for (const [text, code] of table.texts) {
    if (code === null) {
      assert.throws(() => v.readCode(text), { name: 'RangeError', message: /^readCode: ".*" is not a 64-bit integer/ }, text);
    } else {
      assert.equal(v.readCode(text), BigInt(code), text);
    }
  }
  assert.equal(v.readCode('9007199254740993'), 9007199254740993n, 'never through a double');
  assert.equal(v.readCode('1' + '0'.repeat(3000) + 'e-3000'), 1n);
  assert.throws(() => v.readCode(65), { name: 'TypeError', message: /readCode: the text is number 65, not a string/ });
  assert.throws(() => v.readCode('\uD83D'), { name: 'RangeError' });
});

test('codes: a Number only when it is a safe integer', () => {
  assert.deepEqual([...v.desnumber5(2 ** 53 - 1)], [...v.desnumber5(2n ** 53n - 1n)]);
  assert.deepEqual([...v.desnumber5(-(2 ** 53 - 1))], [...v.desnumber5(-(2n ** 53n - 1n))]);
  for (const bad of [2 ** 53, -(2 ** 53), 1.5, 1e19, NaN, Infinity, -0.5]) {
    assert.throws(() => v.desnumber5(bad), { name: 'TypeError', message: /desnumber5: the code .* BigInt/ }, String(bad));
    assert.throws(() => v.desnumber3(bad), { name: 'TypeError', message: /desnumber3: the code .* BigInt/ });
    assert.throws(() => v.desnumber5Batch([1n, bad]), { name: 'TypeError', message: /codes\[1\] .* BigInt/ });
  }
  assert.deepEqual([...v.desnumber5(-0)], [0]);
  for (const bad of ['65', null, undefined, {}, [65n], true]) {
    assert.throws(() => v.desnumber5(bad), { name: 'TypeError', message: /desnumber5: the code is .*, not a BigInt/ });
  }
  for (const bad of [2n ** 63n, -(2n ** 63n) - 1n, 2n ** 100n]) {
    assert.throws(() => v.desnumber3(bad), { name: 'RangeError', message: /outside the 64-bit code range/ });
    assert.throws(() => v.desnumber3Batch([0n, 0n, bad]), { name: 'RangeError', message: /codes\[2\]/ });
  }
  assert.deepEqual([...v.desnumber5(2n ** 63n - 1n)], [9, 223, 116, 36, 86, 7, 42]);
  assert.throws(() => v.desnumber5Batch(new Int32Array(2)), { name: 'TypeError', message: /BigInt64Array or an Array/ });
});

test('texts: wrong types are refused, naming what was given', () => {
  for (const bad of ['abc', [65], new Uint16Array(1), null, 65]) {
    assert.throws(() => v.number5(bad), { name: 'TypeError', message: /number5: the text is .*, not a Uint8Array/ });
  }
  for (const bad of [[65], new Uint8Array(1), null, 65n]) {
    assert.throws(() => v.number3(bad), { name: 'TypeError', message: /number3: the text is .*, not a string or a Uint16Array/ });
  }
  assert.equal(v.number5(Buffer.from('12345')), 49050051052053n, 'a Buffer is a Uint8Array');
  assert.equal(v.number5(new Uint8Array(1000)), 0n);
  assert.equal(v.number3('x'.repeat(1000)), 0n);
});

test('batch encoders: offsets are checked, naming the element', () => {
  const data = ascii('ABCDEF');
  const cases = [
    [[0, 2, 1, 6], /number5Batch: offsets\[2\] is 1, below offsets\[1\] = 2/],
    [[-1, 2], /offsets\[0\] is -1, below 0/],
    [[0, 3, 7], /offsets\[2\] is 7, past the end of the data \(6\)/],
    [[], /offsets are empty/],
  ];
  for (const [offsets, message] of cases) {
    assert.throws(() => v.number5Batch(Int32Array.from(offsets), data), { name: 'RangeError', message });
  }
  assert.throws(() => v.number5Batch([0, 1], data), { name: 'TypeError', message: /offsets .* not an Int32Array/ });
  assert.throws(() => v.number5Batch(Int32Array.of(0, 1), [65]), { name: 'TypeError', message: /data .* not a Uint8Array/ });
  assert.throws(() => v.number3Batch(Int32Array.of(0, 1), ascii('A')), { name: 'TypeError', message: /not a Uint16Array/ });
  assert.deepEqual(v.number5Batch(Int32Array.of(2, 2, 4, 6), data), BigInt64Array.of(-1n, 67068n, 69070n), 'from offsets[0]');
  assert.deepEqual(v.number5Batch(Int32Array.of(0), data), new BigInt64Array(0));
  assert.deepEqual(v.desnumber5Batch(new BigInt64Array(0)), { offsets: Int32Array.of(0), data: new Uint8Array(0) });
});

test('batches larger than the memory at start, and calls after them', () => {
  const n = 300000;
  const codes = new BigInt64Array(n);
  for (let k = 0; k < n; k++) codes[k] = BigInt(k * 3331) * 1000000007n - 100000000000000n;
  const { offsets, data } = v.desnumber5Batch(codes);
  assert.equal(offsets.length, n + 1);
  for (const k of [0, 1, n >> 1, n - 1]) {
    assert.deepEqual(data.subarray(offsets[k], offsets[k + 1]), v.desnumber5(codes[k]), `code ${k}`);
  }
  const again = v.number5Batch(offsets, data);
  for (const k of [0, 7, n - 1]) assert.equal(again[k], v.number5(data.subarray(offsets[k], offsets[k + 1])));
  assert.equal(v.number5(ascii('12345')), 49050051052053n);
});

test('the type declarations name exactly what the package exports', () => {
  const declared = readFileSync(new URL('../index.d.ts', import.meta.url), 'utf8')
    .matchAll(/^export (?:function|const) (\w+)/gm);
  assert.deepEqual([...new Set([...declared].map((m) => m[1]))].sort(), Object.keys(v).sort());
  const pkg = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  assert.equal(v.version, pkg.version);
});
