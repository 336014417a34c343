// The page's one state object, what is derived from it, and set(), which changes it and
// draws the page again (main.js gives the drawing).
import examples from "examples";
import { byteOffsets } from "./text.js";
import { Stepping } from "./stepping.js";

export const DEFAULT_MAX_STEPS = 10000000;

export const state = {
  source: examples[0]?.source ?? "",
  input: examples[0]?.input ?? "",
  bits: 32,
  maxSteps: DEFAULT_MAX_STEPS, // the core's --max-steps; 0: no limit (the box "no limit")
  running: false,
  live: null, // the run going on: {stdout, stderr, cut, code, steps}, as it arrives
  error: null, // the worker's failure
  notice: null, // why the page waits (a link with no step limit is not run on opening)
  result: null, // the last run: {source, input, bits, stdout, stderr, status, model, stopped}
  tab: "run",
  pane: "source", // the pane shown on a phone's width: source, listing or watch
  tabChosenByError: false, // the replay tab was shown for a translation's diagnostic
  step: 0, // the run after this many steps
  replay: 0, // the translation after this many events
  breakpoints: [], // the lines holding one, as the editor has them
  cursorLine: null, // the source line of the cursor: its instructions are marked
  chosen: null, // the instruction chosen in the listing: its line is marked
};

let draw = () => {};
export const onSet = (f) => (draw = f);

export function set(changes) {
  Object.assign(state, changes);
  draw();
}

export const model = () => state.result?.model ?? null;
export const steps = () => (model()?.started ? model().steps : 0);

// Whether the output shown belongs to another source, input or width than the page's.
export const stale = () =>
  !!state.result &&
  (state.result.source !== state.source || state.result.input !== state.input || state.result.bits !== state.bits);

// Whether the source has changed since the run shown (its marks and lines are the run's).
export const sourceStale = () => !!state.result && state.result.source !== state.source;

// The output shown, as bytes, and how many bytes came before it: while a run goes, the last
// LIVE_SHOWN bytes of what it has written (shown anew several times a second); then of the
// run's, what the page keeps (core.js).
const LIVE_SHOWN = 1 << 18;
export function shownOutput() {
  if (state.running) {
    const { stdout = "", stdoutCut = 0 } = state.live ?? {};
    const bytes = stdout.slice(-LIVE_SHOWN);
    return { bytes, cut: stdoutCut + stdout.length - bytes.length };
  }
  return { bytes: state.result?.stdout ?? "", cut: state.result?.stdoutCut ?? 0 };
}

// The character range in the run's source of instruction i's span, or null.
export function spanOf(i) {
  const span = model()?.code[i]?.span;
  return span ? charRange(span.pos, span.end) : null;
}

// Byte offsets [pos, end) in the run's source as a character range of its text.
export function charRange(pos, end) {
  const r = state.result;
  r.offsets ??= byteOffsets(r.source);
  return [r.offsets(pos), r.offsets(end)];
}
export const lineOf = (i) => model()?.code[i]?.span?.line ?? model()?.code[i]?.line ?? null;

// The stepping model of the last run (stepping.js).
export function stepping() {
  const r = state.result;
  if (!r?.model) return null;
  r.stepping ??= new Stepping(r.model);
  return r.stepping;
}

// Where the run stands at the step shown: the instruction just executed (at) and the next
// one (next; none at the end), and the place the page shows: the next instruction's, else
// (at the end, after a run-time error) the last one's.
export function position() {
  const m = model();
  const n = steps();
  const k = state.step;
  if (!m || !m.started) return { k, n, at: null, next: null, here: null };
  const at = k > 0 ? m.run.at[k] : null;
  const next = k < n ? m.run.at[k + 1] : null;
  return { k, n, at, next, here: next ?? at };
}

// The lines where the breakpoints bind in the last run (as they are when the source has
// changed since).
export function boundBreakpoints() {
  const s = !sourceStale() && model()?.started ? stepping() : null;
  return s ? s.bound(state.breakpoints) : [...state.breakpoints].sort((a, b) => a - b);
}
