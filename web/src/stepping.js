// The stepping model: where each command stops, over one run's record. It knows no page: the
// page (actions.js) and the editor's debug adapter both use it, from a browser or Node.
// docs/events.md "Stepping" says the same in words.
//
//   import { buildModel } from "./model.js";
//   import { Stepping, COMMANDS, BACK_COMMANDS } from "./stepping.js";
//   const stepping = new Stepping(buildModel(eventsText)); // a whole record (Record.model())
//   stepping.steps;                                  // n: the last position
//   let k = stepping.start(breakpointLines);         // where Run stands
//   k = stepping.move("over", k, breakpointLines);   // any of COMMANDS and BACK_COMMANDS
//   stepping.placeAt(k);   // {kind: "statement" | "for" | "pass" | "end", stmt, line, depth},
//                          // or null between places (after single instructions)
//   stepping.lineAt(k);    // the source line (from 1) shown at k
//   stepping.current(k);   // the instruction k stands before (at the end of a failed run, the
//                          // failing one), or -1
//   stepping.depthAt(k); stepping.loopAt(k); // k's depth; the innermost for whose passes hold k
//   stepping.bind(line);   // {line, places: Set} where a breakpoint on line binds, or null
//   stepping.bound(lines); // the lines where breakpoints on lines bind, sorted, each once
//   stepping.hits(lines);  // the places they bind to, as a Set
// Lines are source lines from 1; stmt is a statement's number in the events (`enter`, `leave`).

// Positions. Position k (0 to n, n the record's steps) is the run after k instructions; the
// instruction executed next is run.at[k + 1]. After a run-time error the failing
// instruction is step n (it did not finish).
//
// Places, where statement commands stop: a position whose next instruction is the first of
// a statement that owns code, other than a compound one (its first statement is the place);
// and for each `for` loop, the return to its header after each pass (the first of the
// loop's own instructions after those of its body, an empty body too: the step before the
// next test). So a `for` line is a place on entry and before each pass's test. The end
// (position n) is a place too. A place's depth is the number of statements around it other
// than compound ones; a pass's depth is one more than its loop's (it lies inside the loop).
//
// Commands (each from position k; a forward one goes to n, a backward one to 0, when none):
//   into         the next place, at any depth
//   over         the next place at the depth of k's or shallower: a whole `for` or `if` runs
//   out          the first place after the innermost `for` loop k is in (after its last
//                pass); outside any loop, the end
//   instruction  k + 1
//   continue     the next place a breakpoint is bound to
// and their back- forms: the previous place (at k's depth or shallower for back-over; the
// entry of the innermost loop for back-out, else 0), k - 1, the previous breakpoint's place.
//
// Breakpoints bind to the places of the first statement starting on their line, or, where
// none starts there (`else`, `end;`, `begin`, a blank line), of the first line after it
// that has one; past the last statement (the program's `end.`), to the end. A `for`
// statement's places are its entry and every return to its header.
//
// The depth of a position between places (after single instructions) is that of the
// innermost statement owning its next instruction; inside a `for`'s own code, one more.

export const COMMANDS = ["into", "over", "out", "instruction", "continue"];
export const BACK_COMMANDS = COMMANDS.map((c) => `back-${c}`);

export class Stepping {
  // m: a run's model (model.js); steps() of a growing record are read on each call.
  constructor(m) {
    this.m = m;
    const list = (m.statements ?? []).filter(Boolean);
    const byStmt = new Map(list.map((s) => [s.stmt, s]));
    const size = m.code?.length ?? 0;
    this.inner = new Array(size).fill(null); // the innermost statement owning each instruction
    this.startAt = new Array(size).fill(null); // the place starting at each instruction
    this.pass = new Map(); // a for's stmt -> its pass place
    this.places = []; // every statement place and pass place, in source order
    // A statement's depth among the statements around it: all of them (nesting) and those
    // that are not compound (depth).
    const nesting = new Map();
    const depth = new Map();
    for (const s of list) {
      let all = 0;
      let counted = 0;
      for (let p = byStmt.get(s.parent); p; p = byStmt.get(p.parent)) {
        all++;
        if (p.kind !== "compound") counted++;
      }
      nesting.set(s, all);
      depth.set(s, counted);
    }
    this.depth = depth;
    const lineOfCode = (i) => m.code[i]?.span?.line ?? m.code[i]?.line ?? 0;
    for (const s of list) {
      if (s.from >= s.to) continue;
      for (let i = s.from; i < s.to; i++)
        if (!this.inner[i] || nesting.get(this.inner[i]) < nesting.get(s)) this.inner[i] = s;
      if (s.kind === "compound") continue;
      const line = s.line ?? lineOfCode(s.from);
      const place = { kind: s.kind === "for" ? "for" : "statement", stmt: s.stmt, line, depth: depth.get(s) };
      this.startAt[s.from] = place;
      this.places.push(place);
      if (s.kind === "for") {
        const pass = { kind: "pass", stmt: s.stmt, line, depth: place.depth + 1 };
        this.pass.set(s.stmt, pass);
        this.places.push(pass);
      }
    }
    this.byStmt = byStmt;
    // Each for's step: the first of its own instructions after its body (the body's `to`;
    // reached after every pass, an empty body's too).
    this.stepOf = new Map();
    for (const s of list) if (byStmt.get(s.parent)?.kind === "for") this.stepOf.set(s.parent, s.to);
    const stop = m.code?.findIndex((c) => c?.op === "STOP") ?? -1;
    this.end = { kind: "end", stmt: -1, line: stop >= 0 ? lineOfCode(stop) : 0, depth: 0 };
    this.bindings = new Map();
  }

