// How the application itself behaves, and what a user needs when something
// goes wrong: the folders, the settings file, the diagnostics, the support
// package and feedback on a dictation the engine got wrong.
import { h, group, toggle, select, button, clear, labelled, confirm_button, fill } from "../lib/dom.js";
import { page_language } from "../lib/i18n.js";

export const id = "settings";

export const texts = {
  en: {
    title: "Settings and support",
    loading: "Loading…",
    unavailable: "Not available: {message}",
    confirm: "Confirm",
    cancel: "Cancel",
    refresh: "Refresh",
    interface: "Interface",
    language: "Interface language",
    startup: "Start-up and tray",
    autostart: "Start when I log in",
    start_hidden: "Start hidden",
    start_hidden_hint: "The window stays closed at start; the tray icon or the shortcut brings it.",
    tray_icon: "Show the tray icon",
    quit: "Quit Brindlow",
    quit_hint: "Ends the program (Ctrl+Q does the same); a dictation under way is finished first.",
    updates: "Updates",
    update_checks: "Check for updates",
    check_now: "Check now",
    update_checks_off: "Turn update checks on to check now.",
    no_update_feed: "This build has no update feed, so it cannot look for a newer version.",
    version_in_use: "Version in use: {version}.",
    keyboard: "Keyboard",
    implementation: "Shortcut handling",
    impl_native_keyboard: "Native keyboard capture",
    impl_shell: "Desktop global shortcuts",
    implementation_hint: "Switching re-registers every shortcut; a shortcut the new one cannot take goes back to its default.",
    reset_bindings: "Reset to their defaults by the switch: {list}",
    no_reset_bindings: "Every shortcut was kept.",
    logging: "Logging",
    log_level: "Log level",
    level_trace: "Trace (everything)", level_debug: "Debug", level_info: "Information", level_warn: "Warnings", level_error: "Errors only",
    folders: "Folders",
    app_data: "App data",
    logs: "Logs",
    recordings: "Recordings",
    models: "Speech models",
    models_hint: "A model installed by hand goes in its own folder here.",
    open: "Open",
    open_folder: "Open the {folder} folder",
    settings_file: "Settings file",
    settings_path: "Settings file path",
    path_hint: "An absolute path inside the app data, configuration, Downloads, Documents or Desktop folder.",
    export_settings: "Export settings",
    import_settings: "Import settings",
    import_question: "Replace every setting with the file’s?",
    reset_settings: "Reset all settings",
    reset_question: "Put every setting back to its default? Keys you stored stay in the keyring.",
    settings_exported: "Settings exported to {path}. The file holds no key.",
    settings_imported: "Settings imported from {path}.",
    settings_reset: "Every setting is back to its default.",
    diagnostics: "Runtime diagnostics",
    app_version: "Version",
    lifecycle: "Dictation state",
    model: "Model",
    model_loaded: "Model loaded",
    microphone: "Microphone",
    microphone_available: "Microphone present",
    permission: "Microphone access",
    input_level: "Input level",
    last_audio_error: "Last audio error",
    recent_errors: "Recent errors",
    no_recent_errors: "No error since the start.",
    error_when: "When",
    error_stage: "Stage",
    error_code: "Code",
    error_message: "Message",
    yes: "yes",
    no: "no",
    default_device: "default",
    diagnostics_path: "Diagnostics file path",
    export_diagnostics: "Export diagnostics",
    diagnostics_exported: "Diagnostics exported to {path}.",
    support: "Support package",
    support_hint: "One zip file with the diagnostics, your settings as switches and choices (keys left out, and each of your texts, such as words, snippets and prompts, given as its length only), the recent logs (which name failed commands, never your words) and the description you write below.",
    support_report: "What went wrong",
    support_path: "Support package path",
    make_support: "Make the support package",
    making_support: "Making the support package…",
    support_made: "Support package written to {path}.",
    feedback: "Voice feedback",
    feedback_hint: "When a dictation came out wrong, say what you said and what was written: the entry keeps the diagnostics of the moment.",
    expected_text: "What I said",
    actual_text: "What was written",
    notes: "Notes",
    tags: "Tags (separated by commas)",
    keep_audio: "Keep a reference to the recording",
    send_feedback: "Save the feedback",
    feedback_saved: "Feedback saved.",
    feedback_empty: "Fill in what you said and what was written.",
    feedback_summary: "{count} feedback entries",
    top_issues: "Issues seen",
    top_tags: "Tags",
    top_languages: "Languages",
    recent_feedback: "Recent feedback",
    no_feedback: "No feedback yet.",
    state_idle: "idle", state_preparing_microphone: "preparing the microphone", state_recording: "recording",
    state_paused: "paused", state_stopping: "stopping", state_transcribing: "transcribing", state_processing: "processing",
    state_pasting: "pasting", state_completed: "completed", state_cancelled: "cancelled", state_error: "failed",
    permission_unknown: "unknown", permission_granted: "granted", permission_denied: "denied",
    signal_unknown: "unknown", signal_silent: "silent", signal_weak: "weak", signal_healthy: "good", signal_hot: "too loud",
  },
  fr: {
    title: "Réglages et assistance",
    loading: "Chargement…",
    unavailable: "Indisponible : {message}",
    confirm: "Confirmer",
    cancel: "Annuler",
    refresh: "Actualiser",
    interface: "Interface",
    language: "Langue de l’interface",
    startup: "Démarrage et barre d’état",
    autostart: "Démarrer à l’ouverture de session",
    start_hidden: "Démarrer masqué",
    start_hidden_hint: "La fenêtre reste fermée au démarrage ; l’icône de la barre d’état ou le raccourci l’ouvre.",
    tray_icon: "Afficher l’icône dans la barre d’état",
    quit: "Quitter Brindlow",
    quit_hint: "Ferme le programme (Ctrl+Q fait de même) ; une dictée en cours est d’abord terminée.",
    updates: "Mises à jour",
    update_checks: "Rechercher les mises à jour",
    check_now: "Rechercher maintenant",
    update_checks_off: "Activez la recherche des mises à jour pour lancer une recherche.",
    no_update_feed: "Cette version n’a pas de source de mises à jour : elle ne peut pas chercher de version plus récente.",
    version_in_use: "Version utilisée : {version}.",
    keyboard: "Clavier",
    implementation: "Gestion des raccourcis",
    impl_native_keyboard: "Capture native du clavier",
    impl_shell: "Raccourcis globaux du bureau",
    implementation_hint: "Le changement réenregistre chaque raccourci ; un raccourci que le nouveau mode ne peut pas prendre revient à sa valeur par défaut.",
    reset_bindings: "Remis à leur valeur par défaut par le changement : {list}",
    no_reset_bindings: "Tous les raccourcis ont été conservés.",
    logging: "Journal",
    log_level: "Niveau du journal",
    level_trace: "Trace (tout)", level_debug: "Débogage", level_info: "Information", level_warn: "Avertissements", level_error: "Erreurs seulement",
    folders: "Dossiers",
    app_data: "Données de l’application",
    logs: "Journaux",
    recordings: "Enregistrements",
    models: "Modèles vocaux",
    models_hint: "Un modèle installé à la main va dans un dossier à lui, ici.",
    open: "Ouvrir",
    open_folder: "Ouvrir le dossier {folder}",
    settings_file: "Fichier de réglages",
    settings_path: "Chemin du fichier de réglages",
    path_hint: "Un chemin absolu dans le dossier des données, de configuration, Téléchargements, Documents ou Bureau.",
    export_settings: "Exporter les réglages",
    import_settings: "Importer les réglages",
    import_question: "Remplacer tous les réglages par ceux du fichier ?",
    reset_settings: "Réinitialiser tous les réglages",
    reset_question: "Remettre chaque réglage à sa valeur par défaut ? Les clés enregistrées restent dans le trousseau.",
    settings_exported: "Réglages exportés vers {path}. Le fichier ne contient aucune clé.",
    settings_imported: "Réglages importés depuis {path}.",
    settings_reset: "Tous les réglages sont revenus à leur valeur par défaut.",
    diagnostics: "Diagnostic d’exécution",
    app_version: "Version",
    lifecycle: "État de la dictée",
    model: "Modèle",
    model_loaded: "Modèle chargé",
    microphone: "Microphone",
    microphone_available: "Microphone présent",
    permission: "Accès au microphone",
    input_level: "Niveau d’entrée",
    last_audio_error: "Dernière erreur audio",
    recent_errors: "Erreurs récentes",
    no_recent_errors: "Aucune erreur depuis le démarrage.",
    error_when: "Quand",
    error_stage: "Étape",
    error_code: "Code",
    error_message: "Message",
    yes: "oui",
    no: "non",
    default_device: "par défaut",
    diagnostics_path: "Chemin du fichier de diagnostic",
    export_diagnostics: "Exporter le diagnostic",
    diagnostics_exported: "Diagnostic exporté vers {path}.",
    support: "Dossier d’assistance",
    support_hint: "Un fichier zip avec le diagnostic, vos réglages en interrupteurs et choix (sans les clés, et chacun de vos textes, mots, raccourcis vocaux ou consignes, réduit à sa longueur), les journaux récents (qui nomment les commandes en échec, jamais vos mots) et la description que vous écrivez ci-dessous.",
    support_report: "Ce qui s’est mal passé",
    support_path: "Chemin du dossier d’assistance",
    make_support: "Créer le dossier d’assistance",
    making_support: "Création du dossier d’assistance…",
    support_made: "Dossier d’assistance écrit dans {path}.",
    feedback: "Retour sur la reconnaissance",
    feedback_hint: "Quand une dictée est mal transcrite, indiquez ce que vous avez dit et ce qui a été écrit : l’entrée garde le diagnostic du moment.",
    expected_text: "Ce que j’ai dit",
    actual_text: "Ce qui a été écrit",
    notes: "Remarques",
    tags: "Étiquettes (séparées par des virgules)",
    keep_audio: "Garder une référence à l’enregistrement",
    send_feedback: "Enregistrer le retour",
    feedback_saved: "Retour enregistré.",
    feedback_empty: "Indiquez ce que vous avez dit et ce qui a été écrit.",
    feedback_summary: "{count} retours",
    top_issues: "Problèmes relevés",
    top_tags: "Étiquettes",
    top_languages: "Langues",
    recent_feedback: "Retours récents",
    no_feedback: "Aucun retour pour l’instant.",
    state_idle: "au repos", state_preparing_microphone: "préparation du microphone", state_recording: "enregistrement",
    state_paused: "en pause", state_stopping: "arrêt", state_transcribing: "transcription", state_processing: "traitement",
    state_pasting: "collage", state_completed: "terminée", state_cancelled: "annulée", state_error: "échec",
    permission_unknown: "inconnu", permission_granted: "autorisé", permission_denied: "refusé",
    signal_unknown: "inconnu", signal_silent: "silencieux", signal_weak: "faible", signal_healthy: "bon", signal_hot: "trop fort",
  },
};

