// The stepping model (web/src/stepping.js) over the native program's records of a few
// programs: for each command, from a place reached by other commands, the lines of the stops
// it makes when given again and again until it stays (at the end, or the start).
//   PELUNK_NATIVE32: the native program
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { buildModel } from "../src/model.js";
import { BACK_COMMANDS, COMMANDS, Stepping } from "../src/stepping.js";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-stepping-"));
function record(source) {
  fs.writeFileSync(path.join(work, "prog.pas"), source);
  spawnSync(process.env.PELUNK_NATIVE32, ["--events=events.jsonl", "prog.pas"], { cwd: work });
  return buildModel(fs.readFileSync(path.join(work, "events.jsonl"), "utf8"));
}

const PROGRAMS = {
  // A loop whose body is a block with an if and its else.
  branches: `var i, s: integer;
begin
  s := 0;
  for i := 1 to 3 do
  begin
    if i = 2 then
      s := s + 10
    else
      s := s + 1;
    writeln(s)
  end;
  writeln('done')
end.
`,
  // Two loops on two lines, a blank line, and blocks around a statement.
  nested: `var i, j, s: integer;
begin
  s := 0;

  for i := 1 to 2 do
    for j := 1 to 2 do s := s + j;
  begin begin writeln(s) end end
end.
`,
  // No statement at all.
  empty: "begin\nend.\n",
  // A loop with an empty body: its line is still a place before each pass's test.
  idle: "var i: integer;\nbegin\n  for i := 1 to 3 do ;\n  writeln(i)\nend.\n",
  // A division by zero in the loop's second pass.
  failing: `var i: integer; x: real;
begin
  x := 0;
  for i := 1 to 3 do
    x := x + 12 / (2 - i);
  writeln(x)
end.
`,
};

// [program, the commands that lead to the place, the command given, its stops' lines]
const TABLE = [
  ["branches", [], "into", [4, 6, 9, 10, 4, 6, 7, 10, 4, 6, 9, 10, 4, 12, 13]],
  ["branches", [], "over", [4, 12, 13]],
  ["branches", ["into", "into"], "over", [10, 4, 6, 10, 4, 6, 10, 4, 12, 13]], // from the if
  ["branches", [], "out", [13]],
  ["branches", ["into"], "out", [13]], // at the for's entry: outside its passes
  ["branches", ["into", "into"], "out", [12, 13]], // from the if in the body
  ["branches", ["into", "into", "into", "into", "into"], "out", [12, 13]], // from the first pass's return
  ["branches", ["continue"], "back-into", [12, 4, 10, 9, 6, 4, 10, 7, 6, 4, 10, 9, 6, 4, 3]],
  ["branches", ["continue"], "back-over", [12, 4, 3]],
  ["branches", ["continue"], "back-out", [3]],
  ["branches", ["into", "into", "over", "over", "into"], "back-out", [4, 3]], // the if, second pass
  ["branches", ["into", "into", "over", "over", "into"], "back-over", [4, 10, 6, 4, 3]],
  ["nested", [], "into", [5, 6, 6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 5, 7, 8]],
  ["nested", [], "over", [5, 7, 8]],
  ["nested", ["into"], "over", [7, 8]], // the outer loop whole
  ["nested", ["into", "into"], "over", [5, 6, 5, 7, 8]], // the inner loop whole, the outer's returns
  ["nested", ["into", "into", "into"], "out", [5, 7, 8]], // from the inner body: to the outer return
  ["nested", ["into", "into", "into"], "over", [6, 6, 6, 5, 6, 5, 7, 8]],
  ["nested", ["continue"], "back-over", [7, 5, 3]],
  ["idle", [], "into", [3, 3, 3, 4, 5]], // each pass's return, though the body has no code
  ["idle", [], "over", [4, 5]],
  ["idle", ["into"], "out", [4, 5]],
  ["failing", [], "into", [4, 5, 4, 5, 5]], // the last: the failing instruction
  ["failing", [], "over", [4, 5]],
  ["failing", ["into", "into"], "out", [5]],
];

const models = Object.fromEntries(Object.entries(PROGRAMS).map(([name, source]) => [name, record(source)]));

