// Small builders for the page's controls. Every control a builder makes
// carries a label tied to it, so the page reads the same to a screen reader
// and stays usable from the keyboard.

let next_id = 0;
export const fresh_id = (prefix) => `${prefix}-${++next_id}`;

// h("button", { class: "primary", onclick }, "Save"): attributes starting
// with "on" become listeners; null and false children are skipped.
export function h(tag, attrs = {}, ...children) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value === null || value === undefined || value === false) continue;
    if (key.startsWith("on") && typeof value === "function") element.addEventListener(key.slice(2), value);
    else if (key === "class") element.className = value;
    else if (key === "dataset") Object.assign(element.dataset, value);
    else if (key in element && typeof value !== "string") element[key] = value;
    else element.setAttribute(key, value === true ? "" : value);
  }
  append(element, children);
  return element;
}

function append(element, children) {
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    element.append(child instanceof Node ? child : String(child));
  }
}

// A titled group of controls within a section.
export function group(title, ...children) {
  const id = fresh_id("group");
  return h("section", { class: "group", "aria-labelledby": id }, h("h3", { id }, title), ...children);
}

// A row with a label, the control and an optional hint under it.
function row(label, control, hint) {
  const hint_id = hint ? fresh_id("hint") : null;
  if (hint_id) control.setAttribute("aria-describedby", hint_id);
  return h("div", { class: "row" }, h("label", { for: control.id }, label), control,
           hint ? h("p", { class: "hint", id: hint_id }, hint) : null);
}

// on_change receives the new value; a rejected promise puts the control back
// to what it was, so it never shows a value the core refused.
function wire(control, read, write, on_change) {
  let shown = read();
  control.addEventListener("change", async () => {
    const wanted = read();
    control.disabled = true;
    try {
      await on_change(wanted);
      shown = wanted;
    } catch {
      write(shown);
    } finally {
      control.disabled = false;
    }
  });
}

export function toggle(label, checked, on_change, hint) {
  const input = h("input", { type: "checkbox", id: fresh_id("toggle"), checked: Boolean(checked) });
  wire(input, () => input.checked, (v) => { input.checked = v; }, on_change);
  const element = row(label, input, hint);
  element.classList.add("toggle");
  return element;
}

// A setting this version cannot turn on: shown off and disabled, with the
// one line that says why, instead of a switch that flips back by itself.
export function unavailable(label, why) {
  const input = h("input", { type: "checkbox", id: fresh_id("toggle"), checked: false, disabled: true });
  const element = row(label, input, why);
  element.classList.add("toggle", "unavailable");
  return element;
}

// options: [[value, text], ...]
export function select(label, value, options, on_change, hint) {
  const control = h("select", { id: fresh_id("select") },
                    options.map(([v, text]) => h("option", { value: v, selected: v === value }, text)));
  control.value = value;
  wire(control, () => control.value, (v) => { control.value = v; }, on_change);
  return row(label, control, hint);
}

export function number(label, value, { min, max, step = 1 } = {}, on_change, hint) {
  const control = h("input", { type: "number", id: fresh_id("number"), value: String(value), min, max, step });
  wire(control, () => Number(control.value), (v) => { control.value = String(v); }, on_change);
  return row(label, control, hint);
}

export function text(label, value, on_change, hint, attrs = {}) {
  const control = h("input", { type: "text", id: fresh_id("text"), value: value ?? "", ...attrs });
  wire(control, () => control.value, (v) => { control.value = v; }, on_change);
  return row(label, control, hint);
}

export function button(label, on_click, attrs = {}) {
  const element = h("button", { type: "button", ...attrs }, label);
  element.addEventListener("click", async () => {
    element.disabled = true;
    try {
      await on_click();
    } catch {
      // The caller reported it; the button only comes back.
    } finally {
      element.disabled = false;
    }
  });
  return element;
}

export function clear(element) {
  while (element.firstChild) element.firstChild.remove();
  return element;
}

