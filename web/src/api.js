// window.pelunk: the core for scripts (run), and what the page shows (view), for a
// teacher's scripts and the tests; docs/events.md "From a page".
import { core, step, toggleBreakpoint } from "./actions.js";
import { parseEvents } from "./model.js";
import { cellShown } from "./stepper.js";
import { stackAt, memoryAt, cellText, ADDRESS, STRING } from "./model.js";
import {
  boundBreakpoints,
  model,
  position,
  shownOutput,
  spanOf,
  sourceStale,
  stale,
  state,
  stepping,
} from "./state.js";
import { BACK_COMMANDS, COMMANDS } from "./stepping.js";
import { shownText } from "./text.js";

let marked = () => null; // the range marked after a diagnostic (main.js)
export const useDiagnosticRange = (f) => (marked = f);

function view() {
  const m = model();
  const r = state.result;
  const p = position();
  const started = !!m?.started;
  const here = p.here;
  const fresh = !sourceStale();
  const running = state.running;
  return {
    running,
    source: state.source,
    input: state.input,
    bits: state.bits,
    output: shownText(shownOutput().bytes),
    outputCut: shownOutput().cut,
    status: r && !r.stopped ? r.status : null,
    stopped: !!r?.stopped,
    stale: stale(),
    step: state.step,
    steps: started ? m.steps : 0,
    at: p.at,
    next: p.next,
    line: !fresh ? null : here !== null && started ? stepping().lineAt(state.step) : null,
    span: !fresh ? null : here !== null ? spanOf(here) : m?.diagnostic ? marked() : null,
    stack: started
      ? stackAt(m, state.step).map((c) => ({
          text: cellShown(c, m.names),
          kind: c.cell & ADDRESS ? "address" : c.cell & STRING ? "string" : c.type,
        }))
      : [],
    memory: started
      ? Object.fromEntries(
          ((mem) =>
            m.names.flatMap((name, adr) => (name === undefined ? [] : [[name, cellText(mem[adr], m.types[adr])]])))(
            memoryAt(m, state.step),
          ),
        )
      : {},
    breakpoints: boundBreakpoints(),
  };
}

export function installApi() {
  const ready = core.run({ warm: true, bits: 32 }).catch(() => {});
  window.pelunk = {
    // {source, input, bits, args, record, env}: resolves to {stdout, stderr, status, events},
    // events parsed; record false: none recorded, the run in the fastest engine.
    async run({ source, input = "", bits = 32, args = [], record = true, env = {} }) {
      const width = Number(bits) === 16 ? 16 : 32;
      const result = await core.run({ source, input, bits: width, args, model: false, record, env });
      return {
        stdout: result.stdout,
        stderr: result.stderr,
        status: result.status,
        events: record ? parseEvents(result.events) : [],
      };
    },
    view,
    toggleBreakpoint,
    // A command of the stepping model: into, over, out, instruction, continue, their back-
    // forms; returns view().
    step(kind) {
      if (![...COMMANDS, ...BACK_COMMANDS].includes(kind)) throw new Error(`no such step: ${kind}`);
      step(kind);
      return view();
    },
    ready,
  };
}
