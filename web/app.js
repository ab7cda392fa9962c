// The page: the sounds chosen, the options as wavtoh's command line, the
// command run in a worker (worker.js), and what it wrote shown, heard and
// offered for download.
'use strict';

const $ = (id) => document.getElementById(id);

const state = {
  files: [],          // { name, bytes: ArrayBuffer }
  worker: null,
  ready: false,
  busy: false,        // a run is in the worker
  runId: 0,
  pending: null,      // a run asked for while the worker was loading
  urls: [],           // object URLs of the last results, revoked on the next
  inputWaves: new Map(),  // file name -> Promise of { samples, rate } or null
};

// --- the command ------------------------------------------------------------

// The options as wavtoh's arguments, in the order a person would type them.
function optionArgs() {
  const args = [];
  const bank = $('mode').value === 'bank';
  const fit = !bank && $('use-fit').checked;
  if (fit) {
    args.push('--fit', $('fit').value.trim());
  } else {
    const rate = $('rate').value.trim();
    if (rate !== '8000' && rate !== '') args.push('--rate', rate);
    if ($('codec').value !== 'raw') args.push('--codec', $('codec').value);
  }
  if ($('style').value !== 'flash') args.push('--style', $('style').value);
  if ($('text').value !== 'gbk') args.push('--text', $('text').value);
  if ($('normalize').checked) {
    args.push('--normalize');
  } else {
    const gain = $('gain').value.trim();
    if (gain !== '0' && gain !== '') args.push('--gain', gain);
  }
  const fade = $('fade').value.trim();
  if (fade !== '5' && fade !== '') args.push('--fade', fade);
  if ($('dither').value !== 'tpdf') args.push('--dither', $('dither').value);
  if (bank) args.push('--bank', $('bank-name').value.trim());
  args.push('--preview', '.');
  return args;
}

function commandArgs() {
  return [...optionArgs(), '--', ...state.files.map((file) => file.name)];
}

// As a shell would read it back: words with anything unusual in quotes.
function shellWord(word) {
  return /^[A-Za-z0-9_.,:=+\/@%-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}

function showCommand() {
  const words = optionArgs();
  const names = state.files.map((file) => file.name);
  if (names.some((name) => name.startsWith('-'))) words.push('--');
  words.push(...(names.length ? names : ['door.mp3']));
  $('command').textContent = ['wavtoh', ...words].map(shellWord).join(' ');
}

// --- running ----------------------------------------------------------------

function startWorker() {
  state.ready = false;
  try {
    state.worker = new Worker('worker.js');
  } catch (error) {
    return fail(`The converter could not be started (${error.message}). ${serverAdvice}`);
  }
  state.worker.onmessage = (event) => {
    const message = event.data;
    if ('ready' in message) {
      state.ready = message.ready;
      if (!message.ready) return fail(`The converter could not be loaded: ${message.failure}`);
      document.body.dataset.state = 'idle';
      setStatus('Ready. Choose or drop a sound.');
      if (state.pending) convert();
      return;
    }
    if (message.id !== state.runId) return;  // a later run replaced it
    state.busy = false;
    // Which run the page shows, for anyone (a test) waiting for the next.
    document.body.dataset.run = String(message.id);
    if (message.failure) return fail(`The converter stopped: ${message.failure}`);
    showResults(message);
  };
  state.worker.onerror = (event) => fail(`The converter could not be loaded: ${event.message}`);
}

// A page opened from a file cannot start its worker: the browser allows one
// only for a page a server gave.
const serverAdvice = 'Open this page through a web server: in its folder run ' +
  '"python3 -m http.server 8000" and open http://localhost:8000/ (or use any web host).';

let convertTimer = 0;
function convertSoon() {
  showCommand();
  clearTimeout(convertTimer);
  convertTimer = setTimeout(convert, 200);
}

function convert() {
  showCommand();
  if (!state.files.length) return;
  const refused = refusedOptions();
  if (refused) return fail(refused);
  if (state.busy) {
    // Settings changed while a run goes on: that run's result is not wanted,
    // and a long one would hold the next back, so it is stopped.
    state.worker.terminate();
    state.busy = false;
    startWorker();
  }
  if (!state.ready) {
    state.pending = true;
    document.body.dataset.state = 'working';
    return;
  }
  state.pending = false;
  state.runId += 1;
  state.busy = true;
  document.body.dataset.state = 'working';
  setStatus(`Converting ${state.files.length === 1 ? state.files[0].name : `${state.files.length} sounds`}…`);
  // Copies: the worker takes the bytes it is given.
  const files = state.files.map((file) => ({ name: file.name, bytes: file.bytes.slice(0) }));
  state.worker.postMessage({ id: state.runId, files, args: commandArgs() },
                           files.map((file) => file.bytes));
}

// What the page can tell before running: the header of a bank is written
// beside the sounds, where the page collects what the command wrote.
function refusedOptions() {
  if ($('mode').value === 'bank' && /[\/\\]/.test($('bank-name').value)) {
    return 'The bank file is written beside your sounds: give its name without a folder, such as sounds.h.';
  }
  // A number box holding what is no number reads as empty, which would
  // quietly mean the default: the user is told instead. (Empty is the default.)
  for (const [id, label] of [['rate', 'Rate'], ['gain', 'Gain'], ['fade', 'Fade']]) {
    if (!$(id).disabled && $(id).validity.badInput) {
      return `${label}: what the box holds is not a number. Type one, such as ${$(id).defaultValue}, or empty it for that default.`;
    }
  }
  return '';
}

function setStatus(text) {
  $('status').textContent = text;
}

function fail(text) {
  document.body.dataset.state = 'failed';
  clearResults();
  setStatus('Nothing was made.');
  showMessages(text, true);
}

function showMessages(text, isError) {
  const box = $('messages');
  box.hidden = !text;
  box.className = isError ? 'error' : 'note';
  box.setAttribute('role', isError ? 'alert' : 'status');
  box.textContent = text;
}

// --- results ----------------------------------------------------------------

function clearResults() {
  for (const url of state.urls) URL.revokeObjectURL(url);
  state.urls = [];
  $('results').replaceChildren();
  $('fit-panel').hidden = true;
}

function objectUrl(bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  state.urls.push(url);
  return url;
}

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else node.setAttribute(key, value);
  }
  node.append(...children);
  return node;
}

