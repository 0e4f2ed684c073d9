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

  // --- Code to text. ---
  const codeIn = $('code-in');
  function codeToText() {
    const typed = codeIn.value;
    const outs = ['d5-text', 'd5-groups', 'd3-text', 'd3-units'];
    if (typed === '') {
      setError($('code-error'), codeIn, '');
      for (const id of outs) $(id).textContent = '';
      return;
    }
    const r = v.readCode(typed);
    if (r.error) {
      setError($('code-error'), codeIn, `Not a code number: ${r.error}. A code is a whole number such as 49050051052053, -1 or 6.5E1.`);
      for (const id of outs) $(id).textContent = '';
      return;
    }
    setError($('code-error'), codeIn, '');
    const bytes = v.desnumber5(r.code);
    $('d5-text').textContent = v.escapeForm(bytes);
    $('d5-groups').textContent = groups3(bytes);
    const units = v.desnumber3Units(r.code);
    $('d3-text').textContent = v.escapeForm(units);
    $('d3-units').textContent = unitsShown(units);
  }
  codeIn.addEventListener('input', codeToText);

  // --- Text to code. ---
  const textIn = $('text-in');
  function textToCode() {
    const typed = textIn.value;
    const escape = $('text-escape').checked;
    const b = v.readText(typed, false, escape, 6);
    const u = v.readText(typed, true, escape, 4);
    const problem = b.error ?? u.error;
    setError($('text-error'), textIn, problem ? `Cannot read the text: ${problem}.` : '');
    if (b.error) {
      $('n5-code').textContent = '';
      $('n5-bytes').textContent = '';
    } else {
      $('n5-code').textContent = String(v.number5(b.text, { errors: 'zero' }));
      $('n5-bytes').textContent =
        b.count > 5 ? `${b.count} bytes: longer than 5, so the code is 0 and keeps nothing` : b.count === 0 ? 'the empty text' : `bytes ${groups3(b.text)}`;
    }
    if (u.error) {
      $('n3-code').textContent = '';
      $('n3-units').textContent = '';
    } else {
      $('n3-code').textContent = String(v.number3(u.text, { errors: 'zero' }));
      $('n3-units').textContent =
        u.count > 3 ? `${u.count} units: longer than 3, so the code is 0 and keeps nothing` : u.count === 0 ? 'the empty text' : unitsShown(u.text);
    }
  }
  textIn.addEventListener('input', textToCode);
  $('text-escape').addEventListener('change', textToCode);
  textToCode();

  // --- CSV. ---
  const worker = new Worker(
    URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' })),
  );
  worker.postMessage({ type: 'init', module });
  let file = null;
  let headerEnd = 0;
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
      worker.postMessage({ type: 'convert', id, file, options, limit, headerEnd });
    });

  const delimiter = () => ({ comma: ',', semicolon: ';', tab: '\t', pipe: '|' })[$('csv-delimiter').value];
  // The first records of a CSV for the column list and the preview: fields
  // by the quoting rules, each record's byte range. Display only; the
  // conversion itself is the library's CSV unit.
  function records(bytes, delim, max) {
    const d = delim.charCodeAt(0);
    const decode = new TextDecoder();
    const out = [];
    let k = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
    while (k < bytes.length && out.length < max) {
      const start = k;
      const fields = [];
      for (;;) {
        const parts = [];
        let from = k;
        if (bytes[k] === 0x22) {
          from = ++k;
          for (;;) {
            if (k >= bytes.length) break;
            if (bytes[k] === 0x22) {
              parts.push(bytes.subarray(from, k));
              if (bytes[k + 1] === 0x22) {
                from = ++k;
                k++;
                continue;
              }
              from = ++k;
              break;
            }
            k++;
          }
        }
        while (k < bytes.length && bytes[k] !== d && bytes[k] !== 10 && bytes[k] !== 13) k++;
        parts.push(bytes.subarray(from, k));
        fields.push(parts.map((p) => decode.decode(p)).join(''));
        if (bytes[k] === d) {
          k++;
          continue;
        }
        if (bytes[k] === 13) {
          k++;
          if (bytes[k] === 10) k++;
        } else if (bytes[k] === 10) {
          k++;
        }
        break;
      }
      out.push({ fields, start, end: k });
    }
    return out;
  }

  async function loadFile(f) {
    file = f;
    $('file-info').textContent = `${f.name}: ${f.size.toLocaleString('en')} bytes`;
    await refreshColumns();
  }
  async function refreshColumns() {
    if (!file) return;
    const head = new Uint8Array(await file.slice(0, 1 << 16).arrayBuffer());
    const [first] = records(head, delimiter(), 1);
    headerEnd = $('csv-header').checked && first ? first.end : 0;
    const select = $('csv-column');
    const keep = select.value;
    select.textContent = '';
    (first?.fields ?? ['']).forEach((name, k) => {
      const option = document.createElement('option');
      option.value = String(k + 1);
      option.textContent = $('csv-header').checked ? `${k + 1}: ${name}` : `column ${k + 1}`;
      select.append(option);
    });
    const guess = (first?.fields ?? []).findIndex((n) => /code/i.test(n));
    select.value = [...select.options].some((o) => o.value === keep) ? keep : String(guess >= 0 ? guess + 1 : 1);
    await preview();
  }
  const options = () => ({
    conversion: $('csv-conversion').value,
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
    const rows = records(bytes, delimiter(), r.whole ? 21 : 22).slice(0, 21);
    const bad = new Map(r.problems.map((p) => [p.row, p]));
    const column = options().index - 1;
    rows.forEach((rec, k) => {
      const tr = document.createElement('tr');
      const problem = bad.get(k + 1);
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
    const shown = r.problems.filter((p) => p.row <= rows.length);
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
        (r.bad ? `${r.summary}: they are kept as they were and listed below.` : 'No bad rows.');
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
  for (const id of ['csv-delimiter', 'csv-header']) $(id).addEventListener('change', refreshColumns);
  for (const id of ['csv-conversion', 'csv-column', 'csv-escape']) $(id).addEventListener('change', preview);
  $('csv-convert').addEventListener('click', convertAll);
})().catch((error) => {
  document.getElementById('load-error').textContent = `The page could not start: ${error.message}`;
});
