// window.pelunk: the core for scripts (run), and what the page shows (view), for a
// teacher's scripts and the tests; docs/events.md "From a page".
import { core, toggleBreakpoint } from "./actions.js";
import { parseEvents } from "./model.js";
import { cellShown } from "./stepper.js";
import { stackAt, memoryAt, cellText, ADDRESS, STRING } from "./model.js";
import { model, position, spanOf, lineOf, stale, state, statements } from "./state.js";
import { statementOnLine } from "./statements.js";
import { shownText } from "./text.js";

function view() {
  const m = model();
  const r = state.result;
  const p = position();
  const started = !!m?.started;
  const here = p.here;
  const index = started ? statements() : null;
  const breakpoints = state.breakpoints
    .map((line) => (index ? (statementOnLine(index, line)?.first ?? line) : line))
    .sort((a, b) => a - b);
  return {
    source: state.source,
    input: state.input,
    bits: state.bits,
    output: r ? shownText(r.stdout) : "",
    status: r && !r.stopped ? r.status : null,
    stopped: !!r?.stopped,
    stale: stale(),
    step: state.step,
    steps: started ? m.steps : 0,
    at: p.at,
    next: p.next,
    line: here !== null ? lineOf(here) : null,
    span: here !== null ? spanOf(here) : null,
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
    breakpoints: [...new Set(breakpoints)],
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
    ready,
  };
}
