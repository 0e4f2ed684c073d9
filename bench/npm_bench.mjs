// The npm package beside a straightforward pure-JS peer that uses BigInt
// arithmetic, on 1,000,000 codes of random texts of 1 to 5 characters (every
// code an encoder makes is of this kind), best of seven runs each.
// With a second package (another build's, such as the commit before a
// change), the per-call functions of both side by side as well.
// usage: node bench/npm_bench.mjs [STAGED_PACKAGE_DIR [OTHER_PACKAGE_DIR]]
//        (default build/native/npm/vorlask5)
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const dir = resolve(process.argv[2] ?? 'build/native/npm/vorlask5');
const v = await import(pathToFileURL(resolve(dir, 'src/index.js')).href);

// The peer: groups of W digits read off the code with BigInt division, each
// group's low bits one character. Enough for codes from 0 to 10^15 - 1,
// which are all the benchmark gives it.
function peerDecode(code, width, mask) {
  const groups = [];
  let n = code;
  do {
    groups.push(Number(n % width) & mask);
    n /= width;
  } while (n > 0n);
  return groups.reverse();
}
const peer = {
  desnumber5: (code) => Uint8Array.from(peerDecode(code, 1000n, 0xff)),
  desnumber3: (code) => String.fromCharCode(...peerDecode(code, 100000n, 0xffff)),
  number5(text) {
    if (text.length === 0) return -1n;
    if (text.length > 5) return 0n;
    let code = 0n;
    for (const b of text) code = code * 1000n + BigInt(b);
    return code;
  },
  desnumber5Batch(codes) {
    const offsets = new Int32Array(codes.length + 1);
    const data = new Uint8Array(codes.length * 5);
    let at = 0;
    for (let k = 0; k < codes.length; k++) {
      for (const g of peerDecode(codes[k], 1000n, 0xff)) data[at++] = g;
      offsets[k + 1] = at;
    }
    return { offsets, data: data.slice(0, at) };
  },
  desnumber3Batch(codes) {
    const offsets = new Int32Array(codes.length + 1);
    const units = new Uint16Array(codes.length * 3);
    let at = 0;
    for (let k = 0; k < codes.length; k++) {
      for (const g of peerDecode(codes[k], 100000n, 0xffff)) units[at++] = g;
      offsets[k + 1] = at;
    }
    return { offsets, units: units.slice(0, at) };
  },
};

let seed = 12345;
const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) / 2 ** 24;
const n = 1000000;
const texts5 = Array.from({ length: n }, () =>
  Uint8Array.from({ length: 1 + Math.floor(random() * 5) }, () => 1 + Math.floor(random() * 255)),
);
const codes5 = BigInt64Array.from(texts5, (t) => v.number5(t));
const codes3 = BigInt64Array.from({ length: n }, () => {
  const units = Array.from({ length: 1 + Math.floor(random() * 3) }, () => 1 + Math.floor(random() * 65535));
  return v.number3(String.fromCharCode(...units));
});

// The same answers first, on every input.
assert.ok([...codes5, ...codes3].every((c) => c >= 0n && c < 10n ** 15n));
assert.deepEqual(v.desnumber5Batch(codes5), peer.desnumber5Batch(codes5));
assert.deepEqual(v.desnumber3Batch(codes3), peer.desnumber3Batch(codes3));
for (let k = 0; k < n; k += 997) {
  assert.deepEqual(v.desnumber5(codes5[k]), peer.desnumber5(codes5[k]));
  assert.equal(v.desnumber3(codes3[k]), peer.desnumber3(codes3[k]));
  assert.equal(v.number5(texts5[k]), peer.number5(texts5[k]));
}

