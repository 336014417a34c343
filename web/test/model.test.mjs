// The page's index of a run (web/src/model.js) against the events read line by line with
// JSON.parse, for the native program's events on every golden source and example: each
// step's instruction, stack, types and write, the output and input up to each step, and the
// memory at every step.
//   PELUNK_NATIVE32, PELUNK_NATIVE16: the native programs; PELUNK_SOURCES: folders of sources
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import {
  Reader,
  Record,
  buildModel,
  inputEnd,
  memoryAt,
  outputEnd,
  parseEvents,
  stackAt,
  writeOf,
} from "../src/model.js";

const sources = process.env.PELUNK_SOURCES.split(path.delimiter).flatMap(function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? walk(p) : e.name.endsWith(".pas") ? [p] : [];
  });
});
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-model-"));

// The events of the native program on source, as text.
function eventsOf(program, source) {
  const file = path.join(work, "events.jsonl");
  const input = source.replace(/\.pas$/, ".in");
  spawnSync(program, [`--events=${file}`, "--max-events=20000", path.basename(source)], {
    cwd: path.dirname(source),
    input: fs.existsSync(input) ? fs.readFileSync(input) : "30\n", // the bench programs read their size
  });
  return fs.readFileSync(file, "utf8");
}

for (const bits of [32, 16]) {
  test(`the index of ${bits}-bit runs is the events' own account`, () => {
    let stepsSeen = 0;
    for (const source of sources) {
      const text = eventsOf(process.env[`PELUNK_NATIVE${bits}`], source);
      const m = buildModel(text);
      const events = parseEvents(text);
      const lines = text.split("\n").filter((l) => l.includes('"ev":"step"'));
      const memory = [];
      let out = "";
      let read = "";
      let k = 0;
      const where = () => `${source}, step ${k}`;
      for (const e of events) {
        if (e.ev === "output") out += e.text;
        if (e.ev === "read") read += e.consumed;
        if (e.ev !== "step") continue;
        k++;
        assert.equal(m.run.at[k], e.at, where());
        const stack = stackAt(m, k);
        assert.deepEqual(
          stack.map((c) => c.type),
          [...e.types].map((t) => (t === "r" ? "real" : "integer")),
          where(),
        );
        // The cells as the core wrote them: the same value, and the same text (a NaN or an
        // infinity is its text).
        stack.forEach((c, i) => assert.equal(c.value, e.stack[i], where()));
        assert.equal(
          `[${stack.map((c) => (typeof c.value === "string" ? `"${c.text}"` : c.text)).join(",")}]`,
          /"stack":(\[[^\]]*\])/.exec(lines[k - 1])[1],
          where(),
        );
        if (e.write) memory[e.write.adr] = e.write.value;
        assert.equal(writeOf(m, k), e.write ? e.write.adr : -1, where());
        assert.equal(m.run.output.slice(0, outputEnd(m, k)), out, where());
        assert.equal(m.run.consumed.slice(0, inputEnd(m, k)), read, where());
        const shown = memoryAt(m, k);
        memory.forEach((v, adr) => assert.equal(shown[adr], v, `${where()}, address ${adr}`));
      }
      assert.equal(m.steps, k + (m.failed ? 1 : 0), source);
      // Read in pieces of any size, as the worker reads them, the record is the same.
      const reader = new Reader();
      const record = new Record();
      for (let i = 0; i < text.length; i += 777) {
        reader.feed(text.slice(i, i + 777));
        if ((i / 777) % 3 === 0) record.add(reader.take());
      }
      reader.finish();
      record.add(reader.take());
      const pieces = record.model();
      for (let j = 0; j <= m.steps; j += 97) assert.deepEqual(stackAt(pieces, j), stackAt(m, j), `${where()}: pieces`);
      assert.deepEqual(memoryAt(pieces, m.steps), memoryAt(m, m.steps), source);
      assert.equal(
        m.started,
        events.some((e) => e.ev === "start"),
        source,
      );
      assert.deepEqual(
        m.end,
        events.find((e) => e.ev === "end"),
        source,
      );
      stepsSeen += k;
    }
    console.log(`${sources.length} sources, ${stepsSeen} steps`);
    assert.ok(stepsSeen > 5000, `only ${stepsSeen} steps`);
  });
}

test("a record keeps a bounded output: it stops before the step that writes past it, and the run goes on unrecorded", () => {
  const file = path.join(work, "writes.pas");
  fs.writeFileSync(
    file,
    "var a: real; i: integer;\nbegin\n  for i := 1 to 50 do writeln('abcdefghij');\n  a := 1 / 0\nend.\n",
  );
  spawnSync(process.env.PELUNK_NATIVE32, [`--events=${path.join(work, "events.jsonl")}`, "writes.pas"], { cwd: work });
  const text = fs.readFileSync(path.join(work, "events.jsonl"), "utf8");
  const reader = new Reader(100);
  reader.feed(text);
  reader.finish();
  const record = new Record();
  record.add(reader.take());
  const m = record.model();
  assert.equal(m.run.output, "abcdefghij\n".repeat(9)); // the tenth line's string would pass 100
  assert.equal(outputEnd(m, m.steps), m.run.output.length);
  assert.deepEqual([m.limit.steps, m.failed, m.diagnostic.phase], [m.steps, undefined, "run"]);
  assert.equal(m.code[m.run.at[m.steps + 1] ?? m.run.at[m.steps]].op, "TA"); // before the string's WRT
  assert.ok(buildModel(text).steps > m.steps); // the whole run, with the default bound
});
