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

// An encoder holds to the library's code under every outcome, but for a
// text too long for a code: an error by default and under 'raise', the
// library's 0 under 'zero', null under 'null'.
const capacity = (encoder) => (encoder === v.number5 || encoder === v.number5Batch ? 5 : 3);
function encodes(encoder, text, code, what) {
  if (text.length > capacity(encoder)) {
    assert.equal(code, 0n, `${what}: the library's code of an over-long text`);
    for (const options of [undefined, {}, { errors: 'raise' }]) {
      assert.throws(() => encoder(text, options), { name: 'RangeError', message: /longer than the [35] a code holds/ }, what);
    }
    assert.equal(encoder(text, { errors: 'null' }), null, what);
  } else {
    for (const options of [undefined, {}, { errors: 'raise' }, { errors: 'null' }]) {
      assert.equal(encoder(text, options), code, what);
    }
  }
  assert.equal(encoder(text, { errors: 'zero' }), code, what);
}
// The same for a batch, whose result holds no null.
function encodesBatch(encoder, offsets, data, codes, what) {
  const long = offsets.findIndex((o, k) => k > 0 && o - offsets[k - 1] > capacity(encoder));
  if (long >= 0) {
    const message = new RegExp(`text ${long - 1} \\(offsets\\[${long - 1}\\] = \\d+ to offsets\\[${long}\\] = \\d+\\) is \\d+`);
    assert.throws(() => encoder(offsets, data), { name: 'RangeError', message }, what);
    assert.throws(() => encoder(offsets, data, { errors: 'raise' }), { name: 'RangeError', message }, what);
  } else {
    assert.deepEqual(encoder(offsets, data), codes, what);
  }
  assert.deepEqual(encoder(offsets, data, { errors: 'zero' }), codes, what);
  assert.throws(() => encoder(offsets, data, { errors: 'null' }), { name: 'TypeError', message: /'zero'.*'raise'/ }, what);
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
      encodes(v.number5, Uint8Array.from(text), code, what);
      const { offsets, data } = pack([text], Uint8Array);
      encodesBatch(v.number5Batch, offsets, data, BigInt64Array.of(code), what);
    } else if (fn === 'number3') {
      encodes(v.number3, Uint16Array.from(text), code, what);
      encodes(v.number3, String.fromCharCode(...text), code, what);
      const { offsets, data } = pack([text], Uint16Array);
      encodesBatch(v.number3Batch, offsets, data, BigInt64Array.of(code), what);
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

  for (const [text, c] of table.bytes) encodes(v.number5, Uint8Array.from(text), BigInt(c), `number5 ${text}`);
  const b = pack(table.bytes.map(([t]) => t), Uint8Array);
  encodesBatch(v.number5Batch, b.offsets, b.data, BigInt64Array.from(table.bytes, ([, c]) => BigInt(c)), 'number5Batch');
  const short5 = table.bytes.filter(([t]) => t.length <= 5);
  const s5 = pack(short5.map(([t]) => t), Uint8Array);
  assert.deepEqual(v.number5Batch(s5.offsets, s5.data), BigInt64Array.from(short5, ([, c]) => BigInt(c)));

  for (const [text, c] of table.units) {
    encodes(v.number3, Uint16Array.from(text), BigInt(c), `number3 ${text}`);
    encodes(v.number3, String.fromCharCode(...text), BigInt(c), `number3 string ${text}`);
  }
  const u = pack(table.units.map(([t]) => t), Uint16Array);
  encodesBatch(v.number3Batch, u.offsets, u.data, BigInt64Array.from(table.units, ([, c]) => BigInt(c)), 'number3Batch');
  const short3 = table.units.filter(([t]) => t.length <= 3);
  const s3 = pack(short3.map(([t]) => t), Uint16Array);
  assert.deepEqual(v.number3Batch(s3.offsets, s3.data), BigInt64Array.from(short3, ([, c]) => BigInt(c)));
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
  assert.throws(() => v.readCode(65), { name: 'TypeError', message: /readCode: the text is the Number 65, not a string/ });
  assert.throws(() => v.readCode('\uD83D'), { name: 'RangeError' });
});

