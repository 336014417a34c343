// The page: one state object, the panes drawn from it, and the actions that change it.
// Everything shown comes from the core's own output and events (worker.js runs it); stepping
// and replaying only move an index into what one run recorded.
import examples from "examples";
import { Core } from "./core.js";
import { Editor } from "./editor.js";
import { Listing } from "./listing.js";
import { parseEvents } from "./model.js";
import { Replay } from "./replay.js";
import { Stepper } from "./stepper.js";

// The steps a run records (the core's --max-events); ?max-events=N in the address sets another.
const MAX_EVENTS = Number(new URLSearchParams(location.search).get("max-events")) || 1000000;
const $ = (id) => document.getElementById(id);

const state = {
  source: examples[0]?.source ?? "",
  input: examples[0]?.input ?? "",
  bits: 32,
  maxSteps: 10000000, // the core's --max-steps; 0: none
  running: false,
  error: null, // the worker's failure, or the run stopped by hand
  result: null, // the last run: {source, input, bits, stdout, stderr, status, model}
  tab: "run",
  step: 0, // the run after this many steps
  replay: 0, // the translation after this many events
  breakpoints: new Set(),
  cursorLine: null, // the source line of the cursor: its instructions are marked
  chosen: null, // the instruction chosen in the listing: its line is marked
};

const core = new Core(new URL("./worker.js", import.meta.url));

// ---- actions ----

function set(changes) {
  Object.assign(state, changes);
  render();
}

const model = () => state.result?.model ?? null;
const steps = () => (model()?.started ? model().steps : 0);
const lineOfStep = (k) => (k > 0 ? model().code[model().run.at[k]]?.line : null);

async function run(restore = null) {
  if (state.running) return;
  const request = {
    source: state.source,
    input: state.input,
    bits: state.bits,
    args: [...(state.maxSteps > 0 ? [`--max-steps=${state.maxSteps}`] : []), `--max-events=${MAX_EVENTS}`],
    model: true,
  };
  set({ running: true, error: null });
  try {
    const result = await core.run(request);
    result.model.text = result.events;
    const m = result.model;
    const stoppedInTranslation = m.diagnostic && !m.started;
    set({
      running: false,
      result: { ...request, ...result },
      step: restore?.step !== undefined ? Math.min(restore.step, m.steps) : 0,
      replay:
        restore?.replay !== undefined
          ? Math.min(restore.replay, m.translation.length)
          : stoppedInTranslation
            ? m.translation.length
            : 0,
      tab: restore?.tab ?? (stoppedInTranslation ? "translate" : state.tab),
      chosen: null,
    });
  } catch (error) {
    set({ running: false, error: error.message === "stopped" ? "Stopped: the run was ended by hand." : error.message });
  }
}

function stop() {
  if (state.running) core.stop();
}

const seek = (k) => set({ step: Math.max(0, Math.min(k, steps())) });

// The innermost statement whose code holds instruction at.
function statementOf(at) {
  return model().statements.find(([from, to]) => from <= at && at < to) ?? null;
}

const stepActions = {
  first: () => seek(0),
  back: () => seek(state.step - 1),
  step: () => seek(state.step + 1),
  // Runs the statement the next instruction belongs to to its end: to the last step before
  // the run leaves that statement's code.
  over: () => {
    const n = steps();
    const at = model().run.at;
    let k = state.step + 1;
    if (k > n) return;
    const s = statementOf(at[k]);
    if (s) while (k < n && at[k + 1] >= s[0] && at[k + 1] < s[1]) k++;
    seek(k);
  },
  // To the next step on a line with a breakpoint that starts a stretch of that line's code
  // (so a loop whose head is on the line stops at each pass) or comes from another line.
  // The end when there is none.
  toBreak: () => {
    const n = steps();
    const { code, run } = model();
    for (let k = state.step + 1; k <= n; k++) {
      const at = run.at[k];
      const line = code[at]?.line;
      if (!state.breakpoints.has(line)) continue;
      if (at === 0 || code[at - 1]?.line !== line || lineOfStep(k - 1) !== line) return seek(k);
    }
    seek(n);
  },
  last: () => seek(steps()),
  seek,
};

