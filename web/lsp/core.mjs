// The core under Node for the editor programs: the page's WebAssembly module of a width (the
// one web/src/worker.js runs), a fresh instance per run, given the source and the input in
// its memory file system; its events go to a device. Nothing is read from or written to the
// real file system but the module itself.
import { readFileSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";

// The modules: PELUNK_CORE names their folder, else core/ beside the folder of this program
// (build/web/core, the package's core/).
const folder = process.env.PELUNK_CORE
  ? pathToFileURL(process.env.PELUNK_CORE.replace(/\/?$/, "/"))
  : new URL("../core/", import.meta.url);

// The module reads its folder from the worker's location.
globalThis.self ??= { location: { href: new URL("pelunk32-web.mjs", folder).href } };

const compiled = new Map(); // bits -> Promise<[factory, WebAssembly.Module]>

function core(bits) {
  if (!compiled.has(bits)) {
    const name = `pelunk${bits}-web`;
    const load = async () => {
      const bytes = readFileSync(fileURLToPath(new URL(`${name}.wasm`, folder)));
      const [m, wasm] = await Promise.all([import(new URL(`${name}.mjs`, folder).href), WebAssembly.compile(bytes)]);
      return [m.default, wasm];
    };
    // A failure is not kept: the next run tries again.
    compiled.set(
      bits,
      load().catch((error) => {
        compiled.delete(bits);
        throw error;
      }),
    );
  }
  return compiled.get(bits);
}

const SOURCE = "prog.pas";
const EVENTS = "/events.jsonl";

// The editor's text as the file it stands for: UTF-8.
export const utf8 = (text) => new TextEncoder().encode(text);

// Bytes as characters (Latin-1), as the core's texts are.
export function latin1(bytes, from = 0, to = bytes.length) {
  let s = "";
  for (let i = from; i < to; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(i + 8192, to)));
  return s;
}

class Bytes {
  constructor() {
    this.data = new Uint8Array(1024);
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
    return latin1(this.data, 0, this.length);
  }
}

// One run of the core: source and input are bytes; args come before the events option and
// the source's name. events(text) is given the events as they are written; stdout(byte)
// each byte of the output. Resolves to {status, stdout, stderr} (Latin-1 texts).
export async function runCore({ bits = 32, source, input = new Uint8Array(0), args = [], events, stdout }) {
  const [factory, wasm] = await core(bits);
  const out = new Bytes();
  const err = new Bytes();
  const decoder = new TextDecoder();
  let read = 0;
  let status = null;
  await factory({
    arguments: [...args, `--events=${EVENTS}`, SOURCE],
    thisProgram: bits === 16 ? "pelunk16" : "pelunk",
    locateFile: (file) => file,
    stdin: () => (read < input.length ? input[read++] : null),
    stdout: (b) => {
      if (b === null) return;
      out.push(b);
      stdout?.(b);
    },
    stderr: (b) => b !== null && err.push(b),
    preRun: [
      (m) => {
        m.FS.writeFile(SOURCE, source);
        const device = m.FS.makedev(64, 0);
        m.FS.registerDevice(device, {
          open() {},
          close() {},
          read: () => 0,
          write(stream, buffer, offset, length) {
            events?.(decoder.decode(buffer.subarray(offset, offset + length), { stream: true }));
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
  }).catch((e) => {
    if (status === null) throw e;
  });
  events?.(decoder.decode());
  return { status, stdout: out.text(), stderr: err.text() };
}

// Byte offsets of a text's UTF-8 as offsets of the text itself (UTF-16 units): the editors'
// positions are counted in the text, the core's in its bytes.
export function byteIndex(text) {
  const bytes = utf8(text);
  const index = new Uint32Array(bytes.length + 1);
  let unit = 0;
  for (let b = 0; b < bytes.length;) {
    const c = bytes[b];
    const length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    for (let k = 0; k < length && b + k < bytes.length; k++) index[b + k] = unit;
    b += length;
    unit += length === 4 ? 2 : 1;
  }
  index[bytes.length] = unit;
  return { bytes, toUnit: (offset) => index[Math.max(0, Math.min(offset, bytes.length))] };
}