// A labelled group of radio buttons (arrow keys move and choose, as in any
// radio group). options: [[value, text, { disabled, hint }], ...]. Like the
// other controls it goes back to the stored value when the setter fails.
export function radios(label, value, options, on_change, hint) {
  const name = fresh_id("radios");
  const legend_id = fresh_id("legend");
  const inputs = [];
  const choices = options.map(([v, text, extra = {}]) => {
    const id = fresh_id("radio");
    const input = h("input", { type: "radio", id, name, value: v, checked: v === value, disabled: Boolean(extra.disabled) });
    inputs.push(input);
    const hint_id = extra.hint ? fresh_id("hint") : null;
    if (hint_id) input.setAttribute("aria-describedby", hint_id);
    return h("div", { class: "choice" }, input, h("label", { for: id }, text),
             extra.hint ? h("p", { class: "hint", id: hint_id }, extra.hint) : null);
  });
  const fieldset = h("fieldset", { class: "radios", "aria-labelledby": legend_id },
                     h("legend", { id: legend_id }, label), choices,
                     hint ? h("p", { class: "hint" }, hint) : null);
  let shown = value;
  const show = (v) => { for (const input of inputs) input.checked = input.value === v; };
  fieldset.addEventListener("change", async (event) => {
    const wanted = event.target.value;
    fieldset.setAttribute("aria-busy", "true");
    try {
      await on_change(wanted);
      shown = wanted;
    } catch {
      show(shown);
    } finally {
      fieldset.removeAttribute("aria-busy");
    }
  });
  fieldset.set_value = (v) => { shown = v; show(v); };
  return fieldset;
}

// A button that asks before it acts: the question and its two answers take
// the button's place, the focus on the safe answer; Escape keeps things as
// they were. `texts`: { question, confirm, cancel }.
export function confirm_button(label, texts, on_confirm, attrs = {}) {
  const holder = h("span", { class: "confirm" });
  const ask = h("button", { type: "button", ...attrs }, label);
  let busy = false;
  let asking = false;
  const back = () => {
    asking = false;
    clear(holder).append(ask);
    ask.focus();
  };
  holder.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && asking && !busy) back();
  });
  ask.addEventListener("click", () => {
    const yes = h("button", { type: "button", class: "danger" }, texts.confirm);
    const no = h("button", { type: "button", onclick: back }, texts.cancel);
    yes.addEventListener("click", async () => {
      busy = yes.disabled = no.disabled = true;
      try {
        await on_confirm();
      } catch {
        // The caller reported it.
      } finally {
        busy = false;
      }
      if (holder.isConnected) back();
    });
    asking = true;
    clear(holder).append(h("span", { role: "alert" }, texts.question), " ", yes, " ", no);
    no.focus();
  });
  holder.append(ask);
  return holder;
}

// Fills `holder` with a small form under a row, the focus on its first
// field; Escape empties it again. Returns the function that does.
export function open_inline(holder, ...children) {
  const close = () => clear(holder);
  clear(holder).append(...children);
  holder.onkeydown = (event) => {
    if (event.key === "Escape") close();
  };
  const first = holder.querySelector("input, textarea, select");
  if (first) first.focus();
  return close;
}

// Any control in a labelled row, for form fields no setter sits behind.
export function labelled(label, control, hint) {
  if (!control.id) control.id = fresh_id("field");
  const element = row(label, control, hint);
  if (control.type === "checkbox") element.classList.add("toggle");
  return element;
}

// Fills box with what load() answers, saying so while it runs and showing
// the failure's message in place when it fails.
export async function fill(box, load, render, { loading, failed }) {
  clear(box).append(h("p", { class: "muted", role: "status" }, loading));
  try {
    const value = await load();
    clear(box);
    render(value);
  } catch (error) {
    clear(box).append(h("p", { class: "error" }, failed.replace("{message}", error && error.message ? error.message : String(error))));
  }
}
