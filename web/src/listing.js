// The listing pane: the translated code as the core listed it, one row per instruction,
// each jump drawn as an arrow to its target and labelled with it, the target labelled with
// where it is jumped from. A row is linked to the source line it was translated from:
// choosing a row (click, arrow keys) marks that line, a source line marks its rows.
const JUMPS = new Set(["IFJ", "JU"]);
const PLACEHOLDER =
  "Run the program, and the code it is translated to appears here: one instruction a row, each linked to its source line, with its jumps drawn as arrows.";
// What a screen reader hears of a marked row.
const SAID = { executed: "just executed", next: "next", linked: "on the cursor's line", dimmed: "not emitted yet" };

function el(tag, cls, text) {
  const e = document.createElement(tag);
  e.className = cls;
  e.textContent = text;
  return e;
}
const LANE = 9;

export class Listing {
  // onChoose(at): a row was chosen
  constructor(parent, { onChoose }) {
    this.parent = parent;
    this.onChoose = onChoose;
    this.code = null;
    this.rows = [];
    this.marked = [];
    parent.tabIndex = 0;
    parent.setAttribute("role", "listbox");
    parent.setAttribute("aria-label", "Listing: the code, one instruction a row");
    parent.addEventListener("keydown", (e) => {
      if (!this.code || !this.code.length) return;
      const now = this.chosen ?? -1;
      let next = null;
      if (e.key === "ArrowDown") next = Math.min(now + 1, this.code.length - 1);
      else if (e.key === "ArrowUp") next = Math.max(now - 1, 0);
      if (next === null) return;
      e.preventDefault();
      this.onChoose(next);
    });
  }

  build(code) {
    this.code = code;
    this.parent.replaceChildren();
    this.rows = [];
    this.marked = [];
    this.active = null;
    if (!code.length) {
      this.parent.append(el("p", "placeholder", PLACEHOLDER));
      return;
    }
    const table = document.createElement("div");
    table.className = "listing-rows";
    const sources = new Map(); // target -> the jumps to it
    for (const c of code) {
      if (c && JUMPS.has(c.op) && !c.pending) {
        if (!sources.has(c.arg)) sources.set(c.arg, []);
        sources.get(c.arg).push(c.at);
      }
    }
    for (const c of code) {
      const row = document.createElement("div");
      row.className = "row";
      row.dataset.at = c.at;
      row.id = `listing-row-${c.at}`;
      row.setAttribute("role", "option");
      row.setAttribute("aria-selected", "false");
      const at = document.createElement("span");
      at.className = "at";
      at.textContent = String(c.at).padStart(3) + ":";
      const text = document.createElement("span");
      text.className = "text";
      text.textContent = c.text;
      const note = document.createElement("span");
      note.className = "note";
      const notes = [];
      if (JUMPS.has(c.op)) notes.push(`→ ${c.arg}`);
      if (sources.has(c.at)) notes.push(`◀ from ${sources.get(c.at).join(", ")}`);
      note.textContent = notes.join("  ");
      if (notes.length) note.title = notes.join("  ");
      const line = document.createElement("span");
      line.className = "line";
      const lineNumber = c.span?.line ?? c.line;
      line.textContent = lineNumber ? `line ${lineNumber}` : "";
      row.append(at, text, note, line);
      const said = [];
      if (JUMPS.has(c.op)) said.push(`jumps to ${c.arg}`);
      if (sources.has(c.at)) said.push(`jumped to from ${sources.get(c.at).join(", ")}`);
      row.dataset.label = [`${c.at}: ${c.text}`, ...said, line.textContent].filter(Boolean).join(", ");
      row.setAttribute("aria-label", row.dataset.label);
      row.addEventListener("click", () => this.onChoose(c.at));
      table.append(row);
      this.rows.push(row);
    }
    this.parent.append(table);
    this.drawArrows(table, code);
  }

