// The record of one run, read from the core's JSON Lines (driver/watch.cpp, EventLog) into
// what the panes look things up in. Nothing here knows the language: it only indexes what
// the events say, so that every pane can show any moment by an index.
//
// The translation events are kept as objects. The run's steps can be a million, so they are
// kept as columns of typed arrays with offsets into the event text: a step's stack and a
// written value stay the core's own text, sliced when shown.

const SNAPSHOT_EVERY = 1024;

// The lines of a JSON Lines text, parsed.
export function parseEvents(text) {
  const events = [];
  for (let from = 0; from < text.length;) {
    let to = text.indexOf("\n", from);
    if (to < 0) to = text.length;
    if (to > from) events.push(JSON.parse(text.slice(from, to)));
    from = to + 1;
  }
  return events;
}

// A whole number written at text[i...]; returns [value, index after it].
function intAt(text, i) {
  let sign = 1;
  if (text.charCodeAt(i) === 45) {
    sign = -1;
    i++;
  }
  let n = 0;
  for (let c = text.charCodeAt(i); c >= 48 && c <= 57; c = text.charCodeAt(++i)) n = n * 10 + (c - 48);
  return [sign * n, i];
}

class Column {
  constructor(Type) {
    this.Type = Type;
    this.data = new Type(1024);
    this.length = 0;
  }
  push(x) {
    if (this.length === this.data.length) {
      const more = new this.Type(this.data.length * 2);
      more.set(this.data);
      this.data = more;
    }
    this.data[this.length++] = x;
  }
  done() {
    return this.data.slice(0, this.length);
  }
}

// A step line as the writer lays it out: "at", "op", "arg" when it has one, "n", "stack",
// "types", "write" when it wrote. Returns false when the line is not of that shape.
function readStep(text, from, to, s) {
  let i = text.indexOf('"at":', from);
  if (i < 0 || i > to) return false;
  const [at] = intAt(text, i + 5);
  i = text.indexOf(',"stack":[', i);
  if (i < 0 || i > to) return false;
  const stackFrom = i + 9;
  const stackTo = text.indexOf("]", stackFrom) + 1;
  if (!text.startsWith(',"types":"', stackTo)) return false;
  const typesFrom = stackTo + 10;
  const typesTo = text.indexOf('"', typesFrom);
  s.at.push(at);
  s.stackFrom.push(stackFrom);
  s.stackTo.push(stackTo);
  s.typesFrom.push(typesFrom);
  s.typesTo.push(typesTo);
  if (text.startsWith(',"write":{"adr":', typesTo + 1)) {
    const [adr, after] = intAt(text, typesTo + 17);
    const valueFrom = text.indexOf(',"value":', after) + 9;
    const valueTo = text.indexOf(',"type":', valueFrom);
    s.writeAdr.push(adr);
    s.valueFrom.push(valueFrom);
    s.valueTo.push(valueTo);
  } else {
    s.writeAdr.push(-1);
    s.valueFrom.push(0);
    s.valueTo.push(0);
  }
  return true;
}

