// The source pane: CodeMirror with the language's colours, a gutter of breakpoints, and the
// marks the other panes ask for: the diagnostic's place, the words of the instruction just
// executed and of the next one, the token the replay has just read, the lines linked to the
// instruction chosen in the listing. Breakpoints are kept here, as places in the text, so
// that they move with it when it is edited.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorState, Prec, RangeSet, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  GutterMarker,
  ViewPlugin,
  WidgetType,
  gutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { pascal } from "./pascal.js";

const setMarks = StateEffect.define();

const marksField = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) if (e.is(setMarks)) value = e.value;
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

const setBreakpoints = StateEffect.define();

// Each line's breakpoint toggle in the gutter, with its state for a screen reader.
class BreakpointToggle extends GutterMarker {
  constructor(line, on) {
    super();
    this.line = line;
    this.on = on;
  }
  eq(other) {
    return other.line === this.line && other.on === this.on;
  }
  toDOM() {
    const toggle = document.createElement("span");
    toggle.className = this.on ? "bp-toggle bp-dot" : "bp-toggle";
    toggle.textContent = this.on ? "●" : "";
    toggle.setAttribute("role", "checkbox");
    toggle.setAttribute("aria-checked", String(this.on));
    toggle.setAttribute("aria-label", `Breakpoint, line ${this.line}`);
    return toggle;
  }
}

// The field keeps where the breakpoints are; the gutter shows each line's toggle.
const breakpointMarker = new BreakpointToggle(0, true);
const spacer = new (class extends GutterMarker {
  toDOM() {
    const e = document.createElement("span");
    e.className = "bp-toggle";
    e.textContent = "●";
    return e;
  }
})();

// A mark of no width (the place just after the last token, at the end of the file): a box.
class PlaceWidget extends WidgetType {
  constructor(cls) {
    super();
    this.cls = cls;
  }
  eq(other) {
    return other.cls === this.cls;
  }
  toDOM() {
    const place = document.createElement("span");
    place.className = `cm-place ${this.cls}`;
    place.textContent = "\u00a0";
    return place;
  }
}

// The gutters are hidden from screen readers as CodeMirror makes them; the breakpoints'
// toggles are not (the line numbers stay hidden).
const gutterReading = ViewPlugin.define((view) => {
  const show = () => {
    view.dom.querySelector(".cm-gutters")?.removeAttribute("aria-hidden");
    view.dom.querySelector(".cm-lineNumbers")?.setAttribute("aria-hidden", "true");
  };
  show();
  return { update: show };
});

const breakpointField = StateField.define({
  create: () => RangeSet.empty,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) if (e.is(setBreakpoints)) value = e.value;
    return value;
  },
});

export class Editor {
  // onEdit(text, breakpoint lines), onCursorLine(line), onToggleBreakpoint(line), onRun()
  constructor(parent, { onEdit, onCursorLine, onToggleBreakpoint, onRun }) {
    this.marksKey = "";
    const breakpointGutter = gutter({
      class: "cm-bp-gutter",
      lineMarker(view, line) {
        let on = false;
        view.state.field(breakpointField).between(line.from, line.from, () => {
          on = true;
          return false;
        });
        return new BreakpointToggle(view.state.doc.lineAt(line.from).number, on);
      },
      lineMarkerChange: (u) =>
        u.docChanged || u.transactions.some((tr) => tr.effects.some((e) => e.is(setBreakpoints))),
      initialSpacer: () => spacer,
      domEventHandlers: {
        click(view, line) {
          onToggleBreakpoint(view.state.doc.lineAt(line.from).number);
          return true;
        },
      },
    });
    const cursorLine = (view) => view.state.doc.lineAt(view.state.selection.main.head).number;
    // The page's own keys come before the editor's (Ctrl+Enter would insert a line).
    const pageKeys = Prec.highest(
      keymap.of([
        { key: "Mod-Enter", run: () => (onRun(), true) },
        { key: "F9", run: (view) => (onToggleBreakpoint(cursorLine(view)), true) },
      ]),
    );
    this.view = new EditorView({
      parent,
      state: EditorState.create({
        doc: "",
        extensions: [
          pageKeys,
          breakpointField,
          breakpointGutter,
          gutterReading,
          lineNumbers(),
          EditorView.lineWrapping,
          history(),
          keymap.of([...defaultKeymap, ...historyKeymap]),
          pascal,
          syntaxHighlighting(defaultHighlightStyle),
          marksField,
          EditorView.updateListener.of((u) => {
            if (u.docChanged) onEdit(u.state.doc.toString(), this.breakpoints());
            if (u.selectionSet && u.view.hasFocus) onCursorLine(cursorLine(u.view));
          }),
          EditorView.contentAttributes.of({
            "aria-label": "Source (F9: a breakpoint on the cursor's line)",
            spellcheck: "false",
          }),
        ],
      }),
    });
  }

