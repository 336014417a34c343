// The page's side of the worker: runs by id, and Stop, which ends the worker (and with it a
// run that never ends) and starts a fresh one.
export class Core {
  constructor(url) {
    this.url = url;
    this.pending = new Map();
    this.serial = 0;
    this.start();
  }

  start() {
    this.worker = new Worker(this.url, { type: "module" });
    this.worker.onmessage = ({ data }) => {
      const waiting = this.pending.get(data.id);
      if (!waiting) return;
      this.pending.delete(data.id);
      if (data.error) waiting.reject(new Error(data.error));
      else waiting.resolve(data);
    };
  }

  // {source, input, bits, args, model}: resolves to {stdout, stderr, status, events, model?}.
  run(request) {
    const id = ++this.serial;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, ...request });
    });
  }

  stop() {
    this.worker.terminate();
    for (const { reject } of this.pending.values()) reject(new Error("stopped"));
    this.pending.clear();
    this.start();
  }
}
