// The core's runs, away from the page: each run is a fresh instance of the width's module
// (compiled once), given the source and the standard input in its memory file system. Its
// events go to a device that hands each piece the core writes to a Reader (model.js); what
// was read is sent to the page in parts as the run goes, so that a run the page stops (by
// ending this worker) has shown what it did until then.
import { Reader, transferables } from "./model.js";
import { latin1 } from "./text.js";

const compiled = new Map(); // bits -> Promise<[factory, WebAssembly.Module]>

// The modules: beside this script when served; in the one-file page (build.mjs),
// self.PELUNK_CORE holds each width's factory and WebAssembly bytes.
function core(bits) {
  if (!compiled.has(bits)) {
    const inlined = self.PELUNK_CORE?.[bits];
    const here = (file) => new URL(`./core/${file}`, import.meta.url).href;
    const factory = inlined
      ? Promise.resolve(inlined.factory)
      : import(/* webpackIgnore: true */ here(`pelunk${bits}-web.mjs`)).then((m) => m.default);
    const bytes = inlined
      ? Promise.resolve(inlined.wasm)
      : fetch(here(`pelunk${bits}-web.wasm`)).then((r) => r.arrayBuffer());
    compiled.set(bits, Promise.all([factory, bytes.then((b) => WebAssembly.compile(b))]));
  }
  return compiled.get(bits);
}

// The page's text as bytes: UTF-8 (what today's editors save), or Latin-1 (each character
// below 256 one byte, any other "?") for scripts that give bytes as characters.
function bytesOf(text, encoding) {
  if (encoding === "utf-8") return new TextEncoder().encode(text);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    bytes[i] = c < 256 ? c : 63;
  }
  return bytes;
}

// Bytes written, as they come; with a cap, only about the last cap of them are kept (a
// program may write gigabytes), and what was dropped is counted.
class Bytes {
  constructor(cap = Infinity) {
    this.cap = cap;
    this.data = new Uint8Array(4096);
    this.length = 0;
    this.dropped = 0; // bytes before data[0]
    this.sent = 0; // bytes handed on, counted from the first
  }
  push(b) {
    if (this.length === this.data.length) {
      if (this.length >= 2 * this.cap) {
        const drop = this.length - this.cap;
        this.data.copyWithin(0, drop, this.length);
        this.length -= drop;
        this.dropped += drop;
      } else {
        const more = new Uint8Array(this.data.length * 2);
        more.set(this.data);
        this.data = more;
      }
    }
    this.data[this.length++] = b & 255;
  }
  get total() {
    return this.dropped + this.length;
  }
  // The bytes kept as characters (Latin-1), from the given one.
  text(from = 0) {
    return latin1(this.data, from, this.length);
  }
  // What was not handed on yet: {text, skipped: the bytes dropped before it was}.
  unsent() {
    const from = Math.max(this.sent - this.dropped, 0);
    const skipped = Math.max(this.dropped - this.sent, 0);
    this.sent = this.total;
    return { text: this.text(from), skipped };
  }
}

const SOURCE = "prog.pas";
const EVENTS = "/events.jsonl";
const PART_EVERY_MS = 200;
// The output the page keeps of a run (scripts' runs keep all of it): the last bytes.
const OUTPUT_KEPT = 2 << 20;

// One run: the program's stdout and stderr (as Latin-1 text), its exit status, and its
// events: their text (model false), or sent as parts to the page (model true). Unrecorded
// (record false): no events, so the fastest engine runs it; env: the core's variables.
async function run({ id, source, input, bits, args = [], model, encoding = "latin1", record = true, env = {} }) {
  const [factory, wasm] = await core(bits);
  const stdout = new Bytes(model ? OUTPUT_KEPT : Infinity);
  const stderr = new Bytes(model ? OUTPUT_KEPT : Infinity);
  const given = bytesOf(input ?? "", encoding);
  const reader = model ? new Reader() : null;
  const decoder = new TextDecoder();
  const pieces = [];
  let read = 0;
  let status = null;
  let last = performance.now();
  const send = (done) => {
    const part = reader.take();
    const out = stdout.unsent();
    const err = stderr.unsent();
    const message = {
      id,
      part,
      stdout: out.text,
      stdoutSkipped: out.skipped,
      stderr: err.text,
      stderrSkipped: err.skipped,
      done,
    };
    self.postMessage(done ? { ...message, status } : message, transferables(part));
    last = performance.now();
  };
  const sometimes = () => model && performance.now() - last > PART_EVERY_MS && send(false);
  const events = (bytes) => {
    if (model) reader.feed(decoder.decode(bytes, { stream: true }));
    else pieces.push(bytes.slice());
    sometimes();
  };
  const module = await factory({
    arguments: [...args, ...(record ? [`--events=${EVENTS}`] : []), SOURCE],
    thisProgram: bits === 16 ? "pelunk16" : "pelunk",
    locateFile: (file) => file, // the module is given compiled: nothing is fetched
    stdin: () => (read < given.length ? given[read++] : null),
    stdout: (b) => {
      if (b === null) return;
      stdout.push(b);
      if (b === 10 || (stdout.length & 0xffff) === 0) sometimes();
    },
    stderr: (b) => b !== null && stderr.push(b),
    preRun: [
      (m) => {
        m.FS.writeFile(SOURCE, bytesOf(source, encoding));
        Object.assign(m.ENV, env);
        const device = m.FS.makedev(64, 0);
        m.FS.registerDevice(device, {
          open() {},
          close() {},
          read: () => 0,
          write(stream, buffer, offset, length) {
            events(buffer.subarray(offset, offset + length));
            return length;
          },
        });
        m.FS.mkdev(EVENTS, device);
      },
    ],
    onExit: (code) => (status = code),
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance));
      return {};
    },
  });
  void module;
  if (model) {
    reader.feed(decoder.decode());
    reader.finish();
    send(true);
    return;
  }
  const all = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of pieces) {
    all.set(p, at);
    at += p.length;
  }
  self.postMessage({
    id,
    done: true,
    stdout: stdout.text(),
    stderr: stderr.text(),
    status,
    events: new TextDecoder().decode(all),
  });
}

self.onmessage = async ({ data }) => {
  try {
    if (data.warm) {
      await core(data.bits); // compiled ahead of the first run
      self.postMessage({ id: data.id, done: true });
      return;
    }
    await run(data);
  } catch (error) {
    self.postMessage({ id: data.id, done: true, error: String(error?.message ?? error) });
  }
};
