#pragma once
// The focused application's category as paste sees it: the category of the
// last transcription context held by the shared `ActiveAppContextState`;
// Unknown when the state is missing or holds no context yet.

#include "context/app_context_category.h"
#include "shell/shell.h"

namespace brindlow::insertion {

using context::AppContextCategory;

// Takes the state's lock briefly; callable from the paste thread.
AppContextCategory last_transcription_category(const shell::AppHandle& app);

}  // namespace brindlow::insertion
