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
//
// The one difference from the native program: Node reopens a closed standard output
// (`>&-`) on /dev/null, so a run cannot see that its output was never written, and ends
// with status 0 where the native program says "Chyba pri zapisu vystupu" and ends with 1.
import { createRequire } from "node:module";
import { isatty } from "node:tty";

// V8 runs each function first in its baseline code and optimises what runs long, from the
// function's next call on; the machine's loops come back to their caller every so often
// (Sliced, vm/machine.h), so a long run reaches optimised code while a short one never
// waits for the optimising compiler.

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

const createPelunk = require(`./core/pelunk${bits}-node.js`);
createPelunk({
  arguments: args,
  thisProgram: (bits === "16" ? "pelunk16" : "pelunk") + (lister ? "-list" : ""),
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
