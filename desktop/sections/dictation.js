// How a dictation starts, records, sounds and lands in the other program.
// Every control calls its setter and then shows what the core stored.
import { h, group, toggle, unavailable, select, number, button } from "../lib/dom.js";
import { microphone_chooser, microphone_check, device_options } from "../lib/audio.js";
import { binding_row } from "../lib/keys.js";
import { wayland_note } from "../lib/wayland.js";

export const id = "dictation";

export const texts = {
  en: {
    title: "Dictation",
    shortcuts: "Shortcuts",
    binding_transcribe: "Dictate",
    binding_transcribe_with_post_process: "Dictate with AI post-processing",
    binding_cancel: "Cancel the recording",
    binding_pause: "Pause or resume",
    binding_copy_latest_history: "Copy the latest dictation",
    binding_show_history: "Show the history",
    binding_toggle_language: "Switch the language",
    about_transcribe: "Turns your speech into text in the program you are in.",
    about_transcribe_with_post_process: "Turns your speech into text and has the AI rework it.",
    about_transcribe_with_post_process_off: "AI post-processing is off, so these keys do nothing: switch it on under AI to use them.",
    about_cancel: "Cancels the recording under way (press twice).",
    about_pause: "Pauses or resumes the recording under way.",
    about_copy_latest_history: "Copies the latest dictation to the clipboard.",
    about_show_history: "Opens this window on the history.",
    about_toggle_language: "Switches the dictation between English and French.",
    recording: "Recording",
    recording_mode: "Recording mode",
    mode_toggle: "Press to start, press again to stop",
    mode_push_to_talk: "Hold the shortcut while speaking",
    mode_always_on: "Always listening (voice activity decides)",
    push_to_talk: "Push-to-talk",
    wake_word: "Start on a spoken word",
    wake_word_unavailable: "Not available in this version: nothing listens for a spoken word, so a dictation starts from its shortcut.",
    push_to_talk_hint: "Records while the dictation shortcut is held down.",
    language: "Language",
    language_auto: "Detect automatically",
    language_en: "English",
    language_fr: "French",
    devices: "Microphone and sound",
    output_device: "Output device",
    default_device: "Default (follows the system)",
    test_sound: "Play a test sound",
    sounds: "Feedback sounds",
    audio_feedback: "Play a sound when a recording starts and stops",
    volume: "Sound volume (%)",
    sound_theme: "Sounds",
    theme_marimba: "Marimba",
    theme_pop: "Pop",
    theme_custom: "My own sounds",
    custom_missing: "Your own sounds are missing: put start.wav and stop.wav in the data folder.",
    play_start: "Play the start sound",
    play_stop: "Play the stop sound",
    mute_while_recording: "Mute the other sound while recording",
    overlay: "Recording indicator",
    overlay_position: "Position on the screen",
    overlay_none: "Not shown",
    overlay_top: "Top",
    overlay_bottom: "Bottom",
    insertion: "Putting the text in",
    paste_method: "How the text goes in",
    paste_ctrl_v: "Paste with Ctrl+V",
    paste_ctrl_shift_v: "Paste with Ctrl+Shift+V",
    paste_shift_insert: "Paste with Shift+Insert",
    paste_direct: "Type it",
    paste_none: "Leave it on the clipboard",
    paste_external_script: "Hand it to my script",
    typing_tool: "Typing tool",
    typing_tool_hint: "Used when the text is typed.",
    tool_auto: "Choose automatically",
    clipboard_handling: "Clipboard",
    clipboard_dont_modify: "Put back what it held",
    clipboard_copy_to_clipboard: "Keep the dictated text on it",
    auto_submit: "Press a key after the text (send a chat message)",
    auto_submit_key: "Key pressed after the text",
    key_enter: "Enter",
    key_ctrl_enter: "Ctrl+Enter",
    key_cmd_enter: "Super+Enter",
    trailing_space: "Add a space after the text",
    model: "Speech model",
    engine_cloud: "Speech is turned into text by the cloud service; the model below is used when you switch back to this computer (Get started).",
    model_choice: "Model",
    no_model: "None chosen",
    no_downloaded_models: "No model is installed yet: see Get started.",
    model_loaded: "Loaded: {model}",
    model_not_loaded: "Not loaded (it loads when you dictate).",
    unload_now: "Unload now",
    unload_timeout: "Unload the model after",
    timeout_never: "Never",
    timeout_immediately: "Right after each dictation",
    timeout_sec5: "5 seconds",
    timeout_min2: "2 minutes",
    timeout_min5: "5 minutes",
    timeout_min10: "10 minutes",
    timeout_min15: "15 minutes",
    timeout_min30: "30 minutes",
    timeout_hour1: "1 hour",
  },
  fr: {
    title: "Dictée",
    shortcuts: "Raccourcis",
    binding_transcribe: "Dicter",
    binding_transcribe_with_post_process: "Dicter avec retouche par l’IA",
    binding_cancel: "Annuler l’enregistrement",
    binding_pause: "Pause ou reprise",
    binding_copy_latest_history: "Copier la dernière dictée",
    binding_show_history: "Afficher l’historique",
    binding_toggle_language: "Changer de langue",
    about_transcribe: "Transforme votre parole en texte dans le programme où vous êtes.",
    about_transcribe_with_post_process: "Transforme votre parole en texte et la fait retoucher par l’IA.",
    about_transcribe_with_post_process_off: "La retouche par l’IA est désactivée : ces touches ne font rien. Activez-la dans IA pour les utiliser.",
    about_cancel: "Annule l’enregistrement en cours (appuyez deux fois).",
    about_pause: "Met en pause ou reprend l’enregistrement en cours.",
    about_copy_latest_history: "Copie la dernière dictée dans le presse-papiers.",
    about_show_history: "Ouvre cette fenêtre sur l’historique.",
    about_toggle_language: "Fait passer la dictée de l’anglais au français et inversement.",
    recording: "Enregistrement",
    recording_mode: "Mode d’enregistrement",
    mode_toggle: "Appuyer pour commencer, appuyer à nouveau pour arrêter",
    mode_push_to_talk: "Maintenir le raccourci pendant qu’on parle",
    mode_always_on: "Écoute permanente (l’activité vocale décide)",
    push_to_talk: "Appuyer pour parler",
    wake_word: "Démarrer sur un mot prononcé",
    wake_word_unavailable: "Indisponible dans cette version : rien n’écoute un mot prononcé, une dictée démarre donc par son raccourci.",
    push_to_talk_hint: "Enregistre tant que le raccourci de dictée est maintenu.",
    language: "Langue",
    language_auto: "Détection automatique",
    language_en: "Anglais",
    language_fr: "Français",
    devices: "Micro et son",
    output_device: "Sortie audio",
    default_device: "Par défaut (suit le système)",
    test_sound: "Jouer un son d’essai",
    sounds: "Sons de retour",
    audio_feedback: "Jouer un son au début et à la fin d’un enregistrement",
    volume: "Volume des sons (%)",
    sound_theme: "Sons",
    theme_marimba: "Marimba",
    theme_pop: "Pop",
    theme_custom: "Mes propres sons",
    custom_missing: "Vos propres sons manquent : placez start.wav et stop.wav dans le dossier de données.",
    play_start: "Jouer le son de début",
    play_stop: "Jouer le son de fin",
    mute_while_recording: "Couper les autres sons pendant l’enregistrement",
    overlay: "Indicateur d’enregistrement",
    overlay_position: "Position à l’écran",
    overlay_none: "Masqué",
    overlay_top: "En haut",
    overlay_bottom: "En bas",
    insertion: "Insertion du texte",
    paste_method: "Comment le texte est inséré",
    paste_ctrl_v: "Coller avec Ctrl+V",
    paste_ctrl_shift_v: "Coller avec Ctrl+Maj+V",
    paste_shift_insert: "Coller avec Maj+Inser",
    paste_direct: "Le taper",
    paste_none: "Le laisser dans le presse-papiers",
    paste_external_script: "Le confier à mon script",
    typing_tool: "Outil de frappe",
    typing_tool_hint: "Utilisé quand le texte est tapé.",
    tool_auto: "Choix automatique",
    clipboard_handling: "Presse-papiers",
    clipboard_dont_modify: "Remettre ce qu’il contenait",
    clipboard_copy_to_clipboard: "Y laisser le texte dicté",
    auto_submit: "Appuyer sur une touche après le texte (envoyer un message)",
    auto_submit_key: "Touche après le texte",
    key_enter: "Entrée",
    key_ctrl_enter: "Ctrl+Entrée",
    key_cmd_enter: "Super+Entrée",
    trailing_space: "Ajouter une espace après le texte",
    model: "Modèle vocal",
    engine_cloud: "La parole est transcrite par le service en ligne ; le modèle ci-dessous sert quand vous revenez à cet ordinateur (Premiers pas).",
    model_choice: "Modèle",
    no_model: "Aucun",
    no_downloaded_models: "Aucun modèle n’est encore installé : voir Premiers pas.",
    model_loaded: "Chargé : {model}",
    model_not_loaded: "Non chargé (il se charge quand vous dictez).",
    unload_now: "Décharger maintenant",
    unload_timeout: "Décharger le modèle après",
    timeout_never: "Jamais",
    timeout_immediately: "Juste après chaque dictée",
    timeout_sec5: "5 secondes",
    timeout_min2: "2 minutes",
    timeout_min5: "5 minutes",
    timeout_min10: "10 minutes",
    timeout_min15: "15 minutes",
    timeout_min30: "30 minutes",
    timeout_hour1: "1 heure",
  },
};

