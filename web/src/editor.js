// The source pane: CodeMirror with the language's colours, a gutter of breakpoints, and the
// marks the other panes ask for: the diagnostic's place, the words of the instruction just
// executed and of the next one, the token the replay has just read, the lines linked to the
// instruction chosen in the listing. Breakpoints are kept here, as places in the text, so
// that they move with it when it is edited.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorState, Prec, RangeSet, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, gutter, keymap, lineNumbers } from "@codemirror/view";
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
const breakpointMarker = new (class extends GutterMarker {
  toDOM() {
    const dot = document.createElement("span");
    dot.className = "bp-dot";
    dot.textContent = "●";
    return dot;
  }
})();

const spacerMarker = new (class extends GutterMarker {
  toDOM() {
    return document.createTextNode("●");
  }
})();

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
      markers: (view) => view.state.field(breakpointField),
      initialSpacer: () => spacerMarker,
      domEventHandlers: {
        mousedown(view, line) {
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
      const end = to > from ? to : Math.min(from + 1, doc.length); // an empty span: one place
      if (end > from) ranges.push(Decoration.mark({ class: cls }).range(from, end));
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
