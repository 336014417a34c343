// The pieces the step-by-step panes are built of: an element, a bar of buttons each with
// its key, a slider over the positions, and a titled box.

export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// rows: [action, label, key, title]; a click calls actions[action](). The button's name is
// its label's words (its arrows and its keys are not read out); its keys, space-separated
// ("N F11"), are its aria-keyshortcuts and shown beside it.
export function controls(rows, actions, cls = "controls") {
  const bar = el("div", cls);
  const buttons = {};
  for (const [name, label, key, title] of rows) {
    const b = el("button");
    for (const part of label.split(/([^\p{L}\s]+)/u)) {
      if (!part) continue;
      if (/\p{L}/u.test(part)) b.append(part);
      else b.append(hidden(el("span", "", part)));
    }
    b.dataset.action = name;
    b.title = `${title} (${key.split(" ").join(" or ")})`;
    b.setAttribute("aria-keyshortcuts", key);
    for (const k of key.split(" ")) b.append(hidden(el("kbd", "", k)));
    b.addEventListener("click", () => actions[name]());
    bar.append(b);
    buttons[name] = b;
  }
  return { bar, buttons };
}

const hidden = (e) => (e.setAttribute("aria-hidden", "true"), e);

// Moving it calls actions.seek with the position.
export function slider(label, actions) {
  const s = el("input", "slider");
  s.type = "range";
  s.min = 0;
  s.setAttribute("aria-label", label);
  s.addEventListener("input", () => actions.seek(Number(s.value)));
  return s;
}

// A box titled title around a new element, which the title names; returns both.
let boxes = 0;
export function box(title, boxClass, tag, cls) {
  const section = el("section", boxClass);
  const heading = el("h3", "", title);
  heading.id = `box-title-${++boxes}`;
  section.append(heading);
  const body = el(tag, cls);
  body.setAttribute("aria-labelledby", heading.id);
  section.append(body);
  return { section, body };
}
