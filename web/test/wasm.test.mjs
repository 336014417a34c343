// The WebAssembly engine (vm/wasm/) against the plain loop, both under Node, at both widths:
// the generated programs of the differential test (the same generator and seeds, written by
// pelunk-corpus), programs aimed at the analysis (bounds read and made, hoistable integers,
// copied from tests/differential_test.cpp) and at what WebAssembly leaves open (which NaN,
// infinities, zero divisors reached late, 2^24 and the 16-bit wrap). Output, diagnostics on
// standard error and exit status must be the same; each run says (PELUNK_WASM_EXPLAIN)
// whether the module ran, and most must have. The programs aimed at the analysis (fact, read
// and chain programs) come from pelunk-corpus too, with the differential test's seeds.
//   PELUNK_RUNNER: build/web/pelunk.mjs; PELUNK_CORPUS: pelunk-corpus; PELUNK_CASES: seeds a width
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

const runner = process.env.PELUNK_RUNNER;
const cases = Number(process.env.PELUNK_CASES ?? 300);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-wasm-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

// One run of the Node runner: its output, standard error and status.
function run(bits, engine, source, input) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [runner, "--bits", String(bits), `--engine=${engine}`, source], {
      env: { ...process.env, PELUNK_WASM_EXPLAIN: "1" },
      stdio: [fs.openSync(input, "r"), "pipe", "pipe"],
    });
    const out = [];
    const err = [];
    child.stdout.on("data", (d) => out.push(d));
    child.stderr.on("data", (d) => err.push(d));
    child.on("close", (status) => resolve({ out: Buffer.concat(out), err: Buffer.concat(err).toString(), status }));
  });
}

// The lines the engine writes of itself, apart from the program's own standard error.
const explained = (r) => r.err.split("\n").filter((l) => l.startsWith("wasm: "));
const own = (r) =>
  r.err
    .split("\n")
    .filter((l) => !l.startsWith("wasm: "))
    .join("\n");

// Runs every case both ways, six at a time; returns how many ran in the module.
async function compare(bits, list) {
  let compiled = 0;
  let next = 0;
  const failures = [];
  async function worker() {
    while (next < list.length) {
      const c = list[next++];
      const [plain, wasm] = await Promise.all([
        run(bits, "interp", c.source, c.input),
        run(bits, "wasm", c.source, c.input),
      ]);
      const notes = explained(wasm);
      assert.ok(!notes.some((l) => l.includes("refused")), `${c.what}: the host refused the module`);
      if (notes.some((l) => l.includes("the host compiled it"))) ++compiled;
      if (!plain.out.equals(wasm.out) || plain.status !== wasm.status || own(plain) !== own(wasm))
        failures.push(
          `${c.what} (${bits} bits): plain ${plain.status} ${JSON.stringify(plain.out.toString())} ` +
            `${JSON.stringify(own(plain))}, wasm ${wasm.status} ${JSON.stringify(wasm.out.toString())} ` +
            `${JSON.stringify(own(wasm))}\n${fs.readFileSync(c.source, "utf8")}\ninput: ${fs.readFileSync(c.input, "utf8")}`,
        );
    }
  }
  await Promise.all(Array.from({ length: 6 }, worker));
  assert.deepEqual(failures.slice(0, 3), []);
  return compiled;
}

// Each body between head and "end.", on each of its inputs, as cases in dir named name.
function bodies(dir, name, head, table) {
  const list = [];
  table.forEach(([body, inputs], b) =>
    inputs.forEach((input, k) => {
      const stem = path.join(dir, `${name}${list.length}`);
      fs.writeFileSync(`${stem}.pas`, `${head}${body}\nend.\n`);
      fs.writeFileSync(`${stem}.in`, `${input}\n`);
      list.push({ source: `${stem}.pas`, input: `${stem}.in`, what: `body ${b} input ${k}: ${body}` });
    }),
  );
  return list;
}

const boundHead = "var n, m, i, j, a, b, c: integer;\n    x: real;\nbegin\na := 0; b := 0; c := 0;\n";
const bounds = [
  ["read(n); for i := 1 to 3 do a := n * 100 + i; writeln(a)", ["131072", "131073", "16777215", "2147483647", "abc"]],
  ["read(n, m); for i := 1 to 3 do a := n * m + i; writeln(a)", ["2048 2048", "4097 4099", "-4097 4099", "16385 3"]],
  ["for i := 1 to 4 do begin read(n); for j := 1 to 3 do a := n * 50 + j; writeln(a) end", ["1 2 400000 5", "7 abc"]],
  [
    "read(n, m); for i := 1 to n do begin for j := m - 2 to m do a := i * m + j; read(m) end; writeln(a, ' ', m)",
    ["3 5 7 9", "3 2049 4099 4097", "2 16777215 1"],
  ],
  ["read(n); a := n - 3; for i := a to n do b := i + 16777000; writeln(b)", ["16777214", "16777215", "-16777215"]],
  ["read(n); a := 16777200; for i := 1 to n do a := a + 1; writeln(a)", ["13", "16", "17", "40"]],
  ["read(n); a := 4090; for i := 1 to n do begin b := a * (4090 + i); writeln(b) end", ["3", "6", "8"]],
  ["read(n); c := 2147483000; for i := 1 to 3 do begin b := c; c := c - n * i end; writeln(b, ' ', c)", ["1", "0"]],
  ["read(n); for i := 16777210 - n to 16777215 do a := a + i; writeln(a, ' ', i)", ["0", "3", "-5"]],
  ["read(n); m := 16777205 + n; for i := m downto m - 30 do b := i; writeln(b)", ["0", "5", "-40"]],
  [
    "read(n, m); for b := 0 to 9 do for i := 1 to 3 do begin a := a + m; c := b * n + a; writeln(c) end",
    ["131072 550000", "5 7", "1048577 1"],
  ],
  [
    "read(n); for b := 1 to 3 do begin n := n + 16777000; for i := 1 to 3 do begin x := n / i; " +
      "if n < x * i then writeln(x) else writeln(n - i) end end",
    ["3", "-16777000", "2147483000"],
  ],
  ["read(n); for i := 1 to 20 do begin n := n + n; writeln(n) end", ["1", "3", "16777215", "-7"]],
  ["read(n); for i := 1 to 5 do begin n := n * 300 + 7; writeln(n) end", ["1", "32767", "-5"]],
  [
    "read(n, m); if n < m then writeln(1) else writeln(0); if n = m then writeln(2); if n >= 16777216 then writeln(3)",
    ["16777217 16777216", "2147483647 2147483646", "-32768 32767"],
  ],
];

