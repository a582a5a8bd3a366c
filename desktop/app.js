// The desktop page: a list of sections on the left, the chosen one on the
// right, and one message area every failure reaches.
import { h, clear } from "./lib/dom.js";
import { page_language, translator } from "./lib/i18n.js";
import { make_context, command_error_text } from "./lib/context.js";
import { failure_text } from "./lib/failures.js";
import { follow_close_quits } from "./lib/close_note.js";
import * as onboarding from "./sections/onboarding.js";
import * as dictation from "./sections/dictation.js";
import * as ai from "./sections/ai.js";
import * as history from "./sections/history.js";
import * as workspace from "./sections/workspace.js";
import * as settings_section from "./sections/settings.js";

// In the order the list shows them. The calls-and-notes section is switched
// off in this build and so not listed.
const SECTIONS = [onboarding, dictation, ai, history, workspace, settings_section];

const TEXTS = {
  en: {
    sections: "Sections",
    dismiss: "Dismiss",
    paste_failed_copied: "The text could not be pasted ({reason}). It is on the clipboard: paste it yourself.",
    paste_failed: "The text could not be pasted ({reason}).",
    rewrite_off: "This dictation asked for a rewrite, but rewriting is off (AI outputs): its text went in as spoken.",
    rewrite_unavailable: "The rewrite this dictation asked for could not run (see AI outputs for its service, model and prompt): its text went in as spoken.",
    paste_left_on_clipboard: "The text is on the clipboard: paste it with Ctrl+V (in a terminal Ctrl+Shift+V). This desktop lets no program paste into another.",
    runtime_error: "{message}",
    section_failed: "This section could not be shown: {message}",
  },
  fr: {
    sections: "Sections",
    dismiss: "Fermer",
    paste_failed_copied: "Le texte n’a pas pu être collé ({reason}). Il est dans le presse-papiers : collez-le vous-même.",
    paste_failed: "Le texte n’a pas pu être collé ({reason}).",
    rewrite_off: "Cette dictée demandait une réécriture, mais la réécriture est désactivée (Sorties IA) : son texte a été inséré tel que dicté.",
    rewrite_unavailable: "La réécriture demandée par cette dictée n’a pas pu se faire (voir Sorties IA : service, modèle et consigne) : son texte a été inséré tel que dicté.",
    paste_left_on_clipboard: "Le texte est dans le presse-papiers : collez-le avec Ctrl+V (dans un terminal Ctrl+Maj+V). Ce bureau ne laisse aucun programme coller dans un autre.",
    runtime_error: "{message}",
    section_failed: "Cette section n’a pas pu être affichée : {message}",
  },
};

const bridge = window.brindlow;
const state = { language: "en", current: null, mounted: null, settings: null };
let t = translator(TEXTS, "en");

const nav = document.getElementById("nav");
const main = document.getElementById("section");
const message_list = document.getElementById("messages");

// Errors stay until dismissed, or until what they say no longer holds (a
// message given a `topic` goes when that topic is withdrawn). Notices go by
// themselves after a time that grows with their length, held while the
// pointer or the focus is on them, and none outlives its section. The same
// text shown again replaces the one already there rather than piling up.
const NOTICE_MIN_MS = 5000;
const NOTICE_MS_PER_CHAR = 60;

const messages = {
  error(text, command, topic) {
    const shown = command ? failure_text(command, text, state.language) : text;
    add_message("error", shown, topic);
  },
  notice(text) {
    const item = add_message("notice", text);
    let timer = null;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => item.remove(), Math.max(NOTICE_MIN_MS, text.length * NOTICE_MS_PER_CHAR));
    };
    const hold = () => clearTimeout(timer);
    item.addEventListener("pointerenter", hold);
    item.addEventListener("focusin", hold);
    item.addEventListener("pointerleave", () => { if (!item.contains(document.activeElement)) arm(); });
    item.addEventListener("focusout", (event) => { if (!item.contains(event.relatedTarget)) arm(); });
    arm();
  },
  withdraw(topic) {
    for (const item of message_list.querySelectorAll("li")) if (item.dataset.topic === topic) item.remove();
  },
  clear_notices() {
    for (const item of message_list.querySelectorAll("li.notice")) item.remove();
  },
};

