// The core under Node for the editor programs: the page's WebAssembly module of a width (the
// one web/src/worker.js runs), a fresh instance per run, given the source and the input in
// its memory file system; its events go to a device. Nothing is read from or written to the
// real file system but the module itself.
import { readFileSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import { latin1 } from "../src/text.js";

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

// What a run writes to a stream, kept in the pieces it was written in.
class Bytes {
  constructor() {
    this.pieces = [];
    this.length = 0;
  }
  push(buffer, offset, length) {
    this.pieces.push(buffer.slice(offset, offset + length));
    this.length += length;
  }
  text() {
    const all = new Uint8Array(this.length);
    let at = 0;
    for (const p of this.pieces) {
      all.set(p, at);
      at += p.length;
    }
    return latin1(all);
  }
}

// A device of the memory file system that is given each write whole (the module's own
// standard streams call back byte by byte).
const writer = (write) => ({
  open() {},
  close() {},
  read: () => 0,
  write(stream, buffer, offset, length) {
    write(buffer, offset, length);
    return length;
  },
});

// One run of the core: source and input are bytes; args come before the events option and
// the source's name. events(text) is given the events as they are written. Resolves to
// {status, stdout, stderr} (Latin-1 texts).
export async function runCore({ bits = 32, source, input = new Uint8Array(0), args = [], events }) {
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
    preRun: [
      (m) => {
        m.FS.writeFile(SOURCE, source);
        // Without stdout and stderr callbacks the module's standard output and error are
        // /dev/tty and /dev/tty1: here devices that take whole writes.
        const device = (minor, write) => {
          const id = m.FS.makedev(64, minor);
          m.FS.registerDevice(id, writer(write));
          return id;
        };
        for (const [name, minor, stream] of [
          ["/dev/tty", 1, out],
          ["/dev/tty1", 2, err],
        ]) {
          m.FS.unlink(name);
          m.FS.mkdev(name, device(minor, stream.push.bind(stream)));
        }
        m.FS.mkdev(
          EVENTS,
          device(0, (buffer, offset, length) =>
            events?.(decoder.decode(buffer.subarray(offset, offset + length), { stream: true })),
          ),
        );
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

// The bytes and UTF-16 units of the character at b: a well-formed UTF-8 sequence, or a
// malformed piece that a decoder (TextDecoder, an editor's) reads as one U+FFFD.
function character(bytes, b) {
  const c = bytes[b];
  const need = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
  let lower = c === 0xe0 ? 0xa0 : c === 0xf0 ? 0x90 : 0x80;
  let upper = c === 0xed ? 0x9f : c === 0xf4 ? 0x8f : 0xbf;
  for (let k = 1; k <= need; k++) {
    const d = bytes[b + k];
    if (d === undefined || d < lower || d > upper) return { length: k, units: 1 };
    lower = 0x80;
    upper = 0xbf;
  }
  return { length: need + 1, units: need === 3 ? 2 : 1 };
}

// Byte offsets of a source as offsets of its text (UTF-16 units): the editors' positions are
// counted in the text, the core's in its bytes. The source is the editor's text (given as
// UTF-8) or a file's bytes, which need not be UTF-8 (a file in Latin-2: each byte beyond
// ASCII one U+FFFD in the editor).
export function byteIndex(source) {
  const bytes = typeof source === "string" ? utf8(source) : source;
  const index = new Uint32Array(bytes.length + 1);
  const inside = new Uint8Array(bytes.length + 1); // in a character after its first byte: its units
  let unit = 0;
  for (let b = 0; b < bytes.length;) {
    const { length, units } = character(bytes, b);
    for (let k = 0; k < length; k++) {
      index[b + k] = unit;
      if (k) inside[b + k] = units;
    }
    b += length;
    unit += units;
  }
  index[bytes.length] = unit;
  const at = (offset) => Math.max(0, Math.min(offset, bytes.length));
  const toUnit = (offset) => index[at(offset)];
  // The end of a range: a byte inside a character (a scanner's error token is one byte of
  // it) ends after the whole character.
  const toUnitEnd = (offset) => index[at(offset)] + inside[at(offset)];
  return { bytes, toUnit, toUnitEnd };
}
