// Runs wavtoh's command line on files in memory: a module made afresh for
// each run (nothing carries over from the last), in a folder that holds the
// sounds, as a user would run it in theirs; what it writes there is returned.
'use strict';
importScripts('wavtoh.js');

let wasmBinary = null;

async function loadBinary() {
  if (!wasmBinary) {
    const response = await fetch('wavtoh.wasm');
    if (!response.ok) throw new Error(`wavtoh.wasm: ${response.status} ${response.statusText}`);
    wasmBinary = await response.arrayBuffer();
  }
  return wasmBinary;
}

async function run({ files, args }) {
  const stdout = [];
  const stderr = [];
  const module = await createWavtoh({
    wasmBinary: await loadBinary(),
    noInitialRun: true,
    print: (line) => stdout.push(line),
    printErr: (line) => stderr.push(line),
  });
  const fs = module.FS;
  fs.mkdir('/sounds');
  for (const file of files) fs.writeFile(`/sounds/${file.name}`, new Uint8Array(file.bytes));
  fs.chdir('/sounds');
  // The exit status, also of a run that ends in exit(); a crash throws.
  const status = module.callMain(args);
  const inputs = new Set(files.map((file) => file.name));
  const outputs = fs.readdir('/sounds')
    .filter((name) => name !== '.' && name !== '..' && !inputs.has(name))
    .sort()
    .map((name) => ({ name, bytes: fs.readFile(`/sounds/${name}`) }));
  return { status, stdout: stdout.join('\n'), stderr: stderr.join('\n'), outputs };
}

self.onmessage = async (event) => {
  const { id } = event.data;
  try {
    const result = await run(event.data);
    self.postMessage({ id, ...result }, result.outputs.map((output) => output.bytes.buffer));
  } catch (error) {
    self.postMessage({ id, failure: String((error && error.message) || error) });
  }
};

// Ready once the converter itself has arrived.
loadBinary().then(
  () => self.postMessage({ ready: true }),
  (error) => self.postMessage({ ready: false, failure: String(error.message || error) }));
