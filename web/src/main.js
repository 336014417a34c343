// The page: the panes drawn from its one state object (state.js). Everything shown comes
// from the core's own output and events (worker.js runs it); stepping and replaying only
// move an index into what one run recorded. The actions are in actions.js, the keys in
// keys.js, the share link in link.js, window.pelunk in api.js.
import examples from "examples";
import { replayActions, run, stepActions, stop, toggleBreakpoint, useEditor } from "./actions.js";
import { installApi, useDiagnosticRange } from "./api.js";
import { Editor } from "./editor.js";
import { installKeys } from "./keys.js";
import { restoreLink, saveLink, shareLink } from "./link.js";
import { Listing } from "./listing.js";
import { Replay } from "./replay.js";
import { Stepper } from "./stepper.js";
import {
  DEFAULT_MAX_STEPS,
  charRange,
  lineOf,
  model,
  onSet,
  position,
  set,
  shownOutput,
  sourceStale,
  spanOf,
  stale,
  state,
} from "./state.js";
import { el } from "./panes.js";
import { shownText } from "./text.js";

const $ = (id) => document.getElementById(id);
$("no-start")?.remove();

const shown = { out: null }; // what the output box holds // the page has started: the message for a page that cannot is not needed

// ---- the panes ----

const editor = new Editor($("editor"), {
  onEdit: (text, breakpoints) => set({ source: text, breakpoints }),
  onCursorLine: (line) => set({ cursorLine: line, chosen: null }),
  onToggleBreakpoint: (line) => toggleBreakpoint(line),
  onRun: () => run(),
});
useEditor(editor);
const listing = new Listing($("listing"), {
  onChoose: (at) => set({ chosen: at, cursorLine: null }),
});
const stepper = new Stepper($("stepper"), stepActions);
const replay = new Replay($("replay"), replayActions);

// Where a diagnostic is: the failing instruction's span (run), the span of the token it
// stopped at (translation), else the line it names or that of the last token read. At the
// end of the file, the place just after the last token; in a source of no token, all of it.
function diagnosticMark(m) {
  const d = m.diagnostic;
  if (!d) return null;
  if (d.phase === "run" && d.at !== undefined) return spanOf(d.at) ?? lineOf(d.at);
  if (d.pos !== undefined) return charRange(...atEnd(m, d.pos, d.end));
  const named = /\(radek (\d+)\)$/.exec(d.message);
  if (named) return Number(named[1]);
  if (d.phase === "run") return null;
  const tokens = m.translation.filter((e) => e.ev === "token");
  return tokens.length ? charRange(tokens.at(-1).pos, tokens.at(-1).end) : null;
}

// A diagnostic's bytes [pos, end), moved from the end of the file to just after the last
// token before it (or all of a source of no token).
function atEnd(m, pos, end) {
  const tokens = m.translation.filter((e) => e.ev === "token");
  const last = tokens.at(-1);
  if (pos !== end || last?.kind !== "eof" || last.pos !== pos) return [pos, end];
  const before = tokens.findLast((t) => t.kind !== "eof");
  return before ? [before.end, before.end] : [0, pos];
}

// The range a diagnostic marks in the source, for view().span.
useDiagnosticRange(() => {
  const mark = model() ? diagnosticMark(model()) : null;
  return Array.isArray(mark) ? mark : null;
});

// The diagnostic as printed, then where the translator stood (its source line, a caret
// under the token's span or the failing instruction's) and the sentence that explains it.
function showDiagnostic(m) {
  const d = m?.diagnostic;
  const box = $("diagnostic");
  if (!d) return box.replaceChildren();
  const parts = [el("div", "message", shownText(d.message))];
  const range =
    d.phase === "run" && d.at !== undefined
      ? spanOf(d.at)
      : d.pos !== undefined
        ? charRange(...atEnd(m, d.pos, d.end))
        : null;
  const source = state.result.source;
  if (range && source.trim() !== "") {
    const start = source.lastIndexOf("\n", range[0] - 1) + 1;
    let stop = source.indexOf("\n", range[0]);
    if (stop < 0) stop = source.length;
    const caret = " ".repeat(range[0] - start) + "^".repeat(Math.max(1, Math.min(range[1], stop) - range[0]));
    parts.push(el("pre", "where-line", `${source.slice(start, stop)}\n${caret}`));
  }
  if (d.explain) parts.push(el("div", "explain", d.explain));
  box.replaceChildren(...parts);
}

