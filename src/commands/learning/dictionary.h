#pragma once
// The bodies of the dictionary commands that do more than call the
// DictionaryManager: import and the workspace's custom words.
// Log target: "brindlow_app_lib::commands::dictionary".

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "text/replacement_dictionary.h"

namespace brindlow::commands::learning {

// Adds the entries of `json` (the file's form) as manual additions do,
// after clearing the dictionary when `replace` is set, with one snapshot and
// one save for the whole import. An entry that cannot be added is skipped
// and counted in the log; the import still succeeds. Errors: "JSON invalide
// : <reader's message>" (nothing changed), the save's error (the entries
// stay in memory). Slow for large texts: run it off the main thread.
Result<void> import_dictionary(text::DictionaryManager& dictionary, std::string_view json, bool replace);

// The workspace's word list as stored: trimmed, blanks dropped, and a word
// dropped when an earlier kept one equals it ignoring ASCII case only.
std::vector<std::string> workspace_custom_words(const std::vector<std::string>& words);

}  // namespace brindlow::commands::learning
