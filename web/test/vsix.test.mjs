// The VS Code extension as vsce packaged it: `vsce ls` of its folder lists the manifest, the
// grammar, the extension and both programs with the core's modules (nothing else to
// install), and the .vsix holds the same files; both programs run from that folder alone,
// with no npm packages beside them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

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

// The environment without NODE_PATH: only what the package holds.
const bare = () => {
  const env = { ...process.env };
  delete env.NODE_PATH;
  delete env.PELUNK_CORE;
  return env;
};

test("the package's programs run from its folder", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pelunk-vsix-"));
  try {
    const program = path.join(dir, "p.pas");
    fs.writeFileSync(program, "var i: integer;\nbegin\n  for i := 1 to 2 do\n    writeln(i * 21)\nend.\n");
    // The language server: a broken text's diagnostic.
    const server = spawn(process.execPath, [path.join(folder, "dist/pelunk-lsp.mjs"), "--stdio"], { env: bare() });
    const frame = (m) => {
      const text = JSON.stringify({ jsonrpc: "2.0", ...m });
      server.stdin.write(`Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`);
    };
    let received = "";
    const diagnostics = new Promise((resolve) =>
      server.stdout.on("data", (d) => {
        received += d;
        const m = /"method":"textDocument\/publishDiagnostics".*?"message":"([^"]*)"/.exec(received);
        if (m) resolve(m[1]);
      }),
    );
    frame({ id: 1, method: "initialize", params: { processId: null, rootUri: null, capabilities: {} } });
    frame({ method: "initialized", params: {} });
    const text = "var i: integer;\nbegin\n  i := \nend.\n";
    frame({
      method: "textDocument/didOpen",
      params: { textDocument: { uri: "file:///p.pas", languageId: "pelunk", version: 1, text } },
    });
    assert.equal(await diagnostics, "chyba v syntaxy (radek 4)");
    server.kill();
    // The debug adapter, to the program's end.
    const { DebugClient } = createRequire(import.meta.url)("@vscode/debugadapter-testsupport");
    const dc = new DebugClient(process.execPath, path.join(folder, "dist/pelunk-dap.mjs"), "pelunk", { env: bare() });
    await dc.start();
    try {
      await Promise.all([
        dc.configurationSequence(),
        dc.launch({ program }),
        dc.assertOutput("stdout", "21\n42\n"),
        dc.waitForEvent("terminated"),
      ]);
    } finally {
      await dc.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
