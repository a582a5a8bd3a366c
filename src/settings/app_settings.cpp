#include "settings/app_settings.h"

#include "common/text/unicode.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"

namespace brindlow::settings {

const json::Record<AppSettings>& AppSettings::json_record() {
  using S = AppSettings;
  // Optional fields other than `external_script_path` are declared as
  // defaulted so that an array shorter than 69 elements fills them too.
  static const json::Record<S> RECORD("AppSettings", {
      json::defaulted("settings_version", &S::settings_version),
      json::required("bindings", &S::bindings),
      json::required("push_to_talk", &S::push_to_talk),
      json::required("audio_feedback", &S::audio_feedback),
      json::defaulted("audio_feedback_volume", &S::audio_feedback_volume, 1.0f),
      json::defaulted("sound_theme", &S::sound_theme, SoundTheme::Marimba),
      json::defaulted("start_hidden", &S::start_hidden),
      json::defaulted("autostart_enabled", &S::autostart_enabled),
      json::defaulted("update_checks_enabled", &S::update_checks_enabled),
      json::defaulted("selected_model", &S::selected_model),
      json::defaulted("transcription_engine_mode", &S::transcription_engine_mode,
                      TranscriptionEngineMode::GroqCloud),
      json::defaulted("cloud_transcription_provider_id", &S::cloud_transcription_provider_id,
                      default_cloud_transcription_provider_id),
      json::defaulted("groq_transcription_model", &S::groq_transcription_model, default_groq_transcription_model),
      json::defaulted("cloud_transcription_api_keys", &S::cloud_transcription_api_keys,
                      default_cloud_transcription_api_keys),
      json::defaulted("always_on_microphone", &S::always_on_microphone),
      json::defaulted("wake_word_enabled", &S::wake_word_enabled),
      json::defaulted("speaking_rate_pauses", &S::speaking_rate_pauses),
      json::defaulted("recording_mode", &S::recording_mode, RecordingMode::Toggle),
      json::defaulted("selected_microphone", &S::selected_microphone),
      json::defaulted("selected_microphone_index", &S::selected_microphone_index),
      json::defaulted("clamshell_microphone", &S::clamshell_microphone),
      json::defaulted("clamshell_microphone_index", &S::clamshell_microphone_index),
      json::defaulted("selected_output_device", &S::selected_output_device),
      json::defaulted("translate_to_english", &S::translate_to_english),
      json::defaulted("selected_language", &S::selected_language, default_selected_language),
      json::defaulted("overlay_position", &S::overlay_position, OverlayPosition::Bottom),
      json::defaulted("debug_mode", &S::debug_mode),
      json::defaulted("log_level", &S::log_level, LogLevel::Info),
      json::defaulted("custom_words", &S::custom_words),
      json::defaulted("workspace_custom_words", &S::workspace_custom_words),
      json::defaulted("adaptive_vocabulary_enabled", &S::adaptive_vocabulary_enabled),
      json::defaulted("adaptive_voice_profile_enabled", &S::adaptive_voice_profile_enabled),
      json::defaulted("model_unload_timeout", &S::model_unload_timeout, ModelUnloadTimeout::Min30),
      json::defaulted("word_correction_threshold", &S::word_correction_threshold, 0.18),
      json::defaulted("recording_retention_period", &S::recording_retention_period,
                      RecordingRetentionPeriod::Weeks2),
      json::defaulted("save_audio_recordings", &S::save_audio_recordings),
      json::defaulted("paste_method", &S::paste_method, PasteMethod::CtrlV),
      json::defaulted("clipboard_handling", &S::clipboard_handling, ClipboardHandling::DontModify),
      json::defaulted("auto_submit", &S::auto_submit),
      json::defaulted("auto_submit_key", &S::auto_submit_key, AutoSubmitKey::Enter),
      json::defaulted("post_process_enabled", &S::post_process_enabled),
      json::defaulted("llm_auto_mode", &S::llm_auto_mode),
      json::defaulted("post_process_provider_id", &S::post_process_provider_id, default_post_process_provider_id),
      json::defaulted("post_process_providers", &S::post_process_providers, default_post_process_providers),
      json::defaulted("post_process_api_keys", &S::post_process_api_keys, default_post_process_api_keys),
      json::defaulted("post_process_models", &S::post_process_models, default_post_process_models),
      json::defaulted("post_process_prompts", &S::post_process_prompts, default_post_process_prompts),
      json::defaulted("post_process_selected_prompt_id", &S::post_process_selected_prompt_id),
      json::defaulted("mute_while_recording", &S::mute_while_recording),
      json::defaulted("append_trailing_space", &S::append_trailing_space),
      json::defaulted("app_language", &S::app_language, default_app_language),
      json::defaulted("experimental_enabled", &S::experimental_enabled),
      json::defaulted("keyboard_implementation", &S::keyboard_implementation,
                      KeyboardImplementation::NativeKeyboard),
      json::defaulted("show_tray_icon", &S::show_tray_icon, true),
      json::defaulted("paste_delay_ms", &S::paste_delay_ms, std::uint64_t{60}),
      json::defaulted("typing_tool", &S::typing_tool, TypingTool::Auto),
      json::optional("external_script_path", &S::external_script_path),
      json::defaulted("post_process_actions", &S::post_process_actions, default_post_process_actions),
      json::defaulted("saved_processing_models", &S::saved_processing_models),
      json::defaulted("adaptive_profile_applied", &S::adaptive_profile_applied),
      json::defaulted("adaptive_machine_profile", &S::adaptive_machine_profile),
      json::defaulted("app_context_enabled", &S::app_context_enabled, true),
      json::defaulted("whisper_mode", &S::whisper_mode),
      json::defaulted("voice_snippets", &S::voice_snippets),
      json::defaulted("auto_learn_dictionary", &S::auto_learn_dictionary),
      json::defaulted("auto_pause_media", &S::auto_pause_media),
      json::defaulted("voice_to_code_enabled", &S::voice_to_code_enabled),
      json::defaulted("voice_to_code_model", &S::voice_to_code_model),
      json::defaulted("voice_to_code_onboarding_done", &S::voice_to_code_onboarding_done),
  });
  return RECORD;
}

const PostProcessProvider* AppSettings::active_post_process_provider() const {
  for (const auto& provider : post_process_providers) {
    if (provider.id == post_process_provider_id) return &provider;
  }
  return nullptr;
}

std::vector<std::string> AppSettings::effective_custom_words() const {
  std::vector<std::string> result;
  // Folded copies of `result`, so each entry is folded once.
  std::vector<std::string> folded;
  auto take = [&](const std::vector<std::string>& words) {
    for (const auto& word : words) {
      std::string_view trimmed = text::trim_white_space(word);
      if (trimmed.empty()) continue;
      std::string key = text::ascii_lower(trimmed);
      bool seen = false;
      for (const auto& f : folded) {
        if (f == key) {
          seen = true;
          break;
        }
      }
      if (seen) continue;
      folded.push_back(std::move(key));
      result.emplace_back(trimmed);
    }
  };
  take(custom_words);
  take(workspace_custom_words);
  return result;
}

}  // namespace brindlow::settings