function sizeText(bytes) {
  if (bytes < 10000) return `${bytes} bytes`;
  if (bytes < 10 * 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
}

// The bytes of flash a header's data takes, as the command's line says:
// "door.mp3 -> wav_door.h: ..., raw 11520 bytes" or, for a bank,
// "sounds.h: 3 sounds, 78100 bytes of data".
function flashBytes(header, stdout) {
  for (const line of stdout.split(/\r\n|\n|\r/)) {
    const single = line.includes(` -> ${header}: `) && / (\d+) bytes$/.exec(line);
    if (single) return Number(single[1]);
    if (line.startsWith(`${header}: `)) {
      const bank = / (\d+) bytes of data$/.exec(line);
      if (bank) return Number(bank[1]);
    }
  }
  return null;
}

// An Arduino Uno, the board most users have, holds 32 KB of program in all.
const unoFlash = 32 * 1024;

// Which input each output came from, from the lines the command printed:
// "door.mp3 -> wav_door.h: ..." or "door.mp3 -> sounds.h as SOUNDS_DOOR: ...".
function inputsOfOutputs(stdout) {
  const byHeader = new Map();
  for (const line of stdout.split(/\r\n|\n|\r/)) {
    for (const file of state.files) {
      const start = `${file.name} -> `;
      if (!line.startsWith(start)) continue;
      const rest = line.slice(start.length);
      const bank = / as ([A-Z0-9_]+): /.exec(rest);
      if (bank) byHeader.set(`bank:${bank[1].toLowerCase()}`, file.name);
      else byHeader.set(rest.slice(0, rest.indexOf(':')), file.name);
    }
  }
  return byHeader;
}

function inputOfPreview(previewName, byHeader) {
  const stem = previewName.replace(/\.wav$/, '');
  // A bank's preview is named after its entry, in the bank name's own case.
  return byHeader.get(`${stem}.h`) || byHeader.get(`bank:${stem.toLowerCase()}`) || null;
}

function showResults(result) {
  clearResults();
  const made = result.outputs.length > 0;
  const ok = result.status === 0;
  document.body.dataset.state = ok ? 'done' : 'failed';
  const headers = result.outputs.filter((output) => !output.name.endsWith('.wav'));
  const previews = result.outputs.filter((output) => output.name.endsWith('.wav'));
  if (ok && headers.length > 1) setStatus('Done. Download the headers and copy them next to your firmware.');
  else if (ok) setStatus('Done. Download the header and copy it next to your firmware.');
  else if (made) setStatus('Some sounds could not be converted: see below. The others are ready.');
  else setStatus('Nothing was made.');
  showMessages(result.stderr, !ok);

  showFitTables(result.stdout);
  const byHeader = inputsOfOutputs(result.stdout);
  const results = $('results');
  for (const header of headers) {
    const flash = flashBytes(header.name, result.stdout);
    const size = flash === null ? `${sizeText(header.bytes.length)} of C source`
      : `${flash} bytes of flash (${sizeText(header.bytes.length)} of C source)`;
    const box = element('div', { class: 'output header-output' },
      element('a', { class: 'download', download: header.name, 'data-name': header.name,
                     href: objectUrl(header.bytes, 'text/x-c') },
              `Download ${header.name}`),
      element('span', { class: 'size', text: ` ${size}` }));
    if (flash !== null && flash > unoFlash) {
      box.append(element('p', { class: 'hint warn', text:
        `More than the 32 KB of flash an Arduino Uno has in all (an ATmega2560 has 256 KB). ` +
        'Tick "Fit into" and give the room you have: it picks the rate and codec that fit.' }));
    }
    results.append(box);
  }
  for (const preview of previews) {
    const card = element('div', { class: 'output preview-output' });
    const url = objectUrl(preview.bytes, 'audio/wav');
    const input = inputOfPreview(preview.name, byHeader);
    card.append(
      element('h3', { text: input ? `${input}: what the chip plays` : preview.name }),
      element('audio', { controls: '', preload: 'auto', src: url }),
      element('a', { class: 'download', download: preview.name, 'data-name': preview.name, href: url },
              `Download ${preview.name}`));
    const picture = element('div', { class: 'waves' });
    card.append(picture);
    results.append(card);
    drawPair(picture, input, preview.bytes);
  }
  if (result.stdout.trim()) {
    // Open unless the table above already shows the most of it.
    const open = $('fit-panel').hidden ? { open: '' } : {};
    results.append(element('details', { class: 'report-box', ...open },
      element('summary', { text: 'What wavtoh printed' }),
      element('pre', { class: 'report', text: result.stdout })));
  }
}

async function drawPair(container, inputName, previewBytes) {
  const preview = window.wavtohWaveform.readPreview(previewBytes);
  const input = inputName ? await inputWave(inputName) : null;
  const seconds = Math.max(preview ? preview.samples.length / preview.rate : 0,
                           input ? input.samples.length / input.rate : 0);
  if (input) {
    container.append(window.wavtohWaveform.figure(input, seconds, 'input', `${inputName}, as it is`));
  } else if (inputName) {
    container.append(element('p', { class: 'hint',
      text: 'This browser cannot draw the input itself (the converter read it all the same).' }));
  }
  if (preview) {
    container.append(window.wavtohWaveform.figure(preview, seconds, 'preview',
      `What the chip plays: ${preview.rate} Hz, 8-bit`));
  }
}

// The input decoded by the browser, only to draw it.
function inputWave(name) {
  if (!state.inputWaves.has(name)) {
    const file = state.files.find((candidate) => candidate.name === name);
    state.inputWaves.set(name, file ? window.wavtohWaveform.decodeInput(file.bytes) : Promise.resolve(null));
  }
  return state.inputWaves.get(name);
}

function showFitTables(stdout) {
  const tables = window.wavtohFitChart.parse(stdout);
  const panel = $('fit-panel');
  panel.hidden = tables.length === 0;
  const list = $('fit-list');
  list.replaceChildren();
  for (const table of tables) {
    const chart = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    chart.setAttribute('class', 'fit-chart');
    chart.setAttribute('role', 'img');
    chart.setAttribute('aria-label', `${table.file}: signal to noise by rate and codec`);
    const rows = element('table', { class: 'fit-table' });
    window.wavtohFitChart.draw(chart, table);
    window.wavtohFitChart.fillTable(rows, table);
    list.append(element('div', { class: 'fit-one' },
      element('h4', { text: `${table.file}, in ${table.size} bytes` }), chart, rows));
  }
}

// --- the sounds -------------------------------------------------------------

async function addFiles(fileList) {
  const chosen = Array.from(fileList);
  if (!chosen.length) return;
  const names = new Set();
  for (const file of chosen) {
    if (names.has(file.name)) {
      // Nothing of the last choice stays: the command would name other files.
      state.files = [];
      $('file-list').replaceChildren();
      showCommand();
      return fail(`Two sounds are named ${file.name}: rename one, then choose them again.`);
    }
    names.add(file.name);
  }
  state.files = await Promise.all(chosen.map(async (file) => ({
    name: file.name, bytes: await file.arrayBuffer() })));
  state.inputWaves.clear();
  const list = $('file-list');
  list.replaceChildren(...state.files.map((file) =>
    element('li', { text: `${file.name} (${sizeText(file.bytes.byteLength)})` })));
  convert();
}

function setUp() {
  const input = $('file-input');
  input.addEventListener('change', () => {
    const chosen = Array.from(input.files);
    input.value = '';  // so choosing the same files again (edited since) reads them again
    addFiles(chosen);
  });
  const zone = $('drop-zone');
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    addFiles(event.dataTransfer.files);
  });
  for (const id of ['rate', 'codec', 'style', 'text', 'use-fit', 'fit', 'mode', 'bank-name',
                    'gain', 'normalize', 'fade', 'dither']) {
    $(id).addEventListener('change', () => {
      updateControls();
      convertSoon();
    });
  }
  updateControls();
  showCommand();
  if (location.protocol === 'file:') return fail(serverAdvice);
  startWorker();
  // Offline once loaded: a service worker keeps the site's files (only
  // where the browser allows one: over https or on this machine).
  if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
    navigator.serviceWorker.register('offline.js').catch(() => {});
  }
}

// Options that do not apply are greyed, with the reason as their title.
function updateControls() {
  const bank = $('mode').value === 'bank';
  $('bank-name-label').hidden = !bank;
  $('use-fit').disabled = bank;
  $('use-fit').parentElement.title = bank ? 'A bank takes rate and codec as you set them' : '';
  const fit = !bank && $('use-fit').checked;
  $('fit').disabled = !fit;
  $('rate').disabled = fit;
  $('codec').disabled = fit;
  $('gain').disabled = $('normalize').checked;
}

setUp();
