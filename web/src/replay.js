// The translation pane: the translation replayed event by event. Position r shows what the
// first r events had done: the token just read (marked in the source), the grammar rules
// being parsed, the code store with each forward jump pending ("IFJ ?") until it is
// back-patched, the jumps still waiting for their target, and the symbol table. A
// translation that stopped on an error ends the replay there, rules and code as they were.
import { scrollNearest } from "./listing.js";
import { box, controls, el, slider } from "./panes.js";

// What the first r translation events had done.
export function replayAt(events, r) {
  const rules = [];
  const code = [];
  const symbols = new Map(); // address -> {name, type}
  let token = null;
  for (let i = 0; i < r; i++) {
    const e = events[i];
    switch (e.ev) {
      case "token":
        token = e;
        break;
      case "enter":
        rules.push(e.rule);
        break;
      case "leave":
        rules.pop();
        break;
      case "emit":
        code[e.at] = { at: e.at, text: e.text, op: e.op, pending: !!e.pending, line: e.line };
        break;
      case "patch":
        code[e.at] = { ...code[e.at], text: e.text, pending: false, patchedAt: i };
        break;
      case "declare":
        symbols.set(e.adr, { name: e.name, adr: e.adr, type: "" });
        break;
      case "type":
        if (symbols.has(e.adr)) symbols.get(e.adr).type = e.type;
        break;
    }
  }
  return { rules, code, symbols, token, last: r > 0 ? events[r - 1] : null };
}

function describe(e) {
  if (!e) return "Before the first token";
  switch (e.ev) {
    case "token":
      return `token ${e.kind} ${e.kind === "eof" ? "(end of file)" : `'${e.text}'`}  line ${e.line}`;
    case "enter":
      return `enter ${e.rule}`;
    case "leave":
      return `leave ${e.rule}`;
    case "emit":
      return `emit ${e.at}: ${e.pending ? e.op + " ?" : e.text}`;
    case "patch":
      return `back-patch ${e.at}: ${e.text}`;
    case "declare":
      return `declare ${e.name} at address ${e.adr}`;
    case "type":
      return `type of ${e.name}: ${e.type}`;
    case "diagnostic":
      return `translation stopped: ${e.message}`;
    default:
      return e.ev;
  }
}

export class Replay {
  constructor(parent, actions) {
    parent.replaceChildren();
    const { bar, buttons } = controls(
      [
        ["first", "|◀", "Shift+J", "Back to the first event"],
        ["back", "◀ Event", "J", "The event before"],
        ["next", "Event ▶", "K", "The next event"],
        ["token", "Token ▶▶", "T", "To the next token"],
        ["last", "▶|", "Shift+K", "To the last event"],
      ],
      actions,
    );
    this.buttons = buttons;
    this.slider = slider("Translation event", actions);
    this.where = el("div", "where");
    const rules = box("Rules being parsed", "box", "ol", "rules");
    const code = box("Code store", "box code-box", "div", "code-store");
    const pending = box("Jumps waiting for their target", "box", "ul", "waiting");
    const symbols = box("Symbol table", "box", "table", "symbols");
    this.rules = rules.body;
    this.code = code.body;
    this.pending = pending.body;
    this.symbols = symbols.body;
    const grid = el("div", "replay-grid");
    grid.append(rules.section, code.section, pending.section, symbols.section);
    parent.append(bar, this.slider, this.where, grid);
  }

  render(state) {
    const events = state.result?.model?.translation ?? [];
    const r = Math.min(state.replay, events.length);
    this.slider.max = events.length;
    this.slider.value = r;
    for (const b of Object.values(this.buttons)) b.disabled = events.length === 0;
    const now = replayAt(events, r);
    const stopped = now.last?.ev === "diagnostic";
    this.where.textContent = `Event ${r} of ${events.length}: ${describe(now.last)}`;
    this.where.classList.toggle("stopped", stopped);

    this.rules.replaceChildren(...now.rules.map((rule) => el("li", "", rule)));
    const rows = now.code.map((c) => {
      const row = el("div", "row" + (c.pending ? " pending" : ""));
      row.dataset.at = c.at;
      row.append(
        el("span", "at", String(c.at).padStart(3) + ":"),
        el("span", "text", c.pending ? `${c.op} ?` : c.text),
      );
      if (now.last && (now.last.ev === "emit" || now.last.ev === "patch") && now.last.at === c.at)
        row.classList.add(now.last.ev === "patch" ? "patched" : "emitted");
      return row;
    });
    this.code.replaceChildren(...rows);
    if (now.last?.ev === "patch") {
      // The target is where the code has got to: usually the instruction emitted next.
      const next = now.code.length === now.last.arg ? " (the next instruction)" : "";
      rows[now.last.at].append(el("span", "patch-note", `◀ back-patched: jumps to ${now.last.arg}${next}`));
    }
    const current = this.code.querySelector(".emitted, .patched") ?? rows[rows.length - 1];
    if (current) scrollNearest(this.code.parentElement, current);

    this.pending.replaceChildren(
      ...now.code
        .filter((c) => c.pending)
        .map((c) => el("li", "", `${String(c.at).padStart(3)}: ${c.op} ?  (line ${c.line})`)),
    );
    if (!this.pending.children.length) this.pending.append(el("li", "empty", "(none)"));
    const head = el("tr");
    head.append(el("th", "", "name"), el("th", "", "address"), el("th", "", "type"));
    const syms = [...now.symbols.values()].map((s) => {
      const tr = el("tr");
      tr.append(el("td", "", s.name), el("td", "", s.adr), el("td", "", s.type || "…"));
      return tr;
    });
    this.symbols.replaceChildren(head, ...syms);
  }
}
