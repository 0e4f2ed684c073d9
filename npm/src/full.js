// What vorlask5-full.wasm offers beside createApi: texts read and written in
// the escape form, and the CSV unit, streaming through the module's memory.
// The npm package's vorlask5/csv, the web page and its worker all use it;
// kept free of imports, so that the page can take it in as a plain script.

export function createFullApi(api) {
  const { wasm, reserve, arena, describe } = api.internal;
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
  let generation = 0;
  const KNOWN = ['conversion', 'name', 'index', 'header', 'escape', 'delimiter', 'errors', 'keepBad'];
  // The settings of vorlask5_csv_set (csv.h) and their values.
  const BAD_CELLS = 1;
  const TOO_LONG = 2;
  const HEADER = 3;
  const KEEP = 0;
  const EMPTY = 1;
  const HEADER_CHECKED = 1;
  // The errors rule's words, as the library names them, to their
  // vorlask5_errors values (textforms.h).
  const ERRORS = Object.fromEntries([0, 1, 2].map((e) => [cString(wasm.vorlask5_errors_word(e)), e]));
  // What the command does unless told otherwise: these must stay its
  // defaults, since both write the same bytes.
  const DEFAULT_BAD_CELLS = EMPTY;
  const CHECK_HEADER = true;
  function csvConverter(options, fn = 'csvConverter') {
    if (typeof options !== 'object' || options === null || Array.isArray(options)) {
      throw new TypeError(
        `${fn}: the options are ${describe(options)}, not an object such as { conversion: 'desnumber5', name: 'code' }`,
      );
    }
    for (const key in options) {
      if (!KNOWN.includes(key)) {
        throw new TypeError(`${fn}: no option ${JSON.stringify(key)}; the options are ${KNOWN.join(', ')}`);
      }
    }
    const delimiter = options.delimiter ?? ',';
    if (typeof delimiter !== 'string' || delimiter.length !== 1 || delimiter.charCodeAt(0) > 127) {
      throw new RangeError(`${fn}: the delimiter is ${describe(delimiter)}; it is one ASCII character, such as ';'`);
    }
    if (options.name != null && typeof options.name !== 'string') {
      throw new TypeError(`${fn}: the column name is ${describe(options.name)}, not a string`);
    }
    if (options.name != null && options.index != null) {
      throw new TypeError(
        `${fn}: choose the column by its name or by its index, not both: name is ${describe(options.name)}, index ${describe(options.index)}`,
      );
    }
    if (options.name == null && !(Number.isSafeInteger(options.index) && options.index >= 1 && options.index < 2 ** 31)) {
      throw new RangeError(
        `${fn}: ${options.index === undefined ? 'no column is given' : `the index is ${describe(options.index)}`}: ` +
          'give the column as name, or as index counted from 1',
      );
    }
    const mine = ++generation; // the arena is this converter's until another is made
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
      if (name.length > 256) throw new RangeError(`${fn}: the column name is longer than 256 bytes`);
      u8.set(name, nameAt);
    }
    const conversion = CONVERSIONS[options.conversion];
    if (conversion === undefined) {
      throw new RangeError(
        `${fn}: the conversion is ${describe(options.conversion)}; it is one of number5, number3, desnumber5, desnumber3`,
      );
    }
    const o = optionsAt >> 2;
    i32[o] = conversion;
    i32[o + 1] = name ? nameAt : 0;
    i32[o + 2] = name ? name.length : 0;
    i32[o + 3] = options.index ?? 0;
    i32[o + 4] = options.header === false ? 1 : 0;
    i32[o + 5] = options.escape ? 1 : 0;
    i32[o + 6] = delimiter.charCodeAt(0);
    if (options.errors !== undefined && !(typeof options.errors === 'string' && Object.hasOwn(ERRORS, options.errors))) {
      throw new RangeError(
        `${fn}: errors is ${describe(options.errors)}; it is one of 'raise', 'zero' and 'null', for a text too long for a code`,
      );
    }
    if (options.keepBad !== undefined && typeof options.keepBad !== 'boolean') {
      throw new TypeError(`${fn}: keepBad is ${describe(options.keepBad)}, not true or false`);
    }
    const settings = [
      [BAD_CELLS, options.keepBad === undefined ? DEFAULT_BAD_CELLS : options.keepBad ? KEEP : EMPTY],
      [TOO_LONG, ERRORS[options.errors ?? 'raise']],
    ];
    if (CHECK_HEADER) settings.push([HEADER, HEADER_CHECKED]);
    for (const [setting, value] of [[0, 0], ...settings]) {
      const error = setting === 0 ? wasm.vorlask5_csv_init(state, optionsAt) : wasm.vorlask5_csv_set(state, setting, value);
      if (error !== 0) throw new RangeError(`${fn}: ${cString(error)}`);
    }
    const mustBeCurrent = () => {
      if (mine !== generation) throw new Error(`${fn}: a newer converter has taken this one's place`);
    };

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
        mustBeCurrent();
        if (!(bytes instanceof Uint8Array)) {
          throw new TypeError(`${fn} push: the input is ${describe(bytes)}, not a Uint8Array`);
        }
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
      // Where the header row ends in the input (0 until it has, and without
      // one): the bad-rows copy starts with those bytes.
      headerEnd() {
        mustBeCurrent();
        wasm.vorlask5_csv_positions(state, countsAt, countsAt + 8);
        const w = views().i32;
        return w[countsAt >> 2] + w[(countsAt >> 2) + 1] * 2 ** 32;
      },
      counts() {
        mustBeCurrent();
        wasm.vorlask5_csv_counts(state, countsAt, countsAt + 8);
        const w = views().i32;
        const c = countsAt >> 2;
        return { rows: w[c] + w[c + 1] * 2 ** 32, bad: w[c + 2] + w[c + 3] * 2 ** 32 };
      },
      summary() {
        mustBeCurrent();
        wasm.vorlask5_csv_summary(state, messageAt);
        return cString(messageAt);
      },
    };
  }

  // The first max records of bytes, split into fields by the CSV unit's own
  // reader, each with its row number (empty lines counted, as the unit
  // counts them), its byte range and whether a field of it is malformed:
  // for the page's column list and preview. A value is cut to 1000 bytes.
  const FIELD_ROOM = 1000;
  const FIELD_MORE = 0;
  const FIELD_MALFORMED = 2;
  function csvRecords(bytes, delimiter, max) {
    ++generation; // the arena is this reader's now
    const slots = arena; // at, value length, more
    const valueAt = arena + 16;
    const inAt = place(bytes, 16 + FIELD_ROOM, 0);
    const d = delimiter.charCodeAt(0);
    const records = [];
    let { i32 } = views();
    i32[slots >> 2] = 0;
    let row = 0;
    while (i32[slots >> 2] < bytes.length && records.length < max) {
      const start = i32[slots >> 2];
      const fields = [];
      let malformed = false;
      for (;;) {
        const end = wasm.vorlask5_csv_field(inAt, bytes.length, slots, d, valueAt, FIELD_ROOM, slots + 4, slots + 8);
        const v = views();
        i32 = v.i32;
        const n = i32[(slots >> 2) + 1];
        const value = text.decode(v.u8.subarray(valueAt, valueAt + Math.min(n, FIELD_ROOM)));
        fields.push(n > FIELD_ROOM ? `${value}...` : value);
        malformed ||= end === FIELD_MALFORMED;
        if (end !== FIELD_MORE && !i32[(slots >> 2) + 2]) break;
      }
      row++;
      const end = i32[slots >> 2];
      const emptyLine = fields.length === 1 && fields[0] === '' && !malformed && bytes[start] !== 0x22;
      if (!emptyLine) records.push({ fields, row, start, end, malformed });
    }
    return records;
  }

  // Converts a whole file held in memory.
  function convertCsv(input, options) {
    const converter = csvConverter(options, 'convertCsv');
    if (!(input instanceof Uint8Array)) {
      throw new TypeError(`convertCsv: the input is ${describe(input)}, not a Uint8Array`);
    }
    const r = converter.push(input, true);
    const join = (pieces) => {
      const out = new Uint8Array(pieces.reduce((n, piece) => n + piece.length, 0));
      let at = 0;
      for (const piece of pieces) {
        out.set(piece, at);
        at += piece.length;
      }
      return out;
    };
    // The header and every bad row as they were read, as --bad-rows writes them.
    const headerEnd = converter.headerEnd();
    const badRows = join([input.subarray(0, headerEnd), ...r.problems.map((p) => input.subarray(p.rowStart, p.rowEnd))]);
    return {
      output: join(r.output),
      problems: r.problems,
      failed: r.failed,
      badRows,
      ...converter.counts(),
      summary: converter.summary(),
    };
  }

  const csvDefaults = { keepBad: DEFAULT_BAD_CELLS === KEEP };
  return { ...api, readCode, readText, escapeForm, csvConverter, convertCsv, csvRecords, csvDefaults };
}
