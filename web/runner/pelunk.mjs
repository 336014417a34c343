#!/usr/bin/env node
// pelunk under Node: the WebAssembly core of one width run as the native program runs.
//
//   node pelunk.mjs [--bits 16|32] [--lister] [OPTION]... [FILE] < input
//
// --bits chooses the module (32 by default); --lister makes it pelunk-list (pelunk16-list).
// Everything after them is the program's own command line, read by the core's own option
// parser: the same file names (FILE, else FILE.pas; test.pas when there is none), the same
// bytes on standard output and standard error, the same exit status. The module reads and
// writes the real files and streams (NODERAWFS) and ends the process with its exit status.
// Its WebAssembly lies beside its script (core/pelunkNN-node.wasm), read and compiled here.
//
// The one difference from the native program: Node reopens a closed standard output
// (`>&-`) on /dev/null, so a run cannot see that its output was never written, and ends
// with status 0 where the native program says "Chyba pri zapisu vystupu" and ends with 1.
import { fstatSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { isatty } from "node:tty";
import v8 from "node:v8";

// V8 runs each function first in its baseline code and optimises what runs long, from the
// function's next call on; the machine's loops come back to their caller every so often
// (vm/wasm/slices.h, Sliced in vm/fast/fast_ops.h), so a long run reaches optimised code
// while a short one never waits for the optimising compiler.

// The compilation of a program to WebAssembly (vm/wasm/) runs the analysis a few times, once,
// which is enough for V8 to give its functions optimised code in the background, and Node
// waits for that compiler before the process ends (50 ms and more on a busy machine); ten
// times the budget of executed code before that leaves them in baseline code, while the
// loops of the slices still reach optimised code within a few milliseconds. Set here, as
// the process runs: on Node's command line any V8 flag costs Node's start-up snapshot.
// The core's functions are compiled all at once, on the threads that compile WebAssembly,
// rather than each at its first call on this one: the translation and the compilation of a
// program then run in compiled code from their start (the compilation to WebAssembly takes
// a fifth of its time).
v8.setFlagsFromString("--wasm-tiering-budget=20000000 --no-wasm-lazy-compilation");

const require = createRequire(import.meta.url);

let args = process.argv.slice(2);
let bits = "32";
let lister = false;
for (;;) {
  if (args[0] === "--bits" && args.length > 1) {
    bits = args[1];
    args = args.slice(2);
  } else if (args[0]?.startsWith("--bits=")) {
    bits = args[0].slice("--bits=".length);
    args = args.slice(1);
  } else if (args[0] === "--lister") {
    lister = true;
    args = args.slice(1);
  } else {
    break;
  }
}
if (bits !== "32" && bits !== "16") {
  process.stderr.write(`pelunk.mjs: --bits takes 16 or 32, not '${bits}'\n`);
  process.exit(2);
}

const thisProgram = (bits === "16" ? "pelunk16" : "pelunk") + (lister ? "-list" : "");

// An events file that is the file standard output or error is redirected to: the module's
// streams are its own, so it cannot see that, and the runner refuses it as the native
// program does (each would write over the other).
for (const word of args) {
  if (word === "--" || !word.startsWith("-")) break;
  if (!word.startsWith("--events=")) continue;
  const name = word.slice("--events=".length);
  const file = statSync(name, { throwIfNoEntry: false });
  if (!file?.isFile()) continue;
  for (const [fd, stream] of [
    [1, "standard output; the output"],
    [2, "standard error; what is written there"],
  ]) {
    const standard = fstatSync(fd);
    if (standard.dev === file.dev && standard.ino === file.ino) {
      process.stderr.write(
        `${thisProgram}: '${name}' is ${stream} would overwrite the events (see '${thisProgram} --help')\n`,
      );
      process.exit(2);
    }
  }
}

const createPelunk = require(`./core/pelunk${bits}-node.js`);
createPelunk({
  arguments: args,
  thisProgram,
  // Compiled and instantiated before the factory returns, so the run starts at once, with no
  // turn of the event loop in between.
  instantiateWasm(imports, receive) {
    const core = new WebAssembly.Module(readFileSync(new URL(`./core/pelunk${bits}-node.wasm`, import.meta.url)));
    receive(new WebAssembly.Instance(core, imports), core);
    return {};
  },
  // The module takes its three standard streams for terminals; they are told what they
  // are, so that output to a pipe or a file is buffered as the native program's is.
  onRuntimeInitialized() {
    for (const fd of [0, 1, 2]) this.FS.streams[fd].tty = isatty(fd);
  },
  // The core's own variables (PELUNK_WASM_EXPLAIN), as the native program sees them.
  preRun: [
    (module) => {
      for (const [name, value] of Object.entries(process.env)) if (name.startsWith("PELUNK_")) module.ENV[name] = value;
    },
  ],
});