function add_message(kind, text, topic) {
  for (const old of message_list.querySelectorAll(`li.${kind}`)) {
    if (old.firstChild && old.firstChild.textContent === text) old.remove();
  }
  const item = h("li", { class: kind, role: kind === "error" ? "alert" : "status" },
                 h("span", {}, text),
                 h("button", { type: "button", class: "dismiss", "aria-label": t("dismiss"),
                               onclick: () => item.remove() }, "×"));
  if (topic) item.dataset.topic = topic;
  message_list.append(item);
  return item;
}

// Runtime errors that stop being true on their own: the microphone that went
// away is told again as ready by the dictation status once it is back. Any
// other code is its own topic, withdrawn when the core says its condition
// ended ("runtime-error-withdrawn": the keyring unlocked, the disk writable
// again).
const MICROPHONE_TOPIC = "microphone";
// "No speech model is installed" goes once a model is there.
const MODEL_TOPIC = "model-missing";
const TOPIC_OF_CODE = { AUDIO_STREAM_LOST: MICROPHONE_TOPIC, MICROPHONE_ERROR: MICROPHONE_TOPIC,
                        MODEL_NOT_INSTALLED: MODEL_TOPIC };
const topic_of_code = (code) => TOPIC_OF_CODE[code] || (code ? `code:${code}` : undefined);

// Who shows the record: a section drawn from the record read before a change
// answered (the person changed a setting and went on to another section
// before its read came back) follows the read that comes after it.
const settings_followers = new Set();

// The reads of the record answer on the core's worker threads, so a read
// asked for earlier (while another change was being written) can answer
// after a later one: only an answer newer than the one shown is taken.
let settings_reads_asked = 0;
let settings_read_shown = 0;

const settings = {
  get current() { return state.settings; },
  follow(callback) {
    settings_followers.add(callback);
    return () => settings_followers.delete(callback);
  },
  async refresh() {
    const asked = ++settings_reads_asked;
    let record;
    try {
      record = await bridge.invoke("get_app_settings");
    } catch (error) {
      messages.error(command_error_text(error), "get_app_settings");
      return state.settings;
    }
    if (asked < settings_read_shown) return state.settings;
    settings_read_shown = asked;
    state.settings = record;
    const language = page_language(state.settings && state.settings.app_language);
    if (language !== state.language) {
      state.language = language;
      t = translator(TEXTS, language);
      document.documentElement.lang = language;
      close_note.refresh();
      render_nav();
      await show(state.current, { keep_arrival: true });
      return state.settings;
    }
    for (const callback of [...settings_followers]) {
      try {
        callback(state.settings);
      } catch {
        // One section failing to follow must not keep the others behind.
      }
    }
    return state.settings;
  },
};

const close_note = follow_close_quits({
  bridge, list: message_list, settings, language: () => state.language,
  report: (error, command) => messages.error(command_error_text(error), command),
});

function section_by_id(id) {
  return SECTIONS.find((section) => section.id === id);
}

function render_nav() {
  clear(nav);
  nav.setAttribute("aria-label", t("sections"));
  const list = h("ul", {});
  for (const section of SECTIONS) {
    const title = translator(section.texts, state.language)("title");
    list.append(h("li", {}, h("button", {
      type: "button", dataset: { section: section.id },
      "aria-current": section.id === state.current ? "page" : false,
      onclick: () => show(section.id),
    }, title)));
  }
  nav.append(list);
}

let arrival = null;

async function show(id, { keep_arrival = false } = {}) {
  const section = section_by_id(id) || dictation;
  if (state.current !== section.id) messages.clear_notices();
  if (state.mounted) {
    state.mounted.ctx._close();
    if (typeof state.mounted.cleanup === "function") state.mounted.cleanup();
    state.mounted = null;
  }
  state.current = section.id;
  for (const button of nav.querySelectorAll("button[data-section]")) {
    if (button.dataset.section === section.id) button.setAttribute("aria-current", "page");
    else button.removeAttribute("aria-current");
  }
  clear(main);
  main.scrollTop = 0;
  const section_t = translator(section.texts, state.language);
  const heading = h("h2", { id: "section-title", tabindex: "-1" }, section_t("title"));
  const body = h("div", { class: "section-body" });
  main.append(heading, body);
  main.setAttribute("aria-labelledby", "section-title");
  const ctx = make_context({ bridge, messages, language: state.language, translate: section_t, navigate: show, settings });
  ctx.arrival = keep_arrival ? arrival : null;
  if (!keep_arrival) arrival = null;
  const mounted = { ctx, cleanup: null };
  state.mounted = mounted;
  try {
    mounted.cleanup = await section.mount(body, ctx);
  } catch (error) {
    if (state.mounted === mounted) body.append(h("p", { class: "error" }, t("section_failed", { message: command_error_text(error) })));
  }
}