// Output into box, its end in view as a terminal keeps it: in pieces of whole lines that the
// browser lays out only when they are seen (megabytes of text laid out at once would hold
// the page up for a quarter of a second).
const PIECE = 32768;
function showOutput(box, bytes) {
  const pieces = [];
  for (let i = 0; i < bytes.length;) {
    let j = Math.min(i + PIECE, bytes.length);
    const line = bytes.lastIndexOf("\n", j - 1);
    if (j < bytes.length && line >= i) j = line + 1;
    else while (j < bytes.length && j > i + 1 && (bytes.charCodeAt(j) & 0xc0) === 0x80) j--; // not inside a character
    pieces.push(el("span", "piece", shownText(bytes.slice(i, j))));
    i = j;
  }
  box.replaceChildren(...pieces);
  box.scrollTop = box.scrollHeight;
}

const size = (bytes) => (bytes >= 1 << 20 ? `${(bytes / (1 << 20)).toFixed(1)} MB` : `${Math.round(bytes / 1024)} KB`);

const STATUS = { 0: "success", 1: "a diagnostic", 2: "a usage error", 3: "the step limit" };

function statusText(r) {
  if (state.running) {
    const live = state.live;
    if (live?.limited) return `Running… ${live.steps} steps recorded, and the run goes on unrecorded`;
    return live?.steps ? `Running… ${live.steps} steps recorded so far` : "Running…";
  }
  if (state.error) return state.error;
  if (!r) return "";
  const steps = r.model?.started ? r.model.steps : 0;
  const text = r.stopped
    ? `Stopped by hand after ${steps} recorded steps: the output and the steps so far`
    : `exit status ${r.status}${STATUS[r.status] ? ` (${STATUS[r.status]})` : ""}`;
  return text + (stale() ? " — the source, input or width has changed since" : "");
}

function render() {
  const m = model();
  const r = state.result;
  $("bits").value = String(state.bits);
  const example = examples.findIndex((ex) => ex.source === state.source);
  menu.value = example >= 0 ? String(example) : "";
  if ($("input").value !== state.input) $("input").value = state.input;
  const unlimited = state.maxSteps === 0;
  $("no-limit").checked = unlimited;
  $("max-steps").disabled = unlimited;
  if (!unlimited && $("max-steps").value !== String(state.maxSteps)) $("max-steps").value = String(state.maxSteps);
  $("run").disabled = state.running;
  $("stop").disabled = !state.running;
  document.body.classList.toggle("running", state.running);
  for (const tab of ["run", "translate"]) {
    const selected = state.tab === tab;
    $(`tab-${tab}`).setAttribute("aria-selected", String(selected));
    $(`tab-${tab}`).tabIndex = selected ? 0 : -1;
  }
  $("panes").dataset.pane = state.pane;
  for (const pane of PANES) {
    $(`pane-${pane}`).setAttribute("aria-selected", String(state.pane === pane));
    $(`pane-${pane}`).tabIndex = state.pane === pane ? 0 : -1;
  }
  $("stepper").hidden = state.tab !== "run";
  $("replay").hidden = state.tab !== "translate";

  // The output, as a terminal on UTF-8 shows it.
  const live = state.running ? state.live : null;
  const { bytes: out, cut } = shownOutput();
  if (shown.out !== out) showOutput($("stdout"), (shown.out = out));
  $("output-cut").textContent = cut
    ? `${cut.toLocaleString("en")} bytes of output came before and are not shown: the output is cut to its last ${size(out.length)}.`
    : "";
  $("output-cut").hidden = !cut;
  $("stderr").textContent = live ? shownText(live.stderr) : r ? shownText(r.stderr) : "";
  $("stderr").hidden = $("stderr").textContent === "";
  $("status").textContent = statusText(r);
  $("status").dataset.status = state.running || state.error || !r || r.stopped ? "" : String(r.status);
  $("status").dataset.stopped = String(!!r?.stopped);
  $("output-box").classList.toggle("stale", stale());
  const diagnostic = m?.diagnostic ?? null;
  showDiagnostic(m);
  $("diagnostic").hidden = !diagnostic;
  const notes = [];
  if (m?.limit) notes.push(`The record stops after ${m.limit.steps} steps: stepping covers those only.`);
  if (r?.status === 3 && !r.stopped)
    notes.push(
      `The run reached the step limit of ${r.maxSteps ?? state.maxSteps} steps and was ended there; the output is what it wrote until then. ` +
        `For a longer run, raise "Step limit" above, or tick "no limit", and run again.`,
    );
  if (state.notice) notes.push(state.notice);
  $("limit").textContent = notes.join(" ");
  $("limit").hidden = notes.length === 0;

  // The marks each pane shows of the others.
  // The marks of a run are of its source: none once the source has changed.
  const code = m?.code ?? live?.code ?? [];
  const fresh = !sourceStale();
  const marks = { diagnostic: m && fresh ? diagnosticMark(m) : null, linked: [] };
  const listMarks = { linked: [], chosen: state.chosen, stale: !fresh, running: state.running };
  if (m && fresh && state.tab === "run") {
    const p = position();
    if (p.at !== null) {
      marks.executed = spanOf(p.at) ?? lineOf(p.at);
      listMarks.executed = p.at;
    }
    if (p.next !== null) {
      marks.next = spanOf(p.next) ?? lineOf(p.next);
      listMarks.next = p.next;
    }
    marks.scroll = marks.next ?? marks.executed;
  }
  if (m && fresh && state.tab === "translate") {
    const list = m.translation;
    listMarks.emitted = list.slice(0, state.replay).reduce((n, e) => (e.ev === "emit" ? Math.max(n, e.at + 1) : n), 0);
    for (let i = Math.min(state.replay, list.length) - 1; i >= 0; i--) {
      if (list[i].ev === "token") {
        marks.token = charRange(list[i].pos, list[i].end);
        marks.scroll = marks.token;
        break;
      }
    }
  }
  if (fresh && state.chosen !== null && code[state.chosen]) {
    marks.linked = [lineOf(state.chosen)];
    marks.scroll = lineOf(state.chosen);
  }
  if (fresh && state.cursorLine !== null)
    listMarks.linked = code.filter((c) => c && lineOf(c.at) === state.cursorLine).map((c) => c.at);
  $("listing-note").textContent = fresh
    ? ""
    : "The source has changed since this run: this is the code of the source as it was run, and its marks are hidden in the source. Run again for the new code.";
  $("listing-note").hidden = fresh;
  editor.render(state.source, marks);
  listing.render(code, listMarks);
  if (state.tab === "run") stepper.render(state);
  else replay.render(state);
  saveLink();
}
onSet(render);

