// The built page in Chromium, against the native programs of the same build: what the page
// shows must be what the native pelunk prints and records, and the native pelunk-list lists.
//   PELUNK_SITE    the built site/ folder
//   PELUNK_NATIVE32, PELUNK_NATIVE16, PELUNK_LIST32   the native programs
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch } from "./browser.mjs";
import { serve } from "./serve.mjs";

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};
const SITE = env("PELUNK_SITE");
const SINGLE = env("PELUNK_SINGLE");
const NATIVE = { 32: env("PELUNK_NATIVE32"), 16: env("PELUNK_NATIVE16") };
const LIST32 = env("PELUNK_LIST32");
const EXAMPLES = path.resolve(SITE, "../../../examples");

const work = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-browser-"));

// The native program on a source: its stdout, status and events (raw lines and parsed).
function native(source, { input = "", bits = 32, args = [] } = {}) {
  const file = path.join(work, "prog.pas");
  fs.writeFileSync(file, Buffer.from(source, "latin1"));
  const events = path.join(work, "events.jsonl");
  const run = spawnSync(NATIVE[bits], [...args, `--events=${events}`, "prog.pas"], {
    cwd: work,
    input: Buffer.from(input, "latin1"),
  });
  const lines = fs.readFileSync(events, "utf8").split("\n").filter(Boolean);
  return { stdout: run.stdout.toString("latin1"), status: run.status, lines, events: lines.map((l) => JSON.parse(l)) };
}

function listing(source) {
  const file = path.join(work, "list.pas");
  fs.writeFileSync(file, Buffer.from(source, "latin1"));
  return execFileSync(LIST32, ["list.pas"], { cwd: work }).toString("latin1");
}

const link = (fields) => "#" + new URLSearchParams(fields).toString();

