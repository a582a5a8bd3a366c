// The history of dictations: one page of entries at a time, newest first,
// read again whenever the core says the table changed, with the actions each
// entry allows; then the export, the totals, the import of an audio file and
// how long recordings are kept.
import { h, group, toggle, select, button, clear, labelled, confirm_button, open_inline } from "../lib/dom.js";
import { failure_text } from "../lib/failures.js";

export const id = "history";

export const texts = {
  en: {
    title: "History",
    entries: "Dictations",
    loading: "Loading…",
    empty: "No dictation yet.",
    list_failed: "The history could not be read: {message}",
    retry: "Try again",
    page: "Page {page}",
    newer: "Newer",
    older: "Older",
    saved: "Kept",
    unsaved: "Not saved yet",
    unsaved_hint: "The disk could not take it yet; it is saved as soon as it can be written.",
    model: "Model: {model}",
    rewrite: "Rewritten by “{name}”",
    rewrite_plain: "Rewritten",
    play: "Play",
    stop: "Stop",
    play_label: "Play the recording of {title}",
    decode_failed: "The recording could not be played: {message}",
    copy: "Copy",
    imported_title: "File: {name}",
    copied: "Copied to the clipboard.",
    copy_failed: "The text could not be copied: {message}",
    keep: "Keep",
    unkeep: "Stop keeping",
    keep_hint: "A kept entry is never removed by the clean-up.",
    edit: "Edit",
    transcript: "Transcript",
    save: "Save",
    cancel: "Cancel",
    edited: "The transcript was changed.",
    delete: "Delete",
    delete_question: "Delete this dictation and its recording?",
    deleted: "The dictation was deleted.",
    retranscribe: "Transcribe again…",
    transcribe: "Transcribe…",
    not_transcribed: "Not transcribed yet: the recording is kept. “Transcribe…” below turns it into text.",
    retranscribe_model: "Model",
    retranscribe_go: "Transcribe again",
    retranscribe_none: "No model is downloaded.",
    retranscribing: "Transcribing again…",
    retranscribed: "The dictation was transcribed again.",
    models_failed: "The models could not be listed: {message}",
    action: "Rewrite…",
    action_choice: "Action",
    action_go: "Apply",
    action_none: "No action is set up (AI outputs).",
    applying: "Rewriting…",
    applied: "The rewrite is ready.",
    clear_rewrite: "Remove the rewrite",
    export: "Export",
    export_format: "Format",
    export_go: "Export the history",
    exported: "Exported history",
    export_copy: "Copy the export",
    format_json: "JSON",
    format_csv: "CSV",
    format_md: "Markdown",
    format_txt: "Plain text",
    stats: "Totals",
    stats_failed: "The totals could not be read: {message}",
    total_entries: "Dictations",
    total_words: "Words",
    entries_today: "Today",
    entries_this_week: "Last 7 days",
    most_used_model: "Most used model",
    none: "none",
    import: "Transcribe an audio file",
    import_path: "WAV file",
    import_hint: "Or type the full path of the file, for example /home/me/talk.wav. It is added to the history.",
    import_choose: "Choose a recording…",
    import_choose_title: "Choose a recording to transcribe",
    import_filter: "WAV recordings",
    import_go: "Transcribe the file",
    importing: "Transcribing {path}…",
    imported: "Transcript of the file:",
    recordings: "Recordings",
    save_audio: "Keep the recording of each dictation",
    retention: "Remove unkept dictations after",
    days3: "3 days",
    weeks2: "2 weeks",
    months3: "3 months",
  },
  fr: {
    title: "Historique",
    entries: "Dictées",
    loading: "Chargement…",
    empty: "Aucune dictée pour l’instant.",
    list_failed: "L’historique n’a pas pu être lu : {message}",
    retry: "Réessayer",
    page: "Page {page}",
    newer: "Plus récentes",
    older: "Plus anciennes",
    saved: "Conservée",
    unsaved: "Pas encore enregistrée",
    unsaved_hint: "Le disque n’a pas encore pu la prendre ; elle est enregistrée dès qu’il peut l’écrire.",
    model: "Modèle : {model}",
    rewrite: "Réécrite par « {name} »",
    rewrite_plain: "Réécrite",
    play: "Écouter",
    stop: "Arrêter",
    play_label: "Écouter l’enregistrement de {title}",
    decode_failed: "L’enregistrement n’a pas pu être lu : {message}",
    copy: "Copier",
    imported_title: "Fichier : {name}",
    copied: "Copié dans le presse-papiers.",
    copy_failed: "Le texte n’a pas pu être copié : {message}",
    keep: "Conserver",
    unkeep: "Ne plus conserver",
    keep_hint: "Une dictée conservée n’est jamais supprimée par le nettoyage.",
    edit: "Modifier",
    transcript: "Transcription",
    save: "Enregistrer",
    cancel: "Annuler",
    edited: "La transcription a été modifiée.",
    delete: "Supprimer",
    delete_question: "Supprimer cette dictée et son enregistrement ?",
    deleted: "La dictée a été supprimée.",
    retranscribe: "Transcrire à nouveau…",
    transcribe: "Transcrire…",
    not_transcribed: "Pas encore transcrit : l’enregistrement est gardé. « Transcrire… » ci-dessous en fait du texte.",
    retranscribe_model: "Modèle",
    retranscribe_go: "Transcrire à nouveau",
    retranscribe_none: "Aucun modèle n’est téléchargé.",
    retranscribing: "Nouvelle transcription…",
    retranscribed: "La dictée a été transcrite à nouveau.",
    models_failed: "Les modèles n’ont pas pu être listés : {message}",
    action: "Réécrire…",
    action_choice: "Action",
    action_go: "Appliquer",
    action_none: "Aucune action n’est définie (Sorties IA).",
    applying: "Réécriture…",
    applied: "La réécriture est prête.",
    clear_rewrite: "Retirer la réécriture",
    export: "Exporter",
    export_format: "Format",
    export_go: "Exporter l’historique",
    exported: "Historique exporté",
    export_copy: "Copier l’export",
    format_json: "JSON",
    format_csv: "CSV",
    format_md: "Markdown",
    format_txt: "Texte brut",
    stats: "Totaux",
    stats_failed: "Les totaux n’ont pas pu être lus : {message}",
    total_entries: "Dictées",
    total_words: "Mots",
    entries_today: "Aujourd’hui",
    entries_this_week: "7 derniers jours",
    most_used_model: "Modèle le plus utilisé",
    none: "aucun",
    import: "Transcrire un fichier audio",
    import_path: "Fichier WAV",
    import_hint: "Ou tapez le chemin complet du fichier, par exemple /home/moi/reunion.wav. Il est ajouté à l’historique.",
    import_choose: "Choisir un enregistrement…",
    import_choose_title: "Choisir un enregistrement à transcrire",
    import_filter: "Enregistrements WAV",
    import_go: "Transcrire le fichier",
    importing: "Transcription de {path}…",
    imported: "Transcription du fichier :",
    recordings: "Enregistrements",
    save_audio: "Garder l’enregistrement de chaque dictée",
    retention: "Supprimer les dictées non conservées après",
    days3: "3 jours",
    weeks2: "2 semaines",
    months3: "3 mois",
  },
};

