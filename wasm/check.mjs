// Checks the WebAssembly module itself: under 20 KB, no imports (so no
// runtime to provide), exactly the exports listed, and one call of each
// kind. The npm package's tests check every result.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const [wasmPath, exportsPath] = process.argv.slice(2);
const bytes = readFileSync(wasmPath);
assert.ok(bytes.length < 20 * 1024, `vorlask5.wasm is ${bytes.length} bytes, over 20 KB`);

const module = new WebAssembly.Module(bytes);
assert.deepEqual(WebAssembly.Module.imports(module), [], 'the module imports nothing');
const listed = readFileSync(exportsPath, 'utf8').split('\n').filter((l) => /^[a-z]/.test(l));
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
console.log(`vorlask5.wasm: ${bytes.length} bytes, ${exported.length} exports, no imports`);
