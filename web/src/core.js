// The page's side of the worker: runs by id, their parts as they come, and Stop, which ends
// the worker (and with it a run that never ends) and starts a fresh one.
import { Record } from "./model.js";

// The output the page keeps of a run: its last characters (bytes), with how many came before.
export const OUTPUT_KEPT = 2 << 20;

// text + more, kept to the last OUTPUT_KEPT characters (cut: how many were dropped before).
function appendKept(run, name, more, skipped) {
  let text = run[name] + more;
  let cut = run[`${name}Cut`] + (skipped ?? 0);
  if (text.length > OUTPUT_KEPT) {
    cut += text.length - OUTPUT_KEPT;
    text = text.slice(-OUTPUT_KEPT);
  }
  run[name] = text;
  run[`${name}Cut`] = cut;
}

export class Stopped extends Error {
  // record: what the stopped run had sent; stdout, stderr: its output so far.
  constructor(run) {
    super("stopped");
    Object.assign(this, run);
  }
}

export class Core {
  // url: the worker's script; module: whether it is a module
  constructor(url, module = true) {
    this.url = url;
    this.options = module ? { type: "module" } : {};
    this.pending = new Map();
    this.serial = 0;
    this.start();
  }

  start() {
    this.worker = new Worker(this.url, this.options);
    this.worker.onmessage = ({ data }) => {
      const run = this.pending.get(data.id);
      if (!run) return;
      if (data.part) run.record.add(data.part);
      if (run.kept) {
        appendKept(run, "stdout", data.stdout ?? "", data.stdoutSkipped);
        appendKept(run, "stderr", data.stderr ?? "", data.stderrSkipped);
      } else {
        if (data.stdout) run.stdout += data.stdout;
        if (data.stderr) run.stderr += data.stderr;
      }
      if (!data.done) return run.onPart?.(live(run));
      this.pending.delete(data.id);
      if (data.error) run.reject(new Error(data.error));
      else
        run.resolve({
          ...live(run),
          status: data.status,
          events: data.events,
          model: data.part ? run.record.model() : undefined,
        });
    };
  }

  // {source, input, bits, args, model, encoding}: resolves to {stdout, stderr, status,
  // events (text) or model}; rejects with Stopped when stopped. With model, only the last
  // OUTPUT_KEPT characters of stdout and stderr are kept (stdoutCut, stderrCut: those
  // before), and onPart({stdout, stderr, stdoutCut, stderrCut, info, steps}) hears of each
  // part as it comes.
  run(request, onPart = null) {
    const id = ++this.serial;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {
        resolve,
        reject,
        onPart,
        kept: !!request.model,
        record: new Record(),
        stdout: "",
        stderr: "",
        stdoutCut: 0,
        stderrCut: 0,
      });
      this.worker.postMessage({ id, ...request });
    });
  }

  stop() {
    this.worker.terminate();
    for (const run of this.pending.values())
      run.reject(new Stopped({ ...live(run), model: run.record.info ? run.record.model() : null }));
    this.pending.clear();
    this.start();
  }
}

// What a run has given so far.
const live = (run) => ({
  stdout: run.stdout,
  stderr: run.stderr,
  stdoutCut: run.stdoutCut,
  stderrCut: run.stderrCut,
  info: run.record.info,
  steps: run.record.steps,
});