// The interface languages the page and the tray menu have texts for.
const LANGUAGES = [["en", "English"], ["fr", "Français"]];
const IMPLEMENTATIONS = ["native_keyboard", "shell"];
const LOG_LEVELS = ["trace", "debug", "info", "warn", "error"];
const FEEDBACK_LIMIT = 20;

export function mount(root, ctx) {
  const { t } = ctx;
  const loading = { loading: t("loading"), failed: t("unavailable") };
  const confirm_texts = { confirm: t("confirm"), cancel: t("cancel") };
  const current = () => ctx.settings() || {};
  const yes_no = (value) => t(value ? "yes" : "no");
  // The core's enumeration values in words, the value itself when new.
  const named = (kind, value) => {
    const key = `${kind}_${value}`;
    const text = t(key);
    return text === key ? value : text;
  };
  const path_field = (value) => h("input", { type: "text", value, spellcheck: "false", autocomplete: "off" });
  const set = (command, args) => ctx.change_setting(command, args);
  let diagnostics = null;

  // --- interface, start-up, tray -----------------------------------------
  const language = page_language(current().app_language);
  root.append(group(t("interface"),
    select(t("language"), language, LANGUAGES, (value) => set("change_app_language_setting", { language: value }))));

  // The switches, each built again only when the stored value differs from
  // what it shows (a change made elsewhere, an import, a reset), so a switch
  // the user just flipped keeps the keyboard focus.
  const switch_rows = new Map();
  function stored_switch(box, field, label, command, hint, after) {
    const make = () => toggle(label, current()[field], async (enabled) => {
      await set(command, { enabled });
      if (after) after();
    }, hint);
    let shown = make();
    box.append(shown);
    switch_rows.set(field, () => {
      if (shown.querySelector("input").checked === Boolean(current()[field])) return;
      const fresh = make();
      shown.replaceWith(fresh);
      shown = fresh;
    });
  }

  const startup_box = h("div", {});
  stored_switch(startup_box, "autostart_enabled", t("autostart"), "change_autostart_setting");
  stored_switch(startup_box, "start_hidden", t("start_hidden"), "change_start_hidden_setting", t("start_hidden_hint"));
  stored_switch(startup_box, "show_tray_icon", t("tray_icon"), "change_show_tray_icon_setting");
  startup_box.append(h("div", { class: "actions" },
    button(t("quit"), () => ctx.emit("quit-requested"), { class: "danger", dataset: { action: "quit" } }),
    h("span", { class: "muted" }, t("quit_hint"))));
  root.append(group(t("startup"), startup_box));

  // --- updates --------------------------------------------------------------
  const updates_box = h("div", {});
  const update_status = h("p", { role: "status" });
  const check_now = button(t("check_now"), () => ctx.invoke("trigger_update_check"));
  const checks_off = h("span", { class: "muted" }, t("update_checks_off"));
  function render_updates() {
    const enabled = Boolean(current().update_checks_enabled);
    check_now.disabled = !enabled;
    checks_off.hidden = enabled;
  }
  stored_switch(updates_box, "update_checks_enabled", t("update_checks"), "change_update_checks_setting", null, render_updates);
  updates_box.append(h("div", { class: "actions" }, check_now, checks_off));
  function render_switches() {
    for (const sync of switch_rows.values()) sync();
    render_updates();
  }
  // The version comes with the diagnostics, which may still be loading.
  function show_update_answer() {
    const version = diagnostics && diagnostics.app_version;
    update_status.textContent = version ? `${t("no_update_feed")} ${t("version_in_use", { version })}` : t("no_update_feed");
  }
  render_updates();
  const updates_group = group(t("updates"), updates_box, update_status);
  root.append(updates_group);

  // --- keyboard implementation -----------------------------------------------
  const keyboard_box = h("div", {});
  const reset_note = h("p", { role: "status" });
  function render_keyboard() {
    const options = IMPLEMENTATIONS.map((value) => [value, t(`impl_${value}`)]);
    clear(keyboard_box).append(select(t("implementation"), current().keyboard_implementation, options, async (implementation) => {
      reset_note.textContent = "";
      try {
        const answer = await set("change_keyboard_implementation_setting", { implementation });
        show_reset(answer && answer.reset_bindings ? answer.reset_bindings : []);
      } catch (error) {
        // A switch that fails may still have moved to the other backend
        // (the core falls back): show what is stored now.
        await ctx.refresh_settings();
        render_keyboard();
        throw error;
      }
    }, t("implementation_hint")));
  }
  function show_reset(ids) {
    const bindings = current().bindings || {};
    const list = ids.map((bid) => {
      const binding = bindings[bid];
      return binding ? `${binding.name} (${binding.current_binding})` : bid;
    });
    reset_note.textContent = list.length ? t("reset_bindings", { list: list.join(", ") }) : t("no_reset_bindings");
  }
  render_keyboard();
  root.append(group(t("keyboard"), keyboard_box, reset_note));

  // --- log level ----------------------------------------------------------------
  const logging_box = h("div", {});
  function render_logging() {
    clear(logging_box).append(select(t("log_level"), current().log_level, LOG_LEVELS.map((level) => [level, t(`level_${level}`)]),
                                     (level) => set("set_log_level", { level })));
  }
  render_logging();
  root.append(group(t("logging"), logging_box));

  // --- folders ----------------------------------------------------------------
  const folders_box = h("div", {});
  let app_dir = "";
  function folder_row(label, path, open_command, hint) {
    const shown = h("code", { id: `folder-${open_command || "models"}` }, path);
    const row = h("div", { class: "row" }, h("span", {}, label), h("div", { class: "actions" }, shown,
      open_command ? button(t("open"), () => ctx.invoke(open_command), { "aria-label": t("open_folder", { folder: label }) }) : null));
    if (hint) row.append(h("p", { class: "hint" }, hint));
    return row;
  }
  const load_folders = () => fill(folders_box, () => Promise.all([ctx.invoke("get_app_dir_path"), ctx.invoke("get_log_dir_path")]),
    ([data, logs]) => {
      app_dir = data;
      folders_box.append(
        folder_row(t("app_data"), data, "open_app_data_dir"),
        folder_row(t("logs"), logs, "open_log_dir"),
        folder_row(t("recordings"), join(data, "recordings"), "open_recordings_folder"),
        folder_row(t("models"), join(data, "models"), null, t("models_hint")));
      suggest_paths();
    }, loading);
  root.append(group(t("folders"), folders_box));

  // --- settings file ------------------------------------------------------------
  const settings_path = path_field("");
  root.append(group(t("settings_file"),
    labelled(t("settings_path"), settings_path, t("path_hint")),
    h("div", { class: "actions" },
      button(t("export_settings"), async () => {
        const path = settings_path.value.trim();
        await ctx.invoke("export_settings", { path });
        ctx.notify(t("settings_exported", { path }));
      }),
      confirm_button(t("import_settings"), { question: t("import_question"), ...confirm_texts }, async () => {
        const path = settings_path.value.trim();
        await ctx.invoke("import_settings", { path });
        ctx.notify(t("settings_imported", { path }));
        await after_settings_replaced();
      }),
      confirm_button(t("reset_settings"), { question: t("reset_question"), ...confirm_texts }, async () => {
        await ctx.invoke("reset_all_settings");
        ctx.notify(t("settings_reset"));
        await after_settings_replaced();
      }, { class: "danger" }))));

  // A new record may name another language (then the frame shows this
  // section again); otherwise every control here is shown afresh.
  async function after_settings_replaced() {
    const before = current().app_language;
    await ctx.refresh_settings();
    if (current().app_language !== before) return;
    render_switches();
    render_keyboard();
    render_logging();
  }

  // --- runtime diagnostics -------------------------------------------------------
  const diagnostics_box = h("div", {});
  const diagnostics_path = path_field("");
  const load_diagnostics = () => fill(diagnostics_box, () => ctx.invoke("get_runtime_diagnostics"), render_diagnostics, loading);

  function render_diagnostics(d) {
    diagnostics = d;
    if (ctx.arrival && ctx.arrival.reason === "check-for-updates") show_update_answer();
    diagnostics_box.append(h("dl", { class: "figures" }, [
      [t("app_version"), d.app_version],
      [t("lifecycle"), named("state", d.lifecycle_state)],
      [t("model"), d.loaded_model_name || d.loaded_model_id || d.selected_model || "—"],
      [t("model_loaded"), yes_no(d.model_loaded)],
      [t("microphone"), d.selected_microphone || t("default_device")],
      [t("microphone_available"), yes_no(d.selected_microphone_available)],
      [t("permission"), named("permission", d.microphone_permission_state)],
      [t("input_level"), named("signal", d.input_level_state)],
      d.last_audio_error ? [t("last_audio_error"), d.last_audio_error] : null,
    ].filter(Boolean).map(([label, value]) => [h("dt", {}, label), h("dd", {}, String(value))])));
    if (!d.recent_errors.length) {
      diagnostics_box.append(h("p", { class: "muted" }, t("no_recent_errors")));
      return;
    }
    diagnostics_box.append(h("table", {}, h("caption", {}, t("recent_errors")),
      h("thead", {}, h("tr", {}, [t("error_when"), t("error_stage"), t("error_code"), t("error_message")].map((c) => h("th", {}, c)))),
      h("tbody", {}, d.recent_errors.slice().reverse().map((e) => h("tr", {},
        h("td", {}, new Date(e.timestamp_ms).toLocaleString(ctx.lang)), h("td", {}, e.stage), h("td", {}, e.code), h("td", {}, e.message))))));
  }

  root.append(group(t("diagnostics"), diagnostics_box,
    h("div", { class: "actions" }, button(t("refresh"), () => load_diagnostics())),
    labelled(t("diagnostics_path"), diagnostics_path, t("path_hint")),
    h("div", { class: "actions" }, button(t("export_diagnostics"), async () => {
      const path = diagnostics_path.value.trim();
      await ctx.invoke("export_runtime_diagnostics", { path });
      ctx.notify(t("diagnostics_exported", { path }));
    }))));

  // --- support package --------------------------------------------------------------
  const support_report = h("textarea", { rows: 4 });
  const support_path = path_field("");
  const support_status = h("p", { role: "status" });
  root.append(group(t("support"),
    h("p", { class: "hint" }, t("support_hint")),
    labelled(t("support_report"), support_report),
    labelled(t("support_path"), support_path, t("path_hint")),
    h("div", { class: "actions" }, button(t("make_support"), async () => {
      const path = support_path.value.trim();
      support_status.className = "muted";
      support_status.textContent = t("making_support");
      try {
        await ctx.invoke("export_support_package", { path, supportReport: support_report.value });
      } catch (error) {
        support_status.className = "";
        support_status.textContent = "";
        throw error;
      }
      support_status.className = "";
      support_status.textContent = t("support_made", { path });
    })),
    support_status));

  function suggest_paths() {
    if (!settings_path.value) settings_path.value = join(app_dir, "brindlow-settings.json");
    if (!diagnostics_path.value) diagnostics_path.value = join(app_dir, "runtime-diagnostics.json");
    if (!support_path.value) support_path.value = join(app_dir, "brindlow-support.zip");
  }

  // --- voice feedback ----------------------------------------------------------------
  const expected = h("textarea", { rows: 2 });
  const actual = h("textarea", { rows: 2 });
  const notes = h("input", { type: "text" });
  const tags = h("input", { type: "text" });
  const keep_audio = h("input", { type: "checkbox" });
  const feedback_box = h("div", {});
  const load_feedback = () => fill(feedback_box, () => Promise.all([
    ctx.invoke("summarize_voice_feedback_command", { limit: null }),
    ctx.invoke("list_voice_feedback_command", { limit: FEEDBACK_LIMIT }),
  ]), render_feedback, loading);

  function counted(title, pairs) {
    if (!pairs.length) return null;
    return h("p", {}, `${title}: `, pairs.map(([name, count]) => `${name} (${count})`).join(", "));
  }

  function render_feedback([summary, entries]) {
    feedback_box.append(...[h("p", {}, t("feedback_summary", { count: summary.total_entries })),
      counted(t("top_issues"), summary.top_issues), counted(t("top_tags"), summary.top_tags),
      counted(t("top_languages"), summary.top_languages)].filter(Boolean));
    if (!entries.length) {
      feedback_box.append(h("p", { class: "muted" }, t("no_feedback")));
      return;
    }
    feedback_box.append(h("table", {}, h("caption", {}, t("recent_feedback")),
      h("thead", {}, h("tr", {}, [t("error_when"), t("expected_text"), t("actual_text"), t("top_tags")].map((c) => h("th", {}, c)))),
      h("tbody", {}, entries.map((e) => h("tr", {},
        h("td", {}, new Date(e.created_at_ms).toLocaleString(ctx.lang)), h("td", {}, e.expected_text), h("td", {}, e.actual_text),
        h("td", {}, e.tags.join(", ")))))));
  }

  root.append(group(t("feedback"),
    h("p", { class: "hint" }, t("feedback_hint")),
    labelled(t("expected_text"), expected), labelled(t("actual_text"), actual),
    labelled(t("notes"), notes), labelled(t("tags"), tags), labelled(t("keep_audio"), keep_audio),
    h("div", { class: "actions" }, button(t("send_feedback"), async () => {
      if (!expected.value.trim() || !actual.value.trim()) {
        ctx.report(t("feedback_empty"));
        return;
      }
      await ctx.invoke("submit_voice_feedback_command", { input: {
        expected_text: expected.value,
        actual_text: actual.value,
        notes: notes.value.trim() ? notes.value : null,
        selected_language: current().selected_language || null,
        tags: tags.value.split(",").map((tag) => tag.trim()).filter(Boolean),
        keep_audio_reference: keep_audio.checked,
      } });
      ctx.notify(t("feedback_saved"));
      for (const field of [expected, actual, notes, tags]) field.value = "";
      keep_audio.checked = false;
      await load_feedback();
    })),
    feedback_box));

  // Another window or the tray may change a switch shown here.
  ctx.listen("settings-changed", async () => {
    await ctx.refresh_settings();
    render_switches();
  });

  if (ctx.arrival && ctx.arrival.reason === "check-for-updates") {
    show_update_answer();
    updates_group.scrollIntoView({ block: "start" });
  }

  return Promise.all([load_folders(), load_diagnostics(), load_feedback()]).then(() => undefined);
}

function join(folder, name) {
  if (!folder) return "";
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}
