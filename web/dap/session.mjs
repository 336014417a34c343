// pelunk-dap's session (the Debug Adapter Protocol through @vscode/debugadapter). A launch
// runs the program once on the core, recorded as the page records a run (model.js's Reader
// and Record over the core's events); every command then moves a position in that record
// with the page's stepping model (stepping.js), forward or back. Nothing is written to a
// file: the source and the input file are only read.
import fs from "node:fs";
import path from "node:path";
import {
  DebugSession,
  InitializedEvent,
  StoppedEvent,
  TerminatedEvent,
  ExitedEvent,
  OutputEvent,
  Thread,
  StackFrame,
  Scope,
  Source,
  Breakpoint,
} from "@vscode/debugadapter";
import { Reader, Record, memoryAt, stackAt, outputEnd, cellText, ADDRESS, STRING } from "../src/model.js";
import { Stepping } from "../src/stepping.js";
import { runCore, utf8, byteIndex } from "../lsp/core.mjs";

// As the page: the run's step limit, and the steps its record keeps.
export const DEFAULT_MAX_STEPS = 10000000;
const MAX_EVENTS = 1000000;
const THREAD = 1;
const VARIABLES = 1;
const STACK = 2;

const address = (i) => "0x" + i.toString(16);
const fromAddress = (text) => {
  const n = Number(text);
  return Number.isFinite(n) ? n : -1;
};
// The program's output (bytes as Latin-1 characters) as the text an editor shows: UTF-8.
const shown = (latin1) => Buffer.from(latin1, "latin1").toString("utf8");

export class PelunkSession extends DebugSession {
  constructor() {
    super();
    this.setDebuggerLinesStartAt1(true);
    this.setDebuggerColumnsStartAt1(true);
    this.m = null;
    this.k = 0;
    this.lines = []; // the lines breakpoints were asked on
    this.instructions = new Set(); // instruction breakpoints
    this.outputShown = 0;
    this.ended = false;
  }

  initializeRequest(response) {
    response.body = {
      supportsConfigurationDoneRequest: true,
      supportsStepBack: true,
      supportsSteppingGranularity: true,
      supportsDisassembleRequest: true,
      supportsInstructionBreakpoints: true,
      supportsEvaluateForHovers: true,
      supportsExceptionInfoRequest: true,
      supportsRestartRequest: true,
      supportsTerminateRequest: true,
    };
    this.sendResponse(response);
  }

  async launchRequest(response, args) {
    this.args = args;
    try {
      await this.record(args);
    } catch (error) {
      this.sendErrorResponse(response, 1, String(error?.message ?? error));
      return;
    }
    this.sendResponse(response);
    if (!this.m.started) {
      // The translation stopped at a diagnostic: nothing runs.
      const d = this.m.diagnostic;
      if (d) this.say(`${d.message}\n${d.explain ?? ""}\n`, "stderr");
      this.finish(this.status);
      return;
    }
    if (this.m.limit)
      this.say(`The record stops after ${this.m.limit.steps} steps: stepping covers those only.\n`, "console");
    this.sendEvent(new InitializedEvent());
  }

  // Runs the program on the core and keeps its record.
  async record(args) {
    if (!args.program) throw new Error("launch needs a program");
    this.program = path.resolve(args.cwd ?? "", args.program);
    const source = fs.readFileSync(this.program);
    // The file's bytes as the editor shows them (UTF-8, or U+FFFD for what is not).
    this.index = byteIndex(source);
    this.lineStarts = [0];
    for (let b = source.indexOf(10); b >= 0; b = source.indexOf(10, b + 1))
      this.lineStarts.push(this.index.toUnit(b) + 1);
    const input = args.inputFile
      ? fs.readFileSync(path.resolve(args.cwd ?? "", args.inputFile))
      : utf8(args.input ?? "");
    const bits = Number(args.bits) === 16 ? 16 : 32;
    this.maxSteps = Number.isInteger(args.maxSteps) && args.maxSteps > 0 ? args.maxSteps : DEFAULT_MAX_STEPS;
    const reader = new Reader();
    const { status, stdout } = await runCore({
      bits,
      source,
      input,
      args: [`--max-steps=${this.maxSteps}`, `--max-events=${MAX_EVENTS}`],
      events: (piece) => reader.feed(piece),
    });
    reader.finish();
    const record = new Record();
    record.add(reader.take());
    this.m = record.model();
    this.status = status;
    this.stdout = stdout;
    this.stepping = new Stepping(this.m);
    this.k = 0;
    this.outputShown = 0;
    this.ended = false;
  }

