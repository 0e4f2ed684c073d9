// vorlask5/csv for require(): the face of src/csv.js, compiled at load.
'use strict';
const wasmBase64 = require('./wasm-full.cjs');
const { createApi } = require('./api.cjs');
const { createFullApi } = require('./full.cjs');

const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes), {});
const { csvConverter, convertCsv } = createFullApi(createApi(instance.exports));
module.exports = { csvConverter, convertCsv };
