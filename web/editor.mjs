// Builds the editor programs: bundles lsp/server.mjs and dap/main.mjs with their npm packages
// into one file each (pelunk-lsp.mjs, pelunk-dap.mjs in --out), which read the core's modules
// from core/ beside that folder; with --vsix, the VS Code extension of editor/vscode too.
//   node editor.mjs --out DIR [--vsix DIR --core DIR] [--version VERSION]
// --vsix lays out the extension's folder for vsce: its manifest and files from editor/vscode,
// dist/ (the extension, bundled, and both programs) and core/ (the modules of --core).
// The npm packages are in the folder NODE_PATH names (web/CMakeLists.txt installs them there).
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const { build } = createRequire(import.meta.url)("esbuild");
const nodePaths = (process.env.NODE_PATH ?? "").split(path.delimiter).filter(Boolean);
const here = path.dirname(fileURLToPath(import.meta.url));
const word = (name) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : null;
};
const arg = (name) => (word(name) === null ? null : path.resolve(word(name)));
const out = arg("out") ?? path.join(here, "../build/web/editor");

// The packages are CommonJS: in an ES module bundle their require of Node's own modules
// needs a require.
const banner = {
  js: 'import { createRequire as pelunkRequire } from "node:module"; const require = pelunkRequire(import.meta.url);',
};

for (const [entry, name] of [
  ["lsp/server.mjs", "pelunk-lsp.mjs"],
  ["dap/main.mjs", "pelunk-dap.mjs"],
])
  await build({
    entryPoints: [path.join(here, entry)],
    outfile: path.join(out, name),
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node18",
    // Minified: the server's source text is kept by Node as long as it runs.
    minify: true,
    banner,
    define: { PELUNK_VERSION: JSON.stringify(word("version") ?? "") },
    nodePaths,
    logLevel: "warning",
  });

const vsix = arg("vsix");
if (vsix) {
  const extension = path.join(here, "../editor/vscode");
  fs.rmSync(vsix, { recursive: true, force: true });
  fs.cpSync(extension, vsix, { recursive: true, filter: (f) => path.basename(f) !== "extension.js" });
  await build({
    entryPoints: [path.join(extension, "extension.js")],
    outfile: path.join(vsix, "dist/extension.js"),
    bundle: true,
    platform: "node",
    format: "cjs",
    target: "node18",
    external: ["vscode"],
    nodePaths,
    logLevel: "warning",
  });
  for (const name of ["pelunk-lsp.mjs", "pelunk-dap.mjs"])
    fs.copyFileSync(path.join(out, name), path.join(vsix, "dist", name));
  const core = arg("core");
  fs.mkdirSync(path.join(vsix, "core"));
  for (const bits of [32, 16])
    for (const suffix of ["mjs", "wasm"])
      fs.copyFileSync(
        path.join(core, `pelunk${bits}-web.${suffix}`),
        path.join(vsix, "core", `pelunk${bits}-web.${suffix}`),
      );
}
