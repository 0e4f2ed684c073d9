// vorlask5/csv against the command's --csv on the same files (VORLASK5_COMMAND):
// the same bytes and the same messages, whole and in pieces of every size.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { convertCsv, csvConverter } from '../src/csv.js';
import * as v from '../src/index.js';

const latin1 = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));
const small = latin1(
  '\xef\xbb\xbfid,code,note\r\n1,49050051052053,"a, b"\r\n2,"65066067",x\r\n3,abc,"bad\r\none"\r\n' +
    '4,65010,"""q"""\r\n5,,empty\r\n6,255,y\r\n7,"9223372036854775807",z\r\n8,"65\n',
);
const texts = latin1('n;text\n1;ABC\n2;"A;B"\n3;\\xFF\\n\n4;toolong\n5;""\n');

function command(args, input) {
  const r = spawnSync(process.env.VORLASK5_COMMAND, args, { input });
  return { stdout: new Uint8Array(r.stdout), messages: r.stderr.toString().split('\n').filter(Boolean) };
}

const cases = [
  [small, { conversion: 'desnumber5', name: 'code' }, ['desnumber5', '--csv', '--column', 'code']],
  [small, { conversion: 'desnumber3', index: 2, escape: true }, ['desnumber3', '--csv', '--column-index', '2', '--escape']],
  [small, { conversion: 'desnumber5', index: 1, header: false }, ['desnumber5', '--csv', '--column-index', '1', '--no-header']],
  [texts, { conversion: 'number5', name: 'text', delimiter: ';', escape: true }, ['number5', '--csv', '--column', 'text', '--delimiter', ';', '--escape']],
  [texts, { conversion: 'number3', index: 2, delimiter: ';' }, ['number3', '--csv', '--column-index', '2', '--delimiter', ';']],
  [texts, { conversion: 'number3', name: 'nope', delimiter: ';' }, ['number3', '--csv', '--column', 'nope', '--delimiter', ';']],
  [small, { conversion: 'desnumber5', name: 'code', keepBad: true }, ['desnumber5', '--csv', '--column', 'code', '--keep-bad']],
  [texts, { conversion: 'number5', name: 'text', delimiter: ';', escape: true, errors: 'zero' }, ['number5', '--csv', '--column=text', '--delimiter', ';', '--escape', '--errors=zero']],
  [texts, { conversion: 'number3', index: 2, delimiter: ';', errors: 'null' }, ['number3', '--csv', '--column-index', '2', '--delimiter', ';', '--errors=null']],
  [texts, { conversion: 'number3', index: 2, delimiter: ';', errors: 'raise', keepBad: true }, ['number3', '--csv', '--column-index', '2', '--delimiter', ';', '--errors=raise', '--keep-bad']],
];

