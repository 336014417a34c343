// Builds the page: bundles src/main.js and src/worker.js with esbuild, and writes them with
// index.html, style.css, the core's browser modules and the examples into one folder; and
// the same page as one file that opens from disk, offline (scripts, styles, the worker and
// both modules inlined), beside that folder.
//   node build.mjs [--out DIR] [--core DIR] [--examples DIR] [--single FILE]
// By default: ../build/web/site and ../build/web/pelunk.html from the modules in
// ../build/web/core (the web preset's).
// The npm packages are in the folder NODE_PATH names (web/CMakeLists.txt installs them there).
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const { build } = createRequire(import.meta.url)("esbuild");
const nodePaths = (process.env.NODE_PATH ?? "").split(path.delimiter).filter(Boolean);

const here = path.dirname(fileURLToPath(import.meta.url));
const arg = (name, otherwise) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 && i + 1 < process.argv.length ? path.resolve(process.argv[i + 1]) : path.join(here, otherwise);
};
const out = arg("out", "../build/web/site");
const coreDir = arg("core", "../build/web/core");
const examplesDir = arg("examples", "../examples");
const single = arg("single", path.relative(here, path.join(out, "../pelunk.html")));

// The examples, each with its standard input when it has one, as UTF-8 text (the page gives
// the core its text as UTF-8).
const text = (file) => fs.readFileSync(file).toString("utf8");
const examples = fs
  .readdirSync(examplesDir)
  .filter((f) => f.endsWith(".pas"))
  .sort()
  .map((f) => {
    const stem = path.join(examplesDir, f.slice(0, -4));
    return { name: f, source: text(stem + ".pas"), input: fs.existsSync(stem + ".in") ? text(stem + ".in") : "" };
  });

const examplesPlugin = {
  name: "examples",
  setup(b) {
    b.onResolve({ filter: /^examples$/ }, () => ({ path: "examples", namespace: "examples" }));
    b.onLoad({ filter: /.*/, namespace: "examples" }, () => ({ contents: JSON.stringify(examples), loader: "json" }));
  },
};

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(path.join(out, "core"), { recursive: true });
await build({
  entryPoints: { app: path.join(here, "src/main.js"), worker: path.join(here, "src/worker.js") },
  bundle: true,
  format: "esm",
  minify: true,
  target: "es2022",
  outdir: out,
  plugins: [examplesPlugin],
  nodePaths,
  logLevel: "warning",
});
for (const f of ["index.html", "style.css"]) fs.copyFileSync(path.join(here, f), path.join(out, f));
for (const bits of [32, 16])
  for (const ext of ["mjs", "wasm"])
    fs.copyFileSync(path.join(coreDir, `pelunk${bits}-web.${ext}`), path.join(out, "core", `pelunk${bits}-web.${ext}`));

// The one file: each script's text inside its element, where "</script" and "<!--" would end
// or change the element (inside the scripts' strings and regular expressions "<\/" and
// "<\!" mean the same).
const inline = (text) => text.replace(/<\/script/gi, "<\\/script").replace(/<!--/g, "<\\!--");
const read = (file) => fs.readFileSync(path.join(out, file), "utf8");
// The worker there is a classic one (a page from disk may not start a module worker), with
// each module's glue inside it as a function that gives its factory.
const modules = [32, 16]
  .map((bits) => {
    const glue = read(`core/pelunk${bits}-web.mjs`)
      .replaceAll("import.meta.url", "self.location.href")
      .replace(/export default (\w+);?/, "return $1;");
    const wasm = fs.readFileSync(path.join(out, `core/pelunk${bits}-web.wasm`)).toString("base64");
    return `${bits}: { factory: (() => {\n${glue}\n})(), wasm: Uint8Array.from(atob("${wasm}"), (c) => c.charCodeAt(0)) }`;
  })
  .join(",\n");
const classicWorker = await build({
  entryPoints: [path.join(here, "src/worker.js")],
  bundle: true,
  format: "iife",
  minify: true,
  target: "es2022",
  write: false,
  define: { "import.meta.url": "self.location.href" },
  nodePaths,
  logLevel: "warning",
});
const workerText = `self.PELUNK_CORE = {\n${modules}\n};\n${classicWorker.outputFiles[0].text}`;
let html = read("index.html");
const replaceOnce = (what, by) => {
  if (!html.includes(what)) throw new Error(`index.html has no ${what}`);
  html = html.replace(what, () => by);
};
replaceOnce('<link rel="stylesheet" href="style.css">', `<style>\n${read("style.css")}</style>`);
replaceOnce(
  '<script type="module" src="app.js"></script>',
  `<script type="text/x-worker" id="pelunk-worker">${inline(workerText)}</script>\n` +
    `<script type="module">${inline(read("app.js"))}</script>`,
);
fs.writeFileSync(single, html);
