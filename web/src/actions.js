// What the buttons, keys and scripts do: run and stop, step through the run, replay the
// translation, set breakpoints.
import { Core, Stopped } from "./core.js";
import { breakpointStarts, model, set, state, statements, stale, steps } from "./state.js";
import { utf8Chars } from "./text.js";
import { nextStatement, out, over, statementOnLine, toStart } from "./statements.js";

// The steps a run records (the core's --max-events); ?max-events=N in the address sets
// another, from 1 to MAX_EVENTS_MOST.
const MAX_EVENTS_MOST = 5000000;
const asked = Number(new URLSearchParams(location.search).get("max-events"));
const MAX_EVENTS = Number.isInteger(asked) && asked >= 1 ? Math.min(asked, MAX_EVENTS_MOST) : 1000000;

// The worker: a module beside the page when served; in the one-file page, a classic
// worker whose text is inlined.
const inlined = document.getElementById("pelunk-worker");
export const core = inlined
  ? new Core(URL.createObjectURL(new Blob([inlined.textContent], { type: "text/javascript" })), false)
  : new Core(new URL("./worker.js", import.meta.url));

let editor = null; // the source pane, for the breakpoints it keeps
export const useEditor = (e) => (editor = e);

export async function run(restore = null) {
  if (state.running) return;
  const request = {
    source: state.source,
    input: state.input,
    bits: state.bits,
    args: [...(state.maxSteps > 0 ? [`--max-steps=${state.maxSteps}`] : []), `--max-events=${MAX_EVENTS}`],
    model: true,
    encoding: "utf-8",
  };
  set({ running: true, error: null });
  let result;
  try {
    result = { ...request, ...(await core.run(request)), inputBytes: utf8Chars(request.input) };
  } catch (error) {
    if (!(error instanceof Stopped)) return set({ running: false, error: error.message });
    const { stdout, stderr, model } = error;
    result = { ...request, stdout, stderr, status: null, model, stopped: true, inputBytes: utf8Chars(request.input) };
  }
  const m = result.model;
  const stoppedInTranslation = !!m?.diagnostic && !m.started;
  const tab = restore?.tab ?? (stoppedInTranslation ? "translate" : state.tabChosenByError ? "run" : state.tab);
  set({
    running: false,
    result,
    step: restore?.step !== undefined ? Math.min(restore.step, m?.started ? m.steps : 0) : 0,
    replay:
      restore?.replay !== undefined
        ? Math.min(restore.replay, m?.translation.length ?? 0)
        : stoppedInTranslation
          ? m.translation.length
          : 0,
    tab,
    tabChosenByError: stoppedInTranslation,
    chosen: null,
  });
}

export function stop() {
  if (state.running) core.stop();
}

export const seek = (k) => set({ step: Math.max(0, Math.min(Math.trunc(k) || 0, steps())) });

// Each a move from the position shown, by the run's record.
const by = (move) => () => {
  const m = model();
  if (m?.started) seek(move(m.run.at, steps(), state.step));
};
export const stepActions = {
  first: () => seek(0),
  back: () => seek(state.step - 1),
  step: () => seek(state.step + 1),
  next: by((at, n, k) => nextStatement(statements(), at, n, k)),
  over: by((at, n, k) => over(statements(), at, n, k)),
  out: by((at, n, k) => out(statements(), at, n, k)),
  toBreak: by((at, n, k) => toStart(at, n, k, breakpointStarts())),
  toCursor: by((at, n, k) => {
    const s = statementOnLine(statements(), editor?.cursorLine() ?? state.cursorLine ?? 0);
    return s ? toStart(at, n, k, new Set([s.from])) : k;
  }),
  last: () => seek(steps()),
  seek,
};

const events = () => model()?.translation ?? [];
const seekReplay = (r) => set({ replay: Math.max(0, Math.min(Math.trunc(r) || 0, events().length)) });
export const replayActions = {
  first: () => seekReplay(0),
  back: () => seekReplay(state.replay - 1),
  next: () => seekReplay(state.replay + 1),
  token: () => {
    const list = events();
    let r = state.replay + 1;
    while (r < list.length && list[r - 1].ev !== "token") r++;
    seekReplay(r);
  },
  last: () => seekReplay(events().length),
  seek: seekReplay,
};

// A breakpoint on or off at line: on the first line of the statement that covers it (of the
// last run, when it ran this source); a line without a statement gets none. Returns whether
// the line (or its statement's) holds one now.
export function toggleBreakpoint(line) {
  let at = Math.trunc(Number(line));
  const index = model() && !stale() ? statements() : null;
  if (index && index.list.length) {
    const s = statementOnLine(index, at);
    const held = state.breakpoints.find((l) => l === at || (s && statementOnLine(index, l) === s));
    if (held !== undefined) at = held;
    else if (!s) return false;
    else at = s.first;
  }
  const lines = state.breakpoints.includes(at) ? state.breakpoints.filter((l) => l !== at) : [...state.breakpoints, at];
  editor?.setBreakpoints(lines);
  set({ breakpoints: editor ? editor.breakpoints() : lines });
  return state.breakpoints.includes(at);
}
