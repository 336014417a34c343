// Stepping by statements, over one run's record. Position k is the run after k steps; the
// instruction executed next is at[k + 1]. A statement owns the instructions [from, to)
// (its own and those of the statements inside it), and starts when the next instruction
// is its first one: in a loop, once per pass.
import { byteOffsets } from "./text.js";

// The statements of a model with their lines, and for each instruction the innermost
// statement that owns it; computed once per model.
export function statementsOf(m, source) {
  if (m.statementIndex) return m.statementIndex;
  const list = (m.statements ?? []).filter(Boolean);
  const lineOf = source === undefined ? null : lineOffsets(source);
  for (const s of list) {
    if (s.pos !== undefined && lineOf) {
      s.first = s.line;
      s.last = lineOf(Math.max(s.pos, s.end - 1));
    } else {
      // Without spans: the lines of its instructions.
      const lines = m.code.slice(s.from, s.to).map((c) => c?.line ?? 0);
      s.first = Math.min(...lines);
      s.last = Math.max(...lines);
    }
  }
  const inner = [];
  const startDepth = new Map(); // instruction -> the least depth of the statements starting there
  for (const s of list) {
    if (s.from >= s.to) continue;
    for (let i = s.from; i < s.to; i++) if (!inner[i] || inner[i].depth < s.depth) inner[i] = s;
    startDepth.set(s.from, Math.min(startDepth.get(s.from) ?? Infinity, s.depth));
  }
  m.statementIndex = { list, inner, startDepth };
  return m.statementIndex;
}

// The line of each byte offset of source (UTF-8).
function lineOffsets(source) {
  const index = byteOffsets(source);
  const starts = [0];
  for (let i = source.indexOf("\n"); i >= 0; i = source.indexOf("\n", i + 1)) starts.push(i + 1);
  return (offset) => {
    const c = index(offset);
    let line = 0;
    while (line + 1 < starts.length && starts[line + 1] <= c) line++;
    return line + 1;
  };
}

// The statement a breakpoint on line belongs to: the innermost whose lines hold it and that
// owns code; null for a line with no statement.
export function statementOnLine(index, line) {
  let best = null;
  for (const s of index.list)
    if (s.from < s.to && s.first <= line && line <= s.last && (!best || s.depth > best.depth)) best = s;
  return best;
}

// Each function: from position k of a run of n steps (at: the instruction of each step),
// the position to go to.

// The next position after k where one of the instructions in starts is next; n if none.
export function toStart(at, n, k, starts) {
  for (let j = k + 1; j < n; j++) if (starts.has(at[j + 1])) return j;
  return n;
}

// The next statement that starts at the depth of the one running now, or shallower.
export function nextStatement(index, at, n, k) {
  if (k >= n) return n;
  const depth = index.inner[at[k + 1]]?.depth ?? 0;
  for (let j = k + 1; j < n; j++) if ((index.startDepth.get(at[j + 1]) ?? Infinity) <= depth) return j;
  return n;
}

// The end of statement s: the last position at which the run is still in its code.
function leave(s, at, n, k) {
  let j = k + 1;
  while (j < n && at[j + 1] >= s.from && at[j + 1] < s.to) j++;
  return j;
}

// Runs the statement the next instruction belongs to, whatever loops it holds.
export function over(index, at, n, k) {
  if (k >= n) return n;
  const s = index.inner[at[k + 1]];
  return s ? leave(s, at, n, k) : Math.min(k + 1, n);
}

// To the end of the enclosing compound statement, or of the loop body the run is in.
export function out(index, at, n, k) {
  if (k >= n) return n;
  const s = index.inner[at[k + 1]];
  const parent = s && s.parent >= 0 ? index.list.find((p) => p.stmt === s.parent) : null;
  if (!parent) return n;
  return leave(parent.kind === "for" ? s : parent, at, n, k);
}
