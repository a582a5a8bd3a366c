/*
 * Finds the words new to a custom word list and promotes each in the vocabulary scopes of an
 * application context, in list order.
 */
#include "text/vocabulary/custom_words.h"

#include <algorithm>

#include "common/unicode.h"

namespace brindlow::text::vocabulary {

std::vector<std::string> added_custom_words(const std::vector<std::string>& old_words,
                                            const std::vector<std::string>& words) {
  std::vector<std::string> added;
  for (const std::string& word : words) {
    // The comparison is by exact bytes, so "Api" is new when the old list holds "api".
    if (std::find(old_words.begin(), old_words.end(), word) == old_words.end()) added.push_back(word);
  }
  return added;
}

void learn_custom_words(VocabularyStore& store, const std::vector<std::string>& added,
                        const std::optional<context::AppTranscriptionContext>& context, std::uint64_t now_ms) {
  // The scopes depend only on the context, so one lookup serves all words.
  const std::vector<std::string> scope_keys = scope_keys_for_context(context);
  for (const std::string& word : added) {
    const std::string canonical(unicode::trim_white_space(word));
    if (canonical.empty()) continue;
    store.promote(scope_keys, canonical, now_ms);
  }
}

}  // namespace brindlow::text::vocabulary
