// pelunk-dap through a client no one here wrote: @vscode/debugadapter-testsupport's
// DebugClient, over the adapter's standard streams. A loop's body hit on each pass with the
// variables and the stack of each, a step back, the disassembly with the source places of
// the instructions, a run-time error stopping as an exception, the output as it is written,
// a translation that fails, and the step limit.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { spawn, spawnSync } from "node:child_process";

const { DebugClient } = createRequire(import.meta.url)("@vscode/debugadapter-testsupport");
const adapter = process.env.PELUNK_DAP_SCRIPT;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-dap-"));
const program = path.join(dir, "loop.pas");
// Line 5 is the loop's body; line 7 divides by zero.
fs.writeFileSync(
  program,
  "var i, s: integer;\nbegin\n  s := 0;\n  for i := 1 to 3 do\n    s := s + i;\n  writeln(s);\n  s := s / (i - i)\nend.\n",
);

async function session(run) {
  const dc = new DebugClient(process.execPath, adapter, "pelunk");
  await dc.start();
  try {
    await run(dc);
  } finally {
    await dc.stop();
  }
}

const values = async (dc, reference) =>
  Object.fromEntries(
    (await dc.variablesRequest({ variablesReference: reference })).body.variables.map((v) => [v.name, v.value]),
  );

async function frame(dc) {
  const stack = await dc.stackTraceRequest({ threadId: 1 });
  const top = stack.body.stackFrames[0];
  const scopes = (await dc.scopesRequest({ frameId: top.id })).body.scopes;
  return {
    top,
    variables: await values(dc, scopes[0].variablesReference),
    stack: await values(dc, scopes[1].variablesReference),
  };
}

test("a breakpoint in a loop's body, each pass, back, the disassembly, the error", () =>
  session(async (dc) => {
    const stopped = () => dc.waitForEvent("stopped");
    await dc.hitBreakpoint({ program, input: "" }, { path: program, line: 5 });
    // The breakpoints, verified where they bind: line 2 (begin) binds to the first statement.
    const set = await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: 5 }, { line: 2 }] });
    assert.deepEqual(
      set.body.breakpoints.map((b) => [b.verified, b.line]),
      [
        [true, 5],
        [true, 3],
      ],
    );
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [{ line: 5 }] });
    let f = await frame(dc);
    // Each pass stops on line 5, i and s as the pass finds them.
    const passes = [[f.variables.i, f.variables.s]];
    for (let pass = 1; pass < 3; pass++) {
      const stop = stopped();
      await dc.continueRequest({ threadId: 1 });
      const e = await stop;
      f = await frame(dc);
      assert.equal(f.top.line, 5);
      assert.equal(e.body.reason, "breakpoint");
      passes.push([f.variables.i, f.variables.s]);
    }
    assert.deepEqual(passes, [
      ["1", "0"],
      ["2", "1"],
      ["3", "3"],
    ]);
    // An instruction at a time: the stack, top first, holds what the body pushed.
    for (let j = 0; j < 3; j++) {
      const stop = stopped();
      await dc.nextRequest({ threadId: 1, granularity: "instruction" });
      await stop;
    }
    f = await frame(dc);
    assert.deepEqual(f.stack, { "[0]": "3", "[1]": "address 1", "[2]": "3" }); // s's value, s's address, the for's bound
    // Back by a statement: the pass's start again, s as it was.
    let stop = stopped();
    await dc.stepBackRequest({ threadId: 1 });
    await stop;
    f = await frame(dc);
    assert.equal(f.top.line, 5);
    assert.equal(f.variables.s, "3");
    assert.deepEqual(f.stack, { "[0]": "3" });
    // The disassembly: each instruction with the place of the words that made it.
    const ip = f.top.instructionPointerReference;
    const code = (await dc.customRequest("disassemble", { memoryReference: ip, instructionCount: 5 })).body
      .instructions;
    assert.deepEqual(
      code.map((c) => [c.instruction, c.line, c.column, c.endColumn]),
      [
        ["TA  1", 5, 5, 6], // s
        ["TA  1", 5, 10, 11],
        ["DR", 5, 10, 11],
        ["TA  0", 5, 14, 15], // i
        ["DR", 5, 14, 15],
      ],
    );
    assert.equal(code[0].location.path, program);
    // On to the end: the output as written, then the division stops as an exception.
    await dc.setBreakpointsRequest({ source: { path: program }, breakpoints: [] });
    const output = dc.waitForEvent("output");
    stop = stopped();
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await output).body.output, "6\n");
    const e = await stop;
    assert.equal(e.body.reason, "exception");
    const info = await dc.customRequest("exceptionInfo", { threadId: 1 });
    assert.match(info.body.description, /^deleni nulou\n./);
    f = await frame(dc);
    assert.equal(f.top.line, 7);
    assert.equal((await dc.evaluateRequest({ expression: "s", context: "hover" })).body.result, "6");
    await Promise.all([dc.waitForEvent("terminated"), dc.continueRequest({ threadId: 1 })]);
  }));