  configurationDoneRequest(response) {
    this.sendResponse(response);
    this.begin();
  }

  setBreakPointsRequest(response, args) {
    const asked = (args.breakpoints ?? []).map((b) => this.convertClientLineToDebugger(b.line));
    this.lines = asked;
    response.body = {
      breakpoints: asked.map((line) => {
        const b = this.stepping?.bind(line);
        const bp = new Breakpoint(!!b, b ? this.convertDebuggerLineToClient(b.line) : undefined);
        return bp;
      }),
    };
    this.sendResponse(response);
  }

  setInstructionBreakpointsRequest(response, args) {
    this.instructions = new Set();
    const size = this.m?.code?.length ?? 0;
    response.body = {
      breakpoints: (args.breakpoints ?? []).map((b) => {
        const i = fromAddress(b.instructionReference) + (b.offset ?? 0);
        const ok = i >= 0 && i < size;
        if (ok) this.instructions.add(i);
        return { verified: ok, instructionReference: ok ? address(i) : b.instructionReference };
      }),
    };
    this.sendResponse(response);
  }

  threadsRequest(response) {
    response.body = { threads: [new Thread(THREAD, "pelunk")] };
    this.sendResponse(response);
  }

  // A byte offset of the source as a line and a column of the editor (UTF-16 units).
  where(offset) {
    const unit = this.index.toUnit(offset);
    let line = 0;
    while (line + 1 < this.lineStarts.length && this.lineStarts[line + 1] <= unit) line++;
    return { line: line + 1, column: unit - this.lineStarts[line] + 1 };
  }

  source() {
    return new Source(path.basename(this.program), this.convertDebuggerPathToClient(this.program));
  }

  stackTraceRequest(response) {
    const k = this.k;
    const i = this.stepping.current(k);
    const span = i >= 0 ? this.m.code[i]?.span : null;
    // At a statement's place, the statement; else (between places, at the failing
    // instruction) the words of the next instruction.
    const place = k >= this.stepping.steps && this.m.failed ? null : this.stepping.placeAt(k);
    const statement = place && place.stmt >= 0 ? this.m.statements[place.stmt] : null;
    const from = statement?.pos ?? span?.pos;
    const at = from !== undefined ? this.where(from) : { line: this.stepping.lineAt(k) ?? 1, column: 1 };
    const frame = new StackFrame(
      0,
      i >= 0 ? this.m.code[i].text : "end",
      this.source(),
      this.convertDebuggerLineToClient(place ? place.line : at.line),
      this.convertDebuggerColumnToClient(at.column),
    );
    if (i >= 0) frame.instructionPointerReference = address(i);
    response.body = { stackFrames: [frame], totalFrames: 1 };
    this.sendResponse(response);
  }

  scopesRequest(response) {
    response.body = {
      scopes: [new Scope("Variables", VARIABLES, false), new Scope("Stack (top first)", STACK, false)],
    };
    this.sendResponse(response);
  }

  variable(adr, memory) {
    const type = this.m.types[adr] ?? "integer";
    return { name: this.m.names[adr], value: cellText(memory[adr], type), type, variablesReference: 0 };
  }

