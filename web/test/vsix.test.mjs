// The VS Code extension as vsce packaged it: `vsce ls` of its folder lists the manifest, the
// grammar, the extension and both programs with the core's modules (nothing else to
// install), and the .vsix holds the same files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";

const folder = process.env.PELUNK_VSCODE;
const vsix = process.env.PELUNK_VSIX;
const files = [
  "package.json",
  "language-configuration.json",
  "syntaxes/pelunk.tmLanguage.json",
  "dist/extension.js",
  "dist/pelunk-lsp.mjs",
  "dist/pelunk-dap.mjs",
  "core/pelunk32-web.mjs",
  "core/pelunk32-web.wasm",
  "core/pelunk16-web.mjs",
  "core/pelunk16-web.wasm",
];

test("vsce ls and the .vsix", () => {
  const listed = execFileSync(process.execPath, [process.env.PELUNK_VSCE, "ls", "--no-dependencies"], {
    cwd: folder,
    encoding: "utf8",
  })
    .split("\n")
    .map((l) => l.trim())
    .filter(Boolean);
  for (const f of files) assert.ok(listed.includes(f), `${f} in ${listed.join(", ")}`);
  assert.ok(!listed.includes("extension.js"), "the bundle, not the source");
  // A zip names its files as they are: each under extension/.
  const zip = fs.readFileSync(vsix).toString("latin1");
  assert.ok(zip.startsWith("PK"));
  for (const f of files) assert.ok(zip.includes(`extension/${f}`), `${f} in the .vsix`);
  const manifest = JSON.parse(fs.readFileSync(`${folder}/package.json`, "utf8"));
  assert.equal(manifest.contributes.debuggers[0].type, "pelunk");
  assert.deepEqual(manifest.contributes.languages[0].extensions, [".pas"]);
});
