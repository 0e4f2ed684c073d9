// The page's worker: converts a CSV file with the CSV unit, a megabyte at a
// time, and tells the page how far it is. Started from a Blob URL, so that
// the page works from file:// too; the module comes compiled from the page.

let full = null;
const CHUNK = 1 << 20;
const SHOWN = 1000; // problems sent in full; the rest are only counted and kept as byte ranges

// One job at a time: a conversion owns the module's memory while it runs.
let queue = Promise.resolve();
onmessage = (event) => {
  queue = queue.then(() => handle(event.data));
};

async function handle(m) {
  if (m.type === 'init') {
    const instance = await WebAssembly.instantiate(m.module, {});
    full = createFullApi(createApi(instance.exports));
    postMessage({ type: 'ready' });
    return;
  }
  if (m.type !== 'convert') return;
  const { id, file, options, limit } = m;
  try {
    const conv = full.csvConverter(options);
    const total = limit ? Math.min(limit, file.size) : file.size;
    const whole = total === file.size;
    const output = [];
    const problems = [];
    let ranges = new Float64Array(1024);
    let bad = 0;
    let failed = null;
    let lastProgress = 0;
    for (let at = 0; ; at += CHUNK) {
      const end = Math.min(at + CHUNK, total);
      const bytes = new Uint8Array(await file.slice(at, end).arrayBuffer());
      const last = end === total;
      const r = conv.push(bytes, last && whole);
      output.push(...r.output);
      for (const p of r.problems) {
        if (problems.length < SHOWN) problems.push(p);
        if (2 * bad + 2 > ranges.length) {
          const grown = new Float64Array(ranges.length * 2);
          grown.set(ranges);
          ranges = grown;
        }
        ranges[2 * bad] = p.rowStart;
        ranges[2 * bad + 1] = p.rowEnd;
        bad++;
      }
      if (r.failed) failed = r.failed;
      const now = Date.now();
      if (now - lastProgress > 50 || last) {
        postMessage({ type: 'progress', id, done: end, total });
        lastProgress = now;
      }
      if (last || failed) break;
    }
    const counts = conv.counts();
    postMessage({
      type: 'done',
      id,
      whole,
      blob: new Blob(output, { type: 'text/csv' }),
      problems,
      ranges: ranges.slice(0, 2 * bad),
      rows: counts.rows,
      bad: counts.bad,
      summary: conv.summary(),
      failed,
    });
  } catch (error) {
    postMessage({ type: 'error', id, message: String(error.message ?? error) });
  }
}
