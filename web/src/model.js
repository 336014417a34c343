// The record of one run, read from the core's JSON Lines (docs/events.md) into what the panes
// look things up in. Nothing here knows the language: it only indexes what the events say,
// so that every pane can show any moment by an index.
//
// The worker reads the events as the core writes them (a Reader, fed line by line) and sends
// what it has read in parts; the page puts the parts together (a Record). The translation
// is kept as objects. The run's steps can be a million, so each step is a few numbers in
// typed columns: the instruction, the stack's depth, its top cell and what that cell is.
// A whole stack is the top cells of the latest steps at each depth, from a snapshot taken
// every SNAPSHOT_EVERY steps; the memory likewise from its writes. No event text is kept.

const SNAPSHOT_EVERY = 1024;

// The most output a record keeps (characters, each a byte): a million steps may each write a
// long string, more than a text can hold. A record that would keep more stops before the step
// that writes past it, as at the core's --max-events (a `limit` of its own), and the run goes
// on unrecorded.
export const RECORD_OUTPUT_MOST = 32 << 20;

// What a stack cell holds, as bits of the `cell` column.
export const REAL = 1; // a real (else an integer)
export const ADDRESS = 2; // an address pushed by TA, for DR, ST or RD
export const STRING = 4; // a string's number pushed by TA, for WRT 2

// The instructions that replace the top or push a new value (CP pushes a copy of the top;
// TA an address; the others only pop).
const MAKES_VALUE = new Set(["TC", "TCF", "BOP", "UNM", "DR"]);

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

class Column {
  constructor(Type) {
    this.Type = Type;
    this.data = new Type(1024);
    this.length = 0;
  }
  reserve(n) {
    if (this.length + n <= this.data.length) return;
    let size = this.data.length * 2;
    while (size < this.length + n) size *= 2;
    const more = new this.Type(size);
    more.set(this.data.subarray(0, this.length));
    this.data = more;
  }
  push(x) {
    this.reserve(1);
    this.data[this.length++] = x;
  }
  append(array) {
    this.reserve(array.length);
    this.data.set(array, this.length);
    this.length += array.length;
  }
  view() {
    return this.data.subarray(0, this.length);
  }
}

// The columns of the steps, and of the steps that wrote memory, wrote output or read input.
const COLUMNS = {
  at: Int16Array, // the instruction executed
  depth: Uint8Array, // the stack's depth after it
  top: Float64Array, // its top cell (NaN for a NaN or an infinity written as text: see special)
  cell: Uint8Array, // REAL, ADDRESS, STRING
  writeStep: Int32Array,
  writeAdr: Int16Array,
  writeValue: Float64Array,
  outStep: Int32Array, // the output's length after the step
  outEnd: Int32Array,
  inStep: Int32Array, // the input consumed after the step, and whether the read found a number
  inEnd: Int32Array,
  inMatched: Uint8Array,
};
const newColumns = () => Object.fromEntries(Object.entries(COLUMNS).map(([name, Type]) => [name, new Column(Type)]));

// A JSON value of a cell: a number, or the text of a NaN or an infinity ("nan", "-inf"…).
const cellValue = (text) => (text.charCodeAt(0) === 34 ? text.slice(1, -1) : Number(text));

// The number after `"name":` in line, or NaN.
function numberField(line, name) {
  const i = line.indexOf(`"${name}":`);
  if (i < 0) return NaN;
  const from = i + name.length + 3;
  let to = from;
  while (to < line.length && line[to] !== "," && line[to] !== "}") to++;
  return Number(line.slice(from, to));
}

// Reads the events in the worker, as they come; take() gives what was read since the last
// take(), for Record.add().
export class Reader {
  // outputMost: the most output the record keeps (RECORD_OUTPUT_MOST)
  constructor(outputMost = RECORD_OUTPUT_MOST) {
    this.outputMost = outputMost;
    this.rest = ""; // an unfinished line
    this.info = {
      header: null,
      code: [], // the final code: {at, op, arg, text, line, span, pending} as the last emit or patch left it
      statements: [], // {stmt, kind, pos, end, line, col, from, to, parent, depth}, by stmt
      names: [], // variable names by address
      types: [], // "integer" or "real" by address
      diagnostic: null,
      grammar: {}, // each rule by name: {rule, gloss, production, code}
      end: null,
      limit: null,
      started: false,
    };
    this.translation = [];
    this.sentTranslation = 0;
    this.columns = newColumns();
    this.special = {}; // "s" + step or "w" + write index in the run: the text of a NaN or an infinity
    this.snapshots = [];
    this.output = "";
    this.consumed = "";
    this.sentOutput = 0;
    this.sentConsumed = 0;
    this.steps = 0;
    this.full = false; // the record holds all the output it may: it takes no more steps
    this.stack = []; // the cells after the latest step
    this.cells = [];
    this.memory = [];
    this.writes = 0; // the writes read so far
    this.open = []; // the statements being translated: {stmt, from}
    this.statementCount = 0;
    this.emitted = 0;
    this.snapshot();
  }