test("each command stops at the lines of its places, forward and back", () => {
  for (const [name, lead, command, lines] of TABLE) {
    const stepping = new Stepping(models[name]);
    let k = 0;
    for (const c of lead) k = stepping.move(c, k);
    const stops = [];
    for (let j = stepping.move(command, k); j !== k; j = stepping.move(command, k)) {
      stops.push(stepping.lineAt(j));
      k = j;
    }
    assert.deepEqual(stops, lines, `${name}: ${[...lead, command].join(", ")}`);
  }
});

test("instruction steps one at a time, both ways, and every command stays within the record", () => {
  for (const m of Object.values(models)) {
    const stepping = new Stepping(m);
    const n = stepping.steps;
    assert.equal(stepping.move("instruction", n - 1), n);
    assert.equal(stepping.move("instruction", n), n);
    assert.equal(stepping.move("back-instruction", 1), 0);
    assert.equal(stepping.move("back-instruction", 0), 0);
    for (const command of [...COMMANDS, ...BACK_COMMANDS])
      for (const k of [0, 1, n >> 1, n - 1, n]) {
        const j = stepping.move(command, k, [4]);
        assert.ok(j >= 0 && j <= n && (command.startsWith("back-") ? j <= k : j >= k), `${command} from ${k}: ${j}`);
      }
  }
});

// [program, breakpoint lines, the lines they bind to, where Run stands, Continue's stops]
const BREAKPOINTS = [
  ["branches", [8], [9], 9, [9, 13]], // else: the statement after it
  ["branches", [11], [12], 12, [13]], // end;
  ["branches", [5], [6], 6, [6, 6, 13]], // a block's begin
  ["branches", [2], [3], 3, [13]], // the program's begin: its first statement
  ["branches", [13], [13], 13, []], // end.: the end
  ["branches", [4], [4], 4, [4, 4, 4, 13]], // a for: its entry and each return
  ["branches", [7, 12], [7, 12], 7, [12, 13]],
  ["nested", [4], [5], 5, [5, 5, 8]], // a blank line
  ["nested", [6], [6], 6, [6, 6, 6, 6, 6, 8]], // the inner for, first on its line
  ["nested", [7], [7], 7, [8]], // blocks around a statement on one line
  ["empty", [1], [2], 2, []], // no statement: the end
  ["idle", [3], [3], 3, [3, 3, 3, 5]], // a for with an empty body: once per pass too
  ["failing", [], [], 5, []], // no breakpoint: Run stands at the failing instruction
  ["failing", [6], [6], 5, []], // a breakpoint the run never reaches
];

test("breakpoints bind to the first place on their line or after it; Run and Continue stop there", () => {
  for (const [name, lines, bound, start, stops] of BREAKPOINTS) {
    const stepping = new Stepping(models[name]);
    const where = `${name}: breakpoints on ${lines}`;
    assert.deepEqual(stepping.bound(lines), bound, where);
    let k = stepping.start(lines);
    assert.equal(stepping.lineAt(k), start, where);
    const seen = [];
    for (let j = stepping.move("continue", k, lines); j !== k; j = stepping.move("continue", k, lines)) {
      seen.push(stepping.lineAt(j));
      k = j;
    }
    assert.deepEqual(seen, stops, where);
  }
});

test("a run-time error: the failing instruction is the last step, where Run stands", () => {
  const m = models.failing;
  const stepping = new Stepping(m);
  assert.equal(stepping.start([]), m.steps);
  assert.equal(m.code[m.run.at[m.steps]].op, "BOP");
});

// [program, breakpoint lines, Back continue's stops from the end]: each hit the other way,
// then the start.
const BACK = [
  ["branches", [4], [4, 4, 4, 4, 3]],
  ["branches", [8], [9, 9, 3]],
  ["nested", [6], [6, 6, 6, 6, 6, 6, 3]],
];

test("Back continue goes through the breakpoints' hits backwards, then to the start", () => {
  for (const [name, lines, stops] of BACK) {
    const stepping = new Stepping(models[name]);
    let k = stepping.steps;
    const seen = [];
    for (let j = stepping.move("back-continue", k, lines); j !== k; j = stepping.move("back-continue", k, lines)) {
      seen.push(stepping.lineAt(j));
      k = j;
    }
    assert.deepEqual(seen, stops, `${name}: breakpoints on ${lines}`);
  }
});
