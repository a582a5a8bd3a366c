#pragma once
// The front-end commands over the personal vocabulary.
//
//   update_custom_words (sync, "words"): replaces the settings' custom words
//   with the list exactly as received; with adaptive vocabulary on, teaches
//   the words that were not in the old list to the vocabulary store (in the
//   scopes of the last dictation's application) and saves the store once.
//   Answers null; a missing vocabulary store only skips the learning. A list
//   beyond the bounds of settings::check_custom_words is refused with its
//   message and nothing changes. Runs off the main thread, in call order
//   with the other settings changes.

#include <string>
#include <vector>

#include "lib/invoke_handler.h"
#include "lib/settings_access.h"
#include "shell/shell.h"

namespace brindlow::lib {

Result<void> update_custom_words(const shell::AppHandle& app, SettingsAccess& settings,
                                 const std::vector<std::string>& words);

std::vector<CommandEntry> vocabulary_commands();

}  // namespace brindlow::lib