  snapshot() {
    this.snapshots.push({ stack: this.stack.slice(), cells: this.cells.slice(), memory: this.memory.slice() });
  }

  // A piece of the events text (any split).
  feed(text) {
    const data = this.rest + text;
    let from = 0;
    for (let to = data.indexOf("\n"); to >= 0; to = data.indexOf("\n", from)) {
      if (to > from) this.line(data.slice(from, to));
      from = to + 1;
    }
    this.rest = data.slice(from);
  }

  finish() {
    if (this.rest) this.line(this.rest);
    this.rest = "";
  }

  line(line) {
    // A step is read by its fields' names without parsing the whole line (a run records up
    // to a million); a text in JSON cannot hold the unescaped `"ev":"step"`.
    if (this.info.started && line.includes('"ev":"step"')) return this.full ? undefined : this.step(line);
    const e = JSON.parse(line);
    const info = this.info;
    if (this.full && (e.ev === "output" || e.ev === "read")) return;
    switch (e.ev) {
      case "pelunk":
        info.header = e;
        return;
      case "start":
        info.started = true;
        return;
      case "output": {
        if (this.output.length + e.text.length > this.outputMost) {
          this.full = true;
          info.limit = { ev: "limit", steps: this.steps, output: this.outputMost };
          return;
        }
        this.output += e.text;
        const c = this.columns;
        c.outStep.push(this.steps + 1); // before the step of its WRT
        c.outEnd.push(this.output.length);
        return;
      }
      case "read": {
        this.consumed += e.consumed;
        const c = this.columns;
        c.inStep.push(this.steps + 1);
        c.inEnd.push(this.consumed.length);
        c.inMatched.push(e.matched ? 1 : 0);
        return;
      }
      case "limit":
        info.limit ??= e;
        return;
      case "diagnostic":
        info.diagnostic = e;
        if (!info.started) this.translation.push(e);
        else if (e.at !== undefined && !info.limit) this.failed(e.at);
        return;
      case "end":
        info.end = e;
        return;
      case "grammar": // the grammar's rules: name, gloss, production, code
        info.grammar = Object.fromEntries(e.rules.map((rule) => [rule.rule, rule]));
        return;
    }
    // The translation.
    this.translation.push(e);
    if (e.ev === "emit") {
      info.code[e.at] = {
        at: e.at,
        op: e.op,
        arg: e.arg,
        operand: e.operand,
        text: e.text,
        line: e.line,
        span: e.span,
        pending: !!e.pending,
      };
      this.emitted = Math.max(this.emitted, e.at + 1);
    } else if (e.ev === "patch") {
      Object.assign(info.code[e.at], { arg: e.arg, text: e.text, pending: false });
    } else if (e.ev === "declare") {
      info.names[e.adr] = e.name;
    } else if (e.ev === "type") {
      info.types[e.adr] = e.type;
    } else if (e.ev === "enter" && e.rule === "Prikaz") {
      this.open.push({ stmt: e.stmt ?? this.statementCount, from: e.from ?? this.emitted });
      this.statementCount++;
    } else if (e.ev === "leave" && e.rule === "Prikaz") {
      const open = this.open.pop();
      const s = { stmt: open.stmt, kind: e.kind, from: open.from, to: e.to ?? this.emitted };
      if (e.pos !== undefined) Object.assign(s, { pos: e.pos, end: e.end, line: e.line, col: e.col });
      s.parent = e.parent ?? this.open.at(-1)?.stmt ?? -1;
      s.depth = this.open.length;
      info.statements[s.stmt] = s;
    }
  }

