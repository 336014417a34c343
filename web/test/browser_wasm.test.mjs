// The page's unrecorded run in Chromium: the compute programs of bench/ run by the
// WebAssembly engine (vm/wasm/) inside the page's worker, against the plain loop there, at
// both widths; the engine must say it ran the module.
//   PELUNK_SITE: the built site/ folder; PELUNK_BENCH: the folder of the compute programs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch } from "./browser.mjs";
import { serve } from "./serve.mjs";

let site;
let browser;
before(async () => {
  site = await serve(process.env.PELUNK_SITE);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

const programs = [
  ["loops.pas", "300"],
  ["series.pas", "2000"],
  ["primes.pas", "30000"],
];

test("the unrecorded run gives what the plain loop gives, from the module", async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(site.url);
  await page.waitForFunction(() => window.pelunk !== undefined);
  await page.evaluate(() => window.pelunk.ready);
  for (const bits of [32, 16])
    for (const [name, input] of programs) {
      const source = fs.readFileSync(path.join(process.env.PELUNK_BENCH, name), "latin1");
      const run = (engine) =>
        page.evaluate((request) => window.pelunk.run(request), {
          source,
          input: `${input}\n`,
          bits,
          args: [`--engine=${engine}`],
          record: false,
          env: { PELUNK_WASM_EXPLAIN: "1" },
        });
      const plain = await run("interp");
      const wasm = await run("wasm");
      assert.equal(wasm.stdout, plain.stdout, `${name}, ${bits} bits`);
      assert.equal(wasm.status, plain.status);
      assert.match(wasm.stderr, /wasm: the host compiled it/, `${name}, ${bits} bits`);
      assert.doesNotMatch(plain.stderr, /wasm:/);
    }
  assert.deepEqual(errors, []);
});
