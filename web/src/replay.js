// The translation pane: the translation replayed event by event. Position r shows what the
// first r events had done: the token just read (marked in the source), the grammar rules
// being parsed (each with its production and its name explained), the code store with each
// forward jump pending ("IFJ ?") until it is back-patched (drawn as an arrow to its target),
// the jumps still waiting for their target and what each waits for, and the symbol table.
// A translation that stopped on an error ends the replay there, rules and code as they were.
import { scrollNearest } from "./listing.js";
import { box, controls, el, slider } from "./panes.js";
import { shownText } from "./text.js";

// What the first r translation events had done.
function replayAt(events, r) {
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
        code[e.at] = { at: e.at, text: e.text, op: e.op, pending: !!e.pending, line: e.span?.line ?? e.line };
        if (e.op === "IFJ" || e.op === "JU") code[e.at].role = jumpRole(e, rules);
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

// What a jump is for, by the rule that emits it: what a pending one waits for.
function jumpRole(e, rules) {
  const rule = rules.findLast((r) => r === "ifStatement" || r === "Castelse" || r === "forStatement");
  if (rule === "Castelse") return "the skip over else: to the end of the if";
  if (rule === "ifStatement") return "the if's false exit: past the then part";
  if (rule === "forStatement")
    return e.op === "IFJ" ? "the for's exit: past the loop" : "the jump back to the loop's test";
  return "";
}

function describe(e) {
  if (!e) return "Before the first token";
  switch (e.ev) {
    case "token":
      return `token ${e.kind} ${e.kind === "eof" ? "(end of file)" : quoted(shownText(e.text))}  line ${e.line}`;
    case "enter":
      return `enter ${e.rule}`;
    case "leave":
      return `leave ${e.rule}`;
    case "emit":
      return `emit ${e.at}: ${e.pending ? e.op + " ?" : e.text}`;
    case "patch":
      return `back-patch ${e.at}: ${e.text}`;
    case "declare":
      return `declare ${shownText(e.name)} at address ${e.adr}`;
    case "type":
      return `type of ${shownText(e.name ?? "")}: ${e.type}`;
    case "diagnostic":
      return `translation stopped: ${shownText(e.message)}`;
    default:
      return e.ev;
  }
}

// A token's text in quotes, unless it is a string's, which has its own.
const quoted = (text) => (text.startsWith("'") ? text : `'${text}'`);

export class Replay {
  constructor(parent, actions) {
    parent.replaceChildren();
    const { bar, buttons } = controls(
      [
        ["first", "|◀ First", "Shift+J", "Back to the first event"],
        ["back", "◀ Back", "J", "The event before"],
        ["next", "Event ▶", "K", "The next event"],
        ["token", "Token ▶▶", "T", "To the next token"],
        ["last", "Last ▶|", "Shift+K", "To the last event"],
      ],
      actions,
    );
    this.buttons = buttons;
    this.slider = slider("Translation event", actions);
    this.where = el("div", "where");
    this.where.setAttribute("role", "status");
    this.where.setAttribute("aria-live", "polite");
    const rules = box("Rules being parsed", "box", "ol", "rules");
    const code = box("Code store", "box code-box", "div", "code-store");
    const pending = box("Jumps waiting for their target", "box", "ul", "waiting");
    const symbols = box("Symbol table", "box", "table", "symbols");
    this.rules = rules.body;
    this.code = code.body;
    this.code.setAttribute("role", "list"); // a row an instruction, read one by one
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
    this.where.classList.toggle("stopped", !!stopped);

    const grammar = state.result?.model?.grammar ?? {};
    this.rules.replaceChildren(
      ...now.rules.map((rule) => {
        const li = el("li");
        li.append(el("span", "rule", rule));
        const g = grammar[rule];
        if (g) li.append(el("span", "gloss", ` (${g.gloss})`), el("div", "production", `${rule} → ${g.production}`));
        return li;
      }),
    );
    // The innermost rule (the one that failed, at an error) in view.
    if (this.rules.lastElementChild) scrollNearest(this.rules.parentElement, this.rules.lastElementChild);
    const rows = now.code.map((c) => {
      const row = el("div", "row" + (c.pending ? " pending" : ""));
      row.setAttribute("role", "listitem");
      row.dataset.at = c.at;
      row.append(
        el("span", "at", String(c.at).padStart(3) + ":"),
        el("span", "text", c.pending ? `${c.op} ?` : c.text),
      );
      if (c.role) row.title = c.role;
      if (now.last && (now.last.ev === "emit" || now.last.ev === "patch") && now.last.at === c.at)
        row.classList.add(now.last.ev === "patch" ? "patched" : "emitted");
      return row;
    });
    this.code.replaceChildren(...rows);
    if (now.last?.ev === "patch") {
      // The target is where the code has got to: usually the instruction emitted next.
      const target = now.last.arg;
      const next = now.code.length === target ? " (the next instruction)" : "";
      rows[now.last.at].append(el("span", "patch-note", `◀ back-patched: jumps to ${target}${next}`));
      if (!rows[target]) {
        const ghost = el("div", "row ghost");
        ghost.setAttribute("role", "listitem");
        ghost.append(el("span", "at", String(target).padStart(3) + ":"), el("span", "text", "(not emitted yet)"));
        this.code.append(ghost);
        rows[target] = ghost;
      }
      this.code.append(arrow(rows[now.last.at], rows[target]));
    }
    const current = this.code.querySelector(".emitted, .patched") ?? rows[rows.length - 1];
    if (current) scrollNearest(this.code.parentElement, current);

    this.pending.replaceChildren(
      ...now.code
        .filter((c) => c.pending)
        .map((c) => el("li", "", `${String(c.at).padStart(3)}: ${c.op} ?  ${c.role}  (line ${c.line})`)),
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

// An arrow in the left margin of the code store from row to row (the one below).
function arrow(from, to) {
  const ns = "http://www.w3.org/2000/svg";
  const y1 = from.offsetTop + from.offsetHeight / 2;
  const y2 = to.offsetTop + to.offsetHeight / 2;
  const svg = document.createElementNS(ns, "svg");
  svg.classList.add("patch-arrow");
  svg.setAttribute("aria-hidden", "true"); // the patch note says it in words
  svg.setAttribute("width", 14);
  svg.setAttribute("height", Math.max(y1, y2) + 6);
  const path = document.createElementNS(ns, "path");
  path.setAttribute("d", `M 14 ${y1} H 4 V ${y2} H 12 M 8 ${y2 - 4} L 13 ${y2} L 8 ${y2 + 4}`);
  svg.append(path);
  return svg;
}
