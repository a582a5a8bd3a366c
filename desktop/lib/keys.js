// Shortcut rows: the stored combination, a recording of new keys and a
// reset. How keys are recorded depends on the keyboard implementation the
// core serves: the native backend reports every key itself
// ("native-keyboard-event", while the window has the focus); under the
// shell's global shortcuts the page reads the keys it receives. Either way
// the binding being edited is suspended first, so pressing its own keys
// does not start a dictation, and put back when the recording ends without
// a new combination.
import { h, fresh_id } from "./dom.js";
import { translator } from "./i18n.js";

const TEXTS = {
  en: {
    change: "Change",
    reset: "Reset",
    recording: "Press the new keys… (Esc cancels)",
    unbound: "Not set",
    cancelled: "Shortcut unchanged.",
    taken: "Shortcut unchanged: another program (the desktop or its window manager) holds those keys and took them before Brindlow heard them. Choose other keys.",
    saved: "Shortcut saved: {keys}",
    refused: "The shortcut could not be set: {message}",
    kept: "{keys} still works.",
    fell_back: "The default keys are taken by another program; using {keys} instead.",
    change_label: "Change the shortcut for {name}",
    reset_label: "Reset the shortcut for {name}",
  },
  fr: {
    change: "Modifier",
    reset: "Rétablir",
    recording: "Appuyez sur les nouvelles touches… (Échap annule)",
    unbound: "Aucun",
    cancelled: "Raccourci inchangé.",
    taken: "Raccourci inchangé : un autre programme (le bureau ou son gestionnaire de fenêtres) tient ces touches et les a prises avant que Brindlow les entende. Choisissez-en d’autres.",
    saved: "Raccourci enregistré : {keys}",
    refused: "Le raccourci n’a pas pu être défini : {message}",
    kept: "{keys} fonctionne toujours.",
    fell_back: "Les touches par défaut sont prises par un autre programme ; {keys} les remplace.",
    change_label: "Modifier le raccourci de {name}",
    reset_label: "Rétablir le raccourci de {name}",
  },
};

const KEY_NAMES = {
  ctrl: "Ctrl", control: "Ctrl", option: "Alt", alt: "Alt", shift: "Shift", command: "Super", cmd: "Super",
  super: "Super", meta: "Super", fn: "Fn", space: "Space", escape: "Esc", enter: "Enter", tab: "Tab",
  backspace: "Backspace", delete: "Delete", up: "↑", down: "↓", left: "←", right: "→",
};
const SIDES = { left: { en: "Left", fr: "gauche" }, right: { en: "Right", fr: "droite" } };

// "ctrl_left+shift+space" -> ["Left Ctrl", "Shift", "Space"].
export function key_parts(binding, lang = "en") {
  if (!binding) return [];
  return binding.split("+").map((part) => part.trim()).filter(Boolean).map((part) => {
    const sided = part.match(/^(\w+)_(left|right)$/);
    const base = sided ? sided[1] : part;
    const name = KEY_NAMES[base] || (base.length === 1 ? base.toUpperCase() : base.replace(/^f(\d+)$/, "F$1"));
    if (!sided) return name;
    const side = SIDES[sided[2]][lang] || SIDES[sided[2]].en;
    return lang === "fr" ? `${name} ${side}` : `${side} ${name}`;
  });
}

export function key_caps(binding, lang, unbound_text) {
  const parts = key_parts(binding, lang);
  if (!parts.length) return h("span", { class: "keys muted" }, unbound_text);
  const caps = [];
  parts.forEach((part, i) => {
    if (i) caps.push("+");
    caps.push(h("kbd", {}, part));
  });
  return h("span", { class: "keys", title: binding }, caps);
}

const CODE_KEYS = {
  Space: "space", Enter: "enter", NumpadEnter: "enter", Tab: "tab", Escape: "escape", Backspace: "backspace",
  Delete: "delete", Insert: "insert", Home: "home", End: "end", PageUp: "pageup", PageDown: "pagedown",
  ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right", CapsLock: "capslock",
  PrintScreen: "printscreen", Pause: "pause", Minus: "-", Equal: "=", Comma: ",", Period: ".", Slash: "/",
  Backslash: "\\", Semicolon: ";", Quote: "'", Backquote: "`", BracketLeft: "[", BracketRight: "]",
};
const MODIFIER_CODES = /^(Control|Alt|Shift|Meta|OS|Super|Hyper)(Left|Right)?$/;

// The combination a key press in the page spells, in the form
// change_binding stores ("ctrl+option+space"); null for a modifier alone.
export function hotkey_from_key_event(event) {
  if (MODIFIER_CODES.test(event.code || "")) return null;
  let key = null;
  const code = event.code || "";
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3).toLowerCase();
  else if (/^Digit\d$/.test(code)) key = code.slice(5);
  else if (/^Numpad\d$/.test(code)) key = code.slice(6);
  else if (/^F\d{1,2}$/.test(code)) key = code.toLowerCase();
  else if (CODE_KEYS[code]) key = CODE_KEYS[code];
  if (!key) return null;
  const parts = [];
  if (event.ctrlKey) parts.push("ctrl");
  if (event.altKey) parts.push("option");
  if (event.shiftKey) parts.push("shift");
  if (event.metaKey) parts.push("command");
  parts.push(key);
  return parts.join("+");
}

