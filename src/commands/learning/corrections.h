#pragma once
// The bodies of the learned-term profile commands, over the settings'
// `custom_words` (the words the recogniser is told to look for). Each works
// on the record in memory; the caller reads and writes the settings.
// Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "text/replacement_dictionary.h"
#include "settings/app_settings.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands::learning {

struct UserProfile {
  std::vector<std::string> learned_terms;
  std::uint64_t auto_synced_count = 0;  // nothing is synced automatically

  static const json::Record<UserProfile>& json_record();
};

UserProfile user_profile(const brindlow::settings::AppSettings& record);

// Appends to `custom_words` each dictionary target that looks like a proper
// single word: trimmed, no space, at least 3 bytes, at least one upper-case
// letter, and not already a custom word before this call (compared after
// Unicode lower-casing). Targets longer than settings::CUSTOM_WORD_MAX_BYTES
// are passed over, and nothing is appended once the list holds
// settings::CUSTOM_WORDS_MAX_COUNT words. Answers how many were appended.
std::uint64_t promote_dictionary_targets(std::vector<std::string>& custom_words,
                                         const std::vector<text::DictionaryEntry>& entries);

// Removes every word equal to `term` when A-Z and a-z are compared without
// case (all other bytes exactly).
void remove_profile_term(std::vector<std::string>& custom_words, std::string_view term);

// Forgets the learned terms and switches vocabulary learning off.
void clear_learned_terms(brindlow::settings::AppSettings& record);

// Empties the adaptive vocabulary and saves it; the vocabulary store
// registers itself under this in the application state.
class AdaptiveVocabularyReset {
 public:
  virtual ~AdaptiveVocabularyReset() = default;
  virtual void clear_adaptive_vocabulary() = 0;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& user_profile_type();

}  // namespace brindlow::commands::learning
