// The source pane: CodeMirror with the language's colours, a gutter of breakpoints, and the
// marks the other panes ask for: the line of a diagnostic, the line being executed, the
// token the replay has just read, the lines linked to the instructions chosen in the listing.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorState, RangeSet, StateEffect, StateField } from "@codemirror/state";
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
  // onEdit(text), onCursorLine(line), onToggleBreakpoint(line)
  constructor(parent, { onEdit, onCursorLine, onToggleBreakpoint }) {
    this.marksKey = "";
    this.bpKey = "";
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
    this.view = new EditorView({
      parent,
      state: EditorState.create({
        doc: "",
        extensions: [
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
            if (u.docChanged) onEdit(u.state.doc.toString());
            if (u.selectionSet && u.view.hasFocus) onCursorLine(u.state.doc.lineAt(u.state.selection.main.head).number);
          }),
          EditorView.contentAttributes.of({ "aria-label": "Source", spellcheck: "false" }),
        ],
      }),
    });
  }

  text() {
    return this.view.state.doc.toString();
  }

  // marks: {diagnostic, current, linked: [lines], token: [from, to]}; breakpoints: Set of lines.
  render(source, marks, breakpoints) {
    const view = this.view;
    if (view.state.doc.toString() !== source) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: source } });
    }
    const doc = view.state.doc;
    const bpKey = [...breakpoints].sort((a, b) => a - b).join(",");
    if (bpKey !== this.bpKey) {
      this.bpKey = bpKey;
      const set = RangeSet.of(
        [...breakpoints]
          .filter((l) => l >= 1 && l <= doc.lines)
          .sort((a, b) => a - b)
          .map((l) => breakpointMarker.range(doc.line(l).from)),
      );
      view.dispatch({ effects: setBreakpoints.of(set) });
    }
    const key = JSON.stringify(marks);
    if (key === this.marksKey) return;
    this.marksKey = key;
    const ranges = [];
    const lineClass = new Map();
    const add = (line, cls) => {
      if (line >= 1 && line <= doc.lines) lineClass.set(line, (lineClass.get(line) ?? "") + " " + cls);
    };
    for (const l of marks.linked ?? []) add(l, "cm-linked");
    if (marks.current) add(marks.current, "cm-current");
    if (marks.diagnostic) add(marks.diagnostic, "cm-diagnostic");
    for (const [line, cls] of lineClass) ranges.push(Decoration.line({ class: cls.trim() }).range(doc.line(line).from));
    if (marks.token) {
      const [from, to] = marks.token.map((x) => Math.min(x, doc.length));
      const end = to > from ? to : Math.min(from + 1, doc.length); // the end of the file: one place
      if (end > from) ranges.push(Decoration.mark({ class: "cm-token" }).range(from, end));
    }
    ranges.sort((a, b) => a.from - b.from || a.value.startSide - b.value.startSide);
    const effects = [setMarks.of(Decoration.set(ranges, true))];
    const scrollTo = marks.token?.[0] ?? (marks.current ? doc.line(Math.min(marks.current, doc.lines)).from : null);
    if (scrollTo !== null && scrollTo !== undefined && !view.hasFocus)
      effects.push(EditorView.scrollIntoView(Math.min(scrollTo, doc.length), { y: "nearest" }));
    view.dispatch({ effects });
  }
}
