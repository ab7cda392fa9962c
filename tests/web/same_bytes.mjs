// The web build's converter against the command line: each case runs
// wavtoh.wasm under Node on files in memory and the native wavtoh in a
// folder holding the same files, with the same arguments; the files each
// writes, its lines and its exit status must be the same, byte for byte,
// but where the two C libraries' floating point (the machine's against
// emscripten's) rounds a sample apart: then tests/support/same_or_close.py
// must find it within 1 LSB on 0.1 % of the samples, and the case says so.
//
//   node same_bytes.mjs SITE WAVTOH
//
// SITE: the built site (wavtoh.js and wavtoh.wasm); WAVTOH: the native
// program. The sounds are made here by sox, lame and ffmpeg.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [site, wavtohGiven] = process.argv.slice(2);
const wavtoh = wavtohGiven && path.resolve(wavtohGiven);
if (!site || !wavtohGiven) {
  console.error('usage: node same_bytes.mjs SITE WAVTOH');
  process.exit(2);
}
const createWavtoh = createRequire(import.meta.url)(path.resolve(site, 'wavtoh.js'));
const wasmBinary = fs.readFileSync(path.join(site, 'wavtoh.wasm'));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wavtoh-web-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
const sounds = path.join(work, 'sounds');
fs.mkdirSync(sounds);

function tool(command, ...args) {
  const run = spawnSync(command, args, { cwd: sounds, encoding: 'utf8' });
  if (run.status !== 0) {
    throw new Error(`${command} ${args.join(' ')} failed: ${run.error || run.stderr}`);
  }
}

// The inputs: every decoder the page offers, stereo and mono, odd rates.
tool('sox', '-R', '-n', '-r', '44100', '-c', '2', '-b', '16', 'sweep.wav', 'synth', '2.2', 'sine', '200-3000',
     'sine', '300-2500', 'fade', '0.05', '2.2', '0.3');
tool('lame', '--quiet', '-b', '96', 'sweep.wav', 'sweep.mp3');
tool('sox', 'sweep.wav', 'sweep.flac');
tool('sox', 'sweep.wav', '-C', '3', 'sweep.ogg');
tool('ffmpeg', '-v', 'error', '-i', 'sweep.wav', '-c:a', 'libopus', '-b:a', '48k', 'sweep.opus');
tool('sox', '-R', '-n', '-r', '22050', '-b', '16', 'chord.aiff', 'synth', '1.1', 'pluck', 'C4', 'pluck', 'E4',
     'pluck', 'G4', 'remix', '-', 'gain', '-4');
tool('sox', '-R', '-n', '-r', '16000', '-b', '24', 'long.wav', 'synth', '5.5', 'sine', '440', 'tremolo', '3');
tool('sox', '-R', '-n', '-r', '8000', '-b', '8', '门铃 bell.wav', 'synth', '0.4', 'square', '660', 'gain', '-8');
fs.copyFileSync(path.join(sounds, '门铃 bell.wav'), path.join(sounds, 'café Ŝ🔔.wav'));
fs.writeFileSync(path.join(sounds, 'notes.mp3'), 'These are notes, not a sound.\n'.repeat(40));

// Each case: the arguments, then the sounds (a bank's order is its own).
const cases = [
  ['an MP3 as it comes', [], ['sweep.mp3']],
  ['FLAC as ADPCM at 11025 Hz for avr-gcc', ['--rate', '11025', '--codec', 'adpcm', '--style', 'avr-gcc',
                                            '--preview', '.'], ['sweep.flac']],
  ['Ogg Vorbis normalized, UTF-8 comments', ['--normalize', '--text', 'utf-8', '--preview', '.'], ['sweep.ogg']],
  ['Opus chosen by --fit', ['--fit', '6K', '--preview', '.'], ['sweep.opus']],
  ['AIFF, c style, no fade or dither, -3 dB', ['--style', 'c', '--fade', '0', '--dither', 'none',
                                               '--gain', '-3', '--rate', '6000'], ['chord.aiff']],
  ['24-bit WAV in far pieces', ['--style', 'avr-gcc', '--preview', '.'], ['long.wav']],
  ['a bank of three', ['--bank', 'sounds.h', '--codec', 'adpcm', '--preview', '.'],
   ['sweep.mp3', 'chord.aiff', '门铃 bell.wav']],
  ['a name in Chinese, GBK comment', ['--preview', '.'], ['门铃 bell.wav']],
  ['a name GBK spells in part', ['--name', 'cafe'], ['café Ŝ🔔.wav']],
  ['a file that is no sound, beside one that is', ['--preview', '.'], ['notes.mp3', 'sweep.flac']],
  ['an option it cannot use', ['--rate', '0'], ['sweep.mp3']],
  ['--fit too small for anything', ['--fit', '100'], ['sweep.mp3']],
];
// Numbers as people type them, good and bad: the web build reads decimals
// with its own C library, which must take and refuse what the native one does.
for (const [option, value] of [['--gain', '+2.5'], ['--gain', '-.5'], ['--gain', '007'], ['--gain', '1e1'],
                               ['--gain', 'inf'], ['--gain', 'nan'], ['--gain', '.'], ['--gain', '1.2.3'],
                               ['--gain', '0x10'], ['--gain', '-'], ['--gain', ' 1'], ['--gain', '1.'],
                               ['--fade', '1.5'], ['--fade', '12'], ['--rate', '11025.0'], ['--rate', '9000'],
                               ['--fit', '30KB'], ['--fit', '0x7800'], ['--fit', '3.5K']]) {
  cases.push([`${option} ${value}`, [option, value], ['chord.aiff']]);
}

