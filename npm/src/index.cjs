// vorlask5 for require(): the face of src/index.js over the same module,
// compiled synchronously at load, since a CommonJS module cannot wait.
'use strict';
const wasmBase64 = require('./wasm.cjs');
const { createApi } = require('./api.cjs');

const bytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes), {});
const { internal: _internal, ...api } = createApi(instance.exports);
module.exports = api;