// Best of seven runs each, the two sides taking turns so that both meet the
// same state of the heap.
function best(ours, theirs) {
  const ms = [Infinity, Infinity];
  for (let run = 0; run < 7; run++) {
    [ours, theirs].forEach((fn, side) => {
      const t = process.hrtime.bigint();
      fn();
      ms[side] = Math.min(ms[side], Number(process.hrtime.bigint() - t) / 1e6);
    });
  }
  return ms;
}
let sink = 0;
// Each loop written out on its own, so that every call site sees one
// function: a loop shared by both sides would make its call site
// polymorphic and slow the faster side most.
const ours5 = () => {
  for (let k = 0; k < n; k++) sink += v.desnumber5(codes5[k]).length;
};
const peer5 = () => {
  for (let k = 0; k < n; k++) sink += peer.desnumber5(codes5[k]).length;
};
const ours3 = () => {
  for (let k = 0; k < n; k++) sink += v.desnumber3(codes3[k]).length;
};
const peer3 = () => {
  for (let k = 0; k < n; k++) sink += peer.desnumber3(codes3[k]).length;
};
const oursEncode = () => {
  for (let k = 0; k < n; k++) sink += Number(v.number5(texts5[k]) & 1n);
};
// The same with the errors option given, as a caller of the old code 0
// writes it.
const zero = { errors: 'zero' };
const oursEncodeZero = () => {
  for (let k = 0; k < n; k++) sink += Number(v.number5(texts5[k], zero) & 1n);
};
const peerEncode = () => {
  for (let k = 0; k < n; k++) sink += Number(peer.number5(texts5[k]) & 1n);
};

const rows = [
  ['desnumber5Batch', 10, () => v.desnumber5Batch(codes5), () => peer.desnumber5Batch(codes5)],
  ['desnumber3Batch', 10, () => v.desnumber3Batch(codes3), () => peer.desnumber3Batch(codes3)],
  ['desnumber5 per call', 3, ours5, peer5],
  ['desnumber3 per call', 3, ours3, peer3],
  ['number5 per call', 0, oursEncode, peerEncode],
  ["number5 per call, { errors: 'zero' }", 0, oursEncodeZero, peerEncode],
];
console.log(`1,000,000 codes, best of 7, node ${process.version}`);
console.log('| operation | vorlask5 | pure-JS BigInt peer | ratio | goal |');
console.log('|---|---|---|---|---|');
let missed = 0;
for (const [name, goal, ours, theirs] of rows) {
  const [a, b] = best(ours, theirs);
  const ratio = b / a;
  const verdict = goal ? (ratio >= goal ? `${goal}x: met` : `${goal}x: MISSED`) : '';
  if (goal && ratio < goal) missed++;
  console.log(`| ${name} | ${a.toFixed(1)} ms | ${b.toFixed(1)} ms | ${ratio.toFixed(1)}x | ${verdict} |`);
}

// The other package's per-call functions, the two taking turns: each loop
// written out for each side, for the reason above.
if (process.argv[3]) {
  const otherDir = resolve(process.argv[3]);
  const w = await import(pathToFileURL(resolve(otherDir, 'src/index.js')).href);
  const base = [
    ['desnumber5 per call',
      () => { for (let k = 0; k < n; k++) sink += v.desnumber5(codes5[k]).length; },
      () => { for (let k = 0; k < n; k++) sink += w.desnumber5(codes5[k]).length; }],
    ['desnumber3 per call',
      () => { for (let k = 0; k < n; k++) sink += v.desnumber3(codes3[k]).length; },
      () => { for (let k = 0; k < n; k++) sink += w.desnumber3(codes3[k]).length; }],
    ['number5 per call',
      () => { for (let k = 0; k < n; k++) sink += Number(v.number5(texts5[k]) & 1n); },
      () => { for (let k = 0; k < n; k++) sink += Number(w.number5(texts5[k]) & 1n); }],
  ];
  console.log(`\n| operation | ${dir} | ${otherDir} | time ratio |`);
  console.log('|---|---|---|---|');
  for (const [name, ours, theirs] of base) {
    const [a, b] = best(ours, theirs);
    console.log(`| ${name} | ${a.toFixed(1)} ms | ${b.toFixed(1)} ms | ${(a / b).toFixed(2)} |`);
  }
}
if (sink === 0.5) console.log(sink);
process.exitCode = missed ? 1 : 0;
