#pragma once
// Teaching the adaptive vocabulary the custom words a user types in: every
// newly added word is confirmed once in the scopes of the application the
// last dictation went into ("global", then its category and process).
//
// Pure over the store it is handed; the caller holds the store's lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "text/vocabulary/vocabulary_store.h"

namespace brindlow::text::vocabulary {

// The elements of `words`, in order, that are not byte for byte an element
// of `old_words`; a new word given twice is added twice.
std::vector<std::string> added_custom_words(const std::vector<std::string>& old_words,
                                            const std::vector<std::string>& words);

// Promotes each added word, trimmed (blank ones skipped), in the scopes of
// `scope_keys_for_context(context)`.
void learn_custom_words(VocabularyStore& store, const std::vector<std::string>& added,
                        const std::optional<context::AppTranscriptionContext>& context, std::uint64_t now_ms);

}  // namespace brindlow::text::vocabulary
