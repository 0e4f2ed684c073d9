// The JavaScript face over the WebAssembly module's exports: checks every
// argument, copies it into the module's memory and the results out. The
// module has no allocator; this face owns everything from __heap_base up and
// grows the memory when a batch needs more. Kept free of imports, so that the
// web page can take it in as a plain script.

export function createApi(wasm) {
  // The library's own bounds, from the module.
  const DESNUMBER5_MAX = wasm.vorlask5_wasm_desnumber5_max();
  const DESNUMBER3_MAX = wasm.vorlask5_wasm_desnumber3_max();
  const CODE_MIN = -(2n ** 63n);
  const CODE_MAX = 2n ** 63n - 1n;
  const base = (wasm.__heap_base.value + 15) & ~15;
  const single = base; // room for one call's text
  const arena = base + 64; // batches start here
  const single16 = single >> 1;
  const { vorlask5_desnumber5: decode5, vorlask5_desnumber3: decode3 } = wasm;

  let buffer = null;
  let u8, u16, i32, i64;
  const views = () => {
    if (buffer !== wasm.memory.buffer) {
      buffer = wasm.memory.buffer;
      u8 = new Uint8Array(buffer);
      u16 = new Uint16Array(buffer);
      i32 = new Int32Array(buffer);
      i64 = new BigInt64Array(buffer);
    }
  };
  views();
  // The zero-terminated ASCII text at address at.
  const cString = (at) => {
    let end = at;
    while (u8[end] !== 0) end++;
    return String.fromCharCode(...u8.subarray(at, end));
  };

  // Makes the memory hold arena + bytes.
  const reserve = (bytes) => {
    const need = arena + bytes;
    const have = wasm.memory.buffer.byteLength;
    if (need > have) {
      const pages = Math.ceil((need - have) / 65536);
      try {
        wasm.memory.grow(pages);
      } catch {
        throw new RangeError(`vorlask5: ${need} bytes of WebAssembly memory could not be had`);
      }
    }
    views();
  };

  // What a wrong argument is, in words: "undefined", "a string (\"65\")",
  // "an Int8Array", "a BigInt object (Object(65n))".
  const article = (name) => (/^[AEIO]/i.test(name) ? 'an' : 'a'); // a Uint8Array, an Int8Array
  const describe = (v) => {
    switch (typeof v) {
      case 'undefined':
        return 'undefined';
      case 'string':
        return `a string (${JSON.stringify(v.length > 40 ? `${v.slice(0, 40)}...` : v)})`;
      case 'number':
        return `the Number ${v}`;
      case 'bigint':
        return `the BigInt ${v}n`;
      case 'boolean':
        return `a boolean (${v})`;
      case 'symbol':
        return 'a Symbol';
      case 'function':
        return 'a function';
    }
    if (v === null) return 'null';
    try {
      if (Array.isArray(v)) return 'an Array';
      const tag = Object.prototype.toString.call(v).slice(8, -1);
      if (tag === 'BigInt' || tag === 'Number' || tag === 'String' || tag === 'Boolean') {
        const inner = v.valueOf();
        return `a ${tag} object (Object(${typeof inner === 'bigint' ? `${inner}n` : JSON.stringify(inner)}))`;
      }
      const name = v.constructor?.name;
      return typeof name === 'string' && name ? `${article(name)} ${name}` : 'an object';
    } catch {
      return 'an object'; // a revoked Proxy, a throwing getter
    }
  };

  // A detached buffer (transferred, or given to a worker) reads as empty,
  // which must not pass for the empty text. Only an empty view can be one.
  const isDetached = (view) => {
    const b = view.buffer;
    if (typeof b.detached === 'boolean') return b.detached;
    if (b.byteLength !== 0) return false;
    try {
      new Uint8Array(b);
      return false;
    } catch {
      return true;
    }
  };
  const detachedError = (fn, what) =>
    new TypeError(
      `${fn}: ${what} is over a detached ArrayBuffer (transferred away), so it holds nothing any more: pass a view of live memory`,
    );

  // A code as a BigInt, or the error naming what: a Number only when it is
  // a safe integer, since any other may have been rounded on its way here.
  const toCode = (v, fn, what) => {
    if (typeof v === 'bigint') {
      if (v < CODE_MIN || v > CODE_MAX) {
        throw new RangeError(`${fn}: ${what} ${v}n is outside the 64-bit code range, -2^63 to 2^63 - 1`);
      }
      return v;
    }
    if (typeof v === 'number') {
      if (Number.isSafeInteger(v)) return BigInt(v);
      if (Number.isNaN(v) || !Number.isFinite(v)) {
        throw new RangeError(`${fn}: ${what} is ${v}, not a whole number`);
      }
      if (!Number.isInteger(v)) {
        throw new RangeError(`${fn}: ${what} ${v} is not a whole number; a code is one, such as 65n or 65`);
      }
      throw new TypeError(
        `${fn}: ${what} ${v} is a Number beyond the safe integers, +-(2^53 - 1), so it may have ` +
          'been rounded already: pass the code as a BigInt',
      );
    }
    const given = describe(v);
    if (given.startsWith('a BigInt object')) {
      throw new TypeError(`${fn}: ${what} is ${given}, not a bigint value: pass its valueOf()`);
    }
    if (typeof v === 'string') {
      throw new TypeError(`${fn}: ${what} is ${given}, not a BigInt: readCode reads a code written as text`);
    }
    if (v === undefined) {
      throw new TypeError(`${fn}: ${what} is undefined (none was given), not a BigInt`);
    }
    throw new TypeError(`${fn}: ${what} is ${given}, not a BigInt`);
  };

  // What a text too long for a code gives, by the library's errors rule and
  // its words: an error (the default), the code 0 (the C API's answer), or
  // null. The enum's values, from textforms.h.
  const RAISE = 0;
  const ZERO = 1;
  const NULL = 2;
  const words = [RAISE, ZERO, NULL].map((e) => cString(wasm.vorlask5_errors_word(e)));
  const WORDS = `'${words[RAISE]}', '${words[ZERO]}' or '${words[NULL]}'`;
  const outcome = (options, fn) => {
    if (options === undefined) return RAISE;
    if (typeof options !== 'object' || options === null || Array.isArray(options)) {
      throw new TypeError(`${fn}: the options are ${describe(options)}, not an object such as { errors: 'zero' }`);
    }
    for (const key in options) {
      if (key !== 'errors') {
        throw new TypeError(`${fn}: no option ${JSON.stringify(key)}; the one option is errors: ${WORDS}`);
      }
    }
    const word = options.errors;
    if (word === undefined) return RAISE;
    const errors = words.indexOf(word);
    if (errors >= 0) return errors;
    if (options.errors === null) {
      throw new TypeError(`${fn}: errors is null, not a word: { errors: 'null' }, a string, gives null`);
    }
    throw new TypeError(`${fn}: errors is ${describe(options.errors)}; it is one of ${WORDS}`);
  };
  const tooLong = (fn, what, length, unit, capacity, orNull) =>
    new RangeError(
      `${fn}: ${what} is ${length} ${unit}, longer than the ${capacity} a code holds ` +
        `(pass { errors: 'zero' } for the code 0${orNull ? ", or { errors: 'null' } for null" : ''})`,
    );
  // The batch forms give a BigInt64Array, which has no place for null.
  const batchOutcome = (options, fn) => {
    const o = outcome(options, fn);
    if (o === NULL) {
      throw new TypeError(
        `${fn}: errors 'null' has no place in a BigInt64Array of codes: pass { errors: 'zero' } ` +
          "for the code 0, or { errors: 'raise' } (the default) for an error",
      );
    }
    return o;
  };

  const isUnits = (v) => v instanceof Uint16Array;

  const textError = (fn, text, wanted) =>
    new TypeError(`${fn}: the text is ${describe(text)}, not ${wanted}`);

  // The library's checked encoders look only at the length of a text too
  // long, so one unit past the capacity is all they are given of it.
  const VORLASK5_OK = 0;
  const { vorlask5_number5_checked: checked5, vorlask5_number3_checked: checked3 } = wasm;
  const codeAt = single + 56;
  const lengthOf = (text) => Math.min(text.length, 0x7fffffff); // within wasm32's size_t

  function number5(text, options) {
    if (!(text instanceof Uint8Array)) throw textError('number5', text, 'a Uint8Array of bytes');
    const errors = outcome(options, 'number5');
    const length = text.length;
    if (length === 0 && isDetached(text)) throw detachedError('number5', 'the text');
    const n = Math.min(length, 6);
    u8.set(n === length ? text : text.subarray(0, n), single);
    if (checked5(single, lengthOf(text), errors, codeAt) === VORLASK5_OK) return i64[codeAt >> 3];
    if (errors === NULL) return null;
    throw tooLong('number5', 'the text', length, 'bytes', 5, true);
  }

  function number3(text, options) {
    const string = typeof text === 'string';
    if (!string && !isUnits(text)) throw textError('number3', text, 'a string or a Uint16Array');
    const errors = outcome(options, 'number3');
    const length = text.length;
    if (length === 0 && !string && isDetached(text)) throw detachedError('number3', 'the text');
    const n = Math.min(length, 4);
    if (string) {
      for (let k = 0; k < n; k++) u16[single16 + k] = text.charCodeAt(k);
    } else {
      u16.set(n === length ? text : text.subarray(0, n), single16);
    }
    if (checked3(single, lengthOf(text), errors, codeAt) === VORLASK5_OK) return i64[codeAt >> 3];
    if (errors === NULL) return null;
    throw tooLong('number3', 'the text', length, 'UTF-16 units', 3, true);
  }

  // The common case, a BigInt in range, costs two comparisons; the rest goes
  // through toCode for its conversion or its error.
  function desnumber5(code) {
    if (typeof code !== 'bigint' || BigInt.asIntN(64, code) !== code) {
      code = toCode(code, 'desnumber5', 'the code');
    }
    const n = decode5(code, single);
    // A loop beats slice() on texts this short.
    const out = new Uint8Array(n);
    for (let k = 0; k < n; k++) out[k] = u8[single + k];
    return out;
  }

  function desnumber3Units(code) {
    if (typeof code !== 'bigint' || BigInt.asIntN(64, code) !== code) {
      code = toCode(code, 'desnumber3Units', 'the code');
    }
    const n = decode3(code, single);
    const out = new Uint16Array(n);
    for (let k = 0; k < n; k++) out[k] = u16[single16 + k];
    return out;
  }

  function desnumber3(code) {
    if (typeof code !== 'bigint' || BigInt.asIntN(64, code) !== code) {
      code = toCode(code, 'desnumber3', 'the code');
    }
    const n = decode3(code, single);
    const at = single16;
    // Every unit as it is: a lone surrogate stays one unit of the string.
    switch (n) {
      case 1:
        return String.fromCharCode(u16[at]);
      case 2:
        return String.fromCharCode(u16[at], u16[at + 1]);
      case 3:
        return String.fromCharCode(u16[at], u16[at + 1], u16[at + 2]);
      default:
        return String.fromCharCode(...u16.subarray(at, at + n));
    }
  }

  // codes as a BigInt64Array, checking each element of anything else.
  const toCodes = (codes, fn) => {
    if (codes instanceof BigInt64Array) {
      if (codes.length === 0 && isDetached(codes)) throw detachedError(fn, 'the codes array');
      return codes;
    }
    if (!Array.isArray(codes)) {
      throw new TypeError(`${fn}: the codes are ${describe(codes)}, not a BigInt64Array or an Array`);
    }
    const out = new BigInt64Array(codes.length);
    for (let k = 0; k < codes.length; k++) out[k] = toCode(codes[k], fn, `codes[${k}]`);
    return out;
  };

  // Decodes codes into the arena: returns [offsets at, data at, total].
  const decodeBatch = (codes, fn, max, unitBytes, call) => {
    codes = toCodes(codes, fn);
    const n = codes.length;
    const codesAt = arena;
    const offsetsAt = codesAt + n * 8;
    const dataAt = offsetsAt + (n + 1) * 8;
    reserve(n * 8 + (n + 1) * 8 + n * max * unitBytes);
    i64.set(codes, codesAt >> 3);
    const total = Number(call(codesAt, n, offsetsAt, dataAt));
    // Every offset is at most n * max, within the 4 GB of a wasm32 memory.
    wasm.vorlask5_wasm_narrow(offsetsAt, n + 1);
    const offsets = i32.slice(offsetsAt >> 2, (offsetsAt >> 2) + n + 1);
    return { offsets, dataAt, total };
  };

  function desnumber5Batch(codes) {
    const r = decodeBatch(codes, 'desnumber5Batch', DESNUMBER5_MAX, 1, wasm.vorlask5_desnumber5_batch);
    return { offsets: r.offsets, data: u8.slice(r.dataAt, r.dataAt + r.total) };
  }

  function desnumber3Batch(codes) {
    const r = decodeBatch(codes, 'desnumber3Batch', DESNUMBER3_MAX, 2, wasm.vorlask5_desnumber3_batch);
    const at = r.dataAt >> 1;
    return { offsets: r.offsets, units: u16.slice(at, at + r.total) };
  }

  // Checks offsets against data and copies both into the arena; returns
  // [offsets at, data at, codes at, n].
  const encodeBatch = (offsets, data, fn, DataType, typeName, unitBytes) => {
    if (!(offsets instanceof Int32Array)) {
      throw new TypeError(`${fn}: the offsets are ${describe(offsets)}, not an Int32Array`);
    }
    if (!(data instanceof DataType)) {
      throw new TypeError(`${fn}: the data is ${describe(data)}, not ${article(typeName)} ${typeName}`);
    }
    if (offsets.length === 0) {
      if (isDetached(offsets)) throw detachedError(fn, 'the offsets array');
      throw new RangeError(`${fn}: the offsets are empty; n texts take n + 1 offsets, from 0 up`);
    }
    if (data.length === 0 && isDetached(data)) throw detachedError(fn, 'the data');
    const n = offsets.length - 1;
    if (offsets[0] < 0) throw new RangeError(`${fn}: offsets[0] is ${offsets[0]}, below 0`);
    for (let k = 1; k <= n; k++) {
      const length = offsets[k] - offsets[k - 1];
      if (length < 0) {
        throw new RangeError(
          `${fn}: offsets[${k}] is ${offsets[k]}, below offsets[${k - 1}] = ${offsets[k - 1]}`,
        );
      }
    }
    if (offsets[n] > data.length) {
      throw new RangeError(
        `${fn}: offsets[${n}] is ${offsets[n]}, past the end of the data (${data.length})`,
      );
    }
    const offsetsAt = arena;
    const codesAt = offsetsAt + (n + 1) * 8;
    const dataAt = codesAt + n * 8;
    reserve((n + 1) * 8 + n * 8 + data.length * unitBytes);
    i32.set(offsets, offsetsAt >> 2);
    wasm.vorlask5_wasm_widen(offsetsAt, n + 1);
    if (unitBytes === 1) u8.set(data, dataAt);
    else u16.set(data, dataAt >> 1);
    return [offsetsAt, dataAt, codesAt, n];
  };

  // The library's checked batch encoders give the codes and, under
  // 'raise', the first text too long, in one pass.
  const firstAt = single + 48;
  const batchCodes = (status, offsets, c, n, fn, unit, capacity) => {
    if (status !== VORLASK5_OK) {
      const k = i32[firstAt >> 2];
      throw tooLong(
        fn,
        `text ${k} (offsets[${k}] = ${offsets[k]} to offsets[${k + 1}] = ${offsets[k + 1]})`,
        offsets[k + 1] - offsets[k],
        unit,
        capacity,
        false,
      );
    }
    return i64.slice(c >> 3, (c >> 3) + n);
  };

  function number5Batch(offsets, data, options) {
    const o = batchOutcome(options, 'number5Batch');
    const [at, d, c, n] = encodeBatch(offsets, data, 'number5Batch', Uint8Array, 'Uint8Array', 1);
    const status = wasm.vorlask5_number5_batch_checked(at, d, n, o, c, 0, firstAt);
    return batchCodes(status, offsets, c, n, 'number5Batch', 'bytes', 5);
  }

  function number3Batch(offsets, units, options) {
    const o = batchOutcome(options, 'number3Batch');
    const [at, d, c, n] = encodeBatch(offsets, units, 'number3Batch', Uint16Array, 'Uint16Array', 2);
    const status = wasm.vorlask5_number3_batch_checked(at, d, n, o, c, 0, firstAt);
    return batchCodes(status, offsets, c, n, 'number3Batch', 'UTF-16 units', 3);
  }

  const utf8 = new TextEncoder();

  // A code written as text, read by the library's one grammar (exactly, never
  // through a double): "65", "+65", "65.", ".65e2" and "6.5E1" are all 65n.
  function readCode(text) {
    if (typeof text !== 'string') {
      throw new TypeError(`readCode: the text is ${describe(text)}, not a string`);
    }
    const bytes = utf8.encode(text);
    reserve(8 + bytes.length);
    u8.set(bytes, arena + 8);
    const status = wasm.vorlask5_read_code(arena + 8, bytes.length, arena);
    if (status !== 0) {
      const shown = text.length > 40 ? `${text.slice(0, 40)}...` : text;
      throw new RangeError(`readCode: ${JSON.stringify(shown)} is ${cString(wasm.vorlask5_status_text(status))}`);
    }
    return i64[arena >> 3];
  }

  const versionAt = wasm.vorlask5_version();
  const version = cString(versionAt);

  // The package's functions, and apart from them what the web page needs to
  // call further exports over the same memory.
  return {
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
    internal: { wasm, reserve, arena, describe, views: () => (views(), { u8, u16, i32, i64 }) },
  };
}