  step(line) {
    const c = this.columns;
    const at = numberField(line, "at");
    const typesFrom = line.indexOf('"types":"') + 9;
    const depth = line.indexOf('"', typesFrom) - typesFrom;
    let top = 0;
    let cell = 0;
    const k = ++this.steps;
    if (depth > 0) {
      const stackTo = line.indexOf("]", line.indexOf('"stack":['));
      const text = line.slice(Math.max(line.lastIndexOf(",", stackTo), line.lastIndexOf("[", stackTo)) + 1, stackTo);
      const value = cellValue(text);
      if (typeof value === "string") this.special["s" + k] = value;
      top = typeof value === "string" ? NaN : value;
      const op = this.info.code[at]?.op;
      if (op === "TA") cell = this.info.code[at].operand === "slot" ? STRING : ADDRESS;
      else if (op === "CP") cell = this.cells[depth - 2] ?? 0;
      else if (!MAKES_VALUE.has(op)) cell = this.cells[depth - 1] ?? 0;
      cell = (cell & ~REAL) | (line.charCodeAt(typesFrom + depth - 1) === 114 ? REAL : 0);
      this.stack.length = depth;
      this.cells.length = depth;
      this.stack[depth - 1] = value;
      this.cells[depth - 1] = cell;
    } else {
      this.stack.length = 0;
      this.cells.length = 0;
    }
    c.at.push(at);
    c.depth.push(depth);
    c.top.push(top);
    c.cell.push(cell);
    const w = line.indexOf('"write":{');
    if (w >= 0) {
      const write = line.slice(w);
      const adr = numberField(write, "adr");
      const from = write.indexOf('"value":') + 8;
      const value = cellValue(write.slice(from, write.indexOf(',"', from)));
      // Keyed by the write's index in the whole run: the columns start anew in each part.
      if (typeof value === "string") this.special["w" + this.writes] = value;
      this.writes++;
      c.writeStep.push(k);
      c.writeAdr.push(adr);
      c.writeValue.push(typeof value === "string" ? NaN : value);
      this.memory[adr] = value;
    }
    if (k % SNAPSHOT_EVERY === 0) this.snapshot();
  }

  // The failing instruction of a run-time diagnostic: one more step, which did not finish,
  // with the stack as the instruction found it.
  failed(at) {
    const c = this.columns;
    const k = c.at.length - 1;
    const prev = (col) => (k >= 0 ? col.data[k] : 0);
    c.at.push(at);
    c.depth.push(prev(c.depth));
    c.top.push(prev(c.top));
    c.cell.push(prev(c.cell));
    if (this.special["s" + this.steps] !== undefined)
      this.special["s" + (this.steps + 1)] = this.special["s" + this.steps];
    this.steps++;
    this.info.failed = true;
    if (this.steps % SNAPSHOT_EVERY === 0) this.snapshot();
  }

  // What was read since the last take: plain objects and typed arrays, the arrays' buffers
  // to be transferred.
  take() {
    const columns = {};
    for (const [name, col] of Object.entries(this.columns)) {
      columns[name] = col.data.slice(0, col.length);
      col.length = 0;
    }
    const part = {
      info: this.info,
      steps: this.steps,
      translation: this.translation.slice(this.sentTranslation),
      columns,
      special: this.special,
      snapshots: this.snapshots,
      output: this.output.slice(this.sentOutput),
      consumed: this.consumed.slice(this.sentConsumed),
    };
    this.sentTranslation = this.translation.length;
    this.sentOutput = this.output.length;
    this.sentConsumed = this.consumed.length;
    this.special = {};
    this.snapshots = [];
    return part;
  }
}

// The buffers of a part, to hand them to another thread without copying.
export const transferables = (part) => Object.values(part.columns).map((a) => a.buffer);

// The page's side: the parts put together; model() is what the panes read.
export class Record {
  constructor() {
    this.columns = newColumns();
    this.translation = [];
    this.special = {};
    this.snapshots = [];
    this.output = "";
    this.consumed = "";
    this.info = null;
    this.steps = 0;
    // Index 0 of the step columns is the moment before the first step.
    for (const [name, v] of [
      ["at", -1],
      ["depth", 0],
      ["top", 0],
      ["cell", 0],
    ])
      this.columns[name].push(v);
  }

  add(part) {
    for (const [name, array] of Object.entries(part.columns)) this.columns[name].append(array);
    this.translation.push(...part.translation);
    Object.assign(this.special, part.special);
    this.snapshots.push(...part.snapshots);
    this.output += part.output;
    this.consumed += part.consumed;
    this.info = part.info;
    this.steps = part.steps;
  }

