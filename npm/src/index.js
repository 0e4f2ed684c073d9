// vorlask5: short texts to decimal code numbers and back, on the library's
// own core compiled to WebAssembly. Ready on import (top-level await);
// require() takes src/index.cjs, the same face compiled at load.
import wasmBase64 from './wasm.js';
import { createApi } from './api.js';

const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const { instance } = await WebAssembly.instantiate(bytes, {});
const api = createApi(instance.exports);

// The package's one export list: src/index.cjs exports the same object, and
// a test holds index.d.ts and both entries to it.
export const {
  number5,
  number3,
  desnumber5,
  desnumber3,
  desnumber3Units,
  number5Batch,
  number3Batch,
  desnumber5Batch,
  desnumber3Batch,
  readCode,
  version,
} = api;
