#pragma once
// AppSettings: the one record holding every user preference. A plain value
// that owns all its texts, lists and maps (copies are independent), with no
// invariants and no locking; serialising reads and writes of the stored
// record is the settings store's business.
//
// JSON (common/json/record.h gives the general rules and messages):
//   - written as an object of all 69 fields in declaration order, absent
//     optional values as null;
//   - read from an object: unknown keys are skipped whatever their value, a
//     key given twice fails ("duplicate field `x`"), `bindings`,
//     `push_to_talk` and `audio_feedback` are required ("missing field
//     `x`", checked in that order), every other absent key takes the value
//     given beside its member below (a named function is called only then);
//   - read from an array of the values by position: 57 to 69 elements; a
//     shorter one fails with "invalid length <1, 2, 3 or 56>, expected
//     struct AppSettings with 69 elements" (`external_script_path` is
//     positional there), a longer one with the reader's too-many-elements
//     error;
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
  std::uint32_t settings_version = 0;                 // 1
  BindingsMap bindings;                               // 2 required
  bool push_to_talk = false;                          // 3 required
  bool audio_feedback = false;                        // 4 required
  float audio_feedback_volume = 1.0f;                 // 5
  SoundTheme sound_theme = SoundTheme::Marimba;       // 6
  bool start_hidden = false;                          // 7
  bool autostart_enabled = false;                     // 8
  bool update_checks_enabled = false;                 // 9
  std::string selected_model;                         // 10
  TranscriptionEngineMode transcription_engine_mode = TranscriptionEngineMode::GroqCloud;  // 11 absent: computed
  std::string cloud_transcription_provider_id;        // 12 absent: computed
  std::string groq_transcription_model;               // 13 absent: computed
  TextMap cloud_transcription_api_keys;               // 14 absent: computed
  bool always_on_microphone = false;                  // 15
  bool wake_word_enabled = false;                     // 16
  std::vector<std::uint64_t> speaking_rate_pauses;    // 17 ms
  RecordingMode recording_mode = RecordingMode::Toggle;  // 18
  std::optional<std::string> selected_microphone;     // 19
  std::optional<std::string> selected_microphone_index;   // 20 decimal text
  std::optional<std::string> clamshell_microphone;    // 21
  std::optional<std::string> clamshell_microphone_index;  // 22
  std::optional<std::string> selected_output_device;  // 23
  bool translate_to_english = false;                  // 24
  std::string selected_language;                      // 25 absent: computed
  OverlayPosition overlay_position = OverlayPosition::Bottom;  // 26
  bool debug_mode = false;                            // 27
  LogLevel log_level = LogLevel::Info;                // 28
  std::vector<std::string> custom_words;              // 29
  std::vector<std::string> workspace_custom_words;    // 30
  bool adaptive_vocabulary_enabled = false;           // 31
  bool adaptive_voice_profile_enabled = false;        // 32
  ModelUnloadTimeout model_unload_timeout = ModelUnloadTimeout::Min30;  // 33
  double word_correction_threshold = 0.18;            // 34
  RecordingRetentionPeriod recording_retention_period = RecordingRetentionPeriod::Weeks2;  // 35
  bool save_audio_recordings = false;                 // 36
  PasteMethod paste_method = PasteMethod::CtrlV;      // 37
  ClipboardHandling clipboard_handling = ClipboardHandling::DontModify;  // 38
  bool auto_submit = false;                           // 39
  AutoSubmitKey auto_submit_key = AutoSubmitKey::Enter;  // 40
  bool post_process_enabled = false;                  // 41
  bool llm_auto_mode = false;                         // 42
  std::string post_process_provider_id;               // 43 absent: computed
  std::vector<PostProcessProvider> post_process_providers;  // 44 absent: computed
  TextMap post_process_api_keys;                      // 45 absent: computed
  TextMap post_process_models;                        // 46 absent: computed
  std::vector<LLMPrompt> post_process_prompts;        // 47 absent: computed
  std::optional<std::string> post_process_selected_prompt_id;  // 48
  bool mute_while_recording = false;                  // 49
  bool append_trailing_space = false;                 // 50
  std::string app_language;                           // 51 absent: computed
  bool experimental_enabled = false;                  // 52
  KeyboardImplementation keyboard_implementation = KeyboardImplementation::NativeKeyboard;  // 53
  bool show_tray_icon = true;                         // 54
  std::uint64_t paste_delay_ms = 60;                  // 55
  TypingTool typing_tool = TypingTool::Auto;          // 56
  std::optional<std::string> external_script_path;    // 57 positional in the array form
  std::vector<PostProcessAction> post_process_actions;  // 58 absent: computed
  std::vector<SavedProcessingModel> saved_processing_models;  // 59
  bool adaptive_profile_applied = false;              // 60
  std::optional<AdaptiveMachineProfile> adaptive_machine_profile;  // 61
  bool app_context_enabled = true;                    // 62
  bool whisper_mode = false;                          // 63
  VoiceSnippets voice_snippets;                       // 64
  bool auto_learn_dictionary = false;                 // 65
  bool auto_pause_media = false;                      // 66
  bool voice_to_code_enabled = false;                 // 67
  std::string voice_to_code_model;                    // 68
  bool voice_to_code_onboarding_done = false;         // 69

  static constexpr std::size_t FIELD_COUNT = 69;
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
