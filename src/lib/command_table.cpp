#include "lib/command_table.h"

#include <algorithm>
#include <stdexcept>

#include "lib/command_declaration.h"
#include "lib/command_registry.h"

namespace brindlow::lib {

namespace {

using K = ArgKind;
constexpr CommandMode Sync = CommandMode::Sync;
constexpr CommandMode Async = CommandMode::Async;
constexpr WindowRule ANY = WindowRule::AnyWindow;
// The commands that read or write secrets.
constexpr WindowRule MAIN_ONLY = WindowRule::MainWindowOnly;

PayloadArg req(std::string_view key, ArgKind kind) { return PayloadArg{std::string(key), kind, false}; }
PayloadArg opt(std::string_view key, ArgKind kind) { return PayloadArg{std::string(key), kind, true}; }

// The row of a declared command, read from its declaration.
CommandRow declared(std::string_view name) {
  const CommandDeclaration* d = find_declaration(name);
  if (!d) throw std::logic_error("command `" + std::string(name) + "` has a place in the table but no declaration");
  return CommandRow{d->name, d->mode, d->window, d->args, d};
}

std::vector<CommandRow> build_table() {
  // The order is the front end's command catalogue order. The input
  // simulator's start-up command keeps its slot under this build's name.
  return {
      {"change_binding", Sync, ANY, {req("id", K::Text), req("binding", K::Text)}},
      {"reset_binding", Sync, ANY, {req("id", K::Text)}},
      {"change_ptt_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_audio_feedback_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_audio_feedback_volume_setting", Sync, ANY, {req("volume", K::Number32)}},
      {"change_sound_theme_setting", Sync, ANY, {req("theme", K::Text)}},
      {"change_start_hidden_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_autostart_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_translate_to_english_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_selected_language_setting", Sync, ANY, {req("language", K::Text)}},
      {"change_overlay_position_setting", Sync, ANY, {req("position", K::Text)}},
      {"change_debug_mode_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_word_correction_threshold_setting", Sync, ANY, {req("threshold", K::Number)}},
      {"change_save_audio_recordings_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_adaptive_vocabulary_enabled_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_adaptive_voice_profile_enabled_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_paste_method_setting", Sync, ANY, {req("method", K::Text)}},
      declared("get_available_typing_tools"),
      {"change_typing_tool_setting", Sync, ANY, {req("tool", K::Text)}},
      {"change_external_script_path_setting", Sync, ANY, {opt("path", K::Text)}},
      {"change_clipboard_handling_setting", Sync, ANY, {req("handling", K::Text)}},
      {"change_auto_submit_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_auto_submit_key_setting", Sync, ANY, {req("key", K::Text)}},
      {"change_post_process_enabled_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_experimental_enabled_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_post_process_base_url_setting", Sync, ANY, {req("providerId", K::Text), req("baseUrl", K::Text)}},
      {"change_post_process_api_key_setting", Sync, MAIN_ONLY, {req("providerId", K::Text), req("apiKey", K::Text)}},
      {"change_transcription_engine_mode_setting", Sync, ANY, {req("mode", K::Named)}},
      {"change_groq_transcription_model_setting", Sync, ANY, {req("model", K::Text)}},
      {"change_cloud_transcription_api_key_setting", Sync, MAIN_ONLY, {req("providerId", K::Text), req("apiKey", K::Text)}},
      {"change_post_process_model_setting", Sync, ANY, {req("providerId", K::Text), req("model", K::Text)}},
      {"set_post_process_provider", Sync, ANY, {req("providerId", K::Text)}},
      {"fetch_post_process_models", Async, ANY, {req("providerId", K::Text)}},
      {"add_post_process_prompt", Sync, ANY, {req("name", K::Text), req("prompt", K::Text)}},
      {"update_post_process_prompt", Sync, ANY, {req("id", K::Text), req("name", K::Text), req("prompt", K::Text)}},
      {"delete_post_process_prompt", Sync, ANY, {req("id", K::Text)}},
      {"set_post_process_selected_prompt", Sync, ANY, {req("id", K::Text)}},
      {"add_post_process_action", Sync, ANY, {req("key", K::Byte), req("name", K::Text), req("prompt", K::Text), opt("model", K::Text), opt("providerId", K::Text)}},
      {"update_post_process_action", Sync, ANY, {req("key", K::Byte), req("name", K::Text), req("prompt", K::Text), opt("model", K::Text), opt("providerId", K::Text)}},
      {"delete_post_process_action", Sync, ANY, {req("key", K::Byte)}},
      {"add_saved_processing_model", Sync, ANY, {req("providerId", K::Text), req("modelId", K::Text), req("label", K::Text)}},
      {"delete_saved_processing_model", Sync, ANY, {req("id", K::Text)}},
      {"update_custom_words", Sync, ANY, {req("words", K::TextList)}},
      {"suspend_binding", Sync, ANY, {req("id", K::Text)}},
      {"resume_binding", Sync, ANY, {req("id", K::Text)}},
      {"change_mute_while_recording_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_append_trailing_space_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_app_language_setting", Sync, ANY, {req("language", K::Text)}},
      {"change_update_checks_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_keyboard_implementation_setting", Sync, ANY, {req("implementation", K::Text)}},
      {"get_keyboard_implementation", Sync, ANY, {}},
      {"change_show_tray_icon_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"change_wake_word_enabled_setting", Sync, ANY, {req("enabled", K::Boolean)}},
      {"start_native_keyboard_recording", Sync, ANY, {req("bindingId", K::Text)}},
      {"stop_native_keyboard_recording", Sync, ANY, {}},
      {"trigger_update_check", Sync, ANY, {}},
      {"cancel_operation", Sync, ANY, {}},
      {"toggle_pause", Sync, ANY, {}},
      declared("get_app_dir_path"),
      declared("get_app_settings"),
      declared("get_default_settings"),
      declared("get_startup_warmup_status"),
      declared("get_log_dir_path"),
      {"set_log_level", Sync, ANY, {req("level", K::Named)}},
      {"open_recordings_folder", Sync, ANY, {}},
      {"open_log_dir", Sync, ANY, {}},
      {"open_app_data_dir", Sync, ANY, {}},
      declared("export_settings"),
      declared("import_settings"),
      declared("reset_all_settings"),
      {"load_secure_auth_token", Sync, MAIN_ONLY, {}},
      {"store_secure_auth_token", Sync, MAIN_ONLY, {req("token", K::Text)}},
      declared("check_apple_intelligence_available"),
      declared("initialize_input_simulator"),
      declared("initialize_shortcuts"),
      declared("get_runtime_diagnostics"),
      declared("export_runtime_diagnostics"),
      declared("export_support_package"),
      declared("submit_voice_feedback_command"),
      declared("list_voice_feedback_command"),
      declared("summarize_voice_feedback_command"),
      declared("get_current_app_context"),
      declared("get_adaptive_runtime_profile"),
      {"get_available_models", Async, ANY, {}},
      {"get_model_info", Async, ANY, {req("modelId", K::Text)}},
      {"download_model", Async, ANY, {req("modelId", K::Text)}},
      {"delete_model", Async, ANY, {req("modelId", K::Text)}},
      {"cancel_download", Async, ANY, {req("modelId", K::Text)}},
      {"set_active_model", Async, ANY, {req("modelId", K::Text)}},
      {"get_current_model", Async, ANY, {}},
      {"get_transcription_model_status", Async, ANY, {}},
      {"is_model_loading", Async, ANY, {}},
      {"has_any_models_available", Async, ANY, {}},
      {"has_any_models_or_downloads", Async, ANY, {}},
      {"update_microphone_mode", Sync, ANY, {req("alwaysOn", K::Boolean)}},
      {"change_recording_mode", Sync, ANY, {req("mode", K::Named)}},
      {"get_microphone_mode", Sync, ANY, {}},
      {"get_available_microphones", Sync, ANY, {}},
      {"set_selected_microphone", Sync, ANY, {req("deviceName", K::Text)}},
      {"get_selected_microphone", Sync, ANY, {}},
      {"get_available_output_devices", Sync, ANY, {}},
      {"set_selected_output_device", Sync, ANY, {req("deviceName", K::Text)}},
      {"get_selected_output_device", Sync, ANY, {}},
      {"play_test_sound", Async, ANY, {req("soundType", K::Text)}},
      {"check_custom_sounds", Sync, ANY, {}},
      {"set_clamshell_microphone", Sync, ANY, {req("deviceName", K::Text)}},
      {"get_clamshell_microphone", Sync, ANY, {}},
      {"is_recording", Sync, ANY, {}},
      {"start_microphone_level_test", Sync, ANY, {}},
      {"stop_microphone_level_test", Sync, ANY, {}},
      {"probe_microphone_access", Sync, ANY, {}},
      {"set_model_unload_timeout", Sync, ANY, {req("timeout", K::Named)}},
      {"get_model_load_status", Sync, ANY, {}},
      {"unload_model_manually", Sync, ANY, {}},
      {"trigger_transcription_binding", Sync, ANY, {req("bindingId", K::Text)}},
      {"toggle_transcription_binding", Sync, ANY, {req("bindingId", K::Text)}},
      declared("get_history_entries"),
      declared("get_history_entries_paginated"),
      declared("toggle_history_entry_saved"),
      declared("read_recording_audio"),
      declared("delete_history_entry"),
      declared("update_recording_retention_period"),
      declared("reprocess_history_entry"),
      declared("apply_history_post_process_action"),
      declared("clear_history_post_process_action"),
      declared("get_history_stats"),
      declared("export_history_entries"),
      declared("transcribe_audio_file"),
      declared("transcribe_audio_file_detailed"),
      declared("update_history_entry_text"),
      declared("clear_all_history"),
      declared("get_notes"),
      declared("create_note"),
      declared("duplicate_note"),
      declared("update_note"),
      declared("set_note_pinned"),
      declared("set_note_archived"),
      declared("set_note_category"),
      declared("delete_note"),
      declared("search_notes"),
      declared("export_note"),
      declared("summarize_note"),
      declared("extract_note_actions"),
      declared("generate_note_title"),
      declared("close_note"),
      declared("set_active_note"),
      declared("get_meetings"),
      declared("create_meeting"),
      declared("duplicate_meeting"),
      declared("update_meeting"),
      declared("set_meeting_pinned"),
      declared("set_meeting_archived"),
      declared("set_meeting_category"),
      declared("delete_meeting"),
      declared("search_meetings"),
      declared("export_meeting"),
      declared("summarize_meeting"),
      declared("extract_meeting_actions"),
      declared("generate_meeting_title"),
      declared("generate_meeting_chapter_titles"),
      declared("detect_active_meeting_app"),
      declared("close_meeting"),
      declared("set_active_meeting"),
      declared("transcribe_audio_to_meeting"),
      {"get_dictionary", Sync, ANY, {}},
      {"add_dictionary_entry", Sync, ANY, {req("from", K::Text), req("to", K::Text)}},
      {"remove_dictionary_entry", Sync, ANY, {req("from", K::Text)}},
      {"update_dictionary_entry", Sync, ANY, {req("from", K::Text), req("to", K::Text)}},
      {"clear_dictionary", Sync, ANY, {}},
      {"export_dictionary", Sync, ANY, {}},
      {"import_dictionary", Async, ANY, {req("json", K::Text), req("replace", K::Boolean)}},
      {"sync_workspace_custom_words", Sync, ANY, {req("words", K::TextList)}},
      {"analyze_correction", Sync, ANY, {req("original", K::Text), req("corrected", K::Text)}},
      {"record_correction", Sync, ANY, {req("from", K::Text), req("to", K::Text), req("addToDict", K::Boolean)}},
      {"get_learning_stats", Sync, ANY, {}},
      {"get_user_profile", Sync, ANY, {}},
      {"sync_dictionary_to_profile", Sync, ANY, {}},
      {"remove_profile_term", Sync, ANY, {req("term", K::Text)}},
      {"clear_adaptive_learning", Sync, ANY, {}},
      declared("get_weekly_report"),
      {"get_voice_snippets", Sync, ANY, {}},
      {"add_voice_snippet", Sync, ANY, {req("trigger", K::Text), req("expansion", K::Text)}},
      {"remove_voice_snippet", Sync, ANY, {req("id", K::Text)}},
      {"update_voice_snippet", Sync, ANY, {req("id", K::Text), req("trigger", K::Text), req("expansion", K::Text)}},
      {"sync_workspace_voice_snippets", Sync, ANY, {req("snippets", K::Named)}},
      declared("get_recent_apps"),
      declared("list_app_context_overrides"),
      declared("set_app_context_override"),
      declared("remove_app_context_override"),
      declared("set_app_context_enabled"),
      {"get_secure_auth_token", Sync, MAIN_ONLY, {}},
      {"set_secure_auth_token", Sync, MAIN_ONLY, {req("token", K::Text)}},
      {"clear_secure_auth_token", Sync, MAIN_ONLY, {}},
      {"get_secure_auth_session", Sync, MAIN_ONLY, {}},
      {"set_secure_auth_session", Sync, MAIN_ONLY, {req("sessionJson", K::Text)}},
      {"clear_secure_auth_session", Sync, MAIN_ONLY, {}},
      {"is_laptop", Sync, ANY, {}},
      {"start_browser_auth", Sync, ANY, {}},
      {"check_ollama_status", Async, ANY, {}},
      {"start_ollama_serve", Async, ANY, {}},
      {"pull_ollama_model", Async, ANY, {req("model", K::Text)}},
      {"warmup_ollama_model", Async, ANY, {req("model", K::Text)}},
      {"setup_llama_server", Async, ANY, {}},
      {"check_llama_server_status", Async, ANY, {}},
      {"stop_llama_server", Async, ANY, {}},
  };
}

std::string describe_args(const std::vector<PayloadArg>& args) {
  if (args.empty()) return "none";
  std::string text;
  for (const auto& a : args) {
    if (!text.empty()) text += ", ";
    text.append("\"").append(a.key).append("\": ").append(arg_kind_name(a.kind));
    if (a.optional) text += " or null";
  }
  return text;
}

const char* mode_name(CommandMode mode) { return mode == CommandMode::Sync ? "sync" : "async"; }

}  // namespace

std::string_view arg_kind_name(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return "string";
    case ArgKind::Boolean: return "boolean";
    case ArgKind::Integer: return "integer";
    case ArgKind::UnsignedInteger: return "unsigned integer";
    case ArgKind::Byte: return "integer 0-255";
    case ArgKind::Number: return "number";
    case ArgKind::Number32: return "number (32-bit float)";
    case ArgKind::TextList: return "array of strings";
    case ArgKind::Named: return "record or enumeration";
  }
  return "?";
}

namespace {

std::vector<CommandRow> checked_table() {
  std::vector<CommandRow> table = build_table();
  // A command declared in its feature folder while its full row is still
  // written out here takes its row from the declaration.
  for (auto& row : table) {
    if (!row.declaration && find_declaration(row.name)) row = declared(row.name);
  }
  std::size_t declared_rows = 0;
  for (const auto& row : table) declared_rows += row.declaration ? 1 : 0;
  // A declaration without its place would be neither served nor described.
  if (declared_rows != declared_commands().size()) {
    for (const auto& d : declared_commands()) {
      if (std::none_of(table.begin(), table.end(), [&](const CommandRow& row) { return row.name == d.name; })) {
        throw std::logic_error("command `" + std::string(d.name) + "` is declared but has no place in the table");
      }
    }
    throw std::logic_error("a declared command has two places in the table");
  }
  return table;
}

}  // namespace

const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> TABLE = checked_table();
  return TABLE;
}

