// Makes the web page one self-contained HTML file: the module in base64 and
// every script inlined, so that it works from file:// as from any static
// host. The worker's script travels as text in the page and starts from a
// Blob URL; the page hands it the compiled module.
// usage: node build.mjs WEB_DIR NPM_SRC_DIR VORLASK5_FULL_WASM OUT_HTML
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [dir, npmSrc, wasmPath, out] = process.argv.slice(2);
const read = (p) => readFileSync(p, 'utf8');
// The npm package's face, as a plain script.
const library = ['api.js', 'full.js']
  .map((f) => {
    const script = read(join(npmSrc, f)).replace(/^export function /m, 'function ');
    if (/^\s*(import|export)\b/m.test(script)) throw new Error(`${f}: imports or exports left`);
    return script;
  })
  .join('\n');
const wasm = readFileSync(wasmPath).toString('base64');
const parts = {
  '/*@WORKER@*/': `${library}\n${read(join(dir, 'worker.js'))}`,
  '/*@PAGE@*/': `const VORLASK5_WASM = '${wasm}';\n${library}\n${read(join(dir, 'page.js'))}`,
};
let html = read(join(dir, 'page.html'));
for (const [mark, script] of Object.entries(parts)) {
  if (/<\/script/i.test(script)) throw new Error('a script holds </script');
  html = html.replace(mark, () => script);
}
writeFileSync(out, html);