  // Each jump an arrow in the left margin, nested: shorter jumps on the inner lanes.
  drawArrows(table, code) {
    const jumps = code.filter((c) => c && JUMPS.has(c.op) && !c.pending && c.arg >= 0 && c.arg < code.length);
    jumps.sort((a, b) => Math.abs(a.arg - a.at) - Math.abs(b.arg - b.at));
    const lanes = [];
    for (const j of jumps) {
      const lo = Math.min(j.at, j.arg);
      const hi = Math.max(j.at, j.arg);
      let lane = 0;
      while ((lanes[lane] ?? []).some(([a, b]) => a <= hi && lo <= b)) lane++;
      (lanes[lane] ??= []).push([lo, hi]);
      j.lane = lane;
    }
    const width = (lanes.length + 1) * LANE + 6;
    table.style.paddingLeft = `${width}px`;
    const rowHeight = this.rows[0]?.offsetHeight || 24;
    const ns = "http://www.w3.org/2000/svg";
    const svg = document.createElementNS(ns, "svg");
    svg.classList.add("arrows");
    svg.setAttribute("aria-hidden", "true"); // each row's note says where it jumps
    svg.setAttribute("width", width);
    svg.setAttribute("height", rowHeight * code.length);
    for (const j of jumps) {
      const y1 = j.at * rowHeight + rowHeight / 2;
      const y2 = j.arg * rowHeight + rowHeight / 2;
      const x = width - 4 - (j.lane + 1) * LANE;
      const path = document.createElementNS(ns, "path");
      path.setAttribute("d", `M ${width - 2} ${y1} H ${x} V ${y2} H ${width - 2}`);
      path.setAttribute("class", j.op === "JU" ? "jump ju" : "jump ifj");
      path.dataset.from = j.at;
      const head = document.createElementNS(ns, "path");
      head.setAttribute("d", `M ${width - 2} ${y2} l -6 -4 v 8 z`);
      head.setAttribute("class", j.op === "JU" ? "head ju" : "head ifj");
      svg.append(path, head);
    }
    table.append(svg);
  }

  // marks: {executed: at, next: at, linked: [at], chosen: at, emitted: the rows from here on
  // are not emitted yet (the replay)}
  render(code, marks) {
    if (code !== this.code) this.build(code ?? []);
    for (const [row, cls] of this.marked) {
      row.classList.remove(cls);
      row.setAttribute("aria-label", row.dataset.label);
    }
    this.marked = [];
    const mark = (at, cls) => {
      const row = this.rows[at];
      if (!row) return;
      row.classList.add(cls);
      if (SAID[cls]) row.setAttribute("aria-label", `${row.getAttribute("aria-label")}, ${SAID[cls]}`);
      this.marked.push([row, cls]);
    };
    for (const at of marks.linked ?? []) mark(at, "linked");
    this.chosen = marks.chosen;
    if (marks.chosen !== null && marks.chosen !== undefined) mark(marks.chosen, "chosen");
    if (marks.emitted !== undefined) for (let at = marks.emitted; at < this.rows.length; at++) mark(at, "dimmed");
    for (const cls of ["executed", "next"]) if (marks[cls] !== undefined) mark(marks[cls], cls);
    // The row chosen, else the next one to run, is the listbox's active option.
    const active = this.rows[marks.chosen ?? marks.next ?? marks.executed ?? -1];
    this.active?.setAttribute("aria-selected", "false");
    this.active = active;
    if (active) {
      active.setAttribute("aria-selected", "true");
      this.parent.setAttribute("aria-activedescendant", active.id);
    } else this.parent.removeAttribute("aria-activedescendant");
    this.parent.classList.toggle("stale", !!marks.stale);
    const placeholder = this.parent.querySelector(".placeholder");
    if (placeholder) placeholder.textContent = marks.running ? "Translating and running…" : PLACEHOLDER;
    const shown = this.rows[marks.next ?? marks.executed ?? marks.chosen ?? -1];
    if (shown) scrollNearest(this.parent, shown);
  }
}

// Scrolls box just enough that el is inside it (not the page), wherever el sits in it: its
// place is measured on the screen, and the box's title, which stays at its top, is not
// room to show it in. A row taller than the room shows its top.
export function scrollNearest(box, el) {
  const b = box.getBoundingClientRect();
  const r = el.getBoundingClientRect();
  const title = box.querySelector(":scope > h3");
  const from = title ? title.getBoundingClientRect().bottom - b.top - box.clientTop : 0; // the room's top
  const top = r.top - b.top - box.clientTop; // from the top of the box's visible area
  const bottom = top + r.height;
  const height = box.clientHeight;
  if (top < from) box.scrollTop += top - from;
  else if (bottom > height) box.scrollTop += Math.min(bottom - height, top - from);
}