  get steps() {
    return this.m.started ? this.m.steps : 0;
  }

  // The place at position k, or null.
  placeAt(k) {
    const n = this.steps;
    if (k >= n) return this.end;
    const at = this.m.run.at;
    const next = at[k + 1];
    const start = this.startAt[next];
    if (start) return start;
    const s = this.inner[next];
    if (s?.kind === "for" && k > 0) {
      if (this.stepOf.has(s.stmt)) return next === this.stepOf.get(s.stmt) ? this.pass.get(s.stmt) : null;
      const prev = at[k];
      if (prev >= s.from && prev < s.to && this.inner[prev] !== s) return this.pass.get(s.stmt);
    }
    return null;
  }

  // The instruction the position stands before (after a run-time error, the failing one at
  // the end), or -1.
  current(k) {
    const n = this.steps;
    if (k < n) return this.m.run.at[k + 1];
    return this.m.failed && n > 0 ? this.m.run.at[n] : -1;
  }

  // The source line of position k: its place's, else its next instruction's.
  lineAt(k) {
    const place = this.placeAt(k);
    if (place && (place !== this.end || !this.m.failed)) return place.line;
    const i = this.current(k);
    return i >= 0 ? (this.m.code[i]?.span?.line ?? this.m.code[i]?.line ?? null) : null;
  }

  depthAt(k) {
    const place = this.placeAt(k);
    if (place && place !== this.end) return place.depth;
    const i = this.current(k);
    const s = i >= 0 ? this.inner[i] : null;
    if (!s) return 0;
    return this.depth.get(s) + (s.kind === "for" ? 1 : 0);
  }

  // The innermost `for` whose passes position k is in (not a loop k stands at the entry of).
  loopAt(k) {
    const place = this.placeAt(k);
    if (place?.kind === "pass") return this.byStmt.get(place.stmt);
    const i = this.current(k);
    let s = i >= 0 ? this.inner[i] : null;
    if (s?.kind === "for" && place?.kind !== "for") return s;
    for (s = s && this.byStmt.get(s.parent); s; s = this.byStmt.get(s.parent)) if (s.kind === "for") return s;
    return null;
  }

  // Where a breakpoint on line binds: {line, places}, or null when the program did not run.
  bind(line) {
    line = Math.trunc(Number(line));
    if (this.bindings.has(line)) return this.bindings.get(line);
    let first = null;
    for (const p of this.places)
      if (
        p.kind !== "pass" &&
        p.line >= line &&
        (!first || p.line < first.line || (p.line === first.line && p.stmt < first.stmt))
      )
        first = p;
    let binding = null;
    if (first) {
      const places = new Set([first]);
      if (first.kind === "for") places.add(this.pass.get(first.stmt));
      binding = { line: first.line, places };
    } else if (this.m.started) binding = { line: this.end.line, places: new Set([this.end]) };
    this.bindings.set(line, binding);
    return binding;
  }

  // The lines where breakpoints on lines bind, in order, each once.
  bound(lines) {
    const out = new Set();
    for (const line of lines) {
      const b = this.bind(line);
      if (b) out.add(b.line);
    }
    return [...out].sort((a, b) => a - b);
  }

  // The places of breakpoints on lines.
  hits(lines) {
    const places = new Set();
    for (const line of lines) for (const p of this.bind(line)?.places ?? []) places.add(p);
    return places;
  }

  // Where Run stands: the first breakpoint hit, else after a run-time error the failing
  // instruction, else the start.
  start(lines = []) {
    const n = this.steps;
    const hits = this.hits(lines);
    if (hits.size) for (let j = 0; j <= n; j++) if (hits.has(this.placeAt(j))) return j;
    return this.m.failed ? n : 0;
  }

  // The position command takes k to; lines: the breakpoints, for continue.
  move(command, k, lines = []) {
    const n = this.steps;
    k = Math.max(0, Math.min(Math.trunc(k) || 0, n));
    const forward = (test) => {
      for (let j = k + 1; j < n; j++) if (test(j)) return j;
      return n;
    };
    const backward = (test) => {
      for (let j = k - 1; j > 0; j--) if (test(j)) return j;
      return 0;
    };
    const isPlace = (j) => this.placeAt(j) !== null;
    switch (command) {
      case "instruction":
        return Math.min(k + 1, n);
      case "back-instruction":
        return Math.max(k - 1, 0);
      case "into":
        return forward(isPlace);
      case "back-into":
        return backward(isPlace);
      case "over": {
        const depth = this.depthAt(k);
        return forward((j) => this.placeAt(j)?.depth <= depth);
      }
      case "back-over": {
        const depth = this.depthAt(k);
        return backward((j) => this.placeAt(j)?.depth <= depth);
      }
      case "out": {
        const loop = this.loopAt(k);
        if (!loop) return n;
        const at = this.m.run.at;
        let j = k;
        while (j < n && at[j + 1] >= loop.from && at[j + 1] < loop.to) j++;
        while (j < n && !isPlace(j)) j++;
        return j;
      }
      case "back-out": {
        const loop = this.loopAt(k);
        if (!loop) return 0;
        const entry = this.startAt[loop.from];
        return backward((j) => this.placeAt(j) === entry);
      }
      case "continue": {
        const hits = this.hits(lines);
        return forward((j) => hits.has(this.placeAt(j)));
      }
      case "back-continue": {
        const hits = this.hits(lines);
        return backward((j) => hits.has(this.placeAt(j)));
      }
    }
    throw new Error(`no such command: ${command}`);
  }
}
