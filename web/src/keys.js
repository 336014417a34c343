// The keys: Ctrl+Enter runs and Escape stops anywhere; the step keys work wherever the focus
// is outside a text field (on the slider, the buttons, the listing), and with Alt inside one.
import { replayActions, run, stepActions, stop } from "./actions.js";
import { set, state } from "./state.js";

const KEYS = {
  s: ["run", () => stepActions.step()],
  a: ["run", () => stepActions.back()],
  n: ["run", () => stepActions.next()],
  o: ["run", () => stepActions.over()],
  u: ["run", () => stepActions.out()],
  c: ["run", () => stepActions.toBreak()],
  r: ["run", () => stepActions.toCursor()],
  k: ["translate", () => replayActions.next()],
  j: ["translate", () => replayActions.back()],
  t: ["translate", () => replayActions.token()],
  K: ["translate", () => replayActions.last()],
  J: ["translate", () => replayActions.first()],
  Home: [null, () => (state.tab === "run" ? stepActions.first() : replayActions.first())],
  End: [null, () => (state.tab === "run" ? stepActions.last() : replayActions.last())],
  1: ["run", () => {}],
  2: ["translate", () => {}],
};

// The fields a key types into (a range slider or a check box types nothing).
const TEXT_FIELDS = ".cm-editor, textarea, select, input:not([type=range]):not([type=checkbox])";

export function installKeys() {
  document.addEventListener("keydown", (e) => {
    if ((e.ctrlKey || e.metaKey) && e.key === "Enter") {
      e.preventDefault();
      run();
      return;
    }
    if (e.key === "Escape") {
      stop();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.defaultPrevented) return;
    const typing = e.target.closest?.(TEXT_FIELDS);
    if (typing && !e.altKey) return;
    // By the key's place, so that Alt (which may change the character) still finds it.
    let name = e.key;
    if (/^Key[A-Z]$/.test(e.code)) name = e.shiftKey ? e.code[3] : e.code[3].toLowerCase();
    else if (/^Digit\d$/.test(e.code)) name = e.code[5];
    const entry = KEYS[name];
    if (!entry) return;
    e.preventDefault();
    const [tab, action] = entry;
    if (tab && state.tab !== tab) set({ tab, tabChosenByError: false });
    action();
  });
}
