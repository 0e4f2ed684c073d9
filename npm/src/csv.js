// vorlask5/csv: the library's CSV unit, as in `vorlask5 CONVERSION --csv`:
// one column converted in place, every other byte as it came, bad rows kept
// and reported with their row and column. On vorlask5-full.wasm, an instance
// of its own.
import wasmBase64 from './wasm-full.js';
import { createApi } from './api.js';
import { createFullApi } from './full.js';

const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const { instance } = await WebAssembly.instantiate(bytes, {});
const full = createFullApi(createApi(instance.exports));

export function csvConverter(options) {
  return full.csvConverter(options);
}

// Converts a whole file held in memory.
export function convertCsv(input, options) {
  const converter = full.csvConverter(options);
  const r = converter.push(input, true);
  const output = new Uint8Array(r.output.reduce((n, piece) => n + piece.length, 0));
  let at = 0;
  for (const piece of r.output) {
    output.set(piece, at);
    at += piece.length;
  }
  return { output, problems: r.problems, failed: r.failed, ...converter.counts(), summary: converter.summary() };
}