let site;
let browser;
before(async () => {
  site = await serve(SITE);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A new page at the site (with a hash: a share link), its errors collected; waits until the
// core is ready.
async function open(hash = "", query = "") {
  const page = await browser.context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && page.errors.push(`console: ${m.text()}`));
  await page.goto(site.url + query + hash);
  await page.waitForFunction(() => window.pelunk !== undefined);
  await page.evaluate(() => window.pelunk.ready);
  return page;
}

async function finished(page) {
  await page.waitForFunction(() => {
    const s = document.getElementById("status");
    return s.dataset.status !== "" || /Stopped|Error/.test(s.textContent);
  });
}

async function runPage(page) {
  await page.click("#run");
  await finished(page);
}

const editorText = (page) => page.$$eval("#editor .cm-line", (lines) => lines.map((l) => l.textContent).join("\n"));
const rowsText = (page, selector) =>
  page.$$eval(selector, (rows) =>
    rows.map((r) => `${r.querySelector(".at").textContent} ${r.querySelector(".text").textContent}`),
  );

// "  3: TC  0" lines of a listing, as "3: TC  0".
const listedRows = (text) =>
  text
    .split("\n")
    .filter((l) => /^\s*\d+: /.test(l))
    .map((l) => l.trim());

describe("the page", () => {
  test("runs an example at both widths: output and status as the native program's", async () => {
    const page = await open();
    const source = fs.readFileSync(path.join(EXAMPLES, "sum.pas"), "latin1");
    const input = fs.readFileSync(path.join(EXAMPLES, "sum.in"), "latin1");
    await page.selectOption("#examples", { label: "sum.pas" });
    assert.equal(await editorText(page), source);
    assert.equal(await page.inputValue("#input"), input);
    await runPage(page);
    const expected = native(source, { input });
    assert.equal(await page.textContent("#stdout"), expected.stdout);
    assert.match(await page.textContent("#status"), /^exit status 0 /);

    // The width decides how integers wrap: the 16-bit module is the one that runs.
    const wraps = "begin writeln(32767 + 1, ' ', 300 * 300) end.\n";
    await page.goto(site.url + link({ bits: 16, src: wraps }));
    await finished(page);
    assert.equal(await page.textContent("#stdout"), native(wraps, { bits: 16 }).stdout);
    assert.equal(await page.textContent("#stdout"), "-32768 24464\n");
    await page.selectOption("#bits", "32");
    await runPage(page);
    assert.equal(await page.textContent("#stdout"), "32768 90000\n");
    assert.deepEqual(page.errors, []);
  });

  test("a syntax error marks its line and shows the message verbatim; the replay stops there", async () => {
    const page = await open();
    const source = "var a, b: integer;\nbegin\n  a := 1;\n  b := a * * 2;\n  writeln(b)\nend.\n";
    await page.click("#editor .cm-content");
    await page.keyboard.press("Control+A");
    await page.keyboard.insertText(source);
    await runPage(page);
    const expected = native(source);
    assert.equal(expected.status, 1);
    const message = expected.stdout.replace(/\n$/, "");
    assert.equal(await page.textContent("#diagnostic .message"), message);
    assert.equal(await page.textContent("#stdout"), expected.stdout);
    assert.match(await page.textContent("#status"), /^exit status 1 /);
    const line = Number(/\(radek (\d+)\)/.exec(message)[1]);
    const marked = await page.$$eval("#editor .cm-line", (lines) =>
      lines.flatMap((l, i) =>
        l.classList.contains("cm-diagnostic-line") || l.querySelector(".cm-diagnostic") ? [i + 1] : [],
      ),
    );
    assert.deepEqual(marked, [line]);

    // The replay is frozen at the error: the rules still open and the code emitted so far.
    assert.equal(await page.getAttribute("#tab-translate", "aria-selected"), "true");
    assert.match(
      await page.textContent("#replay .where"),
      new RegExp(`translation stopped: ${message.replace(/[()*]/g, "\\$&")}$`),
    );
    const rules = [];
    for (const e of expected.events) {
      if (e.ev === "enter") rules.push(e.rule);
      if (e.ev === "leave") rules.pop();
    }
    assert.deepEqual(await page.$$eval("#replay .rules li .rule", (li) => li.map((x) => x.textContent)), rules);
    const emitted = expected.events.filter((e) => e.ev === "emit").map((e) => `${String(e.at).padStart(3)}: ${e.text}`);
    assert.deepEqual(await rowsText(page, "#replay .code-store .row"), emitted);
    assert.deepEqual(page.errors, []);
  });

  test("steps forward and back: stack, memory, input and output as the native events record them", async () => {
    const source = fs.readFileSync(path.join(EXAMPLES, "sum.pas"), "latin1");
    const input = "4\n";
    const page = await open(link({ src: source, in: input }));
    await finished(page);
    const expected = native(source, { input });
    const steps = expected.lines.filter((l) => l.startsWith('{"ev":"step"'));
    // The state after step k, from the native events.
    const at = (k) => {
      const memory = {};
      let out = "";
      let read = "";
      let n = 0;
      for (const e of expected.events) {
        if (e.ev === "output") out += e.text;
        if (e.ev === "read") read += e.consumed;
        if (e.ev !== "step") continue;
        if (++n > k) break;
        if (e.write) memory[e.write.name] = String(e.write.value);
      }
      const stack = /"stack":\[([^\]]*)\]/.exec(steps[k - 1])[1];
      return { memory, out: out, read, stack: stack === "" ? [] : stack.split(",").reverse() };
    };
    const shown = async () => ({
      where: await page.textContent("#stepper .where"),
      stack: await page.$$eval("#stepper .stack li:not(.empty)", (li) => li.map((x) => x.dataset.value)),
      memory: Object.fromEntries(
        await page.$$eval("#stepper .memory tr[data-name]", (rows) =>
          rows.map((r) => [r.dataset.name, r.querySelector(".value").textContent]),
        ),
      ),
      written: await page.$$eval("#stepper .memory tr.written", (rows) => rows.map((r) => r.dataset.name)),
      out: await page.textContent("#stepper .output-so-far"),
      read: await page.textContent("#stepper .consumed"),
    });
    const check = async (k) => {
      const want = at(k);
      const got = await shown();
      assert.match(got.where, new RegExp(`^Step ${k} of ${steps.length}:`));
      assert.deepEqual(got.stack, want.stack);
      for (const [name, value] of Object.entries(want.memory)) assert.equal(got.memory[name], value, name);
      const write = JSON.parse(steps[k - 1]).write;
      assert.deepEqual(got.written, write ? [write.name] : []);
      return got;
    };

    await page.click("#tab-run");
    const start = await shown();
    assert.match(start.where, /^Step 0 of /);
    assert.deepEqual([start.stack, start.written, start.out, start.read], [[], [], "", ""]);
    await page.locator("body").click({ position: { x: 5, y: 5 } }); // keys go to the page
    for (let i = 0; i < 25; i++) await page.keyboard.press("s");
    const forward = await check(25);
    assert.ok(forward.stack.length >= 2, "a step with a deep stack");
    assert.equal(forward.read, "4");
    for (let i = 0; i < 7; i++) await page.keyboard.press("a");
    await check(18);

    // Near the end the output is there; stepping back takes it away again.
    await page.click("#stepper button[data-action=last]");
    const end = await shown();
    assert.equal(end.out, expected.stdout);
    const firstOut = expected.events.filter((e) => e.ev === "step" || e.ev === "output");
    const beforeOutput = firstOut.findIndex((e) => e.ev === "output");
    await page.locator("#stepper .slider").fill(String(beforeOutput));
    const early = await check(beforeOutput);
    assert.equal(early.out, "");

    // Over a statement: from the start, each press runs one statement of the program's
    // block whole, the for loop too: it stops after the last step within each one's code,
    // where the next begins; after the last statement, at the end.
    const topLevel = [];
    let depth = 0;
    let emitted = 0;
    for (const e of expected.events) {
      if (e.ev === "emit") emitted = e.at + 1;
      if (e.ev === "enter" && e.rule === "Prikaz" && depth++ === 0) topLevel.push([emitted]);
      if (e.ev === "leave" && e.rule === "Prikaz" && --depth === 0) topLevel[topLevel.length - 1].push(emitted);
    }
    const stepAt = steps.map((l) => JSON.parse(l).at);
    const lastIn = ([from, to]) => stepAt.findLastIndex((a) => a >= from && a < to) + 1;
    await page.click("#stepper button[data-action=first]");
    const stops = [];
    for (let i = 0; i < topLevel.length; i++) {
      await page.keyboard.press("o");
      stops.push(Number(/^Step (\d+)/.exec(await page.textContent("#stepper .where"))[1]));
    }
    assert.deepEqual(stops, [...topLevel.slice(0, -1).map(lastIn), steps.length]);
    assert.deepEqual(page.errors, []);
  });

  test("the replay of the translation ends with the code of pelunk-list; jumps wait for their target", async () => {
    const source = fs.readFileSync(path.join(EXAMPLES, "average.pas"), "latin1");
    const page = await open(link({ src: source, in: "1 2" }));
    await finished(page);
    await page.click("#tab-translate");
    await page.click("#replay button[data-action=last]");
    assert.deepEqual(
      (await rowsText(page, "#replay .code-store .row")).map((r) => r.trim()),
      listedRows(listing(source)),
    );
    assert.deepEqual(await page.$$eval("#replay .waiting li:not(.empty)", (li) => li.length), 0);

    // Just after the first pending jump: "IFJ ?" in the store and in the waiting list; the
    // token marked in the source is the one the scanner had just read.
    const translation = native(source, { input: "1 2" }).events.filter((e) => !["pelunk", "grammar"].includes(e.ev));
    const first = translation.findIndex((e) => e.ev === "emit" && e.pending);
    await page.locator("#replay .slider").fill(String(first + 1));
    const jump = translation[first];
    const row = await page.textContent(`#replay .code-store .row[data-at="${jump.at}"] .text`);
    assert.equal(row, `${jump.op} ?`);
    assert.match(await page.textContent("#replay .waiting"), new RegExp(`^\\s*${jump.at}: ${jump.op} \\?`));
    const token = translation
      .slice(0, first + 1)
      .filter((e) => e.ev === "token")
      .pop();
    assert.equal(await page.textContent("#editor .cm-token"), source.slice(token.pos, token.end));

    // The moment of its back-patch: the row patched, its target noted.
    const patch = translation.findIndex((e) => e.ev === "patch" && e.at === jump.at);
    await page.locator("#replay .slider").fill(String(patch + 1));
    assert.equal(await page.textContent("#replay .code-store .row.patched .text"), translation[patch].text);
    assert.equal(
      await page.textContent("#replay .code-store .row.patched .patch-note"),
      `◀ back-patched: jumps to ${translation[patch].arg} (the next instruction)`,
    );
    assert.doesNotMatch(await page.textContent("#replay .waiting"), new RegExp(`^\\s*${jump.at}:`));
    assert.deepEqual(page.errors, []);
  });

  test("the listing and the source are linked both ways", async () => {
    const source = fs.readFileSync(path.join(EXAMPLES, "countdown.pas"), "latin1");
    const page = await open(link({ src: source }));
    await finished(page);
    // An instruction belongs to the line where its span starts.
    const emits = native(source)
      .events.filter((e) => e.ev === "emit")
      .map((e) => ({ ...e, line: e.span.line }));
    // A row chosen marks its source line; the arrow keys move along the listing.
    await page.click('#listing .row[data-at="3"]');
    const linkedLines = () =>
      page.$$eval("#editor .cm-line", (lines) =>
        lines.flatMap((l, i) => (l.classList.contains("cm-linked") ? [i + 1] : [])),
      );
    assert.deepEqual(await linkedLines(), [emits[3].line]);
    await page.keyboard.press("ArrowDown");
    assert.equal(await page.getAttribute("#listing .row.chosen", "data-at"), "4");
    assert.deepEqual(await linkedLines(), [emits[4].line]);
    // The cursor on a source line marks every instruction translated from it.
    const line = emits[emits.length - 2].line;
    await page.click(`#editor .cm-line >> nth=${line - 1}`);
    const rows = await page.$$eval("#listing .row.linked", (r) => r.map((x) => Number(x.dataset.at)));
    assert.deepEqual(
      rows,
      emits.filter((e) => e.line === line).map((e) => e.at),
    );
    assert.ok((await page.$$("#listing svg .jump")).length >= 2, "the jumps drawn");
    assert.deepEqual(page.errors, []);
  });

  test("a share link restores source, input, width and step", async () => {
    const source = fs.readFileSync(path.join(EXAMPLES, "sum.pas"), "latin1");
    const page = await open();
    await page.selectOption("#examples", { label: "sum.pas" });
    await page.fill("#input", "7\n");
    await page.selectOption("#bits", "16");
    await runPage(page);
    await page.locator("body").click({ position: { x: 5, y: 5 } });
    for (let i = 0; i < 12; i++) await page.keyboard.press("s");
    const where = await page.textContent("#stepper .where");
    const stack = await page.textContent("#stepper .stack");
    await page.click("#share");
    const url = await page.inputValue("#share-link");

    const other = await browser.context.newPage();
    await other.goto(url);
    await finished(other);
    assert.equal(await editorText(other), source);
    assert.equal(await other.inputValue("#input"), "7\n");
    assert.equal(await other.inputValue("#bits"), "16");
    assert.equal(await other.textContent("#stepper .where"), where);
    assert.equal(await other.textContent("#stepper .stack"), stack);
    assert.equal(await other.textContent("#stdout"), native(source, { input: "7\n", bits: 16 }).stdout);
  });

  test("window.pelunk.run gives the native program's output, status and events", async () => {
    const page = await open();
    const cases = [
      { source: fs.readFileSync(path.join(EXAMPLES, "average.pas"), "latin1"), input: "3 1.5 -2 1e3" },
      { source: "var x: real; begin x := 1 / 0; writeln(x) end.", input: "" },
      { source: "var i: integer; begin for i := 1 to 3 do write(i * 12345, ' ') end.", input: "", bits: 16 },
      { source: "var a: integer; begin read(a); a := a + B end.", input: "5" },
      { source: "var \xe9: integer; begin writeln('\xe0 la carte') end.", input: "" },
    ];
    for (const c of cases) {
      const got = await page.evaluate((c) => window.pelunk.run(c), c);
      const want = native(c.source, { input: c.input, bits: c.bits ?? 32 });
      assert.equal(got.stdout, want.stdout);
      assert.equal(got.status, want.status);
      // The same events but for the source's name in the first.
      assert.deepEqual(got.events.slice(1), want.events.slice(1));
      assert.equal(got.events[0].bits, c.bits ?? 32);
    }
  });

  test("Stop ends a runaway run; the step limit and the record's cap are said", async () => {
    const forever = "var i, j: integer;\nbegin\n  for i := 1 to 2000000000 do\n    for j := 1 to 2000000000 do\nend.\n";
    const page = await open(link({ src: forever }), "?max-events=1000");
    await page.check("#no-limit");
    await page.click("#run");
    await page.waitForTimeout(300);
    assert.match(await page.textContent("#status"), /^Running…/);
    await page.keyboard.press("Escape");
    await finished(page);
    assert.match(await page.textContent("#status"), /^Stopped/);

    // A fresh core after the stop, guarded by the step limit this time.
    await page.uncheck("#no-limit");
    await page.fill("#max-steps", "5000");
    await page.dispatchEvent("#max-steps", "change");
    await runPage(page);
    const want = native(forever, { args: ["--max-steps=5000", "--max-events=1000"] });
    assert.equal(want.status, 3);
    assert.match(await page.textContent("#status"), /^exit status 3 /);
    assert.equal(await page.isVisible("#stderr"), true);
    assert.match(await page.textContent("#limit"), /1000 steps/);
    assert.match(await page.textContent("#stepper .where"), /of 1000:/);
  });

  // What the page shows, through window.pelunk.view().
  const view = (page) => page.evaluate(() => window.pelunk.view());
  async function typeSource(page, text) {
    await page.click("#editor .cm-content");
    await page.keyboard.press("Control+A");
    await page.keyboard.insertText(text);
  }
  const press = async (page, key, times = 1) => {
    for (let i = 0; i < times; i++) await page.click(`#stepper button[data-action=${key}]`);
    return view(page);
  };
  const lines = (...vs) => vs.map((v) => v.line);
  const NESTED = [
    "var i, j, s: integer;",
    "begin",
    "  s := 0;",
    "  for i := 1 to 2 do",
    "  begin",
    "    for j := 1 to 2 do",
    "      s := s + j;",
    "    s := s * 10;",
    "    writeln(s)",
    "  end",
    "end.",
    "",
  ].join("\n");
  const LOOPING = "var i: integer;\nbegin\n  writeln('so far');\n  for i := 1 to 2000000000 do\n    i := i - 1\nend.\n";

  // Each row: a page opened at a share link (or none), an action, and what it must show.
  const scenarios = [
    {
      name: "Ctrl+Enter inside the editor runs without changing the source",
      src: "begin writeln(7) end.\n",
      async check(page) {
        await page.click("#editor .cm-content");
        await page.keyboard.press("Control+Enter");
        await finished(page);
        const v = await view(page);
        assert.deepEqual([v.source, v.output, v.status], ["begin writeln(7) end.\n", "7\n", 0]);
      },
    },
    {
      name: "Stop after a previous result shows the stopped run's output and steps, never the older run's",
      src: "begin writeln('older') end.\n",
      async check(page) {
        await typeSource(page, LOOPING);
        await page.fill("#max-steps", "100000000");
        await page.dispatchEvent("#max-steps", "change");
        await page.click("#run");
        await page.waitForTimeout(600);
        await page.keyboard.press("Escape");
        await finished(page);
        const v = await view(page);
        assert.deepEqual([v.output, v.status, v.stopped, v.stale], ["so far\n", null, true, false]);
        assert.ok(v.steps > 1000, `${v.steps} steps`);
        assert.match(await page.textContent("#status"), new RegExp(`^Stopped by hand after ${v.steps} recorded steps`));
        assert.equal(
          await page.locator("#listing .row").count(),
          native(LOOPING, { args: ["--max-steps=10"] }).events.filter((e) => e.ev === "emit").length,
        );
      },
    },
    {
      name: "a breakpoint moves with an edit above it and stops at its statement",
      src: NESTED,
      async check(page) {
        await page.evaluate(() => window.pelunk.toggleBreakpoint(8));
        await page.click("#editor .cm-line >> nth=0");
        await page.keyboard.press("Home");
        await page.keyboard.insertText("{ a comment }\n");
        assert.deepEqual((await view(page)).breakpoints, [9]);
        await page.click("#run");
        await finished(page);
        const v = await view(page); // Run stands at the first breakpoint hit
        assert.deepEqual([v.line, v.memory.s], [9, "3"]);
      },
    },
    {
      name: "a listing row whose source line is scrolled away scrolls the source to it",
      src: "var a: integer;\nbegin\n" + "  a := 1;\n".repeat(80) + "  writeln(a)\nend.\n",
      async check(page) {
        await page.evaluate(() => (document.querySelector("#editor .cm-scroller").scrollTop = 0));
        await page.click("#listing .row >> nth=-3");
        await page.waitForTimeout(100);
        const seen = await page.evaluate(() => {
          const line = document.querySelector("#editor .cm-linked");
          const box = document.querySelector("#editor .cm-scroller").getBoundingClientRect();
          const r = line?.getBoundingClientRect();
          return !!r && r.top >= box.top && r.bottom <= box.bottom;
        });
        assert.ok(seen, "the linked line in view");
      },
    },
    {
      name: "a breakpoint in a loop stops once per pass, then the run ends",
      src: NESTED,
      async check(page) {
        await page.evaluate(() => window.pelunk.toggleBreakpoint(7));
        const passes = [];
        for (let i = 0; i < 4; i++) passes.push(await press(page, "continue"));
        assert.deepEqual(lines(...passes), [7, 7, 7, 7]);
        assert.deepEqual(
          passes.map((v) => v.memory.j),
          ["1", "2", "1", "2"],
        );
        const end = await press(page, "continue");
        assert.deepEqual([end.next, end.step], [null, end.steps]);
      },
    },
    {
      name: "the stepping model through window.pelunk.step: into, over, out and back, as the buttons and keys do",
      src: NESTED,
      async check(page) {
        const step = (kind, times = 1) =>
          page.evaluate(
            ([kind, times]) => {
              const seen = [];
              for (let i = 0; i < times; i++) seen.push(window.pelunk.step(kind));
              return seen;
            },
            [kind, times],
          );
        const into = await step("into", 18);
        assert.deepEqual(lines(...into), [4, 6, 7, 6, 7, 6, 8, 9, 4, 6, 7, 6, 7, 6, 8, 9, 4, 11]);
        assert.deepEqual(lines(...(await step("back-into", 3))), [4, 9, 8]);
        await press(page, "first");
        assert.deepEqual(lines(...(await step("over", 2))), [4, 11]);
        assert.deepEqual(lines(...(await step("back-over", 2))), [4, 3]);
        // Over on the inner for runs it whole; Out from its body goes to the statement after it,
        // from the outer body to the end.
        await page.evaluate(() => window.pelunk.toggleBreakpoint(6));
        assert.equal((await press(page, "continue")).line, 6);
        const over = await press(page, "over");
        assert.deepEqual([over.line, over.memory.s], [8, "3"]);
        const out = await press(page, "out");
        assert.deepEqual([out.line, out.memory.s, out.next], [11, "330", null]);
        assert.equal(await page.textContent("#stepper .output-so-far"), "30\n330\n");
        await press(page, "first");
        await press(page, "continue");
        assert.deepEqual(lines(...(await step("into"))), [7]);
        assert.deepEqual(lines(...(await step("out"))), [8]); // out of the inner loop
        assert.deepEqual(lines(...(await step("back-out"))), [4]); // back to the outer loop's entry
        // The keys: F11 into, F10 over, Shift+F11 out, F5 continue, from the source too.
        await press(page, "first");
        await page.click("#editor .cm-content");
        const keys = [];
        for (const key of ["F11", "F11", "F10", "Shift+F11", "Alt+U", "F5"]) {
          await page.keyboard.press(key);
          keys.push(await view(page));
        }
        assert.deepEqual(lines(...keys), [4, 6, 8, 11, 11, 11]);
        assert.equal((await view(page)).source, NESTED);
      },
    },
    {
      name: "Alt+U steps out from the source; a breakpoint on an else, an end; or a blank line binds to the next statement",
      src: "var a: integer;\nbegin\n  for a := 1 to 2 do\n    if a = 1 then\n      writeln(1)\n    else\n      writeln(2);\n\n  writeln(3)\nend.\n",
      async check(page) {
        for (const line of [6, 8, 10]) await page.evaluate((l) => window.pelunk.toggleBreakpoint(l), line);
        assert.deepEqual((await view(page)).breakpoints, [7, 9, 10]);
        await runPage(page);
        assert.equal((await view(page)).line, 7);
        await page.click("#editor .cm-content");
        await page.keyboard.press("Alt+KeyU");
        const v = await view(page);
        assert.deepEqual([v.line, v.output.length > 0], [9, true]);
        assert.equal(await page.locator("#editor .bp-dot").count(), 3);
        assert.deepEqual(
          await page.$$eval("#editor [role=checkbox][aria-checked=true]", (t) =>
            t.map((e) => e.getAttribute("aria-label")),
          ),
          ["Breakpoint, line 7", "Breakpoint, line 9", "Breakpoint, line 10"],
        );
      },
    },
    {
      name: "Run to cursor stops at the statement on the cursor's line",
      src: NESTED,
      async check(page) {
        await page.click("#editor .cm-line >> nth=8");
        const v = await press(page, "toCursor");
        assert.deepEqual([v.line, v.memory.s], [9, "30"]);
      },
    },
    {
      name: "a run-time error: the failing instruction is the last step, its span marked, with the sentence that explains it",
      src: "var a: real;\nbegin\n  a := 1;\n  a := a / 0;\n  writeln(a)\nend.\n",
      async check(page) {
        const v = await press(page, "last");
        const want = native("var a: real;\nbegin\n  a := 1;\n  a := a / 0;\n  writeln(a)\nend.\n");
        const failed = want.events.find((e) => e.ev === "diagnostic");
        assert.equal(v.at, failed.at);
        assert.equal(v.steps, want.events.filter((e) => e.ev === "step").length + 1);
        assert.deepEqual([v.line, v.span, v.next], [4, [36, 41], null]);
        assert.equal(await page.textContent("#editor .cm-diagnostic"), "a / 0");
        assert.match(await page.textContent("#stepper .where"), new RegExp(`failed at ${failed.at}: BOP 3`));
        assert.equal(await page.textContent("#diagnostic .explain"), failed.explain);
      },
    },
    {
      name: "the replay: each rule with its production and gloss, what a pending jump waits for, the back-patch drawn, the rest of the listing dimmed",
      src: "var a: integer;\nbegin\n  if a > 0 then a := 1 else a := 2\nend.\n",
      async check(page) {
        await page.click("#tab-translate");
        const events = native("var a: integer;\nbegin\n  if a > 0 then a := 1 else a := 2\nend.\n").events.slice(1);
        const translation = events.filter((e) => !["grammar", "start", "step", "end", "output", "read"].includes(e.ev));
        const pending = translation.findIndex((e) => e.ev === "emit" && e.pending);
        await page.locator("#replay .slider").fill(String(pending + 1));
        assert.match(await page.textContent("#replay .waiting"), /IFJ \? {2}the if's false exit/);
        assert.match(await page.textContent("#replay .rules"), /Zbtermu|ifStatement \(an if statement\)/);
        const dimmed = await page.locator("#listing .row.dimmed").count();
        assert.equal(dimmed, (await page.locator("#listing .row").count()) - translation[pending].at - 1);
        const patch = translation.findIndex((e) => e.ev === "patch");
        await page.locator("#replay .slider").fill(String(patch + 1));
        assert.equal(await page.locator("#replay svg.patch-arrow").count(), 1);
      },
    },
    {
      name: "the stack shows an address as the variable it addresses, its top first",
      src: "var a, b: integer;\nbegin\n  b := 5;\n  a := b + 1\nend.\n",
      async check(page) {
        const v = await press(page, "step", 4); // TA b, TC 5, ST, TA a
        assert.deepEqual(v.stack, [{ text: "@0 a", kind: "address" }]);
        const w = await press(page, "step", 2); // TA b, DR
        assert.deepEqual(w.stack, [
          { text: "@0 a", kind: "address" },
          { text: "5", kind: "integer" },
        ]);
        assert.equal(await page.textContent("#stepper .stack li.top"), "5");
      },
    },
    {
      name: "a read that found no number is flagged",
      src: "var a: integer;\nbegin\n  read(a)\nend.\n",
      input: "x",
      async check(page) {
        await press(page, "step", 2);
        assert.match(await page.textContent("#stepper .where"), /The read found no number/);
      },
    },
    {
      name: "UTF-8: the source's letters are printed as the native program prints them on a UTF-8 terminal",
      src: "begin writeln('Počet: ', 3, ' žluťoučký') end.\n",
      async check(page) {
        const v = await view(page);
        const file = path.join(work, "utf8.pas");
        fs.writeFileSync(file, "begin writeln('Počet: ', 3, ' žluťoučký') end.\n");
        assert.equal(v.output, execFileSync(NATIVE[32], ["utf8.pas"], { cwd: work }).toString("utf8"));
        assert.equal(v.output, "Počet: 3 žluťoučký\n");
      },
    },
    {
      name: "changing the width or the input marks the output stale; an edit back makes it current",
      src: "var a: integer;\nbegin read(a); writeln(a) end.\n",
      input: "4",
      async check(page) {
        await page.selectOption("#bits", "16");
        assert.equal((await view(page)).stale, true);
        await page.selectOption("#bits", "32");
        await page.fill("#input", "5");
        assert.equal((await view(page)).stale, true);
        await page.fill("#input", "4");
        assert.equal((await view(page)).stale, false);
      },
    },
    {
      name: "after a syntax error the next good run shows the run again",
      src: "begin writeln(1 +) end.\n",
      async check(page) {
        assert.equal(await page.getAttribute("#tab-translate", "aria-selected"), "true");
        await typeSource(page, "begin writeln(1) end.\n");
        await runPage(page);
        assert.equal(await page.getAttribute("#tab-run", "aria-selected"), "true");
      },
    },
    {
      name: "the step limit: the output so far, the page's own words to raise it, in the share link; no limit explicit",
      src: LOOPING,
      async check(page) {
        await page.fill("#max-steps", "5000");
        await page.dispatchEvent("#max-steps", "change");
        await runPage(page);
        const v = await view(page);
        assert.deepEqual([v.status, v.output], [3, "so far\n"]);
        const limit = await page.textContent("#limit");
        assert.match(limit, /raise "Step limit" above, or tick "no limit"/);
        assert.doesNotMatch(limit, /--max-steps/);
        await page.click("#share");
        assert.match(await page.inputValue("#share-link"), /max-steps=5000/);
        await page.fill("#max-steps", "");
        await page.dispatchEvent("#max-steps", "change");
        assert.equal(await page.inputValue("#max-steps"), "5000");
        await page.check("#no-limit");
        assert.equal(await page.isDisabled("#max-steps"), true);
      },
    },
    {
      name: "the step keys work with the slider focused; the tabs move with the arrow keys",
      src: NESTED,
      async check(page) {
        await page.focus("#stepper .slider");
        await page.keyboard.press("s");
        await page.keyboard.press("s");
        assert.equal((await view(page)).step, 2);
        await page.focus("#tab-run");
        await page.keyboard.press("ArrowRight");
        assert.equal(await page.getAttribute("#tab-translate", "aria-selected"), "true");
        assert.equal(await page.evaluate(() => document.activeElement.id), "tab-translate");
      },
    },
    {
      name: "a share link with a step that is no number opens at the start, without an error",
      hash: link({ src: "begin writeln(1) end.\n", step: "abc", replay: "-1" }),
      async check(page) {
        const v = await view(page);
        assert.deepEqual([v.step, v.output], [0, "1\n"]);
      },
    },
    {
      name: "a phone's width: one column, the panes as tabs, no horizontal scrolling, a usable editor",
      src: NESTED,
      viewport: { width: 390, height: 844 },
      async check(page) {
        const [scroll, editor] = await page.evaluate(() => [
          document.documentElement.scrollWidth,
          document.querySelector("#editor").getBoundingClientRect().width,
        ]);
        assert.ok(scroll <= 390, `scrollWidth ${scroll}`);
        assert.ok(editor > 300, `editor ${editor} wide`);
        await page.click("#pane-watch");
        assert.deepEqual([await page.isVisible("#editor"), await page.isVisible("#stepper .stack")], [false, true]);
      },
    },
    {
      name: "a wide screen: nothing cut off in the code store, no listing text running into its line label",
      src: "var a: integer;\nbegin\n  if a >= 0 then a := 1 else a := 2\nend.\n",
      viewport: { width: 1920, height: 1000 },
      async check(page) {
        const overlaps = await page.$$eval(
          "#listing .row",
          (rows) =>
            rows.filter(
              (r) =>
                r.querySelector(".note").getBoundingClientRect().right >
                r.querySelector(".line").getBoundingClientRect().left,
            ).length,
        );
        assert.equal(overlaps, 0);
        await page.click("#tab-translate");
        const events = await page.evaluate(() => window.pelunk.run({ source: window.pelunk.view().source }));
        const translation = events.events.filter((e) => !["pelunk", "grammar"].includes(e.ev) && !e.phase);
        await page.locator("#replay .slider").fill(String(translation.findIndex((e) => e.ev === "patch") + 1));
        const clipped = await page.$eval("#replay .code-box", (box) => box.scrollWidth > box.clientWidth);
        assert.equal(clipped, false);
      },
    },
    {
      name: "a laptop's screen: the source and the stack side by side",
      src: NESTED,
      viewport: { width: 1366, height: 768 },
      async check(page) {
        const box = (sel) => page.locator(sel).boundingBox();
        const [editor, stack] = [await box("#editor"), await box("#stepper .stack")];
        assert.ok(stack.x > editor.x + editor.width && stack.y < 768, JSON.stringify({ editor, stack }));
      },
    },
  ];

  for (const row of scenarios) {
    test(row.name, async () => {
      const page = await open(row.hash ?? (row.src !== undefined ? link({ src: row.src, in: row.input ?? "" }) : ""));
      if (row.viewport) await page.setViewportSize(row.viewport);
      await finished(page);
      await row.check(page);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // Nine writes of 250 characters a pass: gigabytes with no limit.
  const line250 = "'" + "x".repeat(248) + "'";
  const bigOutput = (passes) =>
    `var i: integer;\nbegin\n  for i := 1 to ${passes} do\n  begin\n` +
    `    ${Array(9).fill(`writeln(${line250})`).join(";\n    ")}\n  end\nend.\n`;
  // How long the page takes to answer a script, in milliseconds.
  const answer = async (page) => {
    const t = Date.now();
    await page.evaluate(() => window.pelunk.view().running);
    return Date.now() - t;
  };

  test("large output: the page keeps its last part, says what was cut, answers throughout, and stops within 100 ms", async () => {
    // A run that ends: its output's end as the native program's, the rest counted.
    const ends = bigOutput(20000);
    const page = await open(link({ src: ends }));
    await finished(page);
    const v = await view(page);
    const want = `${"x".repeat(248)}\n`.repeat(9 * 20000);
    assert.ok(v.output.length <= 2 << 20 && v.output.length > 1 << 20, `${v.output.length} characters shown`);
    assert.equal(v.outputCut + v.output.length, want.length);
    assert.equal(v.output, want.slice(-v.output.length));
    assert.match(await page.textContent("#output-cut"), /^[\d,]+ bytes of output came before and are not shown/);

    // A run with no limit: output arrives while it goes, the page answers, Stop ends it at once.
    await typeSource(page, bigOutput(2000000000));
    await page.check("#no-limit");
    await page.click("#run");
    let slowest = 0;
    for (let i = 0; i < 10; i++) {
      await page.waitForTimeout(200);
      slowest = Math.max(slowest, await answer(page));
    }
    assert.ok(slowest < 1000, `the page answered after ${slowest} ms`);
    const during = await view(page);
    assert.equal(during.running, true);
    assert.ok(during.output.length > 0 && during.output.length <= 2 << 20, `${during.output.length} shown`);
    const ms = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const t = performance.now();
          document.getElementById("stop").click();
          const check = () => (window.pelunk.view().running ? setTimeout(check, 1) : resolve(performance.now() - t));
          check();
        }),
    );
    assert.ok(ms < 100, `stopped after ${ms} ms`);
    const stopped = await view(page);
    assert.deepEqual([stopped.stopped, stopped.running], [true, false]);
    assert.ok(stopped.output.length <= 2 << 20 && stopped.outputCut > 0);
    assert.match(await page.textContent("#status"), /^Stopped/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a link or a reload with no step limit shows the program and does not run it", async () => {
    const page = await open(link({ src: LOOPING, "max-steps": "0" }));
    await page.waitForTimeout(500);
    let v = await view(page);
    assert.deepEqual([v.running, v.status, v.steps, v.output, v.source], [false, null, 0, "", LOOPING]);
    assert.match(await page.textContent("#limit"), /has not been run/);
    assert.equal(await page.isChecked("#no-limit"), true);
    // A page that ran, then set to no limit and reloaded: the address keeps the choice, and waits.
    await page.goto(site.url + link({ src: "begin writeln(5) end.\n" }));
    await page.waitForFunction(() => window.pelunk?.view().status === 0);
    await page.check("#no-limit");
    await page.waitForFunction(() => location.hash.includes("max-steps=0"));
    await page.reload();
    await page.waitForFunction(() => window.pelunk !== undefined);
    await page.waitForTimeout(500);
    v = await view(page);
    assert.deepEqual([v.running, v.status, v.output], [false, null, ""]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("while a run goes: its own output as it comes, its listing, stepping off until the record exists", async () => {
    const page = await open(link({ src: "begin writeln('older') end.\n" }));
    await finished(page);
    await page.evaluate(() => window.pelunk.step("into")); // the older run stepped: none of it stays
    await typeSource(page, LOOPING);
    await page.fill("#max-steps", "300000000");
    await page.dispatchEvent("#max-steps", "change");
    await page.click("#run");
    await page.waitForFunction(() => window.pelunk.view().output === "so far\n");
    const v = await view(page);
    assert.deepEqual([v.running, v.step, v.steps, v.line, v.span], [true, 0, 0, null, null]);
    const buttons = await page.$$eval("#stepper button", (b) => b.map((x) => x.disabled));
    assert.ok(buttons.length > 5 && buttons.every(Boolean), "every step button disabled");
    assert.match(await page.textContent("#stepper .where"), /^Running…/);
    assert.equal(
      await page.locator("#listing .row").count(),
      native(LOOPING, { args: ["--max-steps=10"] }).events.filter((e) => e.ev === "emit").length,
    );
    assert.equal(await page.locator("#editor .cm-next, #editor .cm-executed").count(), 0);
    await page.keyboard.press("Escape");
    await finished(page);
    assert.equal(await page.isDisabled("#stepper button[data-action=into]"), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("an edit hides the run's marks and marks the listing stale; a run brings them back", async () => {
    const page = await open(link({ src: NESTED }));
    await finished(page);
    await page.evaluate(() => window.pelunk.step("into"));
    assert.equal(await page.locator("#editor .cm-next").count(), 1);
    await page.click("#editor .cm-line >> nth=0");
    await page.keyboard.press("Home");
    await page.keyboard.insertText("{ a line above }\n");
    let v = await view(page);
    assert.deepEqual([v.stale, v.line, v.span], [true, null, null]);
    assert.equal(await page.locator("#editor .cm-next, #editor .cm-executed, #editor .cm-diagnostic").count(), 0);
    assert.equal(await page.getAttribute("#listing", "class"), "listing stale");
    assert.match(await page.textContent("#listing-note"), /has changed since this run/);
    assert.match(await page.textContent("#stepper .capped"), /has changed since this run/);
    assert.doesNotMatch(await page.textContent("#stepper .where"), /line/); // the old numbering not named
    await runPage(page);
    await page.evaluate(() => window.pelunk.step("into"));
    v = await view(page);
    assert.deepEqual([v.stale, v.line], [false, 5]);
    assert.equal(await page.textContent("#editor .cm-next"), "i");
    assert.equal(await page.isVisible("#listing-note"), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("an error at the end of the file marks the place after the last token; an empty source is marked whole", async () => {
    const source = "var x: integer;\nbegin\n  x := 1\nend\n";
    const page = await open(link({ src: source }));
    await finished(page);
    const v = await view(page);
    assert.deepEqual(v.span, [source.indexOf("end") + 3, source.indexOf("end") + 3]);
    assert.equal(await page.textContent("#diagnostic .where-line"), "end\n   ^");
    const [mark, end] = await page.evaluate(() => {
      const place = document.querySelector("#editor .cm-diagnostic").getBoundingClientRect();
      const words = [...document.querySelectorAll("#editor .cm-line")][3].getBoundingClientRect();
      return [place, words].map((r) => ({ top: r.top, left: r.left, right: r.right }));
    });
    assert.ok(Math.abs(mark.top - end.top) < 4 && mark.left > end.left, JSON.stringify({ mark, end }));
    await typeSource(page, "");
    await page.keyboard.press("Delete");
    await runPage(page);
    assert.match(await page.textContent("#diagnostic .message"), /prazdny soubor/);
    assert.equal((await page.locator("#editor .cm-diagnostic-line, #editor .cm-diagnostic").count()) > 0, true);
    assert.equal(await page.locator("#diagnostic .where-line").count(), 0);
    // A source of blank lines only: empty too, each of its lines marked.
    await typeSource(page, "\n\n");
    await runPage(page);
    assert.deepEqual((await view(page)).span, [0, 2]);
    assert.equal(await page.locator("#editor .cm-line.cm-diagnostic-line").count(), 3);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // The positions of a pane's slider at which a marked row is not inside its box, as
  // "selector position".
  const unseen = (page, pane, selectors) =>
    page.evaluate(
      ([pane, selectors]) => {
        const slider = document.querySelector(`${pane} .slider`);
        const bad = [];
        for (let r = 1; r <= Number(slider.max); r++) {
          slider.value = String(r);
          slider.dispatchEvent(new Event("input"));
          for (const selector of selectors) {
            const row = document.querySelector(selector);
            if (!row) continue;
            const box = row.closest(".box");
            const at = row.getBoundingClientRect();
            const top = box.querySelector("h3").getBoundingClientRect().bottom; // under the title
            const bottom = box.getBoundingClientRect().top + box.clientTop + box.clientHeight;
            if (at.top < top - 1 || (at.bottom > bottom + 1 && at.height < bottom - top)) bad.push(`${selector} ${r}`);
          }
        }
        return bad;
      },
      [pane, selectors],
    );

  test("the boxes keep the marked row in view; the replay's event line decodes Czech letters", async () => {
    const names = Array.from({ length: 20 }, (_, i) => `v${i}`);
    const assigns = `var ${names.join(", ")}: integer;\nbegin\n${names.map((v, i) => `  ${v} := ${i};\n`).join("")}end.\n`;
    const page = await open(link({ src: assigns }));
    await finished(page);
    assert.deepEqual(await unseen(page, "#stepper", ["#stepper .memory tr.written"]), []);
    const body = Array.from({ length: 6 }, (_, i) => `  if a > ${i} then a := a - 1 else a := a + 2;`).join("\n");
    const source = `var a: integer;\nbegin\n  writeln('Příliš');\n${body}\n  writeln(a)\nend.\n`;
    await typeSource(page, source);
    await runPage(page);
    await page.click("#tab-translate");
    const replayed = ["#replay .code-store .emitted", "#replay .code-store .patched", "#replay .rules li:last-child"];
    assert.deepEqual(await unseen(page, "#replay", replayed), []);
    const translation = native(source).events.filter((e) => e.ev !== "pelunk" && e.ev !== "grammar");
    const string = translation.findIndex((e) => e.ev === "token" && e.kind === "string");
    await page.locator("#replay .slider").fill(String(string + 1));
    assert.match(await page.textContent("#replay .where"), /token string 'Příliš' {2}line 3$/);
    // At a syntax error deep in the rules, the rule that failed is in view.
    await typeSource(page, "begin\n  if 1 < 2 then if 2 < 3 then if 3 < 4 then\n    writeln(1 + )\nend.\n");
    await runPage(page);
    assert.deepEqual(await unseen(page, "#replay", ["#replay .rules li:last-child"]), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a successful run's step line never takes the error colour", async () => {
    const page = await open(link({ src: NESTED }));
    await finished(page);
    for (const action of ["last", "first", "last"]) {
      await press(page, action);
      assert.equal(await page.$eval("#stepper .where", (e) => e.classList.contains("stopped")), false, action);
    }
    await page.close();
  });

  for (const viewport of [
    { width: 390, height: 844 },
    { width: 1366, height: 768 },
    { width: 1920, height: 1080 },
  ]) {
    test(`${viewport.width}x${viewport.height}: roles, names, live regions, and the layout a learner needs`, async () => {
      const page = await browser.context.newPage();
      page.errors = [];
      page.on("pageerror", (e) => page.errors.push(e.message));
      await page.setViewportSize(viewport);
      await page.goto(site.url + link({ src: "begin writeln(1) end.\n", "max-steps": "0" }));
      await page.waitForFunction(() => window.pelunk !== undefined);
      const phone = viewport.width < 700;
      // Before a run the listing says what will appear.
      if (phone) await page.click("#pane-listing");
      assert.match(await page.textContent("#listing"), /Run the program/);
      await page.goto(site.url + link({ src: NESTED + "{ and a syntax error }\nx" }));
      await page.waitForFunction(() => window.pelunk !== undefined);
      await finished(page);
      if (phone) await page.click("#pane-source");
      await typeSource(page, NESTED);
      await runPage(page);
      await page.evaluate(() => window.pelunk.toggleBreakpoint(7));
      await page.evaluate(() => window.pelunk.step("continue"));

      // The listing: a listbox of options, the one next to run chosen and announced.
      if (phone) await page.click("#pane-listing");
      const listbox = page.getByRole("listbox", { name: /^Listing/ });
      assert.equal(await listbox.count(), 1);
      const active = await listbox.getAttribute("aria-activedescendant");
      assert.match(await page.getAttribute(`#${active}`, "aria-label"), /^\d+: .*line 7, next$/);
      assert.equal(await page.getAttribute(`#${active}`, "aria-selected"), "true");
      assert.ok((await page.getByRole("option").count()) > 10);
      // Breakpoints: a toggle per line, with its state.
      if (phone) await page.click("#pane-source");
      assert.equal(
        await page.getByRole("checkbox", { name: "Breakpoint, line 7" }).getAttribute("aria-checked"),
        "true",
      );
      assert.equal(
        await page.getByRole("checkbox", { name: "Breakpoint, line 6" }).getAttribute("aria-checked"),
        "false",
      );
      const gutter = await page.locator("#editor .cm-bp-gutter").boundingBox();
      assert.ok(gutter.width >= 24, `the breakpoint gutter is ${gutter.width} px wide`);
      if (phone) {
        const toggle = await page.getByRole("checkbox", { name: "Breakpoint, line 6" }).boundingBox();
        assert.ok(toggle.width >= 24 && toggle.height >= 24, `a toggle of ${toggle.width}x${toggle.height} px`);
      }
      // The arrows are drawn for the eye only: the rows' notes say where they jump.
      assert.equal(await page.locator("#listing svg:not([aria-hidden=true])").count(), 0);
      // Buttons named by their words, their keys apart.
      if (phone) await page.click("#pane-watch");
      for (const [name, keys] of [
        ["Back", "A"],
        ["To cursor", "R"],
        ["Start", "Home"],
        ["Into", "N F11"],
        ["Over", "O F10"],
        ["Out", "U Shift+F11"],
        ["Continue", "C F5"],
        ["Run", "Control+Enter"],
        ["Stop", "Escape"],
      ]) {
        const button = page.getByRole("button", { name, exact: true });
        assert.equal(await button.count(), 1, name);
        assert.equal(await button.getAttribute("aria-keyshortcuts"), keys, name);
      }
      assert.equal(await page.getAttribute("#breakpoint", "aria-keyshortcuts"), "F9");
      for (const [name, key] of [
        ["Run, step by step", "1"],
        ["Translation replay", "2"],
      ])
        assert.equal(await page.getByRole("tab", { name, exact: true }).getAttribute("aria-keyshortcuts"), key);
      assert.equal(await page.getByRole("list", { name: "Stack (top first)" }).count(), 1);
      assert.equal(await page.getByRole("table", { name: "Memory" }).count(), 1);
      assert.equal(await page.getAttribute("#stepper .where", "aria-live"), "polite");
      // Switching panes with 2 and 1 keeps the focus on the page, on the chosen tab.
      await page.focus("#stepper button[data-action=into]");
      await page.keyboard.press("2");
      assert.equal(await page.evaluate(() => document.activeElement.id), "tab-translate");
      assert.equal(await page.getAttribute("#replay .where", "role"), "status");
      await page.keyboard.press("Shift+KeyK"); // the last event: the whole code, one row an item
      assert.ok((await page.getByRole("list", { name: "Code store" }).getByRole("listitem").count()) > 10);
      assert.equal(await page.getAttribute("#replay .where", "aria-live"), "polite");
      await page.focus("#replay button[data-action=next]");
      await page.keyboard.press("1");
      assert.equal(await page.evaluate(() => document.activeElement.id), "tab-run");

      // Layout: nothing wider than the screen on a phone, and the listing filling it; on a
      // laptop, listing text clear of its line labels, the output above the fold after a
      // diagnostic.
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(width <= viewport.width, `the page is ${width} px wide`);
      if (phone) {
        await page.click("#pane-listing");
        const list = await page.locator("#listing").boundingBox();
        assert.ok(list.y + list.height > viewport.height * 0.85, JSON.stringify(list));
      } else {
        const overlaps = await page.$$eval(
          "#listing .row",
          (rows) =>
            rows.filter((r) => {
              const line = r.querySelector(".line").getBoundingClientRect();
              return [".text", ".note"].some((c) => r.querySelector(c).getBoundingClientRect().right > line.left + 0.5);
            }).length,
        );
        assert.equal(overlaps, 0);
        await typeSource(page, "begin writeln(1 +) end.\n");
        await runPage(page);
        const output = await page.locator("#stdout").boundingBox();
        assert.ok(output.y + output.height <= viewport.height, JSON.stringify(output));
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("pelunk.html, opened from disk, runs as the served page", async () => {
    const page = await browser.context.newPage();
    page.errors = [];
    page.on("pageerror", (e) => page.errors.push(e.message));
    await page.goto("file://" + SINGLE);
    await page.waitForFunction(() => window.pelunk !== undefined);
    await page.selectOption("#examples", { label: "sum.pas" });
    await runPage(page);
    const source = fs.readFileSync(path.join(EXAMPLES, "sum.pas"), "latin1");
    const input = fs.readFileSync(path.join(EXAMPLES, "sum.in"), "latin1");
    assert.equal((await view(page)).output, native(source, { input }).stdout);
    assert.deepEqual(page.errors, []);
    // The served page opened from disk cannot start, and says so.
    await page.goto("file://" + path.join(SITE, "index.html"));
    assert.match(await page.textContent("#no-start"), /pelunk\.html/);
  });
});
