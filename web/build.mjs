// Builds the page: bundles src/main.js and src/worker.js with esbuild, and writes them with
// index.html, style.css, the core's browser modules and the examples into one folder.
//   node build.mjs [--out DIR] [--core DIR] [--examples DIR]
// By default: ../build/web/site from the modules in ../build/web/core (the web preset's).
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

// The examples, each with its standard input when it has one; the source bytes are Latin-1.
const latin1 = (file) => fs.readFileSync(file).toString("latin1");
const examples = fs
  .readdirSync(examplesDir)
  .filter((f) => f.endsWith(".pas"))
  .sort()
  .map((f) => {
    const stem = path.join(examplesDir, f.slice(0, -4));
    return { name: f, source: latin1(stem + ".pas"), input: fs.existsSync(stem + ".in") ? latin1(stem + ".in") : "" };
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
