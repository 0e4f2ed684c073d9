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
    answer('npm Uint8Array', id, () => v.number5(Uint8Array.from(value)));
    batch.number5.push([id, value]);
  } else if (fn === 'number3' && form === 'units') {
    answer('npm Uint16Array', id, () => v.number3(Uint16Array.from(value)));
    answer('npm string', id, () => v.number3(String.fromCharCode(...value)));
    batch.number3.push([id, value]);
  }
}

// The batch forms, each over all its inputs at once.
for (const fn of ['desnumber5', 'desnumber3']) {
  const r = v[`${fn}Batch`](BigInt64Array.from(batch[fn], ([, c]) => c));
  const data = r.data ?? r.units;
  batch[fn].forEach(([id], k) => answer('npm batch', id, () => [...data.subarray(r.offsets[k], r.offsets[k + 1])]));
}
for (const [fn, Type] of [['number5', Uint8Array], ['number3', Uint16Array]]) {
  const texts = batch[fn].map(([, t]) => t);
  const offsets = new Int32Array(texts.length + 1);
  texts.forEach((t, k) => (offsets[k + 1] = offsets[k] + t.length));
  const data = new Type(offsets[texts.length]);
  texts.forEach((t, k) => data.set(t, offsets[k]));
  const codes = v[`${fn}Batch`](offsets, data);
  batch[fn].forEach(([id], k) => answer('npm batch', id, () => codes[k]));
}
process.stdout.write(JSON.stringify(answers));
