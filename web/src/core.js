// The page's side of the worker: runs by id, their parts as they come, and Stop, which ends
// the worker (and with it a run that never ends) and starts a fresh one.
import { Record } from "./model.js";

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
      if (data.stdout) run.stdout += data.stdout;
      if (data.stderr) run.stderr += data.stderr;
      if (!data.done) return;
      this.pending.delete(data.id);
      if (data.error) run.reject(new Error(data.error));
      else
        run.resolve({
          stdout: run.stdout,
          stderr: run.stderr,
          status: data.status,
          events: data.events,
          model: data.part ? run.record.model() : undefined,
        });
    };
  }

  // {source, input, bits, args, model, encoding}: resolves to {stdout, stderr, status,
  // events (text) or model}; rejects with Stopped when stopped.
  run(request) {
    const id = ++this.serial;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, record: new Record(), stdout: "", stderr: "" });
      this.worker.postMessage({ id, ...request });
    });
  }

  stop() {
    this.worker.terminate();
    for (const run of this.pending.values())
      run.reject(
        new Stopped({ model: run.record.info ? run.record.model() : null, stdout: run.stdout, stderr: run.stderr }),
      );
    this.pending.clear();
    this.start();
  }
}