export const PAGE_SIZE = 20;


// Imports are listed under "file::<name>" and have no recording.
export function has_recording(entry) {
  return Boolean(entry.file_name) && !entry.file_name.startsWith("file::");
}

function has_final_text(entry) {
  return entry.post_processed_text !== null && entry.post_processed_text !== undefined;
}

// What was inserted, and so what Copy and Edit work on.
export function shown_text(entry) {
  return has_final_text(entry) ? entry.post_processed_text : entry.transcription_text;
}

export function is_rewritten(entry) {
  const by_model = entry.post_process_prompt !== null && entry.post_process_prompt !== undefined;
  const by_action = entry.post_process_action_key !== null && entry.post_process_action_key !== undefined;
  return has_final_text(entry) && (by_model || by_action);
}

// The page's own clipboard: the core offers no copy command for a history
// entry. The asynchronous API first; the older selection copy where the
// web view refuses it.
export async function copy_text(text) {
  if (navigator.clipboard && navigator.clipboard.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch (error) {
      if (!legacy_copy(text)) throw error;
      return;
    }
  }
  if (!legacy_copy(text)) throw new Error("the clipboard is not available");
}

function legacy_copy(text) {
  const area = h("textarea", { readonly: true, style: "position:fixed;opacity:0" });
  area.value = text;
  document.body.append(area);
  area.select();
  let done = false;
  try {
    done = document.execCommand("copy");
  } catch {
    done = false;
  }
  area.remove();
  return done;
}

