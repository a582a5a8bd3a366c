/*
 * Defines how the application's settings are read from and written to JSON, which value stands in
 * for a key that is absent, and how the same record is described to the front-end catalogue.
 * Fallbacks come from two sources: a default-constructed AppSettings for constant values, and
 * small functions for values that are built or depend on the build. json_record joins both into
 * one ordered table, and app_settings_type lists the same keys again for the catalogue, so the two
 * lists have to be kept in step. Two lookups on a loaded record, the active post-processing
 * provider and the merged custom words, work from its members alone and change nothing.
 */
#include "settings/app_settings.h"

#include "common/catalogue/catalogue.h"

#include "common/unicode.h"
#include "settings/builtin_post_process.h"

namespace brindlow::settings {

namespace {

// An absent key takes the member's initialiser: a constant setting's value
// is written once, beside its member in the header.
const AppSettings& constructed_record() {
  // Built on first use, which happens while the static table in json_record is still being
  // initialised. A member initialiser of AppSettings must therefore not call json_record, as
  // entering that initialisation again from the same thread is undefined behaviour.
  static const AppSettings RECORD{};
  return RECORD;
}

// Takes a pointer to member so that one argument serves twice: it tells the field where to store
// the value, and it picks the fallback out of the constructed record. Changing a member's
// initialiser thus changes what an absent key reads as, with no edit here. A settings file lacking
// "settings_version", for instance, gets the initialiser of that member.
template <class M>
json::Field<AppSettings> initialised(std::string_view name, M AppSettings::*member) {
  // The fallback is looked up while the table is being built, so it has to be a value that stays
  // the same for the whole run.
  return json::defaulted(name, member, constructed_record().*member);
}

// An absent key takes what `absent` builds, called each time one is read.
template <class M, class F>
json::Field<AppSettings> computed(std::string_view name, M AppSettings::*member, F absent) {
  // The function itself is handed over, not its result. For keys declared this way the member's
  // initialiser is not consulted, so editing that initialiser does not change what an absent key
  // reads as.
  return json::defaulted(name, member, absent);
}

// Turns a string constant into a function without arguments, the shape that computed expects. The
// constant is a template argument by reference, so it must have static storage duration, and each
// constant gives a function of its own: text_of<LANGUAGE_ENGLISH> serves both selected_language
// and app_language.
template <const std::string_view& TEXT>
std::string text_of() {
  // A std::string is built because the constant is only a view.
  return std::string(TEXT);
}

// An absent key map reads as a map that already has an entry for the Groq provider, not as a map
// without entries. The fallback stands for the whole map: when the key is present, this function
// adds nothing to what was stored, even if that provider's entry is not in it.
TextMap groq_key_entry() { return TextMap{{std::string(GROQ_PROVIDER_ID), ""}}; }

// The cloud route needs a sign-in at the cloud host: a build whose host is
// a placeholder would fail every first dictation, so it starts on the device.
TranscriptionEngineMode default_transcription_engine_mode() {
  // This decides only for settings that do not carry the key. A stored mode is kept as it is, even
  // when the build's cloud host is a placeholder.
  return cloud_host_is_placeholder() ? TranscriptionEngineMode::Local : TranscriptionEngineMode::GroqCloud;
}

}  // namespace

// Three keys must be present: bindings, push_to_talk and audio_feedback. The order of the rows is
// part of the format, because an array is read by position. external_script_path is row 57 of 70
// and has no default, so an array has to reach it, while the thirteen rows after it may be left
// out. A new setting belongs at the end, declared as defaulted: a row placed earlier would shift
// the later positions, and a required one would make existing settings fail to load.
const json::Record<AppSettings>& AppSettings::json_record() {
  using S = AppSettings;
  // Optional fields other than `external_script_path` are declared as
  // defaulted so that an array that ends before them fills them too.
  static const json::Record<S> RECORD("AppSettings", {
      initialised("settings_version", &S::settings_version),
      json::required("bindings", &S::bindings),
      json::required("push_to_talk", &S::push_to_talk),
      json::required("audio_feedback", &S::audio_feedback),
      initialised("audio_feedback_volume", &S::audio_feedback_volume),
      initialised("sound_theme", &S::sound_theme),
      initialised("start_hidden", &S::start_hidden),
      initialised("autostart_enabled", &S::autostart_enabled),
      initialised("update_checks_enabled", &S::update_checks_enabled),
      initialised("selected_model", &S::selected_model),
      computed("transcription_engine_mode", &S::transcription_engine_mode, default_transcription_engine_mode),
      computed("cloud_transcription_provider_id", &S::cloud_transcription_provider_id, text_of<GROQ_PROVIDER_ID>),
      computed("groq_transcription_model", &S::groq_transcription_model, text_of<DEFAULT_GROQ_TRANSCRIPTION_MODEL>),
      computed("cloud_transcription_api_keys", &S::cloud_transcription_api_keys, groq_key_entry),
      initialised("always_on_microphone", &S::always_on_microphone),
      initialised("wake_word_enabled", &S::wake_word_enabled),
      initialised("speaking_rate_pauses", &S::speaking_rate_pauses),
      initialised("recording_mode", &S::recording_mode),
      initialised("selected_microphone", &S::selected_microphone),
      initialised("selected_microphone_index", &S::selected_microphone_index),
      initialised("clamshell_microphone", &S::clamshell_microphone),
      initialised("clamshell_microphone_index", &S::clamshell_microphone_index),
      initialised("selected_output_device", &S::selected_output_device),
      initialised("translate_to_english", &S::translate_to_english),
      computed("selected_language", &S::selected_language, text_of<LANGUAGE_ENGLISH>),
      initialised("overlay_position", &S::overlay_position),
      initialised("debug_mode", &S::debug_mode),
      initialised("log_level", &S::log_level),
      initialised("custom_words", &S::custom_words),
      initialised("workspace_custom_words", &S::workspace_custom_words),
      initialised("adaptive_vocabulary_enabled", &S::adaptive_vocabulary_enabled),
      initialised("adaptive_voice_profile_enabled", &S::adaptive_voice_profile_enabled),
      initialised("model_unload_timeout", &S::model_unload_timeout),
      initialised("word_correction_threshold", &S::word_correction_threshold),
      initialised("recording_retention_period", &S::recording_retention_period),
      initialised("save_audio_recordings", &S::save_audio_recordings),
      initialised("paste_method", &S::paste_method),
      initialised("clipboard_handling", &S::clipboard_handling),
      initialised("auto_submit", &S::auto_submit),
      initialised("auto_submit_key", &S::auto_submit_key),
      initialised("post_process_enabled", &S::post_process_enabled),
      initialised("llm_auto_mode", &S::llm_auto_mode),
      computed("post_process_provider_id", &S::post_process_provider_id, text_of<BRINDLOW_CLOUD_PROVIDER_ID>),
      computed("post_process_providers", &S::post_process_providers, default_post_process_providers),
      computed("post_process_api_keys", &S::post_process_api_keys, default_post_process_api_keys),
      computed("post_process_models", &S::post_process_models, default_post_process_models),
      computed("post_process_prompts", &S::post_process_prompts, default_post_process_prompts),
      initialised("post_process_selected_prompt_id", &S::post_process_selected_prompt_id),
      initialised("mute_while_recording", &S::mute_while_recording),
      initialised("append_trailing_space", &S::append_trailing_space),
      computed("app_language", &S::app_language, text_of<LANGUAGE_ENGLISH>),
      initialised("experimental_enabled", &S::experimental_enabled),
      initialised("keyboard_implementation", &S::keyboard_implementation),
      initialised("show_tray_icon", &S::show_tray_icon),
      initialised("paste_delay_ms", &S::paste_delay_ms),
      initialised("typing_tool", &S::typing_tool),
      json::optional("external_script_path", &S::external_script_path),
      computed("post_process_actions", &S::post_process_actions, default_post_process_actions),
      initialised("saved_processing_models", &S::saved_processing_models),
      initialised("adaptive_profile_applied", &S::adaptive_profile_applied),
      initialised("adaptive_machine_profile", &S::adaptive_machine_profile),
      initialised("app_context_enabled", &S::app_context_enabled),
      initialised("whisper_mode", &S::whisper_mode),
      initialised("voice_snippets", &S::voice_snippets),
      initialised("auto_learn_dictionary", &S::auto_learn_dictionary),
      initialised("auto_pause_media", &S::auto_pause_media),
      initialised("voice_to_code_enabled", &S::voice_to_code_enabled),
      initialised("voice_to_code_model", &S::voice_to_code_model),
      initialised("voice_to_code_onboarding_done", &S::voice_to_code_onboarding_done),
      initialised("close_quits_note_seen", &S::close_quits_note_seen),
  });
  return RECORD;
}

// Finds the provider whose id equals post_process_provider_id, compared exactly, letter case
// included. With duplicate ids the first in the list wins. The pointer refers to an element of
// post_process_providers and is owned by this record: it dangles once the record is destroyed or
// the list is reassigned or grows, so callers should not keep it across a settings change.
const PostProcessProvider* AppSettings::active_post_process_provider() const {
  for (const auto& provider : post_process_providers) {
    if (provider.id == post_process_provider_id) return &provider;
  }
  // Reached when the list is empty or the selected id names no entry, for example after that
  // provider was removed. Callers have to test for null before using the result.
  return nullptr;
}

// Merges the user's words with the workspace's into one list without blanks or repeats, keeping
// the order of first appearance. With custom_words {" Redis ", "redis", ""} and
// workspace_custom_words {"REDIS", "Kafka"}, the result is {"Redis", "Kafka"}: the first spelling
// met is the one kept, trimmed but with its letter case intact. The stored lists stay as they
// were.
std::vector<std::string> AppSettings::effective_custom_words() const {
  std::vector<std::string> result;
  // Folded copies of `result`, so each entry is folded once.
  std::vector<std::string> folded;
  // Captures result and folded by reference, so the second call compares against what the first
  // one kept. That is what removes repeats across the two lists and not just within one.
  auto take = [&](const std::vector<std::string>& words) {
    for (const auto& word : words) {
      // The view points into word, which belongs to the member list and outlives this pass of the
      // loop, so no copy is made for entries that end up dropped.
      std::string_view trimmed = unicode::trim_white_space(word);
      // Checked after trimming, so an entry of nothing but white space is dropped like an empty
      // one.
      if (trimmed.empty()) continue;
      // The folded form serves only for comparing and never reaches the caller. Trimming comes
      // first, so " Redis" and "redis" yield the same key.
      std::string key = unicode::ascii_lower(trimmed);
      bool seen = false;
      // A linear scan over the words kept so far, so the cost grows with the square of the number
      // of distinct words. That suits a list typed by hand; a much larger source of words would
      // call for a set of keys.
      for (const auto& f : folded) {
        if (f == key) {
          seen = true;
          break;
        }
      }
      if (seen) continue;
      // Moving the key is fine here because the search is over and nothing reads it again. This
      // push and the next one go together: entry i of folded is always the folded form of entry i
      // of result.
      folded.push_back(std::move(key));
      // Copies the trimmed text into a string of its own, so the returned list does not depend on
      // the settings record.
      result.emplace_back(trimmed);
    }
  };
  // The user's own words go first, so their spelling wins over the workspace's and they lead the
  // result.
  take(custom_words);
  take(workspace_custom_words);
  return result;
}

// Repeats the keys of json_record in the same order with their front-end types. The closing true
// marks the keys declared as defaulted; the three required keys and external_script_path go
// without it. A setting added to one list but not the other would be stored without being
// described, or described without being stored.
const catalogue::NamedType& app_settings_type() {
  static const catalogue::NamedType TYPE{
      "AppSettings", "", {"src/settings/app_settings.h"}, [](catalogue::TypeRegistry& registry) {
        // The text in the third place is the description of a key, left empty where there is none.
        // Members that may be absent are wrapped in nullable, and nested records and enumerations
        // go through describe_reference, so their shape is defined in their own functions.
        // adaptive_machine_profile needs both, as the whole profile may be missing.
        return catalogue::record_definition("AppSettings", {
            {"settings_version", catalogue::primitive(catalogue::PrimitiveKind::U32), " Schema version used to drive forward migrations.\n Never set this manually — it is managed by `migrate_settings`.", true},
            {"bindings", catalogue::map_of(catalogue::string_type(), catalogue::describe_reference(registry, shortcut_binding_type()))},
            {"push_to_talk", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"audio_feedback", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"audio_feedback_volume", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"sound_theme", catalogue::describe_reference(registry, sound_theme_type()), "", true},
            {"start_hidden", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"autostart_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"update_checks_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"selected_model", catalogue::string_type(), "", true},
            {"transcription_engine_mode", catalogue::describe_reference(registry, transcription_engine_mode_type()), "", true},
            {"cloud_transcription_provider_id", catalogue::string_type(), "", true},
            {"groq_transcription_model", catalogue::string_type(), "", true},
            {"cloud_transcription_api_keys", catalogue::map_of(catalogue::string_type(), catalogue::string_type()), "", true},
            {"always_on_microphone", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"wake_word_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Kept so settings files that carry it load unchanged. This version\n does not listen for a wake word: nothing reads the value, and the page\n shows it as unavailable.", true},
            {"speaking_rate_pauses", catalogue::list_of(catalogue::primitive(catalogue::PrimitiveKind::U64)), " Sliding window of the last observed inter-word pause durations (ms).\n Accumulated across all recording modes to calibrate the adaptive\n silence threshold for wake-word auto-stop.", true},
            {"recording_mode", catalogue::describe_reference(registry, recording_mode_type()), " Canonical recording mode — supersedes the `push_to_talk` and\n `always_on_microphone` boolean pair. Populated from those booleans\n on first load via settings migration (T11). New code should read this\n field; old code continues to use the booleans until migration is done.", true},
            {"selected_microphone", catalogue::nullable(catalogue::string_type()), "", true},
            {"selected_microphone_index", catalogue::nullable(catalogue::string_type()), "", true},
            {"clamshell_microphone", catalogue::nullable(catalogue::string_type()), "", true},
            {"clamshell_microphone_index", catalogue::nullable(catalogue::string_type()), "", true},
            {"selected_output_device", catalogue::nullable(catalogue::string_type()), "", true},
            {"translate_to_english", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"selected_language", catalogue::string_type(), "", true},
            {"overlay_position", catalogue::describe_reference(registry, overlay_position_type()), "", true},
            {"debug_mode", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"log_level", catalogue::describe_reference(registry, log_level_type()), "", true},
            {"custom_words", catalogue::list_of(catalogue::string_type()), "", true},
            {"workspace_custom_words", catalogue::list_of(catalogue::string_type()), "", true},
            {"adaptive_vocabulary_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"adaptive_voice_profile_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"model_unload_timeout", catalogue::describe_reference(registry, model_unload_timeout_type()), "", true},
            {"word_correction_threshold", catalogue::primitive(catalogue::PrimitiveKind::F64), "", true},
            {"recording_retention_period", catalogue::describe_reference(registry, recording_retention_period_type()), "", true},
            {"save_audio_recordings", catalogue::primitive(catalogue::PrimitiveKind::Bool), " When false, audio is never written to disk — only the transcription text is saved.\n Saves significant disk space (WAV at 16 kHz 16-bit ≈ 32 KB/s).", true},
            {"paste_method", catalogue::describe_reference(registry, paste_method_type()), "", true},
            {"clipboard_handling", catalogue::describe_reference(registry, clipboard_handling_type()), "", true},
            {"auto_submit", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"auto_submit_key", catalogue::describe_reference(registry, auto_submit_key_type()), "", true},
            {"post_process_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"llm_auto_mode", catalogue::primitive(catalogue::PrimitiveKind::Bool), " When true, LLM post-processing fires automatically whenever the\n session glossary signals a code context (≥ 3 extracted identifiers).", true},
            {"post_process_provider_id", catalogue::string_type(), "", true},
            {"post_process_providers", catalogue::list_of(catalogue::describe_reference(registry, post_process_provider_type())), "", true},
            {"post_process_api_keys", catalogue::map_of(catalogue::string_type(), catalogue::string_type()), "", true},
            {"post_process_models", catalogue::map_of(catalogue::string_type(), catalogue::string_type()), "", true},
            {"post_process_prompts", catalogue::list_of(catalogue::describe_reference(registry, llm_prompt_type())), "", true},
            {"post_process_selected_prompt_id", catalogue::nullable(catalogue::string_type()), "", true},
            {"mute_while_recording", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"append_trailing_space", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"app_language", catalogue::string_type(), "", true},
            {"experimental_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"keyboard_implementation", catalogue::describe_reference(registry, keyboard_implementation_type()), "", true},
            {"show_tray_icon", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"paste_delay_ms", catalogue::primitive(catalogue::PrimitiveKind::U64), "", true},
            {"typing_tool", catalogue::describe_reference(registry, typing_tool_type()), "", true},
            {"external_script_path", catalogue::nullable(catalogue::string_type())},
            {"post_process_actions", catalogue::list_of(catalogue::describe_reference(registry, post_process_action_type())), "", true},
            {"saved_processing_models", catalogue::list_of(catalogue::describe_reference(registry, saved_processing_model_type())), "", true},
            {"adaptive_profile_applied", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"adaptive_machine_profile", catalogue::nullable(catalogue::describe_reference(registry, adaptive_machine_profile_type())), "", true},
            {"app_context_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Whether the automatic app-context feature is enabled globally.", true},
            {"whisper_mode", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Boost microphone gain for whisper / low-volume recording.", true},
            {"voice_snippets", catalogue::list_of(catalogue::describe_reference(registry, voice_snippet_type())), " Voice snippets: short trigger phrases → long expansions.", true},
            {"auto_learn_dictionary", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Automatically learn word corrections from clipboard changes after paste.", true},
            {"auto_pause_media", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Automatically pause media players (Spotify, etc.) during recording.", true},
            {"voice_to_code_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool), " When true, dictation in code editors is sent to a local LLM (Ollama)\n and the result is pasted as formatted code instead of raw text.", true},
            {"voice_to_code_model", catalogue::string_type(), " Model name to use for Voice-to-Code (e.g. \"devstral\", \"ministral-3:8b\").\n Applies to the \"ollama\" provider.", true},
            {"voice_to_code_onboarding_done", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Set to true after the Voice-to-Code discovery prompt has been shown\n once, so it never appears again.", true},
            {"close_quits_note_seen", catalogue::primitive(catalogue::PrimitiveKind::Bool), " Set to true once the person has read the note that closing the main window quits\n (shown only where no status-bar icon is), so it is not shown again.", true},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::settings
