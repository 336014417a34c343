// pelunk-lsp's goal: the diagnostics of a program that fills the code store (bench/full.pas,
// 499 instructions) within 15 ms of a change, hover within 5 ms, the server's memory under
// 60 MB. Speaks the protocol to the server over its standard streams, as an editor would.
//   node bench/editor/lsp.mjs [build/web/pelunk-lsp]    (after cmake --workflow --preset web)
// Each change alternates a broken and a sound text (one token replaced), so that every
// change is translated anew and half the diagnostics are one error, half none.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const server = path.resolve(process.argv[2] ?? path.join(here, "../../build/web/pelunk-lsp"));
const sound = fs.readFileSync(path.join(here, "../full.pas"), "utf8");
const at = sound.indexOf("b := b;");
const broken = sound.slice(0, at) + "b := ;" + sound.slice(at + "b := b;".length);
const CHANGES = 200;
const HOVERS = 500;

const child = spawn(server, ["--stdio"], { stdio: ["pipe", "pipe", "inherit"] });
let buffer = Buffer.alloc(0);
let serial = 0;
const answers = new Map();
let onDiagnostics = null;
child.stdout.on("data", (data) => {
  buffer = Buffer.concat([buffer, data]);
  for (;;) {
    const head = buffer.indexOf("\r\n\r\n");
    if (head < 0) return;
    const length = Number(/Content-Length: (\d+)/i.exec(buffer.subarray(0, head).toString())[1]);
    if (buffer.length < head + 4 + length) return;
    const message = JSON.parse(buffer.subarray(head + 4, head + 4 + length).toString());
    buffer = buffer.subarray(head + 4 + length);
    if (message.method === "textDocument/publishDiagnostics") onDiagnostics?.(message.params);
    else if (message.method) send({ jsonrpc: "2.0", id: message.id, result: null });
    else answers.get(message.id)?.(message.result);
  }
});
function send(message) {
  const text = JSON.stringify(message);
  child.stdin.write(`Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`);
}
const request = (method, params) =>
  new Promise((resolve) => {
    const id = ++serial;
    answers.set(id, resolve);
    send({ jsonrpc: "2.0", id, method, params });
  });
const notify = (method, params) => send({ jsonrpc: "2.0", method, params });
const diagnostics = (version) =>
  new Promise((resolve) => {
    onDiagnostics = (p) => p.version === version && resolve(p.diagnostics);
  });

const uri = "file:///bench/full.pas";
await request("initialize", { processId: process.pid, rootUri: null, capabilities: {} });
notify("initialized", {});
let version = 1;
let first = diagnostics(version);
notify("textDocument/didOpen", { textDocument: { uri, languageId: "pascal", version, text: sound } });
await first;

const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
const p95 = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
const worst = (xs) => Math.max(...xs);
const changes = [];
for (let i = 0; i < CHANGES; i++) {
  const text = i % 2 ? sound : broken;
  const done = diagnostics(++version);
  const start = performance.now();
  notify("textDocument/didChange", { textDocument: { uri, version }, contentChanges: [{ text }] });
  const got = await done;
  changes.push(performance.now() - start);
  if (got.length !== (i % 2 ? 0 : 1)) throw new Error(`change ${i}: ${JSON.stringify(got)}`);
}
// Hover over the statements of the sound text, line by line.
const lines = sound.split("\n");
const hovers = [];
for (let i = 0; i < HOVERS; i++) {
  const line = 8 + (i % 7);
  const character = Math.min(20 + (i % 40), lines[line].length - 1);
  const start = performance.now();
  const result = await request("textDocument/hover", { textDocument: { uri }, position: { line, character } });
  hovers.push(performance.now() - start);
  if (!result) throw new Error(`no hover at ${line}:${character}`);
}
const status = fs.readFileSync(`/proc/${child.pid}/status`, "utf8");
const peak = Number(/VmHWM:\s*(\d+)/.exec(status)?.[1] ?? NaN) / 1024;
await request("shutdown", null);
notify("exit", null);

const row = (what, xs, goal) =>
  console.log(
    `${what.padEnd(28)} median ${median(xs).toFixed(2).padStart(6)} ms   95% ${p95(xs).toFixed(2).padStart(6)} ms` +
      `   worst ${worst(xs).toFixed(2).padStart(6)} ms   goal ${goal}`,
  );
row(`diagnostics after a change`, changes.slice(10), "15 ms");
row(`hover`, hovers.slice(10), "5 ms");
console.log(`${"peak resident memory".padEnd(28)} ${peak.toFixed(1)} MB   goal 60 MB`);
