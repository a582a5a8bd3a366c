#pragma once
// The front-end commands of the user's own vocabulary: voice snippets, the
// replacement dictionary and the correction tracker with the learned-term
// profile. All run at once on the main thread.
//
// Commands that change the settings read, change and write the record under
// one hold of the settings transaction (when the store is registered), and
// write nothing when they fail. Without settings they fail with
// SETTINGS_STORE_MISSING_MESSAGE.

#include <vector>

#include "lib/invoke_handler.h"

namespace brindlow::lib {

// get_voice_snippets, add_voice_snippet, update_voice_snippet,
// remove_voice_snippet, sync_workspace_voice_snippets; get_dictionary,
// add_dictionary_entry, remove_dictionary_entry, update_dictionary_entry,
// clear_dictionary, export_dictionary, import_dictionary,
// sync_workspace_custom_words; analyze_correction, record_correction,
// get_learning_stats, get_user_profile, sync_dictionary_to_profile,
// remove_profile_term, clear_adaptive_learning.
std::vector<CommandEntry> learning_commands();

}  // namespace brindlow::lib
