#pragma once
// Adjustments of the text for the focused application's category. Only
// `Code` changes anything: a sentence's closing full stop is out of place
// in a terminal or an editor, so one final "." is dropped (an ellipsis
// stays). Log target: "brindlow_app_lib::platform::smart_paste".
// Pure; any thread.

#include <string>
#include <string_view>

#include "insertion/app_context.h"

namespace brindlow::insertion::smart_paste {

// The text for `category`; every other category than Code gets it unchanged.
std::string adjust_for_category(std::string_view text, AppContextCategory category);

// The Code rule: "Run the tests." -> "Run the tests", "Done. " -> "Done ",
// "Wait..." and "ok.\n" unchanged, "." -> "".
std::string strip_code_trailing_period(std::string_view text);

}  // namespace brindlow::insertion::smart_paste
