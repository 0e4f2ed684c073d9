// Lays out the npm package in a build folder: the sources, the LICENSE, the
// version of version.h, and src/wasm.js and src/wasm-full.js holding the
// modules in base64, so that they load the same in Node and in browsers with
// nothing to fetch.
// usage: node stage.mjs SOURCE_DIR OUT_DIR VORLASK5_WASM VORLASK5_FULL_WASM VERSION LICENSE
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [src, out, wasm, wasmFull, version, license] = process.argv.slice(2);
mkdirSync(join(out, 'src'), { recursive: true });
for (const f of ['package-lock.json', 'index.d.ts', 'csv.d.ts', 'README.md', 'src/index.js', 'src/api.js', 'src/csv.js', 'src/full.js']) {
  cpSync(join(src, f), join(out, f));
}
cpSync(join(src, 'test'), join(out, 'test'), {
  recursive: true,
  filter: (p) => !p.endsWith('.cpp'),
});
cpSync(license, join(out, 'LICENSE'));
for (const f of ['package.json', 'package-lock.json']) {
  const text = readFileSync(join(src, f), 'utf8').replace(
    /"version": "[^"]*"/g,
    `"version": "${version}"`,
  );
  writeFileSync(join(out, f), text);
}
for (const [file, module] of [['src/wasm.js', wasm], ['src/wasm-full.js', wasmFull]]) {
  const b64 = readFileSync(module).toString('base64');
  writeFileSync(
    join(out, file),
    `// ${module.split('/').pop()} in base64, written by the build.\nexport default '${b64}';\n`,
  );
}
