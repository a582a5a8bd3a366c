#pragma once
// AppSettings: the one record holding every user preference. A plain value
// that owns all its texts, lists and maps (copies are independent), with no
// invariants and no locking; serialising reads and writes of the stored
// record is the settings store's business.
//
// JSON (common/json/record.h gives the general rules and messages):
//   - written as an object of all the fields in declaration order, absent
//     optional values as null;
//   - read from an object: unknown keys are skipped whatever their value, a
//     key given twice fails ("duplicate field `x`"), `bindings`,
//     `push_to_talk` and `audio_feedback` are required ("missing field
//     `x`", checked in that order), every other absent key takes the value
//     given beside its member below (a named function is called only then);
//   - read from an array of the values by position, from every field up to
//     `external_script_path` (positional there) to all of them; a shorter
//     one fails with "invalid length <i>, expected struct AppSettings with
//     <n> elements", i the index of the first missing field that is neither
//     initialised nor computed and n the number of fields, a longer one
//     with the reader's too-many-elements error;
//   - anything else: "invalid type: <found>, expected struct AppSettings".
// Null is accepted only by the optional fields. Values are never clamped.
//
// Each setting's starting value is written once. A constant is the
// member's initialiser below, which the field table hands to an absent key.
// One marked "absent: computed" is built by the function its row of the
// field table names (the built-in lists and texts, and the engine, which
// follows the build's cloud host); its initialiser is then only what a
// record constructed in code holds. The default record
// (`get_default_settings`, defaults.h) is every field as an absent key
// reads, except `settings_version` (2), `bindings` (the twelve defaults) and
// `model_unload_timeout` (min5).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "settings/adaptive.h"
#include "settings/audio.h"
#include "settings/logging.h"
#include "settings/mod.h"
#include "settings/post_processing.h"
#include "settings/recording.h"
#include "settings/shortcuts.h"
#include "settings/ui.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

// The transcription languages: "en", "fr" and "auto" (the recogniser
// decides).
inline constexpr std::string_view LANGUAGE_ENGLISH = "en";
inline constexpr std::string_view LANGUAGE_FRENCH = "fr";
inline constexpr std::string_view LANGUAGE_AUTO = "auto";

// The one cloud transcription provider and the model it starts with; the
// field table and the normalisers that put them back (defaults.h) share them.
inline constexpr std::string_view GROQ_PROVIDER_ID = "groq";
inline constexpr std::string_view DEFAULT_GROQ_TRANSCRIPTION_MODEL = "whisper-large-v3";

struct AppSettings {
  std::uint32_t settings_version = 0;
  BindingsMap bindings;                               // required
  bool push_to_talk = false;                          // required
  bool audio_feedback = false;                        // required
  float audio_feedback_volume = 1.0f;
  SoundTheme sound_theme = SoundTheme::Marimba;
  bool start_hidden = false;
  bool autostart_enabled = false;
  bool update_checks_enabled = false;
  std::string selected_model;
  TranscriptionEngineMode transcription_engine_mode = TranscriptionEngineMode::GroqCloud;  // absent: computed
  std::string cloud_transcription_provider_id;        // absent: computed
  std::string groq_transcription_model;               // absent: computed
  TextMap cloud_transcription_api_keys;               // absent: computed
  bool always_on_microphone = false;
  bool wake_word_enabled = false;
  std::vector<std::uint64_t> speaking_rate_pauses;    // ms
  RecordingMode recording_mode = RecordingMode::Toggle;
  std::optional<std::string> selected_microphone;
  std::optional<std::string> selected_microphone_index;   // decimal text
  std::optional<std::string> clamshell_microphone;
  std::optional<std::string> clamshell_microphone_index;
  std::optional<std::string> selected_output_device;
  bool translate_to_english = false;
  std::string selected_language;                      // absent: computed
  OverlayPosition overlay_position = OverlayPosition::Bottom;
  bool debug_mode = false;
  LogLevel log_level = LogLevel::Info;
  std::vector<std::string> custom_words;
  std::vector<std::string> workspace_custom_words;
  bool adaptive_vocabulary_enabled = false;
  bool adaptive_voice_profile_enabled = false;
  ModelUnloadTimeout model_unload_timeout = ModelUnloadTimeout::Min30;
  double word_correction_threshold = 0.18;
  RecordingRetentionPeriod recording_retention_period = RecordingRetentionPeriod::Weeks2;
  bool save_audio_recordings = false;
  PasteMethod paste_method = PasteMethod::CtrlV;
  ClipboardHandling clipboard_handling = ClipboardHandling::DontModify;
  bool auto_submit = false;
  AutoSubmitKey auto_submit_key = AutoSubmitKey::Enter;
  bool post_process_enabled = false;
  bool llm_auto_mode = false;
  std::string post_process_provider_id;               // absent: computed
  std::vector<PostProcessProvider> post_process_providers;  // absent: computed
  TextMap post_process_api_keys;                      // absent: computed
  TextMap post_process_models;                        // absent: computed
  std::vector<LLMPrompt> post_process_prompts;        // absent: computed
  std::optional<std::string> post_process_selected_prompt_id;
  bool mute_while_recording = false;
  bool append_trailing_space = false;
  std::string app_language;                           // absent: computed
  bool experimental_enabled = false;
  KeyboardImplementation keyboard_implementation = KeyboardImplementation::NativeKeyboard;
  bool show_tray_icon = true;
  std::uint64_t paste_delay_ms = 60;
  TypingTool typing_tool = TypingTool::Auto;
  std::optional<std::string> external_script_path;  // positional in the array form
  std::vector<PostProcessAction> post_process_actions;  // absent: computed
  std::vector<SavedProcessingModel> saved_processing_models;
  bool adaptive_profile_applied = false;
  std::optional<AdaptiveMachineProfile> adaptive_machine_profile;
  bool app_context_enabled = true;
  bool whisper_mode = false;
  VoiceSnippets voice_snippets;
  bool auto_learn_dictionary = false;
  bool auto_pause_media = false;
  bool voice_to_code_enabled = false;
  std::string voice_to_code_model;
  bool voice_to_code_onboarding_done = false;
  // The page's note that closing the main window quits (no status-bar icon
  // to bring it back) was read: it is not shown again.
  bool close_quits_note_seen = false;

  static const json::Record<AppSettings>& json_record();
  bool operator==(const AppSettings&) const = default;

  // The first provider whose id equals `post_process_provider_id` byte for
  // byte; null when none does. Points into this record.
  const PostProcessProvider* active_post_process_provider() const;

  // `custom_words` then `workspace_custom_words`, each trimmed of Unicode
  // white space, blanks dropped, and a word equal to an earlier one after
  // folding ASCII letters only dropped (the first spelling wins).
  std::vector<std::string> effective_custom_words() const;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& app_settings_type();

}  // namespace brindlow::settings
