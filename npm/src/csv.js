// vorlask5/csv: the library's CSV unit, as in `vorlask5 CONVERSION --csv`:
// one column converted in place, every other byte as it came, bad rows kept
// in place (their bad cells empty, unless keepBad) and reported with their
// row and column. On vorlask5-full.wasm, an instance
// of its own.
import wasmBase64 from './wasm-full.js';
import { createApi } from './api.js';
import { createFullApi } from './full.js';

const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const { instance } = await WebAssembly.instantiate(bytes, {});
export const { csvConverter, convertCsv } = createFullApi(createApi(instance.exports));