test('codes: a Number only when it is a safe integer', () => {
  assert.deepEqual([...v.desnumber5(2 ** 53 - 1)], [...v.desnumber5(2n ** 53n - 1n)]);
  assert.deepEqual([...v.desnumber5(-(2 ** 53 - 1))], [...v.desnumber5(-(2n ** 53n - 1n))]);
  const numbers = [
    [2 ** 53, 'TypeError', /the code 9007199254740992 is a Number beyond the safe integers.*pass the code as a BigInt/],
    [-(2 ** 53), 'TypeError', /the code -9007199254740992 is a Number beyond the safe integers/],
    [1e19, 'TypeError', /the code 10000000000000000000 is a Number beyond/],
    [1.5, 'RangeError', /the code 1.5 is not a whole number/],
    [-0.5, 'RangeError', /the code -0.5 is not a whole number/],
    [NaN, 'RangeError', /the code is NaN, not a whole number/],
    [Infinity, 'RangeError', /the code is Infinity, not a whole number/],
  ];
  for (const [bad, name, message] of numbers) {
    for (const fn of ['desnumber5', 'desnumber3', 'desnumber3Units']) {
      assert.throws(() => v[fn](bad), { name, message: new RegExp(`^${fn}: ${message.source}`) }, String(bad));
    }
    const batch = new RegExp(`^desnumber5Batch: ${message.source.replace('the code', 'codes\\[1\\]')}`);
    assert.throws(() => v.desnumber5Batch([1n, bad]), { name, message: batch }, String(bad));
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
  assert.equal(v.number5(new Uint8Array(1000), { errors: 'zero' }), 0n);
  assert.equal(v.number3('x'.repeat(1000), { errors: 'zero' }), 0n);
});

test('wrong arguments: each message names the function and what was given', () => {
  const cases = [
    [() => v.desnumber5(Object(65n)), 'TypeError', 'desnumber5: the code is a BigInt object (Object(65n)), not a bigint value: pass its valueOf()'],
    [() => v.desnumber3(Object(65)), 'TypeError', 'desnumber3: the code is a Number object (Object(65)), not a BigInt'],
    [() => v.desnumber5(undefined), 'TypeError', 'desnumber5: the code is undefined (none was given), not a BigInt'],
    [() => v.desnumber5(), 'TypeError', 'desnumber5: the code is undefined (none was given), not a BigInt'],
    [() => v.desnumber5('65'), 'TypeError', 'desnumber5: the code is a string ("65"), not a BigInt: readCode reads a code written as text'],
    [() => v.desnumber5(null), 'TypeError', 'desnumber5: the code is null, not a BigInt'],
    [() => v.desnumber5(true), 'TypeError', 'desnumber5: the code is a boolean (true), not a BigInt'],
    [() => v.desnumber5(Symbol('x')), 'TypeError', 'desnumber5: the code is a Symbol, not a BigInt'],
    [() => v.desnumber5(Object.create(null)), 'TypeError', 'desnumber5: the code is an object, not a BigInt'],
    [() => v.desnumber5Batch([1n, undefined]), 'TypeError', 'desnumber5Batch: codes[1] is undefined (none was given), not a BigInt'],
    [() => v.desnumber5(2n ** 63n), 'RangeError', 'desnumber5: the code 9223372036854775808n is outside the 64-bit code range, -2^63 to 2^63 - 1'],
    [() => v.desnumber3(1.5), 'RangeError', 'desnumber3: the code 1.5 is not a whole number; a code is one, such as 65n or 65'],
    [() => v.number5(new Int8Array(1)), 'TypeError', 'number5: the text is an Int8Array, not a Uint8Array of bytes'],
    [() => v.number5(new Uint16Array(1)), 'TypeError', 'number5: the text is a Uint16Array, not a Uint8Array of bytes'],
    [() => v.number5('abc'), 'TypeError', 'number5: the text is a string ("abc"), not a Uint8Array of bytes'],
    [() => v.number3(new Uint8Array(1)), 'TypeError', 'number3: the text is a Uint8Array, not a string or a Uint16Array'],
    [() => v.number3(), 'TypeError', 'number3: the text is undefined, not a string or a Uint16Array'],
    [() => v.number5Batch(Int32Array.of(0, 1), new Int8Array(1)), 'TypeError', 'number5Batch: the data is an Int8Array, not a Uint8Array'],
    [() => v.readCode(65n), 'TypeError', 'readCode: the text is the BigInt 65n, not a string'],
  ];
  for (const [call, name, message] of cases) assert.throws(call, { name, message }, message);
  const long = 'x'.repeat(100);
  assert.throws(() => v.desnumber5(long), { message: /a string \("x{40}\.\.\."\)/ }, 'a long string is cut');
});

test('a view of a detached buffer is refused, not read as the empty text', () => {
  const detached = (Type) => {
    const view = new Type(4);
    structuredClone(view.buffer, { transfer: [view.buffer] });
    return view;
  };
  const message = /is over a detached ArrayBuffer/;
  assert.throws(() => v.number5(detached(Uint8Array)), { name: 'TypeError', message: /^number5: the text is over a detached/ });
  assert.throws(() => v.number3(detached(Uint16Array)), { name: 'TypeError', message: /^number3: the text is over a detached/ });
  assert.throws(() => v.number5Batch(detached(Int32Array), new Uint8Array(1)), { name: 'TypeError', message: /^number5Batch: the offsets array is over a detached/ });
  assert.throws(() => v.number5Batch(Int32Array.of(0), detached(Uint8Array)), { name: 'TypeError', message: /^number5Batch: the data is over a detached/ });
  assert.throws(() => v.number3Batch(Int32Array.of(0), detached(Uint16Array)), { name: 'TypeError', message });
  assert.throws(() => v.desnumber5Batch(detached(BigInt64Array)), { name: 'TypeError', message: /^desnumber5Batch: the codes array is over a detached/ });
  // Empty views of live memory are the empty text still.
  assert.equal(v.number5(new Uint8Array(0)), -1n);
  assert.equal(v.number5(new Uint8Array(new ArrayBuffer(0))), -1n);
  assert.equal(v.number3(new Uint16Array(8).subarray(8)), -1n);
});

test('the errors option: its three words, and anything else refused', () => {
  const long5 = ascii('123456');
  const long3 = 'ABCD';
  assert.throws(() => v.number5(long5), {
    name: 'RangeError',
    message: "number5: the text is 6 bytes, longer than the 5 a code holds (pass { errors: 'zero' } for the code 0, or { errors: 'null' } for null)",
  });
  assert.throws(() => v.number3(long3), {
    name: 'RangeError',
    message: "number3: the text is 4 UTF-16 units, longer than the 3 a code holds (pass { errors: 'zero' } for the code 0, or { errors: 'null' } for null)",
  });
  assert.throws(() => v.number3('\u{1F600}\u{1F600}'), { message: /is 4 UTF-16 units/ }, 'two characters, four units');
  assert.throws(() => v.number3(new Uint16Array(70000)), { message: /is 70000 UTF-16 units/ });
  for (const [encoder, text] of [[v.number5, long5], [v.number3, long3], [v.number3, Uint16Array.from([1, 2, 3, 4])]]) {
    assert.equal(encoder(text, { errors: 'zero' }), 0n);
    assert.equal(encoder(text, { errors: 'null' }), null);
    assert.equal(encoder(text.slice(0, 1), { errors: 'null' }), encoder(text.slice(0, 1)), 'a short text is the same code');
  }
  const wrong = [
    [{ errors: 'ignore' }, /errors is a string \("ignore"\); it is one of 'raise', 'zero' or 'null'/],
    [{ errors: null }, /errors is null, not a word: \{ errors: 'null' \}, a string, gives null/],
    [{ errors: 0 }, /errors is the Number 0; it is one of/],
    [{ error: 'zero' }, /no option "error"; the one option is errors: 'raise', 'zero' or 'null'/],
    ['zero', /the options are a string \("zero"\), not an object such as \{ errors: 'zero' \}/],
    [null, /the options are null, not an object/],
    [['zero'], /the options are an Array, not an object/],
  ];
  for (const [options, message] of wrong) {
    for (const [fn, call] of [
      ['number5', () => v.number5(ascii('A'), options)],
      ['number3', () => v.number3('A', options)],
      ['number5Batch', () => v.number5Batch(Int32Array.of(0, 1), ascii('A'), options)],
      ['number3Batch', () => v.number3Batch(Int32Array.of(0, 1), Uint16Array.of(65), options)],
    ]) {
      assert.throws(call, { name: 'TypeError', message: new RegExp(`^${fn}: ${message.source}`) }, `${fn} ${JSON.stringify(options)}`);
    }
  }
  // The batch forms refuse null whatever the texts, since their result has no place for it.
  for (const [fn, call] of [
    ['number5Batch', () => v.number5Batch(Int32Array.of(0, 1), ascii('A'), { errors: 'null' })],
    ['number3Batch', () => v.number3Batch(Int32Array.of(0), new Uint16Array(0), { errors: 'null' })],
  ]) {
    assert.throws(call, {
      name: 'TypeError',
      message: `${fn}: errors 'null' has no place in a BigInt64Array of codes: pass { errors: 'zero' } for the code 0, or { errors: 'raise' } (the default) for an error`,
    });
  }
  const { offsets, data } = pack([ascii('AB'), ascii('1234567'), ascii('C'), ascii('123456')], Uint8Array);
  assert.throws(() => v.number5Batch(offsets, data), {
    name: 'RangeError',
    message: "number5Batch: text 1 (offsets[1] = 2 to offsets[2] = 9) is 7 bytes, longer than the 5 a code holds (pass { errors: 'zero' } for the code 0)",
  });
  assert.deepEqual(v.number5Batch(offsets, data, { errors: 'zero' }), BigInt64Array.of(65066n, 0n, 67n, 0n));
  const wide = pack([Uint16Array.of(65), Uint16Array.of(1, 2, 3, 4)], Uint16Array);
  assert.throws(() => v.number3Batch(wide.offsets, wide.data), { message: /^number3Batch: text 1 \(offsets\[1\] = 1 to offsets\[2\] = 5\) is 4 UTF-16 units, longer than the 3/ });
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
  // Decoded texts of up to 8 bytes: the longer ones have the code 0.
  const again = v.number5Batch(offsets, data, { errors: 'zero' });
  for (const k of [0, 7, n - 1]) {
    assert.equal(again[k], v.number5(data.subarray(offsets[k], offsets[k + 1]), { errors: 'zero' }));
  }
  assert.equal(v.number5(ascii('12345')), 49050051052053n);
});

test('the type declarations name exactly what the package exports', () => {
  const declared = readFileSync(new URL('../index.d.ts', import.meta.url), 'utf8')
    .matchAll(/^export (?:function|const) (\w+)/gm);
  assert.deepEqual([...new Set([...declared].map((m) => m[1]))].sort(), Object.keys(v).sort());
  const pkg = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  assert.equal(v.version, pkg.version);
});