// Ctrl+Q quits from anywhere in the window, a text field included, but not
// while a shortcut is being recorded: there the keys are the new shortcut.
function quit_on_ctrl_q(event) {
  if (!event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) return;
  if (event.key !== "q" && event.key !== "Q") return;
  if (document.querySelector(".binding.recording")) return;
  event.preventDefault();
  event.stopPropagation();
  bridge.emit("quit-requested", null);
}

function listen_everywhere() {
  window.addEventListener("keydown", quit_on_ctrl_q, true);
  bridge.listen("navigate-to-section", (event) => {
    if (typeof event.payload === "string" && section_by_id(event.payload)) show(event.payload);
  });
  bridge.listen("check-for-updates", () => {
    arrival = { reason: "check-for-updates" };
    show(settings_section.id, { keep_arrival: true });
  });
  // A change the core made by itself (the only installed model taken for a
  // dictation, a shortcut's fallback) is shown as the page's own changes are.
  bridge.listen("settings-changed", () => { settings.refresh(); });
  bridge.listen("runtime-error", (event) => {
    const record = event.payload || {};
    // A failed paste is told once, by "paste-failed", with where the text is.
    if (record.code === "PASTE_FAILED") return;
    messages.error(t("runtime_error", { message: record.message || record.code || "" }), undefined,
                   topic_of_code(record.code));
  });
  bridge.listen("runtime-error-withdrawn", (event) => {
    const code = event.payload && event.payload.code;
    if (typeof code === "string" && code) messages.withdraw(topic_of_code(code));
  });
  // A model loaded, downloaded or completed on disk by hand.
  bridge.listen("model-state-changed", (event) => {
    if ((event.payload || {}).event_type === "loading_completed") messages.withdraw(MODEL_TOPIC);
  });
  bridge.listen("model-download-complete", () => messages.withdraw(MODEL_TOPIC));
  bridge.listen("models-changed", async () => {
    const models = await bridge.invoke("get_available_models").catch(() => []);
    if ((models || []).some((m) => m.is_downloaded)) messages.withdraw(MODEL_TOPIC);
  });
  bridge.listen("startup-warmup-changed", (event) => {
    const status = event.payload || {};
    if (status.microphone_ready === true && status.phase !== "failed") messages.withdraw(MICROPHONE_TOPIC);
  });
  // A dictation the core refused to start (no model downloaded, say) is
  // told by this event alone.
  bridge.listen("transcription-warmup-blocked", (event) => {
    if (typeof event.payload === "string" && event.payload) messages.error(event.payload, undefined, MODEL_TOPIC);
  });
  bridge.listen("post-process-skipped", (event) => {
    messages.notice(t((event.payload || {}).reason === "off" ? "rewrite_off" : "rewrite_unavailable"));
  });
  bridge.listen("paste-failed", (event) => {
    const payload = event.payload || {};
    // Where the desktop lets no program paste into another (a Wayland
    // session), the text on the clipboard is the outcome to expect.
    if (payload.expected && payload.copied_to_clipboard) messages.notice(t("paste_left_on_clipboard"));
    else messages.error(t(payload.copied_to_clipboard ? "paste_failed_copied" : "paste_failed", { reason: payload.reason || "" }));
  });
}

// A first run (no model on the machine, none downloading) opens on the
// onboarding; every other start on the dictation section.
async function first_section() {
  try {
    const has_models = await bridge.invoke("has_any_models_or_downloads");
    return has_models ? dictation.id : onboarding.id;
  } catch (error) {
    messages.error(command_error_text(error), "has_any_models_or_downloads");
    return onboarding.id;
  }
}

async function start() {
  listen_everywhere();
  await settings.refresh();
  state.language = page_language(state.settings && state.settings.app_language);
  t = translator(TEXTS, state.language);
  document.documentElement.lang = state.language;
  render_nav();
  await close_note.start();
  const first = await first_section();
  // The onboarding knows it opened the program, so it can take the focus.
  if (first === onboarding.id) arrival = { reason: "first-run" };
  await show(first, { keep_arrival: true });
}

start().finally(() => bridge.emit("desktop-ui-ready", null));
