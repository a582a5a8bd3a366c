/*
 * Builds the command table from an ordered list of names and the declarations, then measures the
 * bodies handed in by the feature lists against it. The table is made once, on the first use of
 * `command_table`, and a listed name without a declaration ends that with an exception.
 * `fit_to_table` looks up each body by name, notes every disagreement it finds and puts a fitting
 * body into the slot of its row, so the order of the names decides the order served.
 * `served_in_table_order` sits on top and turns noted problems into one exception.
 */
#include "lib/command_table.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "lib/command_declaration.h"
#include "lib/command_registry.h"

namespace brindlow::lib {

namespace {

// The front end's command catalogue order; each command is declared once in
// its feature folder (src/commands/<feature>/commands.cpp). The input
// simulator's start-up command keeps its slot under this build's name.
constexpr std::array<std::string_view, 205> CATALOGUE_ORDER = {
    "change_binding", "reset_binding", "change_ptt_setting", "change_audio_feedback_setting",
    "change_audio_feedback_volume_setting", "change_sound_theme_setting", "change_start_hidden_setting",
    "change_autostart_setting", "change_translate_to_english_setting", "change_selected_language_setting",
    "change_overlay_position_setting", "change_debug_mode_setting", "change_word_correction_threshold_setting",
    "change_save_audio_recordings_setting", "change_adaptive_vocabulary_enabled_setting",
    "change_adaptive_voice_profile_enabled_setting", "change_paste_method_setting", "get_available_typing_tools",
    "change_typing_tool_setting", "change_external_script_path_setting", "change_clipboard_handling_setting",
    "change_auto_submit_setting", "change_auto_submit_key_setting", "change_post_process_enabled_setting",
    "change_experimental_enabled_setting", "change_post_process_base_url_setting",
    "change_post_process_api_key_setting", "change_transcription_engine_mode_setting",
    "change_groq_transcription_model_setting", "change_cloud_transcription_api_key_setting",
    "change_post_process_model_setting", "set_post_process_provider", "fetch_post_process_models",
    "add_post_process_prompt", "update_post_process_prompt", "delete_post_process_prompt",
    "set_post_process_selected_prompt", "add_post_process_action", "update_post_process_action",
    "delete_post_process_action", "add_saved_processing_model", "delete_saved_processing_model",
    "update_custom_words", "suspend_binding", "resume_binding", "change_mute_while_recording_setting",
    "change_append_trailing_space_setting", "change_app_language_setting", "change_update_checks_setting",
    "change_keyboard_implementation_setting", "get_keyboard_implementation", "change_show_tray_icon_setting",
    "change_wake_word_enabled_setting", "start_native_keyboard_recording", "stop_native_keyboard_recording",
    "trigger_update_check", "cancel_operation", "toggle_pause", "get_app_dir_path", "get_app_settings",
    "get_default_settings", "get_startup_warmup_status", "get_log_dir_path", "set_log_level",
    "open_recordings_folder", "open_log_dir", "open_app_data_dir", "export_settings", "import_settings",
    "reset_all_settings", "load_secure_auth_token", "store_secure_auth_token", "check_apple_intelligence_available",
    "initialize_input_simulator", "initialize_shortcuts", "get_runtime_diagnostics", "export_runtime_diagnostics",
    "export_support_package", "submit_voice_feedback_command", "list_voice_feedback_command",
    "summarize_voice_feedback_command", "get_current_app_context", "get_adaptive_runtime_profile",
    "get_available_models", "get_model_info", "download_model", "delete_model", "cancel_download", "set_active_model",
    "get_current_model", "get_transcription_model_status", "is_model_loading", "has_any_models_available",
    "has_any_models_or_downloads", "update_microphone_mode", "change_recording_mode", "get_microphone_mode",
    "get_available_microphones", "set_selected_microphone", "get_selected_microphone", "get_available_output_devices",
    "set_selected_output_device", "get_selected_output_device", "play_test_sound", "check_custom_sounds",
    "set_clamshell_microphone", "get_clamshell_microphone", "is_recording", "start_microphone_level_test",
    "stop_microphone_level_test", "probe_microphone_access", "set_model_unload_timeout", "get_model_load_status",
    "unload_model_manually", "trigger_transcription_binding", "toggle_transcription_binding", "get_history_entries",
    "get_history_entries_paginated", "toggle_history_entry_saved", "read_recording_audio", "delete_history_entry",
    "update_recording_retention_period", "reprocess_history_entry", "apply_history_post_process_action",
    "clear_history_post_process_action", "get_history_stats", "export_history_entries", "transcribe_audio_file",
    "transcribe_audio_file_detailed", "update_history_entry_text", "clear_all_history", "get_notes", "create_note",
    "duplicate_note", "update_note", "set_note_pinned", "set_note_archived", "set_note_category", "delete_note",
    "search_notes", "export_note", "summarize_note", "extract_note_actions", "generate_note_title", "close_note",
    "set_active_note", "get_meetings", "create_meeting", "duplicate_meeting", "update_meeting", "set_meeting_pinned",
    "set_meeting_archived", "set_meeting_category", "delete_meeting", "search_meetings", "export_meeting",
    "summarize_meeting", "extract_meeting_actions", "generate_meeting_title", "generate_meeting_chapter_titles",
    "detect_active_meeting_app", "close_meeting", "set_active_meeting", "transcribe_audio_to_meeting",
    "get_dictionary", "add_dictionary_entry", "remove_dictionary_entry", "update_dictionary_entry",
    "clear_dictionary", "export_dictionary", "import_dictionary", "sync_workspace_custom_words", "analyze_correction",
    "record_correction", "get_learning_stats", "get_user_profile", "sync_dictionary_to_profile",
    "remove_profile_term", "clear_adaptive_learning", "get_weekly_report", "get_voice_snippets", "add_voice_snippet",
    "remove_voice_snippet", "update_voice_snippet", "sync_workspace_voice_snippets", "get_recent_apps",
    "list_app_context_overrides", "set_app_context_override", "remove_app_context_override",
    "set_app_context_enabled", "get_secure_auth_token", "set_secure_auth_token", "clear_secure_auth_token",
    "get_secure_auth_session", "set_secure_auth_session", "clear_secure_auth_session", "is_laptop",
    "start_browser_auth", "check_ollama_status", "start_ollama_serve", "pull_ollama_model", "warmup_ollama_model",
    "setup_llama_server", "check_llama_server_status", "stop_llama_server",
};

// Walks the names in catalogue order and copies mode, window rule and arguments from the matching
// declaration. Order comes from the array alone and everything else from the declaration, so
// changing an argument needs no edit here, while a new command needs a name in the array too.
std::vector<CommandRow> build_table() {
  std::vector<CommandRow> table;
  table.reserve(CATALOGUE_ORDER.size());
  for (std::string_view name : CATALOGUE_ORDER) {
    const CommandDeclaration* d = find_declaration(name);
    if (!d) throw std::logic_error("command `" + std::string(name) + "` has a place in the table but no declaration");
    // The row also keeps the pointer `d`. It stays valid because `find_declaration` points into a
    // static vector that is finished before the table and destroyed after it.
    table.push_back(CommandRow{d->name, d->mode, d->window, d->args, d});
  }
  return table;
}

// Turns an argument list into text for the problem messages. A text argument `from` followed by an
// optional text argument `to` gives `"from": string, "to": string or null`; an empty list gives
// `none`.
std::string describe_args(const std::vector<PayloadArg>& args) {
  if (args.empty()) return "none";
  std::string text;
  for (const auto& a : args) {
    // After the first argument the text is never empty, as its quotes are always added, so this
    // test puts a comma between arguments and none in front.
    if (!text.empty()) text += ", ";
    text.append("\"").append(a.key).append("\": ").append(arg_kind_name(a.kind));
    if (a.optional) text += " or null";
  }
  return text;
}

const char* mode_name(CommandMode mode) { return mode == CommandMode::Sync ? "sync" : "async"; }

}  // namespace

// Returns views of string literals, so the result may be kept for as long as the program runs. It
// stands outside the unnamed namespace because the header declares it for other callers.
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
  // Reached only by a value that matches none of the cases, such as a kind added to the
  // enumeration without a case here.
  return "?";
}

