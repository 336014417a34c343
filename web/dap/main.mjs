// pelunk-dap: the debug adapter on standard input and output.
import { DebugSession } from "@vscode/debugadapter";
import { PelunkSession } from "./session.mjs";
import { commandLine } from "../lsp/command.mjs";

commandLine(
  "pelunk-dap",
  `Usage: pelunk-dap
The debug adapter of pelunk's Pascal subset: it speaks the Debug Adapter Protocol on
standard input and output to an editor, which starts it (see pelunk-dap(1)).

  --help       print this help and end
  --version    print the version and end
`,
  false,
);

DebugSession.run(PelunkSession);
