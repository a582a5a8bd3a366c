#pragma once
// The forms in which the settings record leaves the store: the public view
// (every set API key shown as "__configured__"), the export and import copies
// (keys blanked, no external script), the pretty text of an export file and
// the compact answer to a front-end command.
//
// All are built per call from the caller's copy and never fail; nothing here
// has state, so any thread may use them.

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/app_settings.h"
#include "shell/command.h"

namespace brindlow::settings {

class SettingsStore;

// A key that is not blank becomes CONFIGURED_PLACEHOLDER; a blank one stays
// exactly as it is, white space included. Provider ids stay.
AppSettings public_view(AppSettings settings);
// Every API-key value "" and `external_script_path` absent.
AppSettings export_copy(AppSettings settings);
inline AppSettings import_copy(AppSettings settings) { return export_copy(std::move(settings)); }

// Two-space indented text, members in declaration order, no final line break.
Result<std::string> settings_to_pretty_json(const AppSettings& settings);

// The settings as the support package holds them: the pretty text above
// with every free text (a custom word, a snippet, a prompt, a device or
// file name, an address) replaced by its length in characters, so support
// sees the shape and the switches and none of the person's words. The
// values of enumerations, numbers, switches and the object keys stay.
Result<std::string> settings_shape_pretty_json(const AppSettings& settings);

// A free text the front end stores in the record, bounded where it enters
// so that every record the setters accept can be exported and imported
// again: the bytes it takes in the record's JSON must not pass `max_bytes`.
// Error: "<what> exceeds the <max_bytes> byte limit".
Result<void> check_stored_text(std::string_view what, std::string_view text, std::size_t max_bytes);
// The bytes `text` takes between the quotes of its JSON string in the record.
std::size_t written_text_bytes(std::string_view text);

// Each custom-word list (the user's and the workspace's) holds at most
// CUSTOM_WORDS_MAX_COUNT words of at most CUSTOM_WORD_MAX_BYTES each: the
// model is given far fewer, and the bounds keep both lists in the export.
inline constexpr std::size_t CUSTOM_WORD_MAX_BYTES = 64;
inline constexpr std::size_t CUSTOM_WORDS_MAX_COUNT = 200;
// Errors: "Too many custom words (N, max 200)"; "Custom word '<the word's
// first 24 characters>…' exceeds the 64 byte limit".
Result<void> check_custom_words(const std::vector<std::string>& words);

// Reads a settings file's text; messages end with " at line L column C".
Result<AppSettings> settings_from_file_text(std::string_view text);

// Answers a front-end command with the record's compact text, always masked
// as the public view, so no command can hand API keys to the web view; an
// error message is passed on unchanged.
void respond_with_settings(shell::CommandReply& reply, const Result<AppSettings>& result);

// get_settings, then the public view.
AppSettings get_public_settings(SettingsStore& store);

}  // namespace brindlow::settings