// Everything the panes need from one run's events text.
export function buildModel(text) {
  const m = {
    header: null,
    translation: [], // the events of the translation, in order (its diagnostic too)
    code: [], // the final code: {at, op, text, line, pending} as the last emit or patch left it
    statements: [], // [from, to) instruction ranges of each statement, innermost last
    names: [], // variable names by address
    types: [], // "integer" or "real" by address
    diagnostic: null,
    end: null,
    limit: null,
    started: false,
    steps: 0,
  };
  const s = {
    at: new Column(Int16Array),
    stackFrom: new Column(Int32Array),
    stackTo: new Column(Int32Array),
    typesFrom: new Column(Int32Array),
    typesTo: new Column(Int32Array),
    writeAdr: new Column(Int16Array),
    valueFrom: new Column(Int32Array),
    valueTo: new Column(Int32Array),
    outEnd: new Column(Int32Array),
    inEnd: new Column(Int32Array),
  };
  // Index 0 of every column is the moment before the first step.
  for (const c of [s.at, s.writeAdr]) c.push(-1);
  for (const c of [s.stackFrom, s.stackTo, s.typesFrom, s.typesTo, s.valueFrom, s.valueTo, s.outEnd, s.inEnd])
    c.push(0);
  let output = "";
  let consumed = "";
  const reads = []; // {step, kind, consumed, matched}: the step that did the read
  const memory = [];
  const snapshots = [[]];
  const open = []; // statements being translated: their first instruction
  let emitted = 0;

  for (let from = 0; from < text.length;) {
    let to = text.indexOf("\n", from);
    if (to < 0) to = text.length;
    if (to === from) {
      from = to + 1;
      continue;
    }
    if (m.started && text.startsWith('{"ev":"step"', from) && readStep(text, from, to, s)) {
      const k = s.at.length - 1;
      const adr = s.writeAdr.data[k];
      if (adr >= 0) memory[adr] = text.slice(s.valueFrom.data[k], s.valueTo.data[k]);
      s.outEnd.push(output.length);
      s.inEnd.push(consumed.length);
      if (k % SNAPSHOT_EVERY === 0) snapshots.push(memory.slice());
      from = to + 1;
      continue;
    }
    const e = JSON.parse(text.slice(from, to));
    from = to + 1;
    switch (e.ev) {
      case "pelunk":
        m.header = e;
        continue;
      case "start":
        m.started = true;
        continue;
      case "output":
        output += e.text;
        continue;
      case "read":
        consumed += e.consumed;
        reads.push({ step: s.at.length, ...e });
        continue;
      case "limit":
        m.limit = e;
        continue;
      case "diagnostic":
        m.diagnostic = e;
        if (!m.started) m.translation.push(e);
        continue;
      case "end":
        m.end = e;
        continue;
      case "step": // a step line of another shape than the writer's: read it whole
        throw new Error("unexpected step event: " + text.slice(from, to));
    }
    // The translation.
    m.translation.push(e);
    if (e.ev === "emit") {
      m.code[e.at] = { at: e.at, op: e.op, arg: e.arg, text: e.text, line: e.line, pending: !!e.pending };
      emitted = Math.max(emitted, e.at + 1);
    } else if (e.ev === "patch") {
      Object.assign(m.code[e.at], { arg: e.arg, text: e.text, pending: false });
    } else if (e.ev === "declare") {
      m.names[e.adr] = e.name;
    } else if (e.ev === "type") {
      m.types[e.adr] = e.type;
    } else if (e.ev === "enter" && e.rule === "Prikaz") {
      open.push(emitted);
    } else if (e.ev === "leave" && e.rule === "Prikaz") {
      const first = open.pop();
      if (first < emitted) m.statements.push([first, emitted]);
    }
  }
  m.steps = s.at.length - 1;
  // Innermost first: a statement ends before the statement around it ends.
  m.statements.sort((a, b) => a[1] - a[0] - (b[1] - b[0]));
  const columns = {};
  for (const [name, c] of Object.entries(s)) columns[name] = c.done();
  m.run = { ...columns, output, consumed, reads, snapshots, snapshotEvery: SNAPSHOT_EVERY };
  return m;
}

// The typed arrays of a model, to hand them to another thread without copying.
export function transferables(m) {
  return Object.values(m.run)
    .filter((x) => ArrayBuffer.isView(x))
    .map((x) => x.buffer);
}

// The memory after step k: a value text (or undefined) for each address.
export function memoryAt(m, k) {
  const r = m.run;
  const base = Math.floor(k / r.snapshotEvery);
  const mem = r.snapshots[base].slice();
  for (let i = base * r.snapshotEvery + 1; i <= k; i++) {
    const adr = r.writeAdr[i];
    if (adr >= 0) mem[adr] = m.text.slice(r.valueFrom[i], r.valueTo[i]);
  }
  return mem;
}

// The stack after step k, bottom first: [{text, type}], as the core wrote its cells.
export function stackAt(m, k) {
  if (k === 0) return [];
  const r = m.run;
  const inner = m.text.slice(r.stackFrom[k] + 1, r.stackTo[k] - 1);
  const types = m.text.slice(r.typesFrom[k], r.typesTo[k]);
  if (inner === "") return [];
  return inner.split(",").map((cell, i) => ({
    text: cell.replace(/^"|"$/g, ""),
    type: types[i] === "r" ? "real" : "integer",
  }));
}

// A value text as shown: the core's number, or the text of a NaN or an infinity; a dash for
// a variable the run has not written yet.
export function valueText(json) {
  return json === undefined ? "—" : json.replace(/^"|"$/g, "");
}
