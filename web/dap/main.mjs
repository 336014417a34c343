// pelunk-dap: the debug adapter on standard input and output.
import { DebugSession } from "@vscode/debugadapter";
import { PelunkSession } from "./session.mjs";

DebugSession.run(PelunkSession);
