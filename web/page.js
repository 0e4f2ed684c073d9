// The web page: the converter both ways as you type, and CSV files through
// the worker. Everything runs here, offline; nothing is sent anywhere.

(async () => {
  const $ = (id) => document.getElementById(id);
  const wasmBytes = Uint8Array.from(atob(VORLASK5_WASM), (c) => c.charCodeAt(0));
  const module = await WebAssembly.compile(wasmBytes);
  const instance = await WebAssembly.instantiate(module, {});
  const v = createFullApi(createApi(instance.exports));
  $('version').textContent = v.version;

  // --- Tabs: arrow keys move between them, as in any tab list. ---
  const tabs = [...document.querySelectorAll('[role="tab"]')];
  const show = (tab) => {
    for (const t of tabs) {
      const on = t === tab;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
      $(t.getAttribute('aria-controls')).hidden = !on;
    }
  };
  tabs.forEach((tab, k) => {
    tab.addEventListener('click', () => show(tab));
    tab.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[e.key];
      if (!step) return;
      const next = tabs[(k + step + tabs.length) % tabs.length];
      show(next);
      next.focus();
    });
  });

  // --- Shown forms of texts. ---
  const hex4 = (u) => u.toString(16).toUpperCase().padStart(4, '0');
  const groups3 = (bytes) => [...bytes].map((b) => String(b).padStart(3, '0')).join(' ');
  // UTF-16 units with their code points; a lone surrogate says so.
  function unitsShown(units) {
    const parts = [];
    for (let k = 0; k < units.length; k++) {
      const u = units[k];
      const next = units[k + 1];
      if (u >= 0xd800 && u < 0xdc00 && next >= 0xdc00 && next < 0xe000) {
        const cp = 0x10000 + ((u - 0xd800) << 10) + (next - 0xdc00);
        parts.push(`U+${cp.toString(16).toUpperCase()} (${hex4(u)} ${hex4(next)})`);
        k++;
      } else if (u >= 0xd800 && u < 0xe000) {
        parts.push(`${hex4(u)} (lone surrogate)`);
      } else {
        parts.push(`U+${hex4(u)}`);
      }
    }
    return parts.join(', ');
  }
  const setError = (el, input, message) => {
    el.textContent = message;
    input.setAttribute('aria-invalid', message ? 'true' : 'false');
  };

  // --- Copy buttons: each result's own, shown while it has a value. ---
  async function copy(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      // Without the clipboard API (some browsers from file://), the old way.
      const area = document.createElement('textarea');
      area.value = text;
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.append(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      return done;
    }
  }
  const setResult = (id, text) => {
    $(id).textContent = text;
    const button = document.querySelector(`button[data-copy="${id}"]`);
    button.hidden = text === '';
    button.textContent = 'Copy';
  };
  for (const button of document.querySelectorAll('button.copy')) {
    const what = button.closest('dd').previousElementSibling.textContent.trim();
    button.setAttribute('aria-label', `Copy the result ${what}`);
    button.addEventListener('click', async () => {
      const ok = await copy($(button.dataset.copy).textContent);
      button.textContent = ok ? 'Copied' : 'Copy failed';
      setTimeout(() => (button.textContent = 'Copy'), 3000);
    });
  }

  // --- Number to text. Blanks around a pasted number are left out, and
  // the page says so; everything else follows the code grammar. ---
  const codeIn = $('code-in');
  function codeToText() {
    const typed = codeIn.value;
    const trimmed = typed.trim();
    const outs = ['d5-text', 'd3-text'];
    const clear = () => {
      for (const id of outs) setResult(id, '');
      $('d5-groups').textContent = '';
      $('d3-units').textContent = '';
    };
    $('code-hint').hidden = trimmed !== '';
    $('code-note').textContent = trimmed === typed ? '' : `Blanks around the number were left out: read as ${trimmed}.`;
    if (trimmed === '') {
      $('code-note').textContent = '';
      setError($('code-error'), codeIn, typed === '' ? '' : 'Only blanks: type a number.');
      clear();
      return;
    }
    const r = v.readCode(trimmed);
    if (r.error) {
      setError($('code-error'), codeIn, `Not a number: ${r.error}. A number here is whole, such as 49050051052053, -1 or 6.5E1.`);
      clear();
      return;
    }
    setError($('code-error'), codeIn, '');
    const bytes = v.desnumber5(r.code);
    setResult('d5-text', v.escapeForm(bytes));
    $('d5-groups').textContent = groups3(bytes);
    const units = v.desnumber3Units(r.code);
    setResult('d3-text', v.escapeForm(units));
    $('d3-units').textContent = unitsShown(units);
  }
  codeIn.addEventListener('input', codeToText);

  // --- Text to number. Before the first keystroke a hint, not the empty
  // text's number; a field emptied after typing is the empty text. ---
  const textIn = $('text-in');
  let textTyped = false;
  // One encoder's result for a text read with its full count: the number,
  // or what the errors choice makes of a text too long.
  function encoded(encode, read, capacity, unit) {
    const errors = $('text-errors').value;
    let code;
    try {
      code = encode(read.text, { errors });
    } catch (error) {
      if (!(error instanceof RangeError)) throw error;
      return { code: '', detail: `Too long: ${read.count} ${unit}, more than the ${capacity} a number holds. Choose "gives the number 0" or "gives no number" to go on.`, bad: true };
    }
    if (read.count > capacity) {
      return code === null
        ? { code: '', detail: `${read.count} ${unit}: longer than ${capacity}, so there is no number (null)` }
        : { code: String(code), detail: `${read.count} ${unit}: longer than ${capacity}, so the number is 0 and keeps nothing` };
    }
    return { code: String(code), detail: null };
  }
  function textToCode() {
    const typed = textIn.value;
    const escape = $('text-escape').checked;
    $('text-hint').hidden = textTyped;
    if (!textTyped) {
      setError($('text-error'), textIn, '');
      for (const id of ['n5-code', 'n3-code']) setResult(id, '');
      $('n5-bytes').textContent = '';
      $('n3-units').textContent = '';
      return;
    }
    const b = v.readText(typed, false, escape, 6);
    const u = v.readText(typed, true, escape, 4);
    const problem = b.error ?? u.error;
    setError($('text-error'), textIn, problem ? `Cannot read the text: ${problem}.` : '');
    if (b.error) {
      setResult('n5-code', '');
      $('n5-bytes').textContent = '';
    } else {
      const r = encoded(v.number5, b, 5, 'bytes');
      setResult('n5-code', r.code);
      $('n5-bytes').textContent = r.detail ?? (b.count === 0 ? 'the empty text' : `bytes ${groups3(b.text)}`);
      $('n5-bytes').classList.toggle('error', Boolean(r.bad));
    }
    if (u.error) {
      setResult('n3-code', '');
      $('n3-units').textContent = '';
    } else {
      const r = encoded(v.number3, u, 3, 'UTF-16 units');
      setResult('n3-code', r.code);
      $('n3-units').textContent = r.detail ?? (u.count === 0 ? 'the empty text' : unitsShown(u.text));
      $('n3-units').classList.toggle('error', Boolean(r.bad));
    }
  }
  textIn.addEventListener('input', () => {
    textTyped = true;
    textToCode();
  });
  $('text-escape').addEventListener('change', textToCode);
  $('text-errors').addEventListener('change', textToCode);
  textToCode();
  codeToText();

  // --- CSV. ---
  const worker = new Worker(
    URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' })),
  );
  worker.postMessage({ type: 'init', module });
  let file = null;
  let job = 0;
  const pending = new Map();
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.type === 'ready') {
      document.body.dataset.ready = 'yes';
      return;
    }
    const handler = pending.get(m.id);
    if (handler) handler(m);
  };
  const run = (options, limit, onProgress) =>
    new Promise((resolve, reject) => {
      const id = ++job;
      pending.set(id, (m) => {
        if (m.type === 'progress') return onProgress?.(m.done, m.total);
        pending.delete(id);
        if (m.type === 'error') reject(new Error(m.message));
        else resolve(m);
      });
      worker.postMessage({ type: 'convert', id, file, options, limit });
    });

  const conversion = () => document.querySelector('input[name="csv-conversion"]:checked').value;
  const DELIMITERS = { comma: ',', semicolon: ';', tab: '\t', pipe: '|' };
  const DELIMITER_NAMES = { comma: 'comma', semicolon: 'semicolon', tab: 'tab', pipe: 'bar |' };
  const delimiter = () => DELIMITERS[$('csv-delimiter').value];
  // What the user set by hand stays; the rest the page chooses from the file.
  let delimiterByHand = false;
  let columnByHand = false;
  let headRows = [];
  const chosen = { delimiter: '', column: '' };
  const showChosen = () => {
    $('csv-chosen').textContent = [chosen.delimiter, chosen.column].filter(Boolean).join(' ');
  };

  // The delimiter whose rows agree best on a count of two or more fields;
  // a comma when none does.
  function sniffDelimiter(head) {
    let best = { key: 'comma', agree: 0, fields: 1 };
    for (const key of Object.keys(DELIMITERS)) {
      const rows = v.csvRecords(head, DELIMITERS[key], 50).filter((r) => !r.open);
      const counts = new Map();
      for (const r of rows) counts.set(r.fields.length, (counts.get(r.fields.length) ?? 0) + 1);
      for (const [fields, agree] of counts) {
        if (fields < 2) continue;
        if (agree > best.agree || (agree === best.agree && fields > best.fields)) best = { key, agree, fields };
      }
    }
    return best.agree ? best.key : null;
  }

  // The column a conversion likely wants: by its header name, else by its
  // values (numbers for a decoder, short texts for an encoder); with the
  // reason, for the page to say.
  function guessColumn(rows, header, conversion) {
    const decoder = conversion.startsWith('des');
    const width = Math.max(0, ...rows.map((r) => r.fields.length));
    const names = header && rows[0] ? rows[0].fields : [];
    const data = header ? rows.slice(1) : rows;
    const byName = decoder
      ? [/code/i, /^(number|num|nr|no)\b/i, /number|num/i]
      : [/^(text|name|word|label|title|string|short)\b/i, /text|name|word|label/i];
    for (const pattern of byName) {
      const k = names.findIndex((n) => pattern.test(n.trim()));
      if (k >= 0) return { column: k + 1, why: 'by its name' };
    }
    let best = { column: 0, score: 0 };
    for (let k = 0; k < width; k++) {
      const cells = data.map((r) => r.fields[k]).filter((c) => c !== undefined && c !== '');
      if (!cells.length) continue;
      let fit = 0;
      let long = 0;
      for (const c of cells) {
        const isCode = !v.readCode(c).error;
        if (decoder ? isCode : !isCode && utf8.encode(c).length <= 5) fit++;
        if (isCode && c.replace(/\D/g, '').length > 3) long++;
      }
      // Codes are long numbers; a column of 1, 2, 3 is more likely an id.
      const score = fit / cells.length + (decoder ? long / cells.length : 0);
      if (fit / cells.length >= 0.5 && score > best.score) best = { column: k + 1, score };
    }
    if (best.column) return { column: best.column, why: 'by its values' };
    return { column: 1, why: 'as the first: no name or values stood out' };
  }
  const utf8 = new TextEncoder();

  async function loadFile(f) {
    file = f;
    $('file-info').textContent = `${f.name}: ${f.size.toLocaleString('en')} bytes`;
    delimiterByHand = false;
    columnByHand = false;
    await refreshColumns();
  }
  async function refreshColumns() {
    if (!file) return;
    const head = new Uint8Array(await file.slice(0, 1 << 16).arrayBuffer());
    if (!delimiterByHand) {
      const found = sniffDelimiter(head);
      if (found) $('csv-delimiter').value = found;
      chosen.delimiter = found
        ? `Delimiter: ${DELIMITER_NAMES[found]}, found in the file.`
        : 'Delimiter: comma, since no other gave the rows the same fields.';
    } else {
      chosen.delimiter = `Delimiter: ${DELIMITER_NAMES[$('csv-delimiter').value]}, as you chose.`;
    }
    headRows = v.csvRecords(head, delimiter(), 21);
    const [first] = headRows;
    const header = $('csv-header').checked;
    const select = $('csv-column');
    const keep = select.value;
    select.textContent = '';
    const width = Math.max(1, ...headRows.map((r) => r.fields.length));
    for (let k = 0; k < width; k++) {
      const option = document.createElement('option');
      option.value = String(k + 1);
      const name = header ? first?.fields[k] : undefined;
      option.textContent = name !== undefined ? `${k + 1}: ${name}` : `column ${k + 1}`;
      select.append(option);
    }
    if (columnByHand && [...select.options].some((o) => o.value === keep)) {
      select.value = keep;
      chosen.column = `Column ${keep}, as you chose.`;
    } else {
      columnByHand = false;
      guess();
    }
    showChosen();
    await preview();
  }
  // Chooses the column for the conversion, unless the user has.
  function guess() {
    if (columnByHand) return;
    const g = guessColumn(headRows, $('csv-header').checked, conversion());
    $('csv-column').value = String(g.column);
    const name = $('csv-column').selectedOptions[0]?.textContent ?? `column ${g.column}`;
    chosen.column = `Column ${name}, chosen ${g.why}.`;
  }
  $('csv-keep-bad').checked = v.csvDefaults.keepBad;
  const options = () => ({
    conversion: conversion(),
    errors: $('csv-errors').value,
    keepBad: $('csv-keep-bad').checked,
    index: Number($('csv-column').value),
    header: $('csv-header').checked,
    escape: $('csv-escape').checked,
    delimiter: delimiter(),
  });

  function showProblems(list, total, failed) {
    const ul = $('csv-problems');
    ul.textContent = '';
    for (const p of failed ? [failed] : list.slice(0, 200)) {
      const li = document.createElement('li');
      li.textContent = p.message;
      ul.append(li);
    }
    if (!failed && total > 200) {
      const li = document.createElement('li');
      li.textContent = `and ${(total - 200).toLocaleString('en')} more`;
      ul.append(li);
    }
  }

  async function preview() {
    if (!file) return;
    let r;
    try {
      r = await run(options(), 1 << 18);
    } catch (error) {
      $('csv-status').textContent = `Cannot read the file: ${error.message}`;
      return;
    }
    const table = $('csv-preview');
    table.textContent = '';
    const bytes = new Uint8Array(await r.blob.arrayBuffer());
    const rows = v.csvRecords(bytes, delimiter(), r.whole ? 21 : 22).slice(0, 21);
    const bad = new Map(r.problems.map((p) => [p.row, p]));
    const column = options().index - 1;
    rows.forEach((rec, k) => {
      const tr = document.createElement('tr');
      const problem = bad.get(rec.row);
      if (problem) {
        tr.className = 'bad';
        tr.title = problem.message;
      }
      rec.fields.forEach((f, c) => {
        const cell = document.createElement(k === 0 && options().header ? 'th' : 'td');
        cell.textContent = f;
        if (c === column) cell.className = 'chosen';
        tr.append(cell);
      });
      table.append(tr);
    });
    const last = rows.length ? rows[rows.length - 1].row : 0;
    const shown = r.problems.filter((p) => p.row <= last);
    $('csv-status').textContent = r.failed
      ? r.failed.message
      : `Preview of the first rows: ${shown.length} bad in them. Convert to read the whole file.`;
    showProblems(shown, shown.length, r.failed);
  }

  async function convertAll() {
    if (!file) {
      $('csv-status').textContent = 'Choose a CSV file first.';
      return;
    }
    const progress = $('csv-progress');
    $('csv-convert').disabled = true;
    $('csv-download').hidden = true;
    $('csv-bad-download').hidden = true;
    $('csv-status').textContent = 'Converting...';
    try {
      const started = performance.now();
      const r = await run(options(), 0, (done, total) => {
        progress.value = total ? done / total : 1;
      });
      progress.value = 1;
      const seconds = ((performance.now() - started) / 1000).toFixed(1);
      showProblems(r.problems, r.bad, r.failed);
      if (r.failed) {
        $('csv-status').textContent = `Not converted: ${r.failed.message}`;
        return;
      }
      const base = file.name.replace(/\.[^.]*$/, '');
      const link = $('csv-download');
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(r.blob);
      link.download = `${base}-${options().conversion}.csv`;
      link.hidden = false;
      $('csv-status').textContent = `${r.rows.toLocaleString('en')} rows in ${seconds} s. ` +
        (r.bad
          ? `${r.summary}: they are listed below, ${options().keepBad ? 'their bad cells kept as they came' : 'their bad cells left empty'}.`
          : 'No bad rows.');
      if (r.badRows) {
        const badLink = $('csv-bad-download');
        if (badLink.href) URL.revokeObjectURL(badLink.href);
        badLink.href = URL.createObjectURL(r.badRows);
        badLink.download = `${base}-bad-rows.csv`;
        badLink.textContent = `Download the ${r.bad.toLocaleString('en')} bad rows`;
        badLink.hidden = false;
      }
    } catch (error) {
      $('csv-status').textContent = `Not converted: ${error.message}`;
    } finally {
      $('csv-convert').disabled = false;
    }
  }

  $('csv-file').addEventListener('change', (e) => e.target.files[0] && loadFile(e.target.files[0]));
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    if (e.dataTransfer.files[0]) loadFile(e.dataTransfer.files[0]);
  });
  $('csv-delimiter').addEventListener('change', () => {
    delimiterByHand = true;
    refreshColumns();
  });
  $('csv-header').addEventListener('change', refreshColumns);
  $('csv-column').addEventListener('change', () => {
    columnByHand = true;
    chosen.column = `Column ${$('csv-column').selectedOptions[0].textContent}, as you chose.`;
    showChosen();
    preview();
  });
  for (const radio of document.querySelectorAll('input[name="csv-conversion"]')) {
    radio.addEventListener('change', () => {
      guess();
      showChosen();
      errorsChoice();
      preview();
    });
  }
  // The errors choice is for encoders, whose texts may be too long.
  const errorsChoice = () => {
    $('csv-errors').disabled = conversion().startsWith('des');
  };
  errorsChoice();
  for (const id of ['csv-escape', 'csv-errors', 'csv-keep-bad']) $(id).addEventListener('change', preview);
  $('csv-convert').addEventListener('click', convertAll);
})().catch((error) => {
  document.getElementById('load-error').textContent = `The page could not start: ${error.message}`;
});