// ---- controls ----

const menu = $("examples");
menu.append(new Option("(your own)", ""));
for (const [i, ex] of examples.entries()) menu.append(new Option(ex.name, String(i)));
menu.addEventListener("change", () => {
  const ex = examples[Number(menu.value)];
  if (!ex) return;
  set({ source: ex.source, input: ex.input, result: null, step: 0, replay: 0 });
  editor.setBreakpoints([]);
  set({ breakpoints: [] });
});
$("bits").addEventListener("change", () => set({ bits: Number($("bits").value) }));
$("input").addEventListener("input", () => set({ input: $("input").value }));
// The step limit: a whole number from 1 on; "no limit" is its own box, and a field left
// empty or wrong keeps the limit it had.
$("max-steps").addEventListener("change", () => {
  const n = Number($("max-steps").value);
  const ok = $("max-steps").value.trim() !== "" && Number.isInteger(n) && n >= 1;
  set({ maxSteps: ok ? n : state.maxSteps });
  if (!ok) $("max-steps").value = String(state.maxSteps);
});
$("no-limit").addEventListener("change", () =>
  set({ maxSteps: $("no-limit").checked ? 0 : Number($("max-steps").value) || DEFAULT_MAX_STEPS }),
);
$("run").addEventListener("click", () => run());
$("stop").addEventListener("click", stop);
$("share").addEventListener("click", async () => {
  const url = shareLink();
  $("share-link").value = url;
  $("share-link").hidden = false;
  $("share-link").select();
  try {
    await navigator.clipboard.writeText(url);
  } catch {
    // No clipboard (an insecure page): the link stays selected in its box.
  }
});
$("breakpoint").addEventListener("click", () => toggleBreakpoint(editor.cursorLine()));

// The tab lists, Left and Right (Home, End) moving between their tabs: the two step-by-step
// panes, and on a phone's width the three panes.
function tabList(prefix, names, choose) {
  for (const [i, name] of names.entries()) {
    $(`${prefix}-${name}`).addEventListener("click", () => choose(name));
    $(`${prefix}-${name}`).addEventListener("keydown", (e) => {
      const to = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: names.length - 1 }[e.key];
      if (to === undefined) return;
      e.preventDefault();
      e.stopPropagation();
      const next = names[(to + names.length) % names.length];
      choose(next);
      $(`${prefix}-${next}`).focus();
    });
  }
}
const PANES = ["source", "listing", "watch"];
tabList("tab", ["run", "translate"], (tab) => set({ tab, tabChosenByError: false }));
tabList("pane", PANES, (pane) => set({ pane }));

installKeys();
installApi();
if (!restoreLink()) render();
