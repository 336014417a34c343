// The command line of pelunk-lsp and pelunk-dap, which speak their protocol on standard input
// and output: --help and --version answer and end the program, as every program of pelunk's
// does (status 1 where the answer cannot be written); the words an editor gives are left
// to the protocol library. PELUNK_VERSION is set when the program is bundled.
import { writeSync } from "node:fs";

function say(fd, text) {
  try {
    writeSync(fd, text);
    return true;
  } catch {
    return false;
  }
}

// program: its name; help: its --help text; transport: whether the words must name how to
// speak (the language server's --stdio, --node-ipc, --socket=N or --pipe=NAME).
export function commandLine(program, help, transport) {
  const words = process.argv.slice(2);
  // eslint-disable-next-line no-undef -- defined by the bundler
  const version = typeof PELUNK_VERSION === "string" ? PELUNK_VERSION : "";
  for (const word of words) {
    if (word === "--") break;
    if (word === "--help") process.exit(say(1, help) ? 0 : 1);
    if (word === "--version") process.exit(say(1, `${program} ${version}\n`) ? 0 : 1);
  }
  if (transport && !words.some((w) => /^--(stdio$|node-ipc$|socket=|pipe=)/.test(w))) {
    say(2, `${program}: say how to speak to the editor: ${program} --stdio (see '${program} --help')\n`);
    process.exit(2);
  }
}
