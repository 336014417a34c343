// The pieces the step-by-step panes are built of: an element, a bar of buttons each with
// its key, a slider over the positions, and a titled box.

export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// rows: [action, label, key, title]; a click calls actions[action]().
export function controls(rows, actions) {
  const bar = el("div", "controls");
  const buttons = {};
  for (const [name, label, key, title] of rows) {
    const b = el("button", "", label);
    b.dataset.action = name;
    b.title = `${title} (${key})`;
    b.append(el("kbd", "", key));
    b.addEventListener("click", () => actions[name]());
    bar.append(b);
    buttons[name] = b;
  }
  return { bar, buttons };
}

// Moving it calls actions.seek with the position.
export function slider(label, actions) {
  const s = el("input", "slider");
  s.type = "range";
  s.min = 0;
  s.setAttribute("aria-label", label);
  s.addEventListener("input", () => actions.seek(Number(s.value)));
  return s;
}

// A box titled title around a new element; returns both.
export function box(title, boxClass, tag, cls) {
  const section = el("section", boxClass);
  section.append(el("h3", "", title));
  const body = el(tag, cls);
  section.append(body);
  return { section, body };
}