const realHead = "var i, n: integer;\n    x, y, w: real;\nbegin\n";
const reals = [
  [
    "read(x, y); writeln(x - y, ' ', y - x, ' ', x * 0, ' ', 0 * y, ' ', x / y)",
    ["1e39 1e39", "1e39 -1e39", "0 0", "1 2"],
  ],
  ["x := 0e999; y := -x; writeln(x + 1, y + 1, 1 + y, x + y, y + x, -x * y, y / x, x - y)", [""]],
  [
    "read(n); x := 1; for i := 1 to n do x := x * 10; writeln(x - x, ' ', x * 0, ' ', 0 - x + x, ' ', x / x)",
    ["30", "40"],
  ],
  ["read(n); for i := n downto 0 do begin x := 1 / i; writeln(x) end", ["3", "0"]],
  ["read(n); for i := n downto 0 do begin x := i; x := 2 / x; writeln(x) end", ["2"]],
  ["read(n); x := 0; for i := 1 to n do x := x + 1e38; w := x / x; writeln(x, ' ', w, ' ', -w)", ["2", "5"]],
  [
    "x := 0e999; if x < 1 then writeln(1) else writeln(2); if x <> x then writeln(3); if x = x then writeln(4); " +
      "if 1 >= x then writeln(5); read(y); if y <= x then writeln(6) else writeln(7)",
    ["1", "abc"],
  ],
  ["read(x, n); for i := 1 to n do begin x := x * x - x; writeln(x) end", ["3 12", "-1e20 3", "1e39 2"]],
];

for (const bits of [32, 16]) {
  test(`the module runs the generated programs as the plain loop does, ${bits} bits`, async (t) => {
    const dir = path.join(work, `gen${bits}`);
    fs.mkdirSync(dir);
    const made = spawnSync(process.env.PELUNK_CORPUS, [dir, String(bits), "1", String(cases)]);
    assert.equal(made.status, 0, made.stderr.toString());
    const list = Array.from({ length: cases }, (_, k) => ({
      source: path.join(dir, `${k + 1}.pas`),
      input: path.join(dir, `${k + 1}.in`),
      what: `seed ${k + 1}`,
    }));
    // Most generated programs translate, decode and compile, or the comparison says little.
    const compiled = await compare(bits, list);
    t.diagnostic(`${compiled} of ${cases} ran in the module`);
    assert.ok(compiled > cases / 3);
  });

  // The generated programs of the differential test aimed at the analysis: its fact programs,
  // those reading in their loops near the bounds, and the chains of infinities met at joins.
  test(`the module runs the programs aimed at the analysis as the plain loop does, ${bits} bits`, async () => {
    const list = [];
    for (const [kind, count] of [
      ["fact", Math.ceil(cases / 2)],
      ["read", Math.ceil(cases / 2)],
      ["chain", Math.ceil(cases / 2)],
    ]) {
      const dir = path.join(work, `${kind}${bits}`);
      fs.mkdirSync(dir);
      const made = spawnSync(process.env.PELUNK_CORPUS, [dir, String(bits), "1", String(count), kind]);
      assert.equal(made.status, 0, made.stderr.toString());
      for (let k = 1; k <= count; ++k)
        list.push({ source: path.join(dir, `${k}.pas`), input: path.join(dir, `${k}.in`), what: `${kind} seed ${k}` });
    }
    await compare(bits, list);
  });

  test(`the module keeps the analysis' bounds and the NaN rule as the plain loop does, ${bits} bits`, async () => {
    const dir = path.join(work, `facts${bits}`);
    fs.mkdirSync(dir);
    const list = [...bodies(dir, "bounds", boundHead, bounds), ...bodies(dir, "reals", realHead, reals)];
    assert.equal(await compare(bits, list), list.length);
  });
}

test("--version names the engine", () => {
  const r = spawnSync(process.execPath, [runner, "--version"]);
  assert.match(r.stdout.toString(), /engines: interp, fast, wasm\)/);
});