// The bindings whose presses do something in this build, in this order;
// the others are never registered, so offering them would mislead.
const BINDINGS = ["transcribe", "transcribe_with_post_process", "cancel", "pause", "copy_latest_history",
                  "show_history", "toggle_language"];
const TIMEOUTS = ["never", "immediately", "sec5", "min2", "min5", "min10", "min15", "min30", "hour1"];
const PASTE_METHODS = ["ctrl_v", "ctrl_shift_v", "shift_insert", "direct", "none", "external_script"];

export async function mount(root, ctx) {
  const { t } = ctx;
  const stored = () => ctx.settings() || {};
  // Every control registers how it shows the stored record; after each
  // change all of them follow it (one setter may change several fields).
  const followers = [];
  const follow = (row, read) => {
    const control = row.querySelector("input, select");
    followers.push(() => {
      const value = read(stored());
      if (control.type === "checkbox") control.checked = Boolean(value);
      else if (value !== undefined && value !== null) control.value = String(value);
    });
    return row;
  };
  const show_stored = () => {
    for (const update of followers) update();
  };
  // A change made before this section was drawn (the person left and came
  // back while it was on its way) is shown when its read comes back.
  ctx.follow_settings(show_stored);
  const change = async (command, args) => {
    try {
      await ctx.change_setting(command, args);
    } finally {
      show_stored();
    }
  };
  const options = (prefix, values) => values.map((v) => [v, t(`${prefix}_${v}`)]);
  const s = stored();
  // The reads the section needs go out together: on most starts this is the
  // first section, and the page reports ready once it is drawn.
  const early = (promise) => {
    promise.catch(() => {});
    return promise;
  };
  const custom_answer = early(ctx.invoke("check_custom_sounds"));
  const tools_answer = early(ctx.invoke("get_available_typing_tools"));
  const models_answer = early(ctx.invoke("get_available_models"));
  const wayland_answer = wayland_note(ctx);

  // Shortcuts.
  const bindings = s.bindings || {};
  const shortcut_rows = BINDINGS.filter((name) => bindings[name]).map((name) =>
    // The post-processing keys are held only while rewriting is on.
    binding_row(ctx, { ...bindings[name], name: t(`binding_${name}`),
                       description: t(name === "transcribe_with_post_process" && !s.post_process_enabled
                         ? `about_${name}_off` : `about_${name}`) },
                () => ctx.refresh_settings()));

  // Recording.
  const recording = [
    follow(select(t("recording_mode"), s.recording_mode, options("mode", ["toggle", "push_to_talk", "always_on"]),
                  (mode) => change("change_recording_mode", { mode })), (x) => x.recording_mode),
    follow(toggle(t("push_to_talk"), s.push_to_talk, (enabled) => change("change_ptt_setting", { enabled }),
                  t("push_to_talk_hint")), (x) => x.push_to_talk),
    follow(select(t("language"), s.selected_language, options("language", ["auto", "en", "fr"]),
                  (language) => change("change_selected_language_setting", { language })), (x) => x.selected_language),
    unavailable(t("wake_word"), t("wake_word_unavailable")),
  ];

  // Devices.
  const check = microphone_check(ctx);
  ctx.on_close(() => check.stop());
  const [chooser, output_row] = await Promise.all([microphone_chooser(ctx), output_chooser()]);
  async function output_chooser() {
    let devices;
    let chosen;
    try {
      [devices, chosen] = await Promise.all([ctx.invoke("get_available_output_devices"),
                                             ctx.invoke("get_selected_output_device")]);
    } catch (error) {
      return h("p", { class: "error" }, error.message);
    }
    const list = device_options(devices, t("default_device"));
    if (!list.some(([value]) => value === chosen)) list.push([chosen, chosen]);
    return select(t("output_device"), chosen, list,
                  (deviceName) => ctx.change_setting("set_selected_output_device", { deviceName }));
  }
  const test_sound = button(t("test_sound"), () => ctx.invoke("play_test_sound", { soundType: "start" }));

  // Feedback sounds.
  const custom = await custom_answer.catch(() => null);
  const custom_hint = h("p", { class: "hint", hidden: true }, t("custom_missing"));
  const show_custom_hint = () => {
    custom_hint.hidden = !(stored().sound_theme === "custom" && custom && !(custom.start && custom.stop));
  };
  followers.push(show_custom_hint);
  show_custom_hint();
  const sounds = [
    follow(toggle(t("audio_feedback"), s.audio_feedback, (enabled) => change("change_audio_feedback_setting", { enabled })),
           (x) => x.audio_feedback),
    follow(number(t("volume"), Math.round((s.audio_feedback_volume ?? 1) * 100), { min: 0, max: 100, step: 5 },
                  (percent) => {
                    if (!Number.isFinite(percent)) return Promise.reject(new Error("not a number"));
                    return change("change_audio_feedback_volume_setting", { volume: Math.max(0, Math.min(100, percent)) / 100 });
                  }),
           (x) => Math.round((x.audio_feedback_volume ?? 1) * 100)),
    follow(select(t("sound_theme"), s.sound_theme, options("theme", ["marimba", "pop", "custom"]),
                  (theme) => change("change_sound_theme_setting", { theme })), (x) => x.sound_theme),
    custom_hint,
    h("div", { class: "actions" },
      button(t("play_start"), () => ctx.invoke("play_test_sound", { soundType: "start" })),
      button(t("play_stop"), () => ctx.invoke("play_test_sound", { soundType: "stop" }))),
    follow(toggle(t("mute_while_recording"), s.mute_while_recording,
                  (enabled) => change("change_mute_while_recording_setting", { enabled })), (x) => x.mute_while_recording),
  ];

  // Overlay.
  const overlay = follow(select(t("overlay_position"), s.overlay_position, options("overlay", ["none", "top", "bottom"]),
                                (position) => change("change_overlay_position_setting", { position })),
                         (x) => x.overlay_position);

  // Insertion.
  const tools = await tools_answer.catch(() => []);
  const tool_options = ["auto", ...tools.filter((tool) => tool !== "auto")].map((tool) =>
    [tool, tool === "auto" ? t("tool_auto") : tool]);
  if (!tool_options.some(([v]) => v === s.typing_tool)) tool_options.push([s.typing_tool, s.typing_tool]);
  const insertion = [
    follow(select(t("paste_method"), s.paste_method, options("paste", PASTE_METHODS),
                  (method) => change("change_paste_method_setting", { method })), (x) => x.paste_method),
    follow(select(t("typing_tool"), s.typing_tool, tool_options, (tool) => change("change_typing_tool_setting", { tool }),
                  t("typing_tool_hint")), (x) => x.typing_tool),
    follow(select(t("clipboard_handling"), s.clipboard_handling, options("clipboard", ["dont_modify", "copy_to_clipboard"]),
                  (handling) => change("change_clipboard_handling_setting", { handling })), (x) => x.clipboard_handling),
    follow(toggle(t("auto_submit"), s.auto_submit, (enabled) => change("change_auto_submit_setting", { enabled })),
           (x) => x.auto_submit),
    follow(select(t("auto_submit_key"), s.auto_submit_key, options("key", ["enter", "ctrl_enter", "cmd_enter"]),
                  (key) => change("change_auto_submit_key_setting", { key })), (x) => x.auto_submit_key),
    follow(toggle(t("trailing_space"), s.append_trailing_space,
                  (enabled) => change("change_append_trailing_space_setting", { enabled })), (x) => x.append_trailing_space),
  ];

  // Model.
  const model_rows = await model_controls();
  async function model_controls() {
    const rows = [];
    if (s.transcription_engine_mode !== "local") rows.push(h("p", { class: "hint" }, t("engine_cloud")));
    let models = [];
    try {
      models = await models_answer;
    } catch (error) {
      rows.push(h("p", { class: "error" }, error.message));
    }
    const installed = models.filter((m) => m.is_downloaded);
    if (installed.length) {
      const choices = installed.map((m) => [m.id, m.name]);
      if (!s.selected_model) choices.unshift(["", t("no_model")]);
      rows.push(follow(select(t("model_choice"), s.selected_model || "", choices, async (modelId) => {
        await change("set_active_model", { modelId });
        await show_load();
      }), (x) => x.selected_model || ""));
    } else if (models.length || !rows.length) {
      rows.push(h("p", { class: "muted" }, t("no_downloaded_models")));
    }
    const load = h("p", { class: "status", role: "status" });
    const show_load = async () => {
      const answer = await ctx.invoke("get_model_load_status").catch(() => null);
      if (!answer) return;
      const name = (models.find((m) => m.id === answer.current_model) || {}).name || answer.current_model || "";
      load.textContent = answer.is_loaded ? t("model_loaded", { model: name }) : t("model_not_loaded");
      unload.hidden = !answer.is_loaded;
    };
    const unload = button(t("unload_now"), async () => { await ctx.invoke("unload_model_manually"); await show_load(); });
    await show_load();
    rows.push(h("div", { class: "row" }, h("span", { class: "label" }), h("div", { class: "inline" }, load, unload)));
    rows.push(follow(select(t("unload_timeout"), s.model_unload_timeout, options("timeout", TIMEOUTS),
                            (timeout) => change("set_model_unload_timeout", { timeout })), (x) => x.model_unload_timeout));
    ctx.listen("model-state-changed", () => show_load());
    return rows;
  }

  const wayland = await wayland_answer;
  root.append(
    ...(wayland ? [wayland] : []),
    group(t("shortcuts"), shortcut_rows),
    group(t("recording"), recording),
    group(t("devices"), chooser, check.element, output_row, h("div", { class: "actions" }, test_sound)),
    group(t("sounds"), sounds),
    group(t("overlay"), overlay),
    group(t("insertion"), insertion),
    group(t("model"), model_rows),
  );
  // The controls were built from the record as it was when drawing began;
  // a read that answered while the section waited for its devices and
  // models found no control yet to follow it.
  show_stored();
}
