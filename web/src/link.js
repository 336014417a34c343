// The share link: source, input, width, step limit, and where the stepping or replay stands,
// in the address's #fragment; opening one runs it, unless it has no step limit (a program
// that never ends would run again on every reload): then the page shows it and waits.
import { run } from "./actions.js";
import { DEFAULT_MAX_STEPS, set, state } from "./state.js";

function linkHash() {
  const p = new URLSearchParams();
  p.set("bits", state.bits);
  p.set("src", state.source);
  if (state.input) p.set("in", state.input);
  if (state.maxSteps !== DEFAULT_MAX_STEPS) p.set("max-steps", state.maxSteps);
  if (state.result) {
    if (state.step) p.set("step", state.step);
    if (state.replay) p.set("replay", state.replay);
    if (state.tab !== "run") p.set("tab", state.tab);
  }
  return "#" + p.toString();
}

let timer = null;
export function saveLink() {
  clearTimeout(timer);
  timer = setTimeout(() => history.replaceState(null, "", linkHash()), 150);
}
export function shareLink() {
  history.replaceState(null, "", linkHash());
  return location.href;
}

// A whole number from 0 on, else none.
const count = (text) => (text !== null && /^\d{1,12}$/.test(text) ? Number(text) : undefined);

export function restoreLink() {
  const p = new URLSearchParams(location.hash.slice(1));
  if (!p.has("src")) return false;
  const restore = { step: count(p.get("step")), replay: count(p.get("replay")) };
  if (p.has("tab")) restore.tab = p.get("tab") === "translate" ? "translate" : "run";
  const maxSteps = count(p.get("max-steps")) ?? DEFAULT_MAX_STEPS;
  set({ source: p.get("src"), input: p.get("in") ?? "", bits: p.get("bits") === "16" ? 16 : 32, maxSteps });
  set({ result: null, step: 0, replay: 0 });
  if (maxSteps === 0)
    set({ notice: 'Opened with "no limit": the program has not been run. Press Run (Ctrl+Enter) to run it.' });
  else run(restore);
  return true;
}

window.addEventListener("hashchange", () => {
  if (location.hash !== linkHash()) restoreLink();
});