namespace {

// Compares the finished table with the declarations from the other side: `build_table` has already
// thrown for a name without a declaration, and a differing count here leads to an exception in
// either branch below.
std::vector<CommandRow> checked_table() {
  std::vector<CommandRow> table = build_table();
  // A declaration without its place would be neither served nor described.
  if (table.size() != declared_commands().size()) {
    // Looks for the first declaration that no row names, so that the message can name it. The
    // nested search costs declarations times rows, but it runs only on the way to a throw.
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

// The static is initialised on the first call, once even when several threads arrive together. If
// `checked_table` throws, nothing is stored and the next call builds the table again.
const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> TABLE = checked_table();
  return TABLE;
}

// Scans from the front and compares whole names, case included. The loop variable must stay a
// reference: the returned pointer has to point into the static table, since `fit_to_table`
// computes a position from it.
const CommandRow* find_command_row(std::string_view name) {
  for (const auto& row : command_table()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Takes the bodies by value so that fitting ones can be moved out. Problems are listed in the
// order of the bodies, served entries in the order of the table. One body can add up to four
// problems: mode, arguments, window and a slot already taken.
TableFit fit_to_table(std::vector<CommandEntry> bodies) {
  const auto& table = command_table();
  // One empty slot per row, at the same index as the row, which is how bodies arriving in any
  // order get sorted.
  std::vector<std::optional<CommandEntry>> slots(table.size());
  TableFit fit;
  for (auto& body : bodies) {
    const CommandRow* row = find_command_row(body.name);
    if (!row) {
      fit.problems.push_back("command `" + body.name + "` has a body but no row in the command table");
      // Without a row there is nothing to compare with, and the checks below would read through a
      // null pointer.
      continue;
    }
    std::string prefix = "command `" + body.name + "`: ";
    bool fits = true;
    if (body.mode != row->mode) {
      fit.problems.push_back(prefix + "the body runs " + mode_name(body.mode) + ", the table says " +
                             mode_name(row->mode));
      fits = false;
    }
    // Vectors are compared element by element, so the same arguments in another order count as a
    // disagreement.
    if (body.args != row->args) {
      fit.problems.push_back(prefix + "the body reads " + describe_args(body.args) + ", the table says " +
                             describe_args(row->args));
      fits = false;
    }
    // A restricted body must be handed the calling window to check its
    // label; any other body must not look at it at all.
    const bool restricted = row->window == WindowRule::MainWindowOnly;
    // Being unequal catches both directions: restricted without the window gives the first
    // message, unrestricted with the window gives the second.
    if (restricted != body.takes_calling_window) {
      fit.problems.push_back(prefix + (restricted ? "the table restricts it to the main window, but the body "
                                                    "is not given the calling window"
                                                  : "the body is given the calling window, but the table "
                                                    "serves it to every window"));
      fits = false;
    }
    // The distance from the first row is the index: `change_binding` gives 0 and `reset_binding`
    // gives 1. This holds because `row` and `table` refer to the same static vector.
    auto& slot = slots[static_cast<std::size_t>(row - table.data())];
    // A slot is filled only by a body that passed its checks, so a repeated name is reported here
    // only when an earlier body was accepted.
    if (slot) {
      fit.problems.push_back(prefix + "a second body for the same row");
      fits = false;
    }
    // The body is moved from here on and must not be read again in this round; rejected bodies are
    // dropped with the parameter.
    if (fits) slot.emplace(std::move(body));
  }
  // Rows without a body leave an empty slot, which is skipped without noting a problem.
  for (auto& slot : slots) {
    if (slot) fit.served.push_back(std::move(*slot));
  }
  return fit;
}

// All or nothing: a single problem discards the fitting entries as well. The message gathers every
// problem on its own indented line, so one run shows them all.
std::vector<CommandEntry> served_in_table_order(std::vector<CommandEntry> bodies) {
  TableFit fit = fit_to_table(std::move(bodies));
  if (!fit.problems.empty()) {
    std::string message = "the command bodies disagree with the command table:";
    for (const auto& problem : fit.problems) message.append("\n  ").append(problem);
    throw std::logic_error(message);
  }
  // `served` is a member of a local, not a local itself, so a plain return would copy the vector.
  return std::move(fit.served);
}

}  // namespace brindlow::lib
