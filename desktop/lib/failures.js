// A failed command told in a person's words: what they were doing, then
// why it failed. The command's name and the core's bare code mean nothing to
// them; the core's log keeps both.
import { translator } from "./i18n.js";

const TEXTS = {
  en: {
    shown: "{action}: {detail}",
    // What was being done, by command.
    download_model: "The model could not be downloaded",
    cancel_download: "The download could not be stopped",
    set_active_model: "The model could not be chosen",
    unload_model_manually: "The model could not be unloaded",
    transcribe_audio_file: "The file could not be transcribed",
    apply_history_post_process_action: "The rewrite could not run",
    reprocess_history_entry: "The dictation could not be transcribed again",
    update_history_entry_text: "The edited text could not be saved",
    read_recording_audio: "The recording could not be read",
    play_test_sound: "The sound could not be played",
    start_microphone_level_test: "The microphone test could not start",
    stop_microphone_level_test: "The microphone test could not be stopped",
    probe_microphone_access: "The microphone could not be checked",
    start_native_keyboard_recording: "The keys could not be recorded",
    export_settings: "The settings could not be exported",
    import_settings: "The settings could not be imported",
    reset_all_settings: "The settings could not be reset",
    export_runtime_diagnostics: "The diagnostics could not be exported",
    export_support_package: "The support package could not be made",
    export_history_entries: "The history could not be exported",
    export_dictionary: "The dictionary could not be exported",
    import_dictionary: "The dictionary could not be imported",
    submit_voice_feedback_command: "The feedback could not be saved",
    trigger_update_check: "The update check could not run",
    setup_llama_server: "The local language-model server could not start",
    stop_llama_server: "The local language-model server could not be stopped",
    start_ollama_serve: "The local model service could not start",
    pull_ollama_model: "The language model could not be downloaded",
    warmup_ollama_model: "The language model could not be loaded",
    fetch_post_process_models: "The service's models could not be listed",
    // By kind, for the others.
    kind_change: "The change could not be saved",
    kind_read: "Something this page shows could not be read",
    kind_open: "The folder could not be opened",
    kind_export: "The export did not work",
    kind_import: "The import did not work",
    kind_other: "That did not work",
    // The core's bare codes.
    NO_AI_MODEL_CONFIGURED: "no language model is set up. Choose a service and a model under AI outputs.",
    NO_AI_PROVIDER_CONFIGURED: "no AI service is chosen. Choose one under AI outputs.",
    HISTORY_ENTRY_NOT_FOUND: "the dictation is no longer in the history.",
    EMPTY_HISTORY_ENTRY: "the dictation has no text to work on.",
    ACTION_NOT_FOUND: "that action no longer exists. Check the actions under AI outputs.",
    NOTE_NOT_FOUND: "the note no longer exists.",
    MEETING_NOT_FOUND: "the meeting no longer exists.",
    no_detail: "no reason was given.",
  },
  fr: {
    shown: "{action} : {detail}",
    download_model: "Le modèle n’a pas pu être téléchargé",
    cancel_download: "Le téléchargement n’a pas pu être arrêté",
    set_active_model: "Le modèle n’a pas pu être choisi",
    unload_model_manually: "Le modèle n’a pas pu être déchargé",
    transcribe_audio_file: "Le fichier n’a pas pu être transcrit",
    apply_history_post_process_action: "La réécriture n’a pas pu se faire",
    reprocess_history_entry: "La dictée n’a pas pu être transcrite à nouveau",
    update_history_entry_text: "Le texte modifié n’a pas pu être enregistré",
    read_recording_audio: "L’enregistrement n’a pas pu être lu",
    play_test_sound: "Le son n’a pas pu être joué",
    start_microphone_level_test: "Le test du micro n’a pas pu démarrer",
    stop_microphone_level_test: "Le test du micro n’a pas pu être arrêté",
    probe_microphone_access: "Le micro n’a pas pu être vérifié",
    start_native_keyboard_recording: "Les touches n’ont pas pu être enregistrées",
    export_settings: "Les réglages n’ont pas pu être exportés",
    import_settings: "Les réglages n’ont pas pu être importés",
    reset_all_settings: "Les réglages n’ont pas pu être réinitialisés",
    export_runtime_diagnostics: "Le diagnostic n’a pas pu être exporté",
    export_support_package: "Le dossier d’assistance n’a pas pu être créé",
    export_history_entries: "L’historique n’a pas pu être exporté",
    export_dictionary: "Le dictionnaire n’a pas pu être exporté",
    import_dictionary: "Le dictionnaire n’a pas pu être importé",
    submit_voice_feedback_command: "Le retour n’a pas pu être enregistré",
    trigger_update_check: "La recherche de mises à jour n’a pas pu se faire",
    setup_llama_server: "Le serveur local de modèle de langage n’a pas pu démarrer",
    stop_llama_server: "Le serveur local de modèle de langage n’a pas pu être arrêté",
    start_ollama_serve: "Le service local de modèles n’a pas pu démarrer",
    pull_ollama_model: "Le modèle de langage n’a pas pu être téléchargé",
    warmup_ollama_model: "Le modèle de langage n’a pas pu être chargé",
    fetch_post_process_models: "Les modèles du service n’ont pas pu être listés",
    kind_change: "La modification n’a pas pu être enregistrée",
    kind_read: "Une information de cette page n’a pas pu être lue",
    kind_open: "Le dossier n’a pas pu être ouvert",
    kind_export: "L’export n’a pas fonctionné",
    kind_import: "L’import n’a pas fonctionné",
    kind_other: "Cela n’a pas fonctionné",
    NO_AI_MODEL_CONFIGURED: "aucun modèle de langage n’est défini. Choisissez un service et un modèle dans Sorties IA.",
    NO_AI_PROVIDER_CONFIGURED: "aucun service d’IA n’est choisi. Choisissez-en un dans Sorties IA.",
    HISTORY_ENTRY_NOT_FOUND: "la dictée n’est plus dans l’historique.",
    EMPTY_HISTORY_ENTRY: "la dictée n’a pas de texte.",
    ACTION_NOT_FOUND: "cette action n’existe plus. Vérifiez les actions dans Sorties IA.",
    NOTE_NOT_FOUND: "la note n’existe plus.",
    MEETING_NOT_FOUND: "la réunion n’existe plus.",
    no_detail: "aucune raison n’a été donnée.",
  },
};

const KINDS = [
  [/^open_/, "kind_open"],
  [/^export_/, "kind_export"],
  [/^import_/, "kind_import"],
  [/^(get|list|check|has|summarize|is)_/, "kind_read"],
  [/^(change|set|update|add|remove|clear|suspend|resume|sync|toggle)_/, "kind_change"],
];

const BARE_CODE = /^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$/;

function action_key(command) {
  if (Object.prototype.hasOwnProperty.call(TEXTS.en, command) && !BARE_CODE.test(command)) return command;
  for (const [pattern, key] of KINDS) if (pattern.test(command || "")) return key;
  return "kind_other";
}

// The core's text, or what its bare code means.
export function failure_detail(message, language) {
  const t = translator(TEXTS, language);
  const text = typeof message === "string" ? message.trim() : "";
  if (!text) return t("no_detail");
  if (BARE_CODE.test(text) && Object.prototype.hasOwnProperty.call(TEXTS.en, text)) return t(text);
  return text;
}

export function failure_text(command, message, language) {
  const t = translator(TEXTS, language);
  return t("shown", { action: t(action_key(command)), detail: failure_detail(message, language) });
}