const CommandRow* find_command_row(std::string_view name) {
  for (const auto& row : command_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

TableFit fit_to_table(std::vector<CommandEntry> bodies) {
  const auto& table = command_table();
  std::vector<std::optional<CommandEntry>> slots(table.size());
  TableFit fit;
  for (auto& body : bodies) {
    const CommandRow* row = find_command_row(body.name);
    if (!row) {
      fit.problems.push_back("command `" + body.name + "` has a body but no row in the command table");
      continue;
    }
    std::string prefix = "command `" + body.name + "`: ";
    bool fits = true;
    if (body.mode != row->mode) {
      fit.problems.push_back(prefix + "the body runs " + mode_name(body.mode) + ", the table says " +
                             mode_name(row->mode));
      fits = false;
    }
    if (body.args != row->args) {
      fit.problems.push_back(prefix + "the body reads " + describe_args(body.args) + ", the table says " +
                             describe_args(row->args));
      fits = false;
    }
    // A restricted body must be handed the calling window to check its
    // label; any other body must not look at it at all.
    const bool restricted = row->window == WindowRule::MainWindowOnly;
    if (restricted != body.takes_calling_window) {
      fit.problems.push_back(prefix + (restricted ? "the table restricts it to the main window, but the body "
                                                    "is not given the calling window"
                                                  : "the body is given the calling window, but the table "
                                                    "serves it to every window"));
      fits = false;
    }
    auto& slot = slots[static_cast<std::size_t>(row - table.data())];
    if (slot) {
      fit.problems.push_back(prefix + "a second body for the same row");
      fits = false;
    }
    if (fits) slot.emplace(std::move(body));
  }
  for (auto& slot : slots) {
    if (slot) fit.served.push_back(std::move(*slot));
  }
  return fit;
}

std::vector<CommandEntry> served_in_table_order(std::vector<CommandEntry> bodies) {
  TableFit fit = fit_to_table(std::move(bodies));
  if (!fit.problems.empty()) {
    std::string message = "the command bodies disagree with the command table:";
    for (const auto& problem : fit.problems) message.append("\n  ").append(problem);
    throw std::logic_error(message);
  }
  return std::move(fit.served);
}

}  // namespace brindlow::lib
