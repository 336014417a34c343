// The run pane: the recorded run, one step at a time. Position k shows the machine after its
// k-th step (0: before the first): the instruction just executed, the value stack, the
// memory by variable name with the cell just written, the input read and the output
// written so far. Stepping back is showing an earlier k.
import { scrollNearest } from "./listing.js";
import { memoryAt, stackAt, valueText } from "./model.js";
import { box, controls, el, slider } from "./panes.js";

const OUTPUT_SHOWN = 20000; // the last characters of a long output

export class Stepper {
  constructor(parent, actions) {
    this.parent = parent;
    parent.replaceChildren();
    const { bar, buttons } = controls(
      [
        ["first", "|◀", "Home", "Back to the start"],
        ["back", "◀ Back", "A", "Step back"],
        ["step", "Step ▶", "S", "Step"],
        ["over", "Over ⤼", "O", "Step over the statement"],
        ["toBreak", "To ● ▶", "C", "Run to a breakpoint"],
        ["last", "▶|", "End", "To the end"],
      ],
      actions,
    );
    this.buttons = buttons;
    this.slider = slider("Step", actions);
    this.where = el("div", "where");
    this.capped = el("div", "capped");
    const stack = box("Stack", "box", "ol", "stack");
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

  render(state) {
    const m = state.result?.model ?? null;
    const n = m?.started ? m.steps : 0;
    this.slider.max = n;
    this.slider.value = state.step;
    for (const b of Object.values(this.buttons)) b.disabled = n === 0;
    if (!m || !m.started) {
      this.where.textContent = m
        ? "The program did not run: its translation stopped."
        : "Run the program to step through it.";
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
    const c = at !== null ? m.code[at] : null;
    this.where.textContent =
      k === 0
        ? `Step 0 of ${n}: nothing executed yet`
        : `Step ${k} of ${n}: ${String(at).padStart(3)}: ${c?.text ?? "?"}   line ${c?.line ?? "?"}`;
    this.capped.textContent = m.limit
      ? `The record stops after ${m.limit.steps} steps (--max-events); the run went on unrecorded.`
      : "";

    const stack = stackAt(m, k);
    const cells = stack.map((cell, i) => {
      const li = el("li", cell.type, cell.text);
      li.title = `${cell.type}, depth ${i}`;
      return li;
    });
    this.stack.replaceChildren(...cells.reverse());
    if (!stack.length) this.stack.append(el("li", "empty", "(empty)"));

    const mem = memoryAt(m, k);
    const wrote = k > 0 ? r.writeAdr[k] : -1;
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
      tr.append(cell, el("td", "", m.types[adr] === "real" ? "real" : "int"), el("td", "value", valueText(mem[adr])));
      rows.push(tr);
    });
    this.memory.replaceChildren(...rows);
    const written = this.memory.querySelector(".written");
    if (written) scrollNearest(this.memory.parentElement, written);

    const read = r.consumed.slice(0, r.inEnd[k]);
    this.input.replaceChildren(
      el("span", "consumed", read),
      document.createTextNode(state.result.input.slice(read.length)),
    );
    const out = r.output.slice(0, r.outEnd[k]);
    this.output.textContent = out.length > OUTPUT_SHOWN ? "…" + out.slice(-OUTPUT_SHOWN) : out;
  }
}