test("a program that does not translate, and one that reaches the step limit", () =>
  session(async (dc) => {
    const broken = path.join(dir, "broken.pas");
    fs.writeFileSync(broken, "var i: integer;\nbegin\n  i := 1 +\nend.\n");
    const said = dc.assertOutput("stderr", "chyba v syntaxy (radek 4)");
    await Promise.all([dc.launch({ program: broken }), said, dc.waitForEvent("terminated")]);
  }).then(() =>
    session(async (dc) => {
      const limit = dc.waitForEvent("exited");
      const said = dc.assertOutput("console", "The run reached the step limit of 10 steps");
      await Promise.all([dc.configurationSequence(), dc.launch({ program, maxSteps: 10 })]);
      await said;
      assert.equal((await limit).body.exitCode, 3);
    }),
  ));

test("stop on entry, an instruction breakpoint forwards and back, restart, out of the loop, 16 bits, an input file", () =>
  session(async (dc) => {
    const fact = path.join(dir, "fact.pas");
    const input = path.join(dir, "fact.in");
    fs.writeFileSync(
      fact,
      "var n, i, f: integer;\nbegin\n  read(n);\n  f := 1;\n  for i := 1 to n do\n    f := f * i;\n  writeln(f)\nend.\n",
    );
    fs.writeFileSync(input, "8\n");
    const stopped = async (request) => {
      const stop = dc.waitForEvent("stopped");
      await request;
      const e = await stop;
      return { reason: e.body.reason, ...(await frame(dc)) };
    };
    let s = await stopped(
      Promise.all([
        dc.configurationSequence(),
        dc.launch({ program: fact, inputFile: input, bits: 16, stopOnEntry: true }),
      ]),
    );
    assert.deepEqual([s.reason, s.top.line, s.top.instructionPointerReference], ["entry", 3, "0x0"]);
    // The multiplication of the body (instruction 20), on each pass and back.
    const set = await dc.customRequest("setInstructionBreakpoints", {
      breakpoints: [{ instructionReference: "0x14" }, { instructionReference: "0x0", offset: -1 }],
    });
    assert.deepEqual(
      set.body.breakpoints.map((b) => [b.verified, b.instructionReference]),
      [
        [true, "0x14"],
        [false, "0x0"],
      ],
    );
    // Around the first instruction: none before it stands at an address of the code.
    const around = (
      await dc.customRequest("disassemble", { memoryReference: "0x0", instructionOffset: -2, instructionCount: 4 })
    ).body.instructions;
    assert.deepEqual(
      around.map((c) => [c.address, c.instruction]),
      [
        ["-1", ""],
        ["-1", ""],
        ["0x0", "TA  0"],
        ["0x1", "RD  0"],
      ],
    );
    const at = (x) => [x.reason, x.top.line, x.top.instructionPointerReference, x.variables.i, x.variables.f];
    s = await stopped(dc.continueRequest({ threadId: 1 }));
    assert.deepEqual(at(s), ["breakpoint", 6, "0x14", "1", "1"]);
    assert.deepEqual(s.stack, { "[0]": "1", "[1]": "1", "[2]": "address 2", "[3]": "8" }); // i, f, f's address, the bound
    s = await stopped(dc.continueRequest({ threadId: 1 }));
    assert.deepEqual(at(s), ["breakpoint", 6, "0x14", "2", "1"]);
    s = await stopped(dc.reverseContinueRequest({ threadId: 1 }));
    assert.deepEqual(at(s), ["breakpoint", 6, "0x14", "1", "1"]);
    await dc.customRequest("setInstructionBreakpoints", { breakpoints: [] });
    // Restart: the same launch again, at its entry; then the body by its line.
    s = await stopped(dc.customRequest("restart", {}));
    assert.deepEqual([s.reason, s.top.line, s.variables.f], ["entry", 3, "—"]);
    await dc.setBreakpointsRequest({ source: { path: fact }, breakpoints: [{ line: 6 }] });
    s = await stopped(dc.continueRequest({ threadId: 1 }));
    assert.deepEqual(at(s), ["breakpoint", 6, "0xf", "1", "1"]);
    // Out of the loop: after its last pass, at the writeln.
    s = await stopped(dc.stepOutRequest({ threadId: 1 }));
    assert.deepEqual([s.top.line, s.variables.i, s.variables.f], [7, "8", "-25216"]);
    const output = dc.assertOutput("stdout", "-25216\n");
    await Promise.all([dc.waitForEvent("terminated"), output, dc.nextRequest({ threadId: 1 })]);
  }));

