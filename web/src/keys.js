// The keys: Ctrl+Enter runs and Escape stops anywhere; the function keys step anywhere, the
// source included (F5 continue, or run when there is no run of this source to step
// through; F10 over, F11 into, Shift+F11 out); the letter keys work wherever the focus is
// outside a text field (on the slider, the buttons, the listing), and with Alt inside one.
// They are heard before the editor's own keys (its Alt+U among them).
import { replayActions, run, stepActions, stop } from "./actions.js";
import { set, sourceStale, state } from "./state.js";

// key -> [the tab it belongs to, what it does]
export const KEYS = {
  s: ["run", () => stepActions.step()],
  a: ["run", () => stepActions.back()],
  n: ["run", () => stepActions.into()],
  N: ["run", () => stepActions.backInto()],
  o: ["run", () => stepActions.over()],
  O: ["run", () => stepActions.backOver()],
  u: ["run", () => stepActions.out()],
  U: ["run", () => stepActions.backOut()],
  c: ["run", () => stepActions.continue()],
  C: ["run", () => stepActions.backContinue()],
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
  "?": [null, () => document.getElementById("keys")?.focus()], // the keys' help, the footer
};

// The function keys, heard in the text fields too.
const FUNCTION_KEYS = {
  F5: () => (state.result && !sourceStale() && state.result.model?.started ? stepActions.continue() : run()),
  "Shift+F5": () => stepActions.backContinue(),
  F10: () => stepActions.over(),
  "Shift+F10": () => stepActions.backOver(),
  F11: () => stepActions.into(),
  "Shift+F11": () => stepActions.out(),
};

// The fields a key types into (a range slider or a check box types nothing).
const TEXT_FIELDS = ".cm-editor, textarea, select, input:not([type=range]):not([type=checkbox])";

// A tab list moves between its tabs with Home and End itself.
const OWN_KEYS = "[role=tab]";

export function installKeys() {
  const heard = (e) => {
    if ((e.ctrlKey || e.metaKey) && e.key === "Enter") {
      run();
      return true;
    }
    if (e.key === "Escape") {
      if (!state.running) return false;
      stop();
      return true;
    }
    if (e.ctrlKey || e.metaKey) return false;
    const f = FUNCTION_KEYS[(e.shiftKey ? "Shift+" : "") + e.key];
    if (f && !e.altKey) {
      if (state.tab !== "run") set({ tab: "run", tabChosenByError: false });
      f();
      return true;
    }
    const typing = e.target.closest?.(TEXT_FIELDS);
    if (typing && !e.altKey) return false;
    if (e.target.closest?.(OWN_KEYS) && !e.altKey && (e.key === "Home" || e.key === "End")) return false;
    // By the key's place, so that Alt (which may change the character) still finds it.
    let name = e.key;
    if (/^Key[A-Z]$/.test(e.code)) name = e.shiftKey ? e.code[3] : e.code[3].toLowerCase();
    else if (/^Digit\d$/.test(e.code)) name = e.code[5];
    const entry = KEYS[name];
    if (!entry) return false;
    const [tab, action] = entry;
    if (tab && state.tab !== tab) {
      // The focus stays on the page: on the chosen tab when it was in the pane now hidden.
      const hidden = document.activeElement?.closest?.("#stepper, #replay");
      set({ tab, tabChosenByError: false });
      if (hidden || document.activeElement === document.body) document.getElementById(`tab-${tab}`)?.focus();
    }
    action();
    return true;
  };
  // In the capture phase: before the editor, which takes some Alt keys for its own.
  document.addEventListener(
    "keydown",
    (e) => {
      if (e.defaultPrevented || !heard(e)) return;
      e.preventDefault();
      e.stopPropagation();
    },
    true,
  );
}