// Records one combination for `binding_id`. Resolves with the combination,
// or null when the user cancelled (Esc, the window losing the focus) or the
// recording could not start (its failure is shown by ctx.invoke); then
// `outcome.taken` says the window lost the focus while keys were held,
// which is another program taking them (a window manager's own shortcut).
// `on_keys(text)` hears the combination held so far.
export function record_keys(ctx, binding_id, on_keys = () => {}, outcome = {}) {
  const native = (ctx.settings() || {}).keyboard_implementation === "native_keyboard";
  return new Promise((resolve) => {
    let done = false;
    let best = "";
    let held = 0;
    const stops = [];
    const finish = async (combination) => {
      if (done) return;
      done = true;
      for (const stop of stops.splice(0)) stop();
      if (native) await ctx.invoke("stop_native_keyboard_recording").catch(() => {});
      resolve(combination);
    };
    let pressed = false;
    const on_dom_key = (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.type !== "keydown") return;
      pressed = true;
      const plain = !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey;
      if (event.key === "Escape" && plain) return finish(null);
      if (native || event.repeat) return;
      const combination = hotkey_from_key_event(event);
      if (combination) finish(combination);
    };
    window.addEventListener("keydown", on_dom_key, true);
    window.addEventListener("keyup", on_dom_key, true);
    const on_blur = () => {
      outcome.taken = pressed || held > 0;
      finish(null);
    };
    window.addEventListener("blur", on_blur);
    // Leaving the section ends the recording like a cancel.
    if (ctx.on_close) ctx.on_close(() => finish(null));
    stops.push(() => {
      window.removeEventListener("keydown", on_dom_key, true);
      window.removeEventListener("keyup", on_dom_key, true);
      window.removeEventListener("blur", on_blur);
    });
    if (!native) return;
    // The native listener reports presses and releases of the whole
    // keyboard: the fullest combination held before the first release is
    // the one meant (modifier-only and Fn combinations included).
    stops.push(ctx.listen("native-keyboard-event", (payload) => {
      if (done || !payload) return;
      const text = typeof payload.hotkey_string === "string" ? payload.hotkey_string : "";
      if (payload.is_key_down) {
        held += 1;
        if (text === "escape") return finish(null);
        if (text && text.split("+").length >= best.split("+").filter(Boolean).length) best = text;
        on_keys(best);
      } else if (held > 0 && best) {
        finish(best);
      }
    }));
    ctx.invoke("start_native_keyboard_recording", { bindingId: binding_id }).catch(() => finish(null));
  });
}

// One shortcut: its name, the stored keys, Change and Reset. `binding` is
// the settings record's ShortcutBinding; `on_saved(binding)` hears the
// binding the core stored.
export function binding_row(ctx, binding, on_saved = () => {}) {
  const t = translator(TEXTS, ctx.lang);
  const label_id = fresh_id("binding");
  const keys = h("span", { class: "binding-keys", "aria-live": "polite" });
  const show = (text) => keys.replaceChildren(key_caps(text, ctx.lang, t("unbound")));
  let stored = binding.current_binding;
  show(stored);

  // The core answers a refused registration with success false and puts the
  // old keys back; the binding it names is what is really registered, so the
  // row shows that (no binding: nothing is).
  const keys_text = (text) => key_parts(text, ctx.lang).join("+");
  const apply = async (command, args) => {
    const answer = await ctx.invoke(command, args);
    if (answer && answer.success && answer.binding) {
      stored = answer.binding.current_binding;
      show(stored);
      on_saved(answer.binding);
      return true;
    }
    stored = answer && answer.binding ? answer.binding.current_binding : "";
    const message = t("refused", { message: (answer && answer.error) || "" });
    ctx.report(stored ? `${message} ${t("kept", { keys: keys_text(stored) })}` : message);
    show(stored);
    return false;
  };

  const change = h("button", { type: "button", "aria-label": t("change_label", { name: binding.name }) }, t("change"));
  const reset = h("button", { type: "button", "aria-label": t("reset_label", { name: binding.name }) }, t("reset"));
  change.addEventListener("click", async () => {
    change.disabled = reset.disabled = true;
    row.classList.add("recording");
    keys.replaceChildren(h("span", { class: "muted" }, t("recording")));
    let resumed = false;
    try {
      await ctx.invoke("suspend_binding", { id: binding.id });
      const outcome = {};
      const combination = await record_keys(ctx, binding.id, (text) => show(text), outcome);
      if (combination) {
        // Refused or not, the core leaves a binding registered: no resume.
        resumed = true;
        if (await apply("change_binding", { id: binding.id, binding: combination }).catch(() => false)) {
          ctx.notify(t("saved", { keys: keys_text(stored) }));
        }
      } else {
        if (outcome.taken) ctx.report(t("taken"));
        else ctx.notify(t("cancelled"));
        resumed = true;
        await ctx.invoke("resume_binding", { id: binding.id }).catch(() => {});
      }
    } catch {
      if (!resumed) await ctx.invoke("resume_binding", { id: binding.id }).catch(() => {});
    } finally {
      show(stored);
      row.classList.remove("recording");
      change.disabled = reset.disabled = false;
      change.focus();
    }
  });
  reset.addEventListener("click", async () => {
    change.disabled = reset.disabled = true;
    try {
      const saved = await apply("reset_binding", { id: binding.id });
      // The core falls back as the start-up does when the default is taken.
      if (saved && stored !== binding.default_binding) ctx.notify(t("fell_back", { keys: keys_text(stored) }));
    } catch {
      // ctx.invoke showed it.
    } finally {
      change.disabled = reset.disabled = false;
    }
  });
  const row = h("div", { class: "row binding", role: "group", "aria-labelledby": label_id },
                h("span", { class: "label", id: label_id }, binding.name),
                h("div", { class: "binding-controls" }, keys, change, reset),
                binding.description ? h("p", { class: "hint" }, binding.description) : null);
  return row;
}
