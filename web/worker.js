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

// The header and the rows at the byte ranges given (sorted, apart), as one
// Blob of a few large pieces: a Blob of a million small slices would stall
// the browser.
async function rowsOf(file, headerEnd, ranges) {
  const parts = [];
  let piece = new Uint8Array(CHUNK);
  let used = 0;
  const append = (bytes) => {
    for (let at = 0; at < bytes.length; ) {
      const n = Math.min(bytes.length - at, piece.length - used);
      piece.set(bytes.subarray(at, at + n), used);
      used += n;
      at += n;
      if (used === piece.length) {
        parts.push(piece);
        piece = new Uint8Array(CHUNK);
        used = 0;
      }
    }
  };
  let chunkStart = 0;
  let chunk = new Uint8Array(0);
  const read = async (at) => {
    chunkStart = Math.floor(at / CHUNK) * CHUNK;
    chunk = new Uint8Array(await file.slice(chunkStart, chunkStart + CHUNK).arrayBuffer());
  };
  const copy = async (start, end) => {
    while (start < end) {
      if (start < chunkStart || start >= chunkStart + chunk.length) await read(start);
      const n = Math.min(end, chunkStart + chunk.length) - start;
      append(chunk.subarray(start - chunkStart, start - chunkStart + n));
      start += n;
    }
  };
  if (headerEnd) await copy(0, headerEnd);
  for (let k = 0; k < ranges.length; k += 2) await copy(ranges[k], ranges[k + 1]);
  parts.push(piece.subarray(0, used));
  return new Blob(parts, { type: 'text/csv' });
}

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
    // The header and the bad rows as they were read, as the command's --bad-rows.
    const badRows = bad && whole ? await rowsOf(file, conv.headerEnd(), ranges.subarray(0, 2 * bad)) : null;
    postMessage({
      type: 'done',
      id,
      whole,
      blob: new Blob(output, { type: 'text/csv' }),
      problems,
      badRows,
      rows: counts.rows,
      bad: counts.bad,
      summary: conv.summary(),
      failed,
    });
  } catch (error) {
    postMessage({ type: 'error', id, message: String(error.message ?? error) });
  }
}