  variablesRequest(response, args) {
    const k = this.k;
    if (args.variablesReference === VARIABLES) {
      const memory = memoryAt(this.m, k);
      response.body = { variables: this.m.names.map((_, adr) => this.variable(adr, memory)).filter((v) => v.name) };
    } else {
      const stack = stackAt(this.m, k).reverse();
      response.body = {
        variables: stack.map((c, i) => ({
          name: `[${i}]`,
          value: c.cell & STRING ? `string ${c.text}` : c.cell & ADDRESS ? `address ${c.text}` : c.text,
          type: c.cell & (STRING | ADDRESS) ? "address" : c.type,
          variablesReference: 0,
        })),
      };
    }
    this.sendResponse(response);
  }

  evaluateRequest(response, args) {
    const name = (args.expression ?? "").trim().toLowerCase();
    const adr = this.m?.names.findIndex((n) => n?.toLowerCase() === name) ?? -1;
    if (adr < 0) {
      this.sendErrorResponse(response, 2, `'${args.expression}' is no variable of the program`);
      return;
    }
    const v = this.variable(adr, memoryAt(this.m, this.k));
    response.body = { result: v.value, type: v.type, variablesReference: 0 };
    this.sendResponse(response);
  }

  // A command of the stepping model from the current position, with the instruction
  // breakpoints for continue either way.
  move(command, response) {
    this.sendResponse(response);
    const n = this.stepping.steps;
    let k = this.stepping.move(command, this.k, this.lines);
    if (command === "continue" && this.instructions.size) {
      for (let j = this.k + 1; j < k; j++)
        if (this.instructions.has(this.m.run.at[j + 1])) {
          k = j;
          break;
        }
    } else if (command === "back-continue" && this.instructions.size) {
      for (let j = this.k - 1; j > k; j--)
        if (this.instructions.has(this.m.run.at[j + 1])) {
          k = j;
          break;
        }
    }
    const reason = command.endsWith("continue") && this.isBreak(k) ? "breakpoint" : "step";
    if (k >= n) this.go(n);
    else this.stopAt(k, reason);
  }

  isBreak(k) {
    const place = this.stepping.placeAt(k);
    const lines = this.stepping.hits(this.lines);
    return lines.has(place) || (k < this.stepping.steps && this.instructions.has(this.m.run.at[k + 1]));
  }

  // To position k: a stop there, or the end of the run (an exception at a run-time error).
  go(k) {
    const n = this.stepping.steps;
    if (k < n) return this.stopAt(k, this.isBreak(k) ? "breakpoint" : "step");
    this.k = n;
    this.showOutput();
    if (this.m.failed) return this.stopAt(n, "exception");
    this.finish(this.status);
  }

  // Where the run first stops: at entry when asked, else at the first breakpoint.
  begin() {
    if (this.args.stopOnEntry) return this.stopAt(0, "entry");
    const n = this.stepping.steps;
    let k = 0;
    while (k < n && !this.isBreak(k)) k++;
    this.go(k);
  }

  stopAt(k, reason) {
    this.k = k;
    this.showOutput();
    const event = new StoppedEvent(reason, THREAD);
    if (reason === "exception") {
      const d = this.m.diagnostic;
      event.body.description = d?.message;
      event.body.text = d?.message;
    }
    this.sendEvent(event);
  }

  // The output the run wrote up to the position, beyond what was shown already.
  showOutput() {
    const end = outputEnd(this.m, this.k);
    if (end > this.outputShown) {
      this.say(shown(this.m.run.output.slice(this.outputShown, end)), "stdout");
      this.outputShown = end;
    }
  }

  say(text, category = "console") {
    this.sendEvent(new OutputEvent(text, category));
  }