  // The lines that hold a breakpoint, in order.
  breakpoints() {
    const lines = [];
    const doc = this.view.state.doc;
    for (let it = this.view.state.field(breakpointField).iter(); it.value; it.next())
      lines.push(doc.lineAt(it.from).number);
    return [...new Set(lines)];
  }

  setBreakpoints(lines) {
    const doc = this.view.state.doc;
    const set = RangeSet.of(
      [...new Set(lines)]
        .filter((l) => l >= 1 && l <= doc.lines)
        .sort((a, b) => a - b)
        .map((l) => breakpointMarker.range(doc.line(l).from)),
    );
    this.view.dispatch({ effects: setBreakpoints.of(set) });
  }

  cursorLine() {
    return this.view.state.doc.lineAt(this.view.state.selection.main.head).number;
  }

  // marks: {diagnostic, executed, next, token: [from, to] character ranges or a line number
  // (a whole line), linked: [lines], scroll: where to show}.
  render(source, marks) {
    const view = this.view;
    if (view.state.doc.toString() !== source) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: source } });
    }
    const doc = view.state.doc;
    const key = JSON.stringify(marks);
    if (key === this.marksKey) return;
    this.marksKey = key;
    const ranges = [];
    const lineClass = new Map();
    const addLine = (line, cls) => {
      if (line >= 1 && line <= doc.lines) lineClass.set(line, (lineClass.get(line) ?? "") + " " + cls);
    };
    const addRange = (range, cls) => {
      const [from, to] = range.map((x) => Math.max(0, Math.min(x, doc.length)));
      // An empty span: the character after it, or at the end of a line or of the text a box.
      const lineEnd = from >= doc.length || doc.sliceString(from, from + 1) === "\n";
      const end = to > from ? to : lineEnd ? from : from + 1;
      // Blank text (a source of empty lines) shows no mark of its own: its lines are marked.
      if (to > from && !/\S/.test(doc.sliceString(from, to)))
        for (let l = doc.lineAt(from).number; l <= doc.lineAt(end).number; l++) addLine(l, `${cls}-line`);
      else if (end > from) ranges.push(Decoration.mark({ class: cls }).range(from, end));
      else ranges.push(Decoration.widget({ widget: new PlaceWidget(cls), side: 1 }).range(from));
    };
    const add = (mark, cls) => {
      if (Array.isArray(mark)) addRange(mark, cls);
      else if (mark) addLine(mark, cls + "-line");
    };
    for (const l of marks.linked ?? []) addLine(l, "cm-linked");
    add(marks.executed, "cm-executed");
    add(marks.next, "cm-next");
    add(marks.diagnostic, "cm-diagnostic");
    add(marks.token, "cm-token");
    for (const [line, cls] of lineClass) ranges.push(Decoration.line({ class: cls.trim() }).range(doc.line(line).from));
    ranges.sort((a, b) => a.from - b.from || a.value.startSide - b.value.startSide);
    const effects = [setMarks.of(Decoration.set(ranges, true))];
    const scroll = marks.scroll;
    const scrollTo = Array.isArray(scroll) ? scroll[0] : scroll ? doc.line(Math.min(scroll, doc.lines)).from : null;
    if (scrollTo !== null && (!view.hasFocus || marks.linked?.length))
      effects.push(EditorView.scrollIntoView(Math.min(scrollTo, doc.length), { y: "nearest" }));
    view.dispatch({ effects });
  }
}
