// The core's runs, away from the page: each run is a fresh instance of the width's module
// (compiled once), given the source and the standard input in its memory file system and
// asked for its events in a file there. The page ends a runaway run by ending this worker.
import { buildModel, transferables } from "./model.js";

const compiled = new Map(); // bits -> Promise<[factory, WebAssembly.Module]>

function core(bits) {
  if (!compiled.has(bits)) {
    const glue = new URL(`./core/pelunk${bits}-web.mjs`, import.meta.url).href;
    const wasm = new URL(`./core/pelunk${bits}-web.wasm`, import.meta.url).href;
    compiled.set(
      bits,
      Promise.all([
        import(/* webpackIgnore: true */ glue).then((m) => m.default),
        fetch(wasm)
          .then((r) => r.arrayBuffer())
          .then((bytes) => WebAssembly.compile(bytes)),
      ]),
    );
  }
  return compiled.get(bits);
}

// Source bytes are Latin-1: each character below 256 is its byte; any other becomes "?",
// one byte still, so that the events' byte offsets stay the text's own indices.
function latin1(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    bytes[i] = c < 256 ? c : 63;
  }
  return bytes;
}

class Bytes {
  constructor() {
    this.data = new Uint8Array(4096);
    this.length = 0;
  }
  push(b) {
    if (this.length === this.data.length) {
      const more = new Uint8Array(this.data.length * 2);
      more.set(this.data);
      this.data = more;
    }
    this.data[this.length++] = b & 255;
  }
  text() {
    let s = "";
    for (let i = 0; i < this.length; i += 8192)
      s += String.fromCharCode.apply(null, this.data.subarray(i, Math.min(i + 8192, this.length)));
    return s;
  }
}

const SOURCE = "prog.pas";
const EVENTS = "events.jsonl";

// One run: the program's stdout and stderr (Latin-1 text), its exit status and its events.
async function run({ source, input, bits, args = [] }) {
  const [factory, wasm] = await core(bits);
  const stdout = new Bytes();
  const stderr = new Bytes();
  const given = latin1(input ?? "");
  let read = 0;
  let status = null;
  const module = await factory({
    arguments: [...args, `--events=${EVENTS}`, SOURCE],
    thisProgram: bits === 16 ? "pelunk16" : "pelunk",
    stdin: () => (read < given.length ? given[read++] : null),
    stdout: (b) => b !== null && stdout.push(b),
    stderr: (b) => b !== null && stderr.push(b),
    preRun: [(m) => m.FS.writeFile(SOURCE, latin1(source))],
    onExit: (code) => (status = code),
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance));
      return {};
    },
  });
  let events = "";
  try {
    events = new TextDecoder().decode(module.FS.readFile(EVENTS));
  } catch {
    // No events: the command line was refused before any were written.
  }
  return { stdout: stdout.text(), stderr: stderr.text(), status, events };
}

self.onmessage = async ({ data }) => {
  try {
    if (data.warm) {
      await core(data.bits); // compiled ahead of the first run
      self.postMessage({ id: data.id });
      return;
    }
    const result = await run(data);
    if (data.model) {
      const model = buildModel(result.events);
      self.postMessage({ id: data.id, ...result, model }, transferables(model));
    } else {
      self.postMessage({ id: data.id, ...result });
    }
  } catch (error) {
    self.postMessage({ id: data.id, error: String(error?.message ?? error) });
  }
};
