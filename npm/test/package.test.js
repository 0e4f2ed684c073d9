// The package as a user gets it: import and require() give the same face,
// by its name as by its files, and package.json says where it comes from
// and ships what the entries load and nothing of the tests.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import * as esm from '../src/index.js';
import * as esmCsv from '../src/csv.js';

const require = createRequire(import.meta.url);
const dir = fileURLToPath(new URL('..', import.meta.url));
const pkg = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
const ascii = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));

test('require() gives what import gives, by name and by file', async () => {
  const cjs = require('vorlask5');
  assert.equal(cjs, require('../src/index.cjs'));
  assert.deepEqual(Object.keys(cjs).sort(), Object.keys(esm).sort());
  assert.equal(await import('vorlask5'), esm);
  assert.equal(cjs.version, esm.version);
  for (const text of ['', 'A', 'ABC', '12345', '\xff\x00']) {
    const wide = text.length <= 3 ? text : text.slice(0, 3);
    assert.equal(cjs.number5(ascii(text)), esm.number5(ascii(text)), text);
    assert.equal(cjs.number3(wide), esm.number3(wide), text);
  }
  assert.equal(cjs.number5(ascii('123456'), { errors: 'null' }), null);
  assert.throws(() => cjs.number5(ascii('123456')), { name: 'RangeError', message: /^number5: the text is 6 bytes/ });
  assert.deepEqual(cjs.desnumber5Batch([65n, -1n]), esm.desnumber5Batch([65n, -1n]));
  assert.equal(cjs.readCode('6.5E1'), 65n);

  const cjsCsv = require('vorlask5/csv');
  assert.deepEqual(Object.keys(cjsCsv).sort(), Object.keys(esmCsv).sort());
  assert.equal(await import('vorlask5/csv'), esmCsv);
  const input = ascii('id,code\n1,65\n2,x\n');
  const options = { conversion: 'desnumber5', name: 'code' };
  assert.deepEqual(cjsCsv.convertCsv(input, options), esmCsv.convertCsv(input, options));
});

test('the declarations name what both entries export', () => {
  const names = (file) =>
    [...new Set([...readFileSync(join(dir, file), 'utf8').matchAll(/^export (?:function|const) (\w+)/gm)].map((m) => m[1]))].sort();
  assert.deepEqual(names('index.d.ts'), Object.keys(esm).sort());
  assert.deepEqual(names('index.d.cts'), Object.keys(esm).sort());
  assert.deepEqual(names('csv.d.ts'), Object.keys(esmCsv).sort());
  assert.deepEqual(names('csv.d.cts'), Object.keys(esmCsv).sort());
});

test("package.json: the maker's address, keywords, and no script that needs the source tree", () => {
  const address = process.env.VORLASK5_MAKER_ADDRESS;
  assert.ok(address, 'VORLASK5_MAKER_ADDRESS names the address the build stated');
  assert.equal(pkg.homepage, address);
  assert.deepEqual(pkg.repository, { type: 'git', url: address });
  assert.deepEqual(pkg.bugs, { url: address });
  assert.ok(pkg.keywords.length >= 3 && pkg.keywords.every((k) => typeof k === 'string' && k));
  assert.equal(pkg.scripts, undefined, 'npm test of an installed package would find no tests');
  // The source tree's own package.json runs the tests where it is.
  const source = process.env.VORLASK5_NPM_SOURCE;
  const sourcePkg = JSON.parse(readFileSync(join(source, 'package.json'), 'utf8'));
  const script = sourcePkg.scripts.test.match(/^node (\S+)$/);
  assert.ok(script && existsSync(join(source, script[1])), sourcePkg.scripts.test);
});

test('npm pack ships every file the entries load, and no tests', () => {
  const npm = process.env.VORLASK5_NPM || 'npm';
  const r = spawnSync(npm, ['pack', '--dry-run', '--json', '--ignore-scripts'], { cwd: dir, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const files = JSON.parse(r.stdout)[0].files.map((f) => f.path).sort();
  const loaded = new Set(['package.json', 'README.md', 'LICENSE']);
  const visit = (target) => {
    if (typeof target === 'string') loaded.add(target.replace(/^\.\//, ''));
    else if (target) Object.values(target).forEach(visit);
  };
  visit(pkg.exports);
  for (const file of [...loaded]) {
    const text = file.endsWith('js') ? readFileSync(join(dir, file), 'utf8') : '';
    for (const [, near] of text.matchAll(/(?:from |require\()'\.\/([\w.-]+)'/g)) loaded.add(`src/${near}`);
  }
  for (const file of loaded) assert.ok(files.includes(file), `${file} is loaded but not shipped`);
  assert.ok(!files.some((f) => f.startsWith('test/')), files.join(' '));
  assert.ok(!files.some((f) => f === 'src/index.d.ts'));
});
