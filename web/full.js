// What the web page calls in vorlask5-full.wasm beside the npm package's
// createApi: codes read in the library's one grammar, texts in the escape
// form, and the CSV unit, streaming through the module's memory. Used by the
// page and by its worker alike; a plain script, with no imports.

function createFullApi(api) {
  const { wasm, reserve, arena } = api.internal;
  const views = api.internal.views;
  const utf8 = new TextEncoder();
  const text = new TextDecoder();
  const FORM_RAW = 0;
  const FORM_ESCAPE = 2;

  // The terminated string at ptr.
  const cString = (ptr) => {
    const { u8 } = views();
    let end = ptr;
    while (u8[end] !== 0) end++;
    return text.decode(u8.subarray(ptr, end));
  };
  const statusText = (status) => cString(wasm.vorlask5_status_text(status));

  // Puts bytes in the arena after `skip` bytes of room; returns their address.
  const place = (bytes, skip, more) => {
    reserve(skip + bytes.length + more);
    views().u8.set(bytes, arena + skip);
    return arena + skip;
  };

  // A code typed as text: { code } or { error } in the library's words.
  function readCode(typed) {
    try {
      return { code: api.readCode(typed) };
    } catch (error) {
      return { error: error.message.replace(/^readCode: /, '') };
    }
  }

  // A typed text as bytes (wide false) or UTF-16 units, as it is or in the
  // escape form: { text } holding at most room units, with its full count,
  // or { error }.
  function readText(typed, wide, escape, room) {
    const bytes = utf8.encode(typed);
    const outBytes = room * (wide ? 2 : 1);
    const at = place(bytes, 16 + outBytes, 0);
    const read = wide ? wasm.vorlask5_read_units : wasm.vorlask5_read_bytes;
    const status = read(escape ? FORM_ESCAPE : FORM_RAW, at, bytes.length, arena + 16, room, arena);
    if (status !== 0) return { error: statusText(status) };
    const { u8, u16, i32 } = views();
    const count = i32[arena >> 2];
    const kept = Math.min(count, room);
    const textOut = wide
      ? u16.slice((arena + 16) >> 1, ((arena + 16) >> 1) + kept)
      : u8.slice(arena + 16, arena + 16 + kept);
    return { text: textOut, count };
  }

  // The escape form of a byte text (Uint8Array) or of UTF-16 units.
  function escapeForm(t) {
    const wide = t instanceof Uint16Array;
    const inBytes = t.length * (wide ? 2 : 1);
    reserve(inBytes + 6 * t.length + 8);
    const { u8, u16 } = views();
    if (wide) u16.set(t, arena >> 1);
    else u8.set(t, arena);
    const out = arena + inBytes + ((8 - (inBytes % 8)) % 8);
    const n = (wide ? wasm.vorlask5_write_unit_escapes : wasm.vorlask5_write_byte_escapes)(arena, t.length, out);
    return text.decode(views().u8.subarray(out, out + n));
  }

  const CONVERSIONS = { number5: 0, number3: 1, desnumber5: 2, desnumber3: 3 };
  const CSV_STATE = 2048;
  const CSV_IO = 1 << 16;
  const STATUS = ['input', 'output', 'bad', 'done', 'failed'];

  // The CSV unit over one input given in pieces: push(bytes, last) returns
  // the output pieces and the problems of the rows that ended. One at a
  // time per module instance: it owns the arena while it runs.
  function csvConverter(options) {
    const state = arena;
    const inAt = state + CSV_STATE;
    const outAt = inAt + CSV_IO;
    const nameAt = outAt + CSV_IO;
    const slots = nameAt + 512; // in_used, out_written, options, problem, counts, message
    const usedAt = slots;
    const writtenAt = slots + 4;
    const optionsAt = slots + 8;
    const problemAt = slots + 40;
    const countsAt = slots + 88;
    const messageAt = slots + 104;
    reserve(messageAt + 400 - arena);
    const { u8, i32 } = views();
    const name = options.name == null ? null : utf8.encode(options.name);
    if (name) {
      if (name.length > 256) throw new RangeError('the column name is longer than 256 bytes');
      u8.set(name, nameAt);
    }
    const conversion = CONVERSIONS[options.conversion];
    if (conversion === undefined) throw new RangeError(`unknown conversion ${options.conversion}`);
    const o = optionsAt >> 2;
    i32[o] = conversion;
    i32[o + 1] = name ? nameAt : 0;
    i32[o + 2] = name ? name.length : 0;
    i32[o + 3] = options.index ?? 0;
    i32[o + 4] = options.header === false ? 1 : 0;
    i32[o + 5] = options.escape ? 1 : 0;
    i32[o + 6] = (options.delimiter ?? ',').charCodeAt(0);
    const error = wasm.vorlask5_csv_init(state, optionsAt);
    if (error !== 0) throw new RangeError(cString(error));

    const problem = () => {
      wasm.vorlask5_csv_problem_get(state, problemAt);
      wasm.vorlask5_csv_message(state, messageAt);
      const { u8: b, i32: w } = views();
      const p = problemAt >> 2;
      // row, row_start and row_end are 64-bit; a file in a browser stays below 2^53.
      const u64 = (k) => w[p + k] + w[p + k + 1] * 2 ** 32;
      let end = messageAt;
      while (b[end] !== 0) end++;
      return {
        row: u64(0),
        column: w[p + 2],
        rowStart: u64(4),
        rowEnd: u64(6),
        message: text.decode(b.subarray(messageAt, end)),
      };
    };

    return {
      push(bytes, last) {
        const output = [];
        const problems = [];
        let failed = null;
        let done = false;
        let at = 0;
        do {
          const n = Math.min(CSV_IO, bytes.length - at);
          views().u8.set(bytes.subarray(at, at + n), inAt);
          const lastPiece = last && at + n === bytes.length;
          let used = 0;
          for (;;) {
            const status = STATUS[wasm.vorlask5_csv_convert(state, inAt + used, n - used, usedAt, outAt, CSV_IO, writtenAt, lastPiece ? 1 : 0)];
            const { u8: b, i32: w } = views();
            used += w[usedAt >> 2];
            const written = w[writtenAt >> 2];
            if (written > 0) output.push(b.slice(outAt, outAt + written));
            if (status === 'bad') problems.push(problem());
            else if (status === 'failed') {
              failed = problem();
              break;
            } else if (status === 'done') {
              done = true;
              break;
            } else if (status === 'input') break;
          }
          at += n;
        } while (at < bytes.length && !failed && !done);
        return { output, problems, failed, done };
      },
      counts() {
        wasm.vorlask5_csv_counts(state, countsAt, countsAt + 8);
        const w = views().i32;
        const c = countsAt >> 2;
        return { rows: w[c] + w[c + 1] * 2 ** 32, bad: w[c + 2] + w[c + 3] * 2 ** 32 };
      },
      summary() {
        wasm.vorlask5_csv_summary(state, messageAt);
        return cString(messageAt);
      },
    };
  }

  return { ...api, readCode, readText, escapeForm, csvConverter };
}