  model() {
    const run = { special: this.special, snapshots: this.snapshots, output: this.output, consumed: this.consumed };
    for (const [name, col] of Object.entries(this.columns)) run[name] = col.view();
    return { ...this.info, translation: this.translation, steps: this.steps, run };
  }
}

// The whole model of an events text at once (the tests, and scripts).
export function buildModel(text) {
  const reader = new Reader();
  reader.feed(text);
  reader.finish();
  const record = new Record();
  record.add(reader.take());
  return record.model();
}

// The last index i of a sorted column with column[i] <= k, or -1.
function lastAtOrBefore(column, k) {
  let lo = 0;
  let hi = column.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (column[mid] <= k) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// The length of the output after step k, of the input consumed, and the read of step k
// ({matched}) when step k read.
export function outputEnd(m, k) {
  const i = lastAtOrBefore(m.run.outStep, k);
  return i < 0 ? 0 : m.run.outEnd[i];
}
export function inputEnd(m, k) {
  const i = lastAtOrBefore(m.run.inStep, k);
  return i < 0 ? 0 : m.run.inEnd[i];
}
export function readOf(m, k) {
  const i = lastAtOrBefore(m.run.inStep, k);
  return i >= 0 && m.run.inStep[i] === k ? { matched: m.run.inMatched[i] === 1 } : null;
}

// The address written by step k, or -1.
export function writeOf(m, k) {
  const i = lastAtOrBefore(m.run.writeStep, k);
  return i >= 0 && m.run.writeStep[i] === k ? m.run.writeAdr[i] : -1;
}

// The memory after step k: a JSON value (or undefined) for each address.
export function memoryAt(m, k) {
  const r = m.run;
  const base = Math.floor(k / SNAPSHOT_EVERY);
  const mem = r.snapshots[base].memory.slice();
  for (
    let i = lastAtOrBefore(r.writeStep, base * SNAPSHOT_EVERY) + 1;
    i < r.writeStep.length && r.writeStep[i] <= k;
    i++
  )
    mem[r.writeAdr[i]] = r.special["w" + i] ?? r.writeValue[i];
  return mem;
}

// The stack after step k, bottom first: [{value, type, cell}]. Each cell is the top of the
// latest step that left the stack that deep (an instruction changes only the top; a stack
// grows one cell at a time), else as the snapshot before has it.
export function stackAt(m, k) {
  const r = m.run;
  const depth = k > 0 ? r.depth[k] : 0;
  const base = Math.floor(k / SNAPSHOT_EVERY);
  const snap = r.snapshots[base];
  const value = snap.stack.slice(0, depth);
  const cells = snap.cells.slice(0, depth);
  const found = new Array(depth).fill(false);
  let left = depth;
  for (let j = k, low = depth; j > base * SNAPSHOT_EVERY && left > 0; j--) {
    const d = r.depth[j];
    if (d > low || d === 0) continue;
    low = Math.min(low, d);
    if (found[d - 1]) continue;
    found[d - 1] = true;
    left--;
    value[d - 1] = r.special["s" + j] ?? r.top[j];
    cells[d - 1] = r.cell[j];
  }
  return value.map((v, i) => ({
    value: v,
    cell: cells[i],
    type: cells[i] & REAL ? "real" : "integer",
    text: cellText(v, cells[i] & REAL ? "real" : "integer"),
  }));
}

// A value as the core writes it in the events: an integer as it is, a real with nine
// significant digits (%.9g) and always a point or an exponent; a NaN or an infinity is its
// text; a dash for a variable the run has not written yet.
export function cellText(value, type) {
  if (value === undefined) return "—";
  if (typeof value === "string") return value;
  if (type !== "real") return String(value);
  if (value === 0) return Object.is(value, -0) ? "-0.0" : "0.0";
  const sign = value < 0 ? "-" : "";
  const [digits, exp] = Math.abs(value).toExponential(8).split("e");
  const e = Number(exp);
  const trim = (s) => (s.includes(".") ? s.replace(/0+$/, "").replace(/\.$/, "") : s);
  if (e < -4 || e >= 9) return `${sign}${trim(digits)}e${e < 0 ? "-" : "+"}${String(Math.abs(e)).padStart(2, "0")}`;
  const all = digits.replace(".", ""); // nine digits, the point after the first
  const fixed = e >= 0 ? `${all.slice(0, e + 1)}.${all.slice(e + 1)}` : `0.${"0".repeat(-e - 1)}${all}`;
  const text = trim(fixed);
  return sign + (text.includes(".") ? text : text + ".0");
}