  // The end of the run: at the step limit with the page's words; the exit status.
  finish(status) {
    if (this.ended) return;
    this.ended = true;
    // Beyond the record, the output the run went on writing.
    if (this.m?.limit && this.stdout.length > this.outputShown) {
      this.say(shown(this.stdout.slice(this.outputShown)), "stdout");
      this.outputShown = this.stdout.length;
    }
    if (status === 3)
      this.say(
        `The run reached the step limit of ${this.maxSteps} steps and was ended there; the output is what it wrote until then. ` +
          `For a longer run, raise "maxSteps" in the launch configuration, and run again.\n`,
        "console",
      );
    this.sendEvent(new ExitedEvent(status ?? 0));
    this.sendEvent(new TerminatedEvent());
  }

  exceptionInfoRequest(response) {
    const d = this.m.diagnostic;
    response.body = {
      exceptionId: "run-time error",
      description: d ? `${d.message}\n${d.explain ?? ""}`.trim() : "",
      breakMode: "always",
      details: { message: d?.message, typeName: "run-time error" },
    };
    this.sendResponse(response);
  }

  granular(args, statement, instruction) {
    return args?.granularity === "instruction" ? instruction : statement;
  }

  continueRequest(response) {
    if (this.k >= this.stepping.steps) {
      this.sendResponse(response);
      return this.finish(this.status);
    }
    response.body = { allThreadsContinued: true };
    this.move("continue", response);
  }
  nextRequest(response, args) {
    if (this.k >= this.stepping.steps) {
      this.sendResponse(response);
      return this.finish(this.status);
    }
    this.move(this.granular(args, "over", "instruction"), response);
  }
  stepInRequest(response, args) {
    if (this.k >= this.stepping.steps) {
      this.sendResponse(response);
      return this.finish(this.status);
    }
    this.move(this.granular(args, "into", "instruction"), response);
  }
  stepOutRequest(response) {
    if (this.k >= this.stepping.steps) {
      this.sendResponse(response);
      return this.finish(this.status);
    }
    this.move("out", response);
  }
  stepBackRequest(response, args) {
    this.sendResponse(response);
    this.stopAt(this.stepping.move(this.granular(args, "back-over", "back-instruction"), this.k, this.lines), "step");
  }
  reverseContinueRequest(response) {
    const target = this.stepping.move("back-continue", this.k, this.lines);
    let k = target;
    if (this.instructions.size)
      for (let j = this.k - 1; j > target; j--)
        if (this.instructions.has(this.m.run.at[j + 1])) {
          k = j;
          break;
        }
    this.sendResponse(response);
    this.stopAt(k, this.isBreak(k) ? "breakpoint" : "step");
  }

  disassembleRequest(response, args) {
    const code = this.m?.code ?? [];
    const first = fromAddress(args.memoryReference) + (args.offset ?? 0) + (args.instructionOffset ?? 0);
    const instructions = [];
    const source = this.source();
    for (let i = first; i < first + args.instructionCount; i++) {
      const c = code[i];
      // Before the code store, the address -1 (which VS Code's view leaves out), so that no
      // address stands twice; after it, the addresses go on.
      if (!c || i < 0) {
        instructions.push({ address: i < 0 ? "-1" : address(i), instruction: "", presentationHint: "invalid" });
        continue;
      }
      const instruction = { address: address(i), instruction: c.text };
      if (c.span) {
        const start = this.where(c.span.pos);
        const end = this.where(c.span.end);
        Object.assign(instruction, {
          location: source,
          line: this.convertDebuggerLineToClient(start.line),
          column: this.convertDebuggerColumnToClient(start.column),
          endLine: this.convertDebuggerLineToClient(end.line),
          endColumn: this.convertDebuggerColumnToClient(end.column),
        });
      }
      instructions.push(instruction);
    }
    response.body = { instructions };
    this.sendResponse(response);
  }

  async restartRequest(response, args) {
    try {
      await this.record(args?.arguments ?? this.args);
    } catch (error) {
      this.sendErrorResponse(response, 1, String(error?.message ?? error));
      return;
    }
    this.sendResponse(response);
    this.begin();
  }

  terminateRequest(response) {
    this.sendResponse(response);
    this.finish(this.status);
  }
}
