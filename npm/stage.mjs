// Lays out the npm package in a build folder: the sources, the LICENSE, the
// version of version.h, and src/wasm.js holding the module in base64, so that
// it loads the same in Node and in browsers with nothing to fetch.
// usage: node stage.mjs SOURCE_DIR OUT_DIR VORLASK5_WASM VERSION LICENSE
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [src, out, wasm, version, license] = process.argv.slice(2);
mkdirSync(join(out, 'src'), { recursive: true });
for (const f of ['package-lock.json', 'index.d.ts', 'README.md', 'src/index.js', 'src/api.js']) {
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
const b64 = readFileSync(wasm).toString('base64');
writeFileSync(
  join(out, 'src/wasm.js'),
  `// vorlask5.wasm in base64, written by the build.\nexport default '${b64}';\n`,
);