function filesIn(folder, skip) {
  const found = new Map();
  for (const name of fs.readdirSync(folder).sort()) {
    if (!skip.has(name)) found.set(name, fs.readFileSync(path.join(folder, name)));
  }
  return found;
}

function runNative(args, names) {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  for (const name of names) fs.copyFileSync(path.join(sounds, name), path.join(folder, name));
  const run = spawnSync(wavtoh, [...args, '--', ...names], { cwd: folder });
  return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString(),
           files: filesIn(folder, new Set(names)) };
}

// As the page's worker runs it: a fresh module, the sounds in its folder.
async function runWeb(args, names) {
  const stdout = [];
  const stderr = [];
  const module = await createWavtoh({ wasmBinary, noInitialRun: true,
    // The run's end throws its status here, rather than ending Node.
    quit: (status, toThrow) => { throw toThrow; },
    print: (line) => stdout.push(`${line}\n`), printErr: (line) => stderr.push(`${line}\n`) });
  module.FS.mkdir('/sounds');
  for (const name of names) module.FS.writeFile(`/sounds/${name}`, fs.readFileSync(path.join(sounds, name)));
  module.FS.chdir('/sounds');
  let status;
  try {
    status = module.callMain([...args, '--', ...names]);
  } catch (error) {
    if (error && error.name === 'ExitStatus') status = error.status;
    else throw error;
  }
  const files = new Map();
  for (const name of module.FS.readdir('/sounds').sort()) {
    if (name === '.' || name === '..' || names.includes(name)) continue;
    files.set(name, Buffer.from(module.FS.readFile(`/sounds/${name}`)));
  }
  return { status, stdout: stdout.join(''), stderr: stderr.join(''), files };
}

const sameOrCloseScript = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'support',
                                    'same_or_close.py');
function sameOrClose(name, native, web) {
  const folder = fs.mkdtempSync(path.join(work, 'close-'));
  fs.mkdirSync(path.join(folder, 'native'));
  fs.mkdirSync(path.join(folder, 'web'));
  fs.writeFileSync(path.join(folder, 'native', name), native);
  fs.writeFileSync(path.join(folder, 'web', name), web);
  const run = spawnSync('python3', [sameOrCloseScript, path.join(folder, 'native', name),
                                    path.join(folder, 'web', name)], { encoding: 'utf8' });
  return { agree: run.status === 0, text: (run.stdout || String(run.error)).trim() };
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i += 1) if (a[i] !== b[i]) return i;
  return n;
}

let failures = 0;
for (const [title, args, names] of cases) {
  const native = runNative(args, names);
  const web = await runWeb(args, names);
  const problems = [];
  if (web.status !== native.status) problems.push(`exit status ${web.status}, native ${native.status}`);
  if (web.stdout !== native.stdout) problems.push(`standard output differs:\n${web.stdout}--- native:\n${native.stdout}`);
  if (web.stderr !== native.stderr) problems.push(`standard error differs:\n${web.stderr}--- native:\n${native.stderr}`);
  const webNames = [...web.files.keys()].join(' ');
  const nativeNames = [...native.files.keys()].join(' ');
  if (webNames !== nativeNames) problems.push(`files made: ${webNames || 'none'}; native: ${nativeNames || 'none'}`);
  const close = [];
  for (const [name, bytes] of native.files) {
    const other = web.files.get(name);
    if (!other || other.equals(bytes)) continue;
    const verdict = sameOrClose(name, bytes, other);
    if (verdict.agree) {
      close.push(`${name}: ${verdict.text}`);
    } else {
      problems.push(`${name}: ${other.length} bytes, native ${bytes.length}; first difference at byte ` +
                    `${firstDifference(other, bytes)}: ${verdict.text}`);
    }
  }
  if (native.status === 0 && native.files.size === 0) problems.push('the native run made nothing');
  const made = [...native.files.values()].reduce((sum, bytes) => sum + bytes.length, 0);
  if (problems.length) {
    failures += 1;
    console.log(`FAIL ${title} (wavtoh ${[...args, ...names].join(' ')})\n  ${problems.join('\n  ')}`);
  } else {
    console.log(close.length ? `ok   ${title}: status ${native.status}; ${close.join('; ')}`
                : `ok   ${title}: status ${native.status}, ${native.files.size} files, ${made} bytes the same`);
  }
}
process.exit(failures ? 1 : 0);
