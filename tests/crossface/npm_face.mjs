// The npm package as a face of the cross-face test: requests as JSON on
// standard input ([id, function, form, value], ints and floats as decimal
// strings, since a JSON number cannot hold every 64-bit value), answers on
// standard output as { route: [[id, "ok", result] | [id, "error", message]] }
// with codes as decimal strings and texts as lists of bytes or units.
// usage: node npm_face.mjs PATH/TO/vorlask5/src/index.js
import { pathToFileURL } from 'node:url';

const v = await import(pathToFileURL(process.argv[2]).href);
let input = '';
for await (const chunk of process.stdin) input += chunk;
const requests = JSON.parse(input);

const answers = {};
const answer = (route, id, call) => {
  let row;
  try {
    const r = call();
    row = [id, 'ok', typeof r === 'bigint' ? String(r) : r];
  } catch (e) {
    row = [id, 'error', `${e.name}: ${e.message}`];
  }
  (answers[route] ??= []).push(row);
};
const float = (s) => ({ nan: NaN, inf: Infinity, '-inf': -Infinity })[s] ?? Number(s);
const units = (s) => Array.from({ length: s.length }, (_, k) => s.charCodeAt(k));
const decoders = {
  desnumber5: (c) => [...v.desnumber5(c)],
  desnumber3: (c) => [...v.desnumber3Units(c)],
};

// The encoders under each word for a text too long for a code: the route
// names the word, but for the default (raise).
const outcomes = [['', undefined], [' errors=raise', { errors: 'raise' }], [' errors=zero', { errors: 'zero' }], [' errors=null', { errors: 'null' }]];

const batch = { desnumber5: [], desnumber3: [], number5: [], number3: [] };
for (const [id, fn, form, value] of requests) {
  if (fn.startsWith('des') && form === 'int') {
    const code = BigInt(value);
    answer('npm BigInt', id, () => decoders[fn](code));
    if (Number.isSafeInteger(Number(value)) && BigInt(Number(value)) === code) {
      answer('npm Number', id, () => (fn === 'desnumber5' ? [...v.desnumber5(Number(value))] : units(v.desnumber3(Number(value)))));
    }
    if (BigInt.asIntN(64, code) === code) batch[fn].push([id, code]);
    else answer('npm batch', id, () => (fn === 'desnumber5' ? [...v.desnumber5Batch([code]).data] : [...v.desnumber3Batch([code]).units]));
  } else if (fn.startsWith('des') && form === 'float') {
    const x = float(value);
    answer('npm Number', id, () => (fn === 'desnumber5' ? [...v.desnumber5(x)] : units(v.desnumber3(x))));
  } else if (fn.startsWith('des') && form === 'text') {
    answer('npm readCode', id, () => decoders[fn](v.readCode(value)));
  } else if (fn === 'number5' && form === 'bytes') {
    for (const [words, options] of outcomes) {
      answer(`npm Uint8Array${words}`, id, () => v.number5(Uint8Array.from(value), options));
    }
    batch.number5.push([id, value]);
  } else if (fn === 'number3' && form === 'units') {
    for (const [words, options] of outcomes) {
      answer(`npm Uint16Array${words}`, id, () => v.number3(Uint16Array.from(value), options));
      answer(`npm string${words}`, id, () => v.number3(String.fromCharCode(...value), options));
    }
    batch.number3.push([id, value]);
  }
}

// The batch forms, each over all its inputs at once.
for (const fn of ['desnumber5', 'desnumber3']) {
  const r = v[`${fn}Batch`](BigInt64Array.from(batch[fn], ([, c]) => c));
  const data = r.data ?? r.units;
  batch[fn].forEach(([id], k) => answer('npm batch', id, () => [...data.subarray(r.offsets[k], r.offsets[k + 1])]));
}
// An encoder's batch under raise stops at the first text too long: that
// one is answered with the error, which must name it, and the batch goes
// again without it.
for (const [fn, Type] of [['number5', Uint8Array], ['number3', Uint16Array]]) {
  for (const [words, options] of [['', undefined], [' errors=zero', { errors: 'zero' }]]) {
    let items = batch[fn];
    for (;;) {
      const offsets = new Int32Array(items.length + 1);
      items.forEach(([, t], k) => (offsets[k + 1] = offsets[k] + t.length));
      const data = new Type(offsets[items.length]);
      items.forEach(([, t], k) => data.set(t, offsets[k]));
      let codes;
      try {
        codes = v[`${fn}Batch`](offsets, data, options);
      } catch (e) {
        const named = /\btext (\d+) \(offsets/.exec(e.message);
        if (!named) throw e;
        const k = Number(named[1]);
        answer(`npm batch${words}`, items[k][0], () => {
          throw e;
        });
        items = items.filter((_, j) => j !== k);
        continue;
      }
      items.forEach(([id], k) => answer(`npm batch${words}`, id, () => codes[k]));
      break;
    }
  }
}
process.stdout.write(JSON.stringify(answers));