const events = () => model()?.translation ?? [];
const seekReplay = (r) => set({ replay: Math.max(0, Math.min(r, events().length)) });
const replayActions = {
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

// ---- the panes ----

const editor = new Editor($("editor"), {
  onEdit: (text) => set({ source: text }),
  onCursorLine: (line) => set({ cursorLine: line, chosen: null }),
  onToggleBreakpoint: (line) => {
    const breakpoints = new Set(state.breakpoints);
    if (!breakpoints.delete(line)) breakpoints.add(line);
    set({ breakpoints });
  },
});
const listing = new Listing($("listing"), {
  onChoose: (at) => set({ chosen: at, cursorLine: null }),
});
const stepper = new Stepper($("stepper"), stepActions);
const replay = new Replay($("replay"), replayActions);

// The source line a diagnostic is about: the line it names, else that of the last token
// read (translation) or of the last instruction executed before it (run; none when the
// record stopped earlier).
function diagnosticLine(m) {
  const d = m.diagnostic;
  if (!d) return null;
  const named = /\(radek (\d+)\)$/.exec(d.message);
  if (named) return Number(named[1]);
  if (d.phase === "run") return m.limit ? null : lineOfStep(m.steps);
  const tokens = m.translation.filter((e) => e.ev === "token");
  return tokens.length ? tokens[tokens.length - 1].line : null;
}

const STATUS = { 0: "success", 1: "a diagnostic", 2: "a usage error", 3: "the step limit" };

function render() {
  const m = model();
  const r = state.result;
  $("bits").value = String(state.bits);
  const example = examples.findIndex((ex) => ex.source === state.source);
  menu.value = example >= 0 ? String(example) : "";
  $("input").value !== state.input && ($("input").value = state.input);
  $("max-steps").value !== String(state.maxSteps) && ($("max-steps").value = String(state.maxSteps));
  $("run").disabled = state.running;
  $("stop").disabled = !state.running;
  document.body.classList.toggle("running", state.running);
  $("tab-run").setAttribute("aria-selected", state.tab === "run");
  $("tab-translate").setAttribute("aria-selected", state.tab === "translate");
  $("stepper").hidden = state.tab !== "run";
  $("replay").hidden = state.tab !== "translate";

  // The result of the run.
  $("stdout").textContent = r ? r.stdout : "";
  $("stderr").textContent = r ? r.stderr : "";
  $("stderr").hidden = !r || r.stderr === "";
  $("status").textContent = state.running
    ? "Running…"
    : state.error
      ? state.error
      : r
        ? `exit status ${r.status}${STATUS[r.status] ? ` (${STATUS[r.status]})` : ""}` +
          (r.source !== state.source ? " — the source has changed since" : "")
        : "";
  $("status").dataset.status = state.running || state.error || !r ? "" : String(r.status);
  const diagnostic = m?.diagnostic ?? null;
  $("diagnostic").textContent = diagnostic ? diagnostic.message : "";
  $("diagnostic").hidden = !diagnostic;
  $("limit").textContent = m?.limit
    ? `The record stops after ${m.limit.steps} steps (--max-events): stepping covers those only.`
    : "";
  $("limit").hidden = !m?.limit;

  // The marks each pane shows of the others.
  const code = m?.code ?? [];
  const marks = { diagnostic: m ? diagnosticLine(m) : null, linked: [] };
  const listMarks = { linked: [], chosen: state.chosen };
  if (m && state.tab === "run" && state.step > 0) {
    marks.current = lineOfStep(state.step);
    listMarks.current = m.run.at[state.step];
  }
  if (m && state.tab === "translate") {
    const list = m.translation;
    for (let i = Math.min(state.replay, list.length) - 1; i >= 0; i--) {
      if (list[i].ev === "token") {
        marks.token = [list[i].pos, list[i].end];
        break;
      }
    }
  }
  if (state.chosen !== null && code[state.chosen]) marks.linked = [code[state.chosen].line];
  if (state.cursorLine !== null)
    listMarks.linked = code.filter((c) => c && c.line === state.cursorLine).map((c) => c.at);
  editor.render(state.source, marks, state.breakpoints);
  listing.render(code, listMarks);
  if (state.tab === "run") stepper.render(state);
  else replay.render(state);
  saveLink();
}

// ---- the share link: source, input, width, and where the stepping or replay stands ----

let linkTimer = null;
function linkHash() {
  const p = new URLSearchParams();
  p.set("bits", state.bits);
  p.set("src", state.source);
  if (state.input) p.set("in", state.input);
  if (state.result) {
    if (state.step) p.set("step", state.step);
    if (state.replay) p.set("replay", state.replay);
    if (state.tab !== "run") p.set("tab", state.tab);
  }
  return "#" + p.toString();
}
function saveLink() {
  clearTimeout(linkTimer);
  linkTimer = setTimeout(() => history.replaceState(null, "", linkHash()), 150);
}

function restoreLink() {
  const p = new URLSearchParams(location.hash.slice(1));
  if (!p.has("src")) return false;
  const restore = {};
  if (p.has("step")) restore.step = Number(p.get("step"));
  if (p.has("replay")) restore.replay = Number(p.get("replay"));
  if (p.has("tab")) restore.tab = p.get("tab") === "translate" ? "translate" : "run";
  set({
    source: p.get("src"),
    input: p.get("in") ?? "",
    bits: p.get("bits") === "16" ? 16 : 32,
    result: null,
    step: 0,
    replay: 0,
  });
  run(restore);
  return true;
}

// ---- controls and keys ----

const menu = $("examples");
menu.append(new Option("(your own)", ""));
for (const [i, ex] of examples.entries()) menu.append(new Option(ex.name, String(i)));
menu.addEventListener("change", () => {
  const ex = examples[Number(menu.value)];
  if (ex) set({ source: ex.source, input: ex.input, result: null, breakpoints: new Set(), step: 0, replay: 0 });
});
$("bits").addEventListener("change", () => set({ bits: Number($("bits").value) }));
$("input").addEventListener("input", () => set({ input: $("input").value }));
$("max-steps").addEventListener("change", () => {
  const n = Number($("max-steps").value);
  set({ maxSteps: Number.isInteger(n) && n >= 0 ? n : state.maxSteps });
});
$("run").addEventListener("click", () => run());
$("stop").addEventListener("click", stop);
$("tab-run").addEventListener("click", () => set({ tab: "run" }));
$("tab-translate").addEventListener("click", () => set({ tab: "translate" }));
$("share").addEventListener("click", async () => {
  history.replaceState(null, "", linkHash());
  $("share-link").value = location.href;
  $("share-link").hidden = false;
  $("share-link").select();
  try {
    await navigator.clipboard.writeText(location.href);
  } catch {
    // No clipboard (an insecure page): the link stays selected in its box.
  }
});
window.addEventListener("hashchange", () => {
  if (location.hash !== linkHash()) restoreLink();
});

// Keys: Ctrl+Enter runs and Escape stops anywhere; the step keys work outside the text
// boxes, and with Alt inside them.
const KEYS = {
  s: ["run", () => stepActions.step()],
  a: ["run", () => stepActions.back()],
  o: ["run", () => stepActions.over()],
  c: ["run", () => stepActions.toBreak()],
  k: ["translate", () => replayActions.next()],
  j: ["translate", () => replayActions.back()],
  t: ["translate", () => replayActions.token()],
  K: ["translate", () => replayActions.last()],
  J: ["translate", () => replayActions.first()],
  Home: [null, () => (state.tab === "run" ? stepActions.first() : replayActions.first())],
  End: [null, () => (state.tab === "run" ? stepActions.last() : replayActions.last())],
  1: ["run", () => {}],
  2: ["translate", () => {}],
};
document.addEventListener("keydown", (e) => {
  if ((e.ctrlKey || e.metaKey) && e.key === "Enter") {
    e.preventDefault();
    run();
    return;
  }
  if (e.key === "Escape") {
    stop();
    return;
  }
  if (e.ctrlKey || e.metaKey) return;
  const typing = e.target.closest?.(".cm-editor, input, textarea, select");
  if (typing && !e.altKey) return;
  // By the key's place, so that Alt (which may change the character) still finds it.
  let name = e.key;
  if (/^Key[A-Z]$/.test(e.code)) name = e.shiftKey ? e.code[3] : e.code[3].toLowerCase();
  else if (/^Digit\d$/.test(e.code)) name = e.code[5];
  const entry = KEYS[name];
  if (!entry) return;
  e.preventDefault();
  const [tab, action] = entry;
  if (tab && state.tab !== tab) set({ tab });
  action();
});

// ---- for scripts: the core itself, without the page ----

const ready = core.run({ warm: true, bits: 32 }).catch(() => {});
window.pelunk = {
  // {source, input, bits, args}: resolves to {stdout, status, events}, events parsed.
  async run({ source, input = "", bits = 32, args = [] }) {
    const result = await core.run({ source, input, bits: Number(bits) === 16 ? 16 : 32, args, model: false });
    return { stdout: result.stdout, stderr: result.stderr, status: result.status, events: parseEvents(result.events) };
  },
  ready,
};

if (!restoreLink()) render();