// The one recording playing, decoded in the page: the content policy allows
// no blob: address, so the bytes go through the Web Audio API.
class Player {
  constructor() {
    this.audio = null;
    this.source = null;
    this.playing_id = null;
    this.on_change = () => {};
  }
  // Called in the click itself: a web view lets sound start only from a
  // user's gesture, and the bytes arrive later.
  prepare() {
    if (!this.audio) this.audio = new AudioContext();
    if (this.audio.state === "suspended") this.audio.resume().catch(() => {});
  }
  async play(entry_id, bytes) {
    this.stop();
    this.prepare();
    const buffer = await this.audio.decodeAudioData(Uint8Array.from(bytes).buffer);
    const source = this.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(this.audio.destination);
    source.onended = () => {
      if (this.source !== source) return;
      this.source = null;
      this.playing_id = null;
      this.on_change();
    };
    this.source = source;
    this.playing_id = entry_id;
    source.start();
    this.on_change();
  }
  stop() {
    if (!this.source) return;
    const source = this.source;
    this.source = null;
    this.playing_id = null;
    source.onended = null;
    try {
      source.stop();
    } catch {
      // Already ended.
    }
    this.on_change();
  }
  close() {
    this.stop();
    if (this.audio) this.audio.close().catch(() => {});
    this.audio = null;
  }
}

function time_text(seconds, lang) {
  const date = new Date(seconds * 1000);
  if (Number.isNaN(date.getTime())) return String(seconds);
  return new Intl.DateTimeFormat(lang, { dateStyle: "medium", timeStyle: "short" }).format(date);
}