test("a source not in UTF-8 (Latin-2): the places as the editor shows the text, each byte beyond ASCII one U+FFFD", () =>
  session(async (dc) => {
    const latin2 = path.join(dir, "latin2.pas");
    // 'éšč' in Latin-2: e9 b9 e8, which an editor reads as two U+FFFD (e9 b9 and e8).
    fs.writeFileSync(
      latin2,
      Buffer.concat([
        Buffer.from("begin\n  writeln('"),
        Buffer.from([0xe9, 0xb9, 0xe8]),
        Buffer.from("'); writeln(1)\nend.\n"),
      ]),
    );
    const stop = dc.waitForEvent("stopped");
    await Promise.all([dc.configurationSequence(), dc.launch({ program: latin2, stopOnEntry: true })]);
    await stop;
    const code = (await dc.customRequest("disassemble", { memoryReference: "0x0", instructionCount: 6 })).body
      .instructions;
    assert.deepEqual(
      code.map((c) => [c.instruction, c.line, c.column, c.endColumn]),
      [
        ["TA  0", 2, 11, 15], // the string
        ["WRT 2", 2, 11, 15],
        ["WRT 0", 2, 3, 10],
        ["TC  1", 2, 26, 27],
        ["WRT 1", 2, 26, 27],
        ["WRT 0", 2, 18, 25],
      ],
    );
    const next = dc.waitForEvent("stopped");
    await dc.nextRequest({ threadId: 1 });
    await next;
    const top = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.deepEqual([top.line, top.column], [2, 18]);
  }));

test("a disconnect ends the adapter, its input still open", async () => {
  const child = spawn(process.execPath, [adapter], { stdio: ["pipe", "ignore", "inherit"] });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  [
    { seq: 1, type: "request", command: "initialize", arguments: { adapterID: "pelunk" } },
    { seq: 2, type: "request", command: "disconnect", arguments: {} },
  ].forEach((m) => {
    const text = JSON.stringify(m);
    child.stdin.write(`Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`);
  });
  const timeout = setTimeout(() => child.kill("SIGKILL"), 5000);
  assert.equal(await exited, 0);
  clearTimeout(timeout);
});

test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

// Both editor programs' command lines: --help and --version answer and end; the language
// server without a way to speak says so instead of failing inside its library.
test("the editor programs' --help and --version", () => {
  const lsp = path.join(path.dirname(adapter), "pelunk-lsp.mjs");
  for (const [script, words, status, out, err] of [
    [adapter, ["--help"], 0, /^Usage: pelunk-dap\n[\s\S]*--version/, /^$/],
    [adapter, ["--version"], 0, /^pelunk-dap \d+\.\d+\.\d+\n$/, /^$/],
    [lsp, ["--help"], 0, /^Usage: pelunk-lsp --stdio\n[\s\S]*--stdio {2,}speak/, /^$/],
    [lsp, ["--version"], 0, /^pelunk-lsp \d+\.\d+\.\d+\n$/, /^$/],
    [lsp, [], 2, /^$/, /^pelunk-lsp: say how to speak to the editor: pelunk-lsp --stdio/],
  ]) {
    const run = spawnSync(process.execPath, [script, ...words], { encoding: "utf8", input: "" });
    const what = `${path.basename(script)} ${words.join(" ")}`;
    assert.equal(run.status, status, what);
    assert.match(run.stdout, out, what);
    assert.match(run.stderr, err, what);
  }
});
