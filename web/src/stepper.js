// The run pane: the recorded run, one step at a time. Position k shows the machine after its
// k-th step (0: before the first): the instruction just executed and the next one, the
// value stack (its top first, an address as the variable it addresses), the memory by
// variable name with the cell just written, the input read and the output written so far.
// Stepping back is showing an earlier k.
import { scrollNearest } from "./listing.js";
import { ADDRESS, STRING, cellText, inputEnd, memoryAt, outputEnd, readOf, stackAt, writeOf } from "./model.js";
import { box, controls, el, slider } from "./panes.js";
import { shownText } from "./text.js";

const OUTPUT_SHOWN = 20000; // the last characters of a long output

export class Stepper {
  constructor(parent, actions) {
    this.parent = parent;
    parent.replaceChildren();
    const forward = controls(
      [
        ["first", "|◀ Start", "Home", "Back to the start"],
        ["back", "◀ Back", "A", "One instruction back"],
        ["step", "Step ▶", "S", "One instruction"],
        ["into", "Into ⤵", "N F11", "Step into: the next statement, in loops and branches too"],
        ["over", "Over ⤼", "O F10", "Step over: the next statement here or outside, a whole for or if run"],
        ["out", "Out ⤴", "U Shift+F11", "Step out: to the first statement after the loop this is in"],
        ["continue", "Continue ●▶", "C F5", "Continue: to the next breakpoint"],
        ["toCursor", "To cursor", "R", "Run on to the statement of the cursor's line"],
        ["last", "End ▶|", "End", "To the end"],
      ],
      actions,
    );
    const back = controls(
      [
        ["backInto", "⤴ Back into", "Shift+N", "The statement before, in loops and branches too"],
        ["backOver", "⤺ Back over", "Shift+O Shift+F10", "The statement before here or outside"],
        ["backOut", "⤵ Back out", "Shift+U", "Back to the entry of the loop this is in"],
        ["backContinue", "◀● Back continue", "Shift+C Shift+F5", "Back to the breakpoint before"],
      ],
      actions,
      "controls back-controls",
    );
    const bar = el("div", "control-bars");
    bar.setAttribute("role", "group");
    bar.setAttribute("aria-label", "Stepping");
    bar.append(forward.bar, back.bar);
    this.buttons = { ...forward.buttons, ...back.buttons };
    this.slider = slider("Step", actions);
    this.where = el("div", "where");
    this.where.setAttribute("role", "status");
    this.where.setAttribute("aria-live", "polite");
    this.capped = el("div", "capped");
    const stack = box("Stack (top first)", "box", "ol", "stack");
    const memory = box("Memory", "box memory-box", "table", "memory");
    const input = box("Input read", "box", "pre", "io input-so-far");
    const output = box("Output so far", "box", "pre", "io output-so-far");
    this.stack = stack.body;
    this.memory = memory.body;
    this.input = input.body;
    this.output = output.body;
    const grid = el("div", "run-grid");
    grid.append(stack.section, input.section, memory.section, output.section);
    parent.append(bar, this.slider, this.where, this.capped, grid);
  }

