// Checks a WebAssembly module itself: under its size limit, no imports (so
// no runtime to provide), exactly the exports listed, and a few calls. The
// npm package's and the web page's tests check the results.
// usage: node check.mjs MODULE LIMIT_KB EXPORT_LIST...
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const [wasmPath, limit, ...lists] = process.argv.slice(2);
const bytes = readFileSync(wasmPath);
assert.ok(bytes.length < limit * 1024, `${wasmPath} is ${bytes.length} bytes, over ${limit} KB`);

const module = new WebAssembly.Module(bytes);
assert.deepEqual(WebAssembly.Module.imports(module), [], 'the module imports nothing');
const listed = lists.flatMap((f) => readFileSync(f, 'utf8').split('\n').filter((l) => /^[a-z]/.test(l)));
const exported = WebAssembly.Module.exports(module).map((e) => e.name);
assert.deepEqual([...exported].sort(), [...listed, 'memory', '__heap_base'].sort());

const { exports: x } = new WebAssembly.Instance(module, {});
const mem = () => new Uint8Array(x.memory.buffer);
const base = x.__heap_base.value;
mem().set([49, 50, 51, 52, 53], base);
assert.equal(x.vorlask5_number5(base, 5), 49050051052053n);
assert.equal(x.vorlask5_desnumber5(49050051052053n, base + 16), 5);
assert.deepEqual([...mem().subarray(base + 16, base + 21)], [49, 50, 51, 52, 53]);
const version = mem().subarray(x.vorlask5_version());
assert.match(new TextDecoder().decode(version.subarray(0, version.indexOf(0))), /^\d+\.\d+\.\d+$/);
console.log(`${wasmPath}: ${bytes.length} bytes, ${exported.length} exports, no imports`);