test('the bad rows: the bytes of the command\'s --bad-rows', () => {
  const dir = mkdtempSync(join(tmpdir(), 'vorlask5-csv-'));
  try {
    for (const [input, options, args] of cases) {
      const file = join(dir, 'bad.csv');
      rmSync(file, { force: true });
      const want = command([...args, '--bad-rows', file], input);
      const whole = convertCsv(input, options);
      assert.deepEqual(whole.output, want.stdout, args.join(' '));
      if (whole.failed) continue;
      assert.deepEqual(whole.badRows, new Uint8Array(readFileSync(file)), args.join(' '));
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the same bytes and messages as the command, whole and in pieces', () => {
  for (const [input, options, args] of cases) {
    const want = command(args, input);
    const whole = convertCsv(input, options);
    const what = args.join(' ');
    assert.deepEqual(whole.output, want.stdout, what);
    const messages = [...whole.problems, ...(whole.failed ? [whole.failed] : [])].map((p) => `vorlask5: ${p.message}`);
    if (whole.bad) messages.push(`vorlask5: ${whole.summary}`);
    assert.deepEqual(messages, want.messages, what);
    for (const size of [1, 2, 3, 7, 64]) {
      const c = csvConverter(options);
      const out = [];
      for (let at = 0; at < input.length || at === 0; at += size) {
        const r = c.push(input.subarray(at, at + size), at + size >= input.length);
        out.push(...r.output);
        if (r.failed) break;
      }
      assert.deepEqual(latin1(out.map((o) => String.fromCharCode(...o)).join('')), want.stdout, `${what}, pieces of ${size}`);
    }
  }
});

test('a round trip through all four conversions keeps every byte', () => {
  const rows = ['id,"te,xt",wide'];
  for (let k = 1; k <= 2000; k++) {
    const t = String(k * 7919 % 100000).padStart(5, '0').replace(/[0-9]/g, (d) => 'A",E\nG HIJ'[d]);
    rows.push(`${k},${/[",\n]/.test(t) ? `"${t.replaceAll('"', '""')}"` : t},w${k % 100}`);
  }
  const input = latin1(rows.join('\r\n') + '\r\n');
  const codes = convertCsv(input, { conversion: 'number5', name: 'te,xt' });
  assert.equal(codes.bad, 0);
  assert.deepEqual(convertCsv(codes.output, { conversion: 'desnumber5', name: 'te,xt' }).output, input);
  const wide = convertCsv(input, { conversion: 'number3', index: 3 });
  assert.deepEqual(convertCsv(wide.output, { conversion: 'desnumber3', name: 'wide' }).output, input);
});

test('options are checked, and one converter at a time', () => {
  assert.throws(() => csvConverter({ conversion: 'number7', index: 1 }), { name: 'RangeError', message: /the conversion is .*; it is one of/ });
  assert.throws(() => csvConverter({ conversion: 'number5' }), { name: 'RangeError', message: /as name, or as index/ });
  assert.throws(() => csvConverter({ conversion: 'number5', index: 1, delimiter: ';;' }), { name: 'RangeError', message: /one ASCII character/ });
  assert.throws(() => csvConverter({ conversion: 'number5', index: 1, delimiter: '"' }), { name: 'RangeError', message: /quote or a line break/ });
  assert.throws(() => csvConverter({ conversion: 'number5', name: 'x', header: false }), { name: 'RangeError', message: /needs a header row/ });
  const first = csvConverter({ conversion: 'number5', index: 1 });
  csvConverter({ conversion: 'number5', index: 1 });
  assert.throws(() => first.push(new Uint8Array(1), true), /a newer converter/);
  assert.throws(() => csvConverter({ conversion: 'number5', index: 1 }).push('abc', true), {
    name: 'TypeError',
    message: 'csvConverter push: the input is a string ("abc"), not a Uint8Array',
  });
  const said = [
    [{ conversion: 'number7', index: 1 }, 'csvConverter: the conversion is a string ("number7"); it is one of number5, number3, desnumber5, desnumber3'],
    [{ conversion: 'number5' }, 'csvConverter: no column is given: give the column as name, or as index counted from 1'],
    [{ conversion: 'number5', index: 0 }, 'csvConverter: the index is the Number 0: give the column as name, or as index counted from 1'],
    [{ conversion: 'number5', index: 1, delimiter: ';;' }, 'csvConverter: the delimiter is a string (";;"); it is one ASCII character, such as \';\''],
    [{ conversion: 'number5', name: 65 }, 'csvConverter: the column name is the Number 65, not a string'],
    [{ conversion: 'number5', name: 'b', index: 1 }, 'csvConverter: choose the column by its name or by its index, not both: name is a string ("b"), index the Number 1'],
  ];
  for (const [options, message] of said) assert.throws(() => csvConverter(options), { message });
  // The package's own functions keep working beside it.
  assert.equal(v.number5(latin1('12345')), 49050051052053n);
});

test('errors and keepBad: the settings of the CSV unit, checked', () => {
  const input = latin1('id,text\n1,AB\n2,ABCDEF\n3,\n');
  const run = (options) => {
    const r = convertCsv(input, { conversion: 'number5', name: 'text', ...options });
    return [String.fromCharCode(...r.output), r.bad];
  };
  assert.deepEqual(run({}), ['id,text\n1,65066\n2,\n3,\n', 1]);
  assert.deepEqual(run({ errors: 'raise', keepBad: true }), ['id,text\n1,65066\n2,ABCDEF\n3,\n', 1]);
  assert.deepEqual(run({ errors: 'raise', keepBad: false }), ['id,text\n1,65066\n2,\n3,\n', 1]);
  assert.deepEqual(run({ errors: 'zero' }), ['id,text\n1,65066\n2,0\n3,\n', 0]);
  assert.deepEqual(run({ errors: 'null' }), ['id,text\n1,65066\n2,\n3,\n', 0]);
  const message = convertCsv(input, { conversion: 'number5', name: 'text' }).problems[0].message;
  assert.match(message, /^row 3, column 2 \(text\): .*longer than the 5 a code holds/);
  for (const [options, name, pattern] of [
    [{ errors: 'ignore' }, 'RangeError', /^csvConverter: errors is a string \("ignore"\); it is one of 'raise', 'zero' and 'null'/],
    [{ errors: null }, 'RangeError', /^csvConverter: errors is null; it is one of/],
    [{ keepBad: 'yes' }, 'TypeError', /^csvConverter: keepBad is a string \("yes"\), not true or false/],
    [{ keep_bad: true }, 'TypeError', /^csvConverter: no option "keep_bad"; the options are conversion, .*keepBad/],
  ]) {
    assert.throws(() => csvConverter({ conversion: 'number5', index: 1, ...options }), { name, message: pattern });
  }
  assert.throws(() => convertCsv(input, { conversion: 'number5', index: 1, errors: 'x' }), { message: /^convertCsv: errors/ });
  assert.throws(() => convertCsv(input), { name: 'TypeError', message: /^convertCsv: the options are undefined/ });
  assert.throws(() => convertCsv('id\n', { conversion: 'number5', index: 1 }), { name: 'TypeError', message: /^convertCsv: the input is a string \("id\\n"\), not a Uint8Array/ });
});

test('the bad rows: the header and each bad row as they were read', () => {
  const r = convertCsv(small, { conversion: 'desnumber5', name: 'code' });
  assert.deepEqual(
    r.badRows,
    latin1('\xef\xbb\xbfid,code,note\r\n3,abc,"bad\r\none"\r\n6,255,y\r\n7,"9223372036854775807",z\r\n8,"65\n'),
  );
  // Without a header there is none to start the copy with.
  const bare = convertCsv(latin1('65\nx\n66\n'), { conversion: 'desnumber5', index: 1, header: false });
  assert.deepEqual(bare.badRows, latin1('x\n'));
  // Empty lines before the header go with it, as the unit reads it.
  const spaced = convertCsv(latin1('\n\ncode\nx\n'), { conversion: 'desnumber5', name: 'code' });
  assert.deepEqual(spaced.badRows, latin1('\n\ncode\nx\n'));
  assert.equal(convertCsv(latin1('code\n65\n'), { conversion: 'desnumber5', name: 'code' }).badRows.length, 10 - 5);
});
