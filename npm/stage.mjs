// Lays out the npm package in a build folder: the sources, the LICENSE, the
// version of version.h and the maker's web address (repository, homepage,
// bugs), src/wasm.js and src/wasm-full.js holding the modules in base64, so
// that they load the same in Node and in browsers with nothing to fetch, and
// the CommonJS forms (.cjs) of the modules that require() takes.
// usage: node stage.mjs SOURCE_DIR OUT_DIR VORLASK5_WASM VORLASK5_FULL_WASM VERSION LICENSE ADDRESS
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [src, out, wasm, wasmFull, version, license, address] = process.argv.slice(2);
mkdirSync(join(out, 'src'), { recursive: true });
const sources = ['src/index.js', 'src/index.cjs', 'src/api.js', 'src/csv.js', 'src/csv.cjs', 'src/full.js'];
for (const f of ['README.md', 'index.d.ts', 'csv.d.ts', ...sources]) cpSync(join(src, f), join(out, f));
// The declarations read the same for require(): each names plain exports.
for (const f of ['index', 'csv']) cpSync(join(src, `${f}.d.ts`), join(out, `${f}.d.cts`));
cpSync(join(src, 'test'), join(out, 'test'), {
  recursive: true,
  filter: (p) => !p.endsWith('.cpp'),
});
cpSync(license, join(out, 'LICENSE'));

// The shipped package.json: the development test script runs only in the
// source tree (dev-test.mjs), so it stays there.
const pkg = JSON.parse(readFileSync(join(src, 'package.json'), 'utf8'));
pkg.version = version;
pkg.homepage = address;
pkg.repository = { type: 'git', url: address };
pkg.bugs = { url: address };
delete pkg.scripts;
writeFileSync(join(out, 'package.json'), `${JSON.stringify(pkg, null, 2)}\n`);
const lock = readFileSync(join(src, 'package-lock.json'), 'utf8');
writeFileSync(join(out, 'package-lock.json'), lock.replace(/"version": "[^"]*"/g, `"version": "${version}"`));

// api.js and full.js are plain functions behind one export, kept free of
// imports so that the web page takes them in as scripts too.
for (const f of ['api', 'full']) {
  const script = readFileSync(join(src, `src/${f}.js`), 'utf8');
  const names = [...script.matchAll(/^export function (\w+)/gm)].map((m) => m[1]);
  const body = script.replace(/^export function /gm, 'function ');
  if (names.length === 0 || /^\s*(import|export)\b/m.test(body)) throw new Error(`${f}.js: not one exported function`);
  writeFileSync(join(out, `src/${f}.cjs`), `'use strict';\n${body}\nmodule.exports = { ${names.join(', ')} };\n`);
}
for (const [file, module] of [['wasm', wasm], ['wasm-full', wasmFull]]) {
  const b64 = readFileSync(module).toString('base64');
  const note = `// ${module.split('/').pop()} in base64, written by the build.\n`;
  writeFileSync(join(out, `src/${file}.js`), `${note}export default '${b64}';\n`);
  writeFileSync(join(out, `src/${file}.cjs`), `${note}module.exports = '${b64}';\n`);
}
