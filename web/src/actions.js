// What the buttons, keys and scripts do: run and stop, step through the run, replay the
// translation, set breakpoints.
import { Core, Stopped } from "./core.js";
import { boundBreakpoints, model, set, sourceStale, state, stepping, steps } from "./state.js";
import { utf8Chars } from "./text.js";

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

// The page shows a run's output as it comes, at most this often.
const LIVE_EVERY_MS = 150;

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
  // The last run's output, listing and steps go; the new run's output is shown as it comes.
  set({
    running: true,
    error: null,
    notice: null,
    result: null,
    live: { stdout: "", stderr: "", stdoutCut: 0, steps: 0 },
    chosen: null,
    step: 0,
    replay: 0,
  });
  let timer = null;
  let latest = null;
  let code = null; // the code, once translated: kept, so that the listing is built once
  const onPart = (live) => {
    latest = live;
    timer ??= setTimeout(() => {
      timer = null;
      if (!state.running || !latest) return;
      const { stdout, stderr, stdoutCut, info, steps } = latest;
      code ??= info?.started ? info.code : null;
      set({ live: { stdout, stderr, stdoutCut, steps, code, limited: !!info?.limit } });
    }, LIVE_EVERY_MS);
  };
  let result;
  try {
    result = { ...request, ...(await core.run(request, onPart)), inputBytes: utf8Chars(request.input) };
  } catch (error) {
    clearTimeout(timer);
    if (!(error instanceof Stopped)) return set({ running: false, live: null, error: error.message });
    const { stdout, stderr, stdoutCut, stderrCut, model } = error;
    result = {
      ...request,
      stdout,
      stderr,
      stdoutCut,
      stderrCut,
      status: null,
      model,
      stopped: true,
      inputBytes: utf8Chars(request.input),
    };
  }
  clearTimeout(timer);
  delete result.info;
  const m = result.model;
  const stoppedInTranslation = !!m?.diagnostic && !m.started;
  const tab = restore?.tab ?? (stoppedInTranslation ? "translate" : state.tabChosenByError ? "run" : state.tab);
  // Set where the breakpoints bound, then stand where Run stands: the first breakpoint hit,
  // a run-time error, or the start.
  Object.assign(state, { result, running: false, live: null });
  const bound = boundBreakpoints();
  if (editor) editor.setBreakpoints(bound);
  const at = m?.started ? stepping().start(bound) : 0;
  set({
    breakpoints: editor ? editor.breakpoints() : bound,
    step: restore?.step !== undefined ? Math.min(restore.step, m?.started ? m.steps : 0) : at,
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

// A command of the stepping model (stepping.js) from the step shown: into, over, out,
// instruction, continue and their back- forms; "cursor" runs on to the cursor's line's place.
export function step(command) {
  const s = model()?.started ? stepping() : null;
  if (!s || state.running) return;
  if (command === "cursor") {
    const line = editor?.cursorLine() ?? state.cursorLine ?? 0;
    return seek(s.move("continue", state.step, [line]));
  }
  seek(s.move(command, state.step, boundBreakpoints()));
}

export const stepActions = {
  first: () => seek(0),
  back: () => step("back-instruction"),
  step: () => step("instruction"),
  into: () => step("into"),
  backInto: () => step("back-into"),
  over: () => step("over"),
  backOver: () => step("back-over"),
  out: () => step("out"),
  backOut: () => step("back-out"),
  continue: () => step("continue"),
  backContinue: () => step("back-continue"),
  toCursor: () => step("cursor"),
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

// A breakpoint on or off at line. With a run of this source, a breakpoint goes where it binds
// (stepping.js), and a line whose binding holds one already takes it off. Returns whether the
// line it went to holds one now.
export function toggleBreakpoint(line) {
  let at = Math.trunc(Number(line));
  const s = model()?.started && !sourceStale() ? stepping() : null;
  let lines = state.breakpoints;
  if (s) {
    const b = s.bind(at);
    if (!b) return false;
    at = b.line;
    const held = lines.filter((l) => s.bind(l)?.line === at);
    lines = held.length ? lines.filter((l) => !held.includes(l)) : [...lines, at];
  } else lines = lines.includes(at) ? lines.filter((l) => l !== at) : [...lines, at];
  editor?.setBreakpoints(lines);
  set({ breakpoints: editor ? editor.breakpoints() : lines });
  return state.breakpoints.includes(at);
}
