// The page's first load, and stepping through a run of a million recorded steps, in
// Chromium (web/test/browser.mjs) from a local server.
//   node bench/web/page.mjs build/web/site
import path from "node:path";
import { launch } from "../../web/test/browser.mjs";
import { serve } from "../../web/test/serve.mjs";

const root = path.resolve(process.argv[2] ?? "build/web/site");
const site = await serve(root);
const { context, close } = await launch();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const MB = (n) => (n / 1e6).toFixed(3);

// First load: every file the page fetches, and the time until the editor is there and the
// core compiled (window.pelunk.ready), measured from the navigation's start. Cold: a fresh
// page each time, the browser's cache off.
const loads = [];
let bytes = 0;
for (let i = 0; i < 5; i++) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  site.served.length = 0;
  await page.goto(site.url);
  loads.push(await page.evaluate(() => window.pelunk.ready.then(() => performance.now())));
  bytes = site.served.reduce((sum, f) => sum + f.bytes, 0);
  if (i === 0) console.log("files fetched:", site.served.map((f) => `${f.path} ${f.bytes}`).join(", "));
  await page.close();
}
console.log(`first load: ${MB(bytes)} MB uncompressed; ready after ${median(loads).toFixed(0)} ms (median of 5)`);

// A run of 1.3 million steps: the first million recorded.
const source = "var i, s: integer;\nbegin\n  s := 0;\n  for i := 1 to 100000 do\n    s := s + i\nend.\n";
const page = await context.newPage();
const t0 = Date.now();
await page.goto(site.url + "#" + new URLSearchParams({ src: source })); // a share link runs at once
await page.waitForFunction(() => document.getElementById("status").dataset.status !== "", null, { timeout: 120000 });
const ran = Date.now() - t0;
const where = await page.textContent("#stepper .where");
const limit = await page.textContent("#limit");
// The page's heap after it, with the buffers of its typed arrays (held outside the heap),
// after a garbage collection.
const cdp = await context.newCDPSession(page);
await cdp.send("HeapProfiler.collectGarbage");
const usage = await cdp.send("Runtime.getHeapUsage");
console.log(`run of 1.3e6 steps: recorded and shown after ${ran} ms; ${where.trim()}; ${limit}`);
console.log(
  `page heap after it: ${MB(usage.usedSize)} MB, with array buffers ${MB(usage.usedSize + (usage.backingStorageSize ?? 0))} MB`,
);

// Each action as the buttons do it, timed inside the page up to the end of its drawing.
const timed = (expr, n) =>
  page.evaluate(
    ({ expr, n }) => {
      const times = [];
      for (let i = 0; i < n; i++) {
        const t = performance.now();
        new Function("i", expr)(i);
        document.body.offsetHeight; // layout included
        times.push(performance.now() - t);
      }
      times.sort((a, b) => a - b);
      return { median: times[Math.floor(n / 2)], worst: times[n - 1] };
    },
    { expr, n },
  );
const show = (name, t) => console.log(`${name}: median ${t.median.toFixed(2)} ms, worst ${t.worst.toFixed(2)} ms`);
await page.click("#stepper button[data-action=first]");
show("Step (x300)", await timed('document.querySelector("#stepper [data-action=step]").click()', 300));
show("Step back (x300)", await timed('document.querySelector("#stepper [data-action=back]").click()', 300));
show(
  "slider to a random step (x300)",
  await timed(
    'const s = document.querySelector("#stepper .slider"); s.value = String(Math.floor(Math.random() * 1000000)); s.dispatchEvent(new Event("input"))',
    300,
  ),
);
await page.click("#stepper button[data-action=first]");
await page.click("#stepper button[data-action=over]"); // over "s := 0"
show("Step over the for loop (to the end of the record)", await timed('document.querySelector("#stepper [data-action=over]").click()', 1));
console.log(`  now at: ${(await page.textContent("#stepper .where")).trim()}`);
show("to the end", await timed('document.querySelector("#stepper [data-action=last]").click()', 3));
await page.click("#tab-translate");
show("replay: next event (x300)", await timed('document.querySelector("#replay [data-action=next]").click()', 300));
await close();
await site.close();
