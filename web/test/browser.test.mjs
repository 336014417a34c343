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
    assert.equal(await page.textContent("#diagnostic"), message);
    assert.equal(await page.textContent("#stdout"), expected.stdout);
    assert.match(await page.textContent("#status"), /^exit status 1 /);
    const line = Number(/\(radek (\d+)\)/.exec(message)[1]);
    const marked = await page.$$eval("#editor .cm-line", (lines) =>
      lines.flatMap((l, i) => (l.classList.contains("cm-diagnostic") ? [i + 1] : [])),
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
    assert.deepEqual(await page.$$eval("#replay .rules li", (li) => li.map((x) => x.textContent)), rules);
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
      stack: await page.$$eval("#stepper .stack li:not(.empty)", (li) => li.map((x) => x.textContent)),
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
    // block to its end, the for loop whole: the last step within each one's code.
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
    assert.deepEqual(stops, topLevel.map(lastIn));
    const lineOf = new Map(expected.events.filter((e) => e.ev === "emit").map((e) => [e.at, e.line]));
    const stepLines = stepAt.map((a) => lineOf.get(a));

    // A breakpoint on the body's line: each run to it lands on the next pass through it.
    await page.click("#stepper button[data-action=first]");
    const line10 = await page.locator("#editor .cm-line >> nth=9").boundingBox();
    const gutter = await page.locator("#editor .cm-bp-gutter").boundingBox();
    await page.mouse.click(gutter.x + gutter.width / 2, line10.y + line10.height / 2);
    assert.equal(await page.locator("#editor .bp-dot").count(), 1);
    const passes = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press("c");
      passes.push(Number(/^Step (\d+)/.exec(await page.textContent("#stepper .where"))[1]));
    }
    // The line's code starts with the loop's test (the head that the loop jumps back to).
    const head = expected.events.find((e) => e.ev === "emit" && e.line === 10).at;
    const entries = stepAt.flatMap((a, i) => (a === head ? [i + 1] : []));
    assert.ok(entries.length >= 4 && stepLines[entries[0] - 2] !== 10);
    assert.deepEqual(passes, entries.slice(0, 3));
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
    const translation = native(source, { input: "1 2" }).events.slice(1);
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
    const emits = native(source).events.filter((e) => e.ev === "emit");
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
    await page.fill("#max-steps", "0");
    await page.dispatchEvent("#max-steps", "change");
    await page.click("#run");
    await page.waitForTimeout(300);
    assert.equal(await page.textContent("#status"), "Running…");
    await page.keyboard.press("Escape");
    await finished(page);
    assert.match(await page.textContent("#status"), /^Stopped/);

    // A fresh core after the stop, guarded by the step limit this time.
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
});