  // state: the page's; names: the variable at each address
  render(state) {
    const m = state.result?.model ?? null;
    const n = m?.started ? m.steps : 0;
    this.slider.max = n;
    this.slider.value = state.step;
    this.slider.setAttribute("aria-valuetext", `step ${state.step} of ${n}`);
    for (const b of Object.values(this.buttons)) b.disabled = n === 0 || state.running;
    if (!m || !m.started || state.running) {
      this.where.textContent = state.running
        ? "Running… its steps can be stepped through once the run has ended (or is stopped)."
        : m
          ? "The program did not run: its translation stopped."
          : state.result?.stopped
            ? "Stopped before the run began."
            : "Run the program to step through it.";
      this.where.classList.remove("stopped", "no-number");
      this.capped.textContent = "";
      this.stack.replaceChildren();
      this.memory.replaceChildren();
      this.input.textContent = "";
      this.output.textContent = "";
      return;
    }
    const k = state.step;
    const r = m.run;
    const at = k > 0 ? r.at[k] : null;
    const next = k < n ? r.at[k + 1] : null;
    // Once the source has changed, its lines are no longer the run's: none is named.
    const stale = state.result.source !== state.source;
    const instruction = (i) =>
      `${i}: ${m.code[i]?.text ?? "?"}` + (stale ? "" : ` (line ${m.code[i]?.span?.line ?? m.code[i]?.line ?? "?"})`);
    const failed = m.failed && k === n;
    const read = k > 0 ? readOf(m, k) : null;
    const parts = [`Step ${k} of ${n}${state.result.stopped ? " (stopped)" : ""}:`];
    if (k === 0) parts.push("nothing executed yet.");
    else
      parts.push(
        failed ? `failed at ${instruction(at)}: ${shownText(m.diagnostic.message)}.` : `executed ${instruction(at)}.`,
      );
    if (next !== null) parts.push(`Next ${instruction(next)}.`);
    if (read && !read.matched) parts.push("The read found no number: the variable keeps its value.");
    this.where.textContent = parts.join(" ");
    this.where.classList.toggle("stopped", !!failed);
    this.where.classList.toggle("no-number", !!read && !read.matched);
    const notes = [];
    if (stale) notes.push("The source has changed since this run: its lines are not named here. Run again for them.");
    if (m.limit) notes.push(`The record stops after ${m.limit.steps} steps; the run went on unrecorded.`);
    else if (state.result.stopped) notes.push(`Stopped by hand after ${n} recorded steps.`);
    this.capped.textContent = notes.join(" ");

    const stack = stackAt(m, k);
    const cells = stack.map((cell, i) => {
      const li = el("li", cell.type, cellShown(cell, m.names));
      li.dataset.value = cell.text; // as the events write it
      if (cell.cell & ADDRESS) li.classList.add("address");
      li.title = `${cellKind(cell)}, depth ${i}`;
      if (i === stack.length - 1) li.classList.add("top");
      return li;
    });
    this.stack.replaceChildren(...cells.reverse());
    if (!stack.length) this.stack.append(el("li", "empty", "(empty)"));

    const mem = memoryAt(m, k);
    const wrote = k > 0 ? writeOf(m, k) : -1;
    const rows = [];
    const head = el("tr");
    head.append(el("th", "", "name"), el("th", "", "type"), el("th", "", "value"));
    rows.push(head);
    m.names.forEach((name, adr) => {
      if (name === undefined) return;
      const tr = el("tr", adr === wrote ? "written" : "");
      tr.dataset.name = name;
      const cell = el("td", "name", name);
      cell.append(el("small", "", ` @${adr}`));
      const type = m.types[adr] === "real" ? "real" : "integer";
      tr.append(cell, el("td", "", type === "real" ? "real" : "int"), el("td", "value", cellText(mem[adr], type)));
      rows.push(tr);
    });
    this.memory.replaceChildren(...rows);
    const written = this.memory.querySelector(".written");
    if (written) scrollNearest(this.memory.parentElement, written);

    const consumed = r.consumed.slice(0, inputEnd(m, k));
    this.input.replaceChildren(
      el("span", "consumed", shownText(consumed)),
      document.createTextNode(shownText(state.result.inputBytes?.slice(consumed.length) ?? "")),
    );
    const out = r.output.slice(0, outputEnd(m, k));
    this.output.textContent = shownText(out.length > OUTPUT_SHOWN ? "…" + out.slice(-OUTPUT_SHOWN) : out);
  }
}

// A stack cell as shown: a value as the core writes it, an address as @n with its variable.
export function cellShown(cell, names) {
  if (cell.cell & ADDRESS) return `@${cell.value}` + (names[cell.value] !== undefined ? ` ${names[cell.value]}` : "");
  if (cell.cell & STRING) return `string ${cell.value}`;
  return cell.text;
}

const cellKind = (cell) =>
  cell.cell & ADDRESS ? "an address" : cell.cell & STRING ? "a string's number" : `a value, ${cell.type}`;