function iso_time(seconds) {
  const date = new Date(seconds * 1000);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

export function mount(root, ctx) {
  const { t } = ctx;
  const player = new Player();
  const state = { offset: 0, entries: [], has_more: false, loaded: false, failure: null };
  // An entry's open form and status line outlive a new read of the list, so
  // a change announced while the user edits never throws the edit away.
  const kept = new Map();
  const parts_of = (entry_id) => {
    if (!kept.has(entry_id)) {
      kept.set(entry_id, { form: h("div", { class: "entry-form" }), status: h("p", { class: "status", role: "status" }) });
    }
    return kept.get(entry_id);
  };
  const play_buttons = new Map();

  const list_box = h("div", { class: "history-list", "aria-live": "polite" });
  const pager = h("div", { class: "pager" });
  const stats_box = h("div", {});
  const list_and_pager = h("div", {}, list_box, pager);
  root.append(group(t("entries"), list_and_pager));

  // One read at a time; a change announced during a read asks for another.
  let reading = null;
  let again = false;
  async function load() {
    if (reading) {
      again = true;
      return reading;
    }
    reading = (async () => {
      do {
        again = false;
        await read_page();
      } while (again);
    })();
    try {
      await reading;
    } finally {
      reading = null;
    }
  }

  async function read_page() {
    try {
      // One more than a page tells whether an older page exists.
      const answer = await ctx.invoke("get_history_entries_paginated", { limit: PAGE_SIZE + 1, offset: state.offset });
      const entries = Array.isArray(answer) ? answer : [];
      if (entries.length === 0 && state.offset > 0) {
        // The page emptied under us (deletions, clean-up): show the one before.
        state.offset = Math.max(0, state.offset - PAGE_SIZE);
        again = true;
        return;
      }
      state.entries = entries.slice(0, PAGE_SIZE);
      state.has_more = entries.length > PAGE_SIZE;
      state.failure = null;
    } catch (error) {
      state.failure = error.message;
    }
    state.loaded = true;
    render_list();
  }

  function render_list() {
    // The focus stays on the same control of the same entry across a read.
    // A control of an open form is the same node afterwards; a button of the
    // entry is made anew and found by its key.
    const element = document.activeElement && list_and_pager.contains(document.activeElement) ? document.activeElement : null;
    const caret = element && typeof element.selectionStart === "number" ? [element.selectionStart, element.selectionEnd] : null;
    draw_list();
    if (!element || document.activeElement === element) return;
    if (list_and_pager.contains(element)) {
      element.focus();
      if (caret) element.setSelectionRange(...caret);
    } else if (element.dataset.key) {
      // A pager button turned off at the first or last page gives the focus to the other.
      const key = element.dataset.key;
      const same = list_and_pager.querySelector(`[data-key="${CSS.escape(key)}"]`);
      const again_here = same && !same.disabled ? same
        : key.startsWith("page-") ? [...pager.querySelectorAll("button")].find((c) => !c.disabled) : null;
      if (again_here) again_here.focus();
    }
  }

  // Entries drawn, by id: a read that brings an entry back unchanged keeps
  // its very nodes. Redrawn, a button pressed while a read landed was a new
  // node at the release, and the click went nowhere (a first Play that did
  // nothing).
  const drawn = new Map();
  const entries_list = h("ul", { class: "entries", style: "list-style: none; margin: 0; padding: 0" });
  const drawn_key = (entry) =>
    JSON.stringify([entry, ctx.settings()?.post_process_actions?.map((a) => [a.key, a.name]) ?? []]);

  function draw_entries() {
    const nodes = state.entries.map((entry) => {
      const key = drawn_key(entry);
      const known = drawn.get(entry.id);
      if (known && known.key === key) return known.item;
      play_buttons.delete(entry.id);
      const item = render_entry(entry);
      drawn.set(entry.id, { key, item });
      return item;
    });
    for (const entry_id of [...drawn.keys()]) {
      if (!state.entries.some((entry) => entry.id === entry_id)) {
        drawn.delete(entry_id);
        play_buttons.delete(entry_id);
      }
    }
    const same = nodes.length === entries_list.children.length && nodes.every((node, i) => entries_list.children[i] === node);
    if (!same) entries_list.replaceChildren(...nodes);
    if (list_box.firstChild !== entries_list || list_box.childNodes.length !== 1) list_box.replaceChildren(entries_list);
    for (const entry_id of play_buttons.keys()) show_playing(entry_id);
  }

  function draw_list() {
    clear(pager);
    if (state.failure !== null || !state.loaded || state.entries.length === 0) {
      clear(list_box);
      drawn.clear();
      play_buttons.clear();
    }
    if (state.failure !== null) {
      list_box.append(h("p", { class: "error" }, t("list_failed", { message: state.failure })),
                      button(t("retry"), load));
      return;
    }
    if (!state.loaded) {
      list_box.append(h("p", { class: "muted" }, t("loading")));
      return;
    }
    if (state.entries.length === 0) {
      list_box.append(h("p", { class: "muted" }, t("empty")));
    } else {
      draw_entries();
    }
    for (const entry_id of [...kept.keys()]) {
      if (!state.entries.some((entry) => entry.id === entry_id)) kept.delete(entry_id);
    }
    if (state.offset > 0 || state.has_more) {
      pager.append(
        h("button", { type: "button", disabled: state.offset === 0, dataset: { key: "page-newer" },
                      onclick: () => { state.offset = Math.max(0, state.offset - PAGE_SIZE); load(); } }, t("newer")),
        " ", h("span", {}, t("page", { page: state.offset / PAGE_SIZE + 1 })), " ",
        h("button", { type: "button", disabled: !state.has_more, dataset: { key: "page-older" },
                      onclick: () => { state.offset += PAGE_SIZE; load(); } }, t("older")));
    }
  }

  async function copy_and_say(text) {
    try {
      await copy_text(text);
      ctx.notify(t("copied"));
    } catch (error) {
      ctx.report(t("copy_failed", { message: error.message || String(error) }));
    }
  }

  // Each change is followed by a fresh read: not every command announces it.
  async function change(command, args, done_text) {
    await ctx.invoke(command, args);
    if (done_text) ctx.notify(done_text);
    await load();
  }

  function render_entry(entry) {
    const item = h("li", { class: "entry", style: "padding: 8px 0; border-bottom: 1px solid var(--line)", dataset: { id: String(entry.id) } });
    // Stored titles are in one language whatever the page's (a date in
    // English, "Fichier : <name>" for an import): the page says both in its
    // own, the import by the file's name.
    const imported = entry.file_name.startsWith("file::");
    const imported_name = imported ? entry.file_name.slice("file::".length) : "";
    const title = imported && imported_name ? t("imported_title", { name: imported_name })
      : imported && entry.title ? entry.title : time_text(entry.timestamp, ctx.lang);
    const { form, status } = parts_of(entry.id);
    const key = (name) => ({ key: `${entry.id}:${name}` });

    // A dictation the core could not write yet (a full or read-only disk)
    // is held in memory under a negative id: it is shown, and copied, but
    // nothing can change what is not stored.
    const unsaved = entry.id < 0;
    const header = h("div", { class: "entry-head" },
      h("strong", {}, imported ? title : h("time", { datetime: iso_time(entry.timestamp) }, title)),
      imported ? [" · ", h("time", { datetime: iso_time(entry.timestamp) }, time_text(entry.timestamp, ctx.lang))] : null,
      unsaved ? h("span", { class: "badge", title: t("unsaved_hint") }, " · ", t("unsaved")) : null,
      entry.saved ? h("span", { class: "badge" }, " · ", t("saved")) : null,
      entry.model_name ? h("span", { class: "muted" }, " · ", t("model", { model: entry.model_name })) : null);

    // The rule stages' repairs are the dictation's own text; only a language
    // model or an action rewrites it.
    const rewritten = is_rewritten(entry);
    // A recording kept without its text (no model when it was made, a
    // transcription that failed) says so, and how to get the text.
    const untranscribed = !rewritten && !String(shown_text(entry) || "").trim() && has_recording(entry);
    const body = [untranscribed
      ? h("p", { class: "transcript muted" }, t("not_transcribed"))
      : h("p", { class: "transcript", style: "white-space: pre-wrap" },
          rewritten ? entry.transcription_text : shown_text(entry))];
    if (rewritten) {
      const action = (ctx.settings()?.post_process_actions || []).find((a) => a.key === entry.post_process_action_key);
      body.push(h("div", { class: "rewrite" },
        h("p", { class: "muted" }, action ? t("rewrite", { name: action.name }) : t("rewrite_plain")),
        h("p", { style: "white-space: pre-wrap" }, entry.post_processed_text),
        unsaved ? null : button(t("clear_rewrite"), () => change("clear_history_post_process_action", { id: entry.id }),
                                { dataset: key("clear") })));
    }

    const actions = h("div", { class: "entry-actions" });
    if (unsaved) {
      actions.append(button(t("copy"), () => copy_and_say(shown_text(entry)), { dataset: key("copy") }));
      item.append(header, ...body, actions);
      return item;
    }
    if (has_recording(entry)) {
      const play = button(t("play"), async () => {
        if (player.playing_id === entry.id) {
          player.stop();
          return;
        }
        player.prepare();
        const bytes = await ctx.invoke("read_recording_audio", { fileName: entry.file_name });
        try {
          await player.play(entry.id, bytes);
        } catch (error) {
          ctx.report(t("decode_failed", { message: error.message || String(error) }));
        }
      }, { dataset: key("play") });
      play_buttons.set(entry.id, { play, title });
      show_playing(entry.id);
      actions.append(play, " ");
    }
    actions.append(
      button(t("copy"), () => copy_and_say(shown_text(entry)), { dataset: key("copy") }), " ",
      button(entry.saved ? t("unkeep") : t("keep"), () => change("toggle_history_entry_saved", { id: entry.id }),
             { "aria-pressed": entry.saved ? "true" : "false", title: t("keep_hint"), dataset: key("keep") }), " ",
      h("button", { type: "button", dataset: key("edit"), onclick: () => open_edit(entry, form) }, t("edit")), " ");
    if (has_recording(entry)) {
      actions.append(h("button", { type: "button", dataset: key("retranscribe"),
                                   onclick: () => open_retranscribe(entry, form, status) },
                               t(untranscribed ? "transcribe" : "retranscribe")), " ");
    }
    actions.append(
      h("button", { type: "button", dataset: key("action"), onclick: () => open_action(entry, form, status) }, t("action")), " ",
      confirm_button(t("delete"), { question: t("delete_question"), confirm: t("delete"), cancel: t("cancel") },
                     () => change("delete_history_entry", { id: entry.id }, t("deleted")), { dataset: key("delete") }));

    item.append(header, ...body, actions, form, status);
    return item;
  }

  function open_edit(entry, form) {
    const area = h("textarea", { rows: 4, cols: 60 });
    area.value = shown_text(entry);
    let close = null;
    close = open_inline(form, labelled(t("transcript"), area),
      button(t("save"), async () => {
        await ctx.invoke("update_history_entry_text", { id: entry.id, newText: area.value });
        close();
        ctx.notify(t("edited"));
        await load();
      }, { class: "primary" }), " ",
      h("button", { type: "button", onclick: () => close() }, t("cancel")));
    area.focus();
  }

  async function open_retranscribe(entry, form, status) {
    let models;
    try {
      models = await ctx.invoke("get_available_models");
    } catch {
      return;
    }
    const downloaded = (models || []).filter((m) => m.is_downloaded);
    if (downloaded.length === 0) {
      open_inline(form, h("p", { class: "muted" }, t("retranscribe_none")));
      return;
    }
    const current = ctx.settings()?.selected_model;
    const choice = h("select", {}, downloaded.map((m) => h("option", { value: m.id, selected: m.id === current }, m.name || m.id)));
    let close = null;
    close = open_inline(form, labelled(t("retranscribe_model"), choice),
      button(t("retranscribe_go"), async () => {
        status.textContent = t("retranscribing");
        try {
          await ctx.invoke("reprocess_history_entry", { id: entry.id, modelId: choice.value });
        } catch (error) {
          status.textContent = "";
          throw error;
        }
        status.textContent = "";
        close();
        ctx.notify(t("retranscribed"));
        await load();
      }, { class: "primary" }), " ",
      h("button", { type: "button", onclick: () => close() }, t("cancel")));
  }

  function open_action(entry, form, status) {
    const actions = ctx.settings()?.post_process_actions || [];
    if (actions.length === 0) {
      open_inline(form, h("p", { class: "muted" }, t("action_none")));
      return;
    }
    const choice = h("select", {}, actions.map((a) => h("option", { value: String(a.key) }, `${a.key} · ${a.name}`)));
    let close = null;
    close = open_inline(form, labelled(t("action_choice"), choice),
      button(t("action_go"), async () => {
        status.textContent = t("applying");
        const command = "apply_history_post_process_action";
        try {
          await ctx.invoke_quietly(command, { id: entry.id, actionKey: Number(choice.value) });
        } catch (error) {
          status.textContent = "";
          ctx.report(failure_text(command, error.message, ctx.lang));
          throw error;
        }
        status.textContent = "";
        close();
        ctx.notify(t("applied"));
        await load();
      }, { class: "primary" }), " ",
      h("button", { type: "button", onclick: () => close() }, t("cancel")));
  }

  function show_playing(entry_id) {
    const shown = play_buttons.get(entry_id);
    if (!shown) return;
    const playing = player.playing_id === entry_id;
    shown.play.textContent = playing ? t("stop") : t("play");
    shown.play.setAttribute("aria-label", playing ? t("stop") : t("play_label", { title: shown.title }));
  }
  player.on_change = () => {
    for (const entry_id of play_buttons.keys()) show_playing(entry_id);
  };

  // Export: the core answers the text; the page shows it to copy.
  const export_out = h("div", {});
  const format = h("select", {}, ["json", "csv", "md", "txt"].map((f) => h("option", { value: f }, t(`format_${f}`))));
  root.append(group(t("export"), labelled(t("export_format"), format),
    button(t("export_go"), async () => {
      const text = await ctx.invoke("export_history_entries", { format: format.value });
      const area = h("textarea", { readonly: true, rows: 8, cols: 70 });
      area.value = text;
      clear(export_out).append(labelled(t("exported"), area), button(t("export_copy"), () => copy_and_say(area.value)));
    }), export_out));

  root.append(group(t("stats"), stats_box));
  async function load_stats() {
    let stats;
    try {
      stats = await ctx.invoke("get_history_stats");
    } catch (error) {
      clear(stats_box).append(h("p", { class: "error" }, t("stats_failed", { message: error.message })));
      return;
    }
    const number = new Intl.NumberFormat(ctx.lang);
    const rows = [["total_entries", number.format(stats.total_entries)], ["total_words", number.format(stats.total_words)],
                  ["entries_today", number.format(stats.entries_today)],
                  ["entries_this_week", number.format(stats.entries_this_week)],
                  ["most_used_model", stats.most_used_model ?? t("none")]];
    clear(stats_box).append(h("dl", { class: "stats", style: "display: grid; grid-template-columns: max-content 1fr; gap: 4px 16px; margin: 0" },
      rows.map(([key, value]) => [h("dt", {}, t(key)), h("dd", { style: "margin: 0", dataset: { stat: key } }, value)])));
  }

  // Import: a file picked in the desktop's file chooser, or a path typed in.
  const path = h("input", { type: "text", spellcheck: "false", autocomplete: "off" });
  const import_status = h("p", { role: "status" });
  const import_result = h("div", {});
  async function import_file(wanted) {
    clear(import_result);
    import_status.textContent = t("importing", { path: wanted });
    try {
      const text = await ctx.invoke("transcribe_audio_file", { path: wanted });
      import_result.append(h("p", {}, t("imported")), h("p", { class: "transcript", style: "white-space: pre-wrap" }, text));
    } finally {
      import_status.textContent = "";
    }
    await load();
  }
  root.append(group(t("import"),
    h("div", { class: "actions" }, button(t("import_choose"), async () => {
      const chosen = await ctx.invoke("choose_audio_file", { title: t("import_choose_title"), filterName: t("import_filter") });
      if (typeof chosen !== "string" || !chosen) return;
      path.value = chosen;
      await import_file(chosen);
    }, { class: "primary" })),
    labelled(t("import_path"), path, t("import_hint")),
    button(t("import_go"), () => import_file(path.value)), import_status, import_result));

  const retention_box = h("div", {});
  root.append(group(t("recordings"), retention_box));
  function render_retention() {
    const settings = ctx.settings() || {};
    const period = settings.recording_retention_period === "preserve_limit" ? "months3" : settings.recording_retention_period;
    clear(retention_box).append(
      toggle(t("save_audio"), settings.save_audio_recordings,
             (enabled) => ctx.change_setting("change_save_audio_recordings_setting", { enabled })),
      select(t("retention"), period, [["days3", t("days3")], ["weeks2", t("weeks2")], ["months3", t("months3")]],
             async (value) => {
               await ctx.invoke("update_recording_retention_period", { period: value });
               await ctx.refresh_settings();
               await load();
             }));
  }
  render_retention();

  ctx.listen("history-updated", () => {
    load();
    load_stats();
  });
  render_list();
  load();
  load_stats();
  return () => player.close();
}
