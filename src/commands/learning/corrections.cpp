/*
 * Reads, grows and shrinks the custom-word list of a settings record held in memory, and describes
 * the profile view of it for JSON and the front-end catalogue. Promotion and removal match words
 * differently: promotion ignores case in all of Unicode, removal only in A-Z. The list is the only
 * state, so no call depends on an earlier one.
 */
#include "commands/learning/corrections.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <unordered_set>

#include "common/unicode.h"
#include "settings/copies.h"

namespace brindlow::commands::learning {

const json::Record<UserProfile>& UserProfile::json_record() {
  static const json::Record<UserProfile> RECORD("UserProfile", {
      json::required("learned_terms", &UserProfile::learned_terms),
      json::required("auto_synced_count", &UserProfile::auto_synced_count),
  });
  return RECORD;
}

UserProfile user_profile(const brindlow::settings::AppSettings& record) { return UserProfile{record.custom_words, 0}; }

std::uint64_t promote_dictionary_targets(std::vector<std::string>& custom_words,
                                         const std::vector<text::DictionaryEntry>& entries) {
  std::unordered_set<std::string> known;
  // Stored words and targets are both repaired and fully lower-cased before they meet, so a stored
  // "Élan" keeps out "ÉLAN".
  for (const std::string& word : custom_words) known.insert(unicode::to_lower_full(unicode::to_valid_utf8(word)));
  std::uint64_t added = 0;
  for (const text::DictionaryEntry& entry : entries) {
    // The list stays within what the settings setters accept.
    if (custom_words.size() >= brindlow::settings::CUSTOM_WORDS_MAX_COUNT) break;
    const std::string valid = unicode::to_valid_utf8(entry.to);
    const std::string_view target = unicode::trim_white_space(valid);
    // The 3 counts bytes: "Né" passes with 1 + 2, "Al" does not. Only the plain space is looked
    // for, so a tab inside a target does not rule it out.
    if (target.find(' ') != std::string_view::npos || target.size() < 3) continue;
    if (brindlow::settings::written_text_bytes(target) > brindlow::settings::CUSTOM_WORD_MAX_BYTES) continue;
    bool has_upper = false;
    // next_scalar moves pos past a whole character; the scan ends at the first capital, wherever
    // it stands, so "macOS" qualifies and "macos" does not.
    for (std::size_t pos = 0; pos < target.size() && !has_upper;) has_upper = unicode::is_uppercase(unicode::next_scalar(target, pos));
    if (!has_upper || known.contains(unicode::to_lower_full(target))) continue;
    // The set is not extended during the scan, so two entries with one
    // target append it twice; effective_custom_words drops the copy.
    custom_words.emplace_back(target);
    ++added;
  }
  return added;
}

void remove_profile_term(std::vector<std::string>& custom_words, std::string_view term) {
  const std::string key = unicode::ascii_lower(term);
  // Removing "élan" leaves "Élan" in place, and the term is compared untrimmed.
  std::erase_if(custom_words, [&](const std::string& word) { return unicode::ascii_lower(word) == key; });
}

void clear_learned_terms(brindlow::settings::AppSettings& record) {
  record.custom_words.clear();
  record.adaptive_vocabulary_enabled = false;
}

const catalogue::NamedType& user_profile_type() {
  static const catalogue::NamedType TYPE{
      "UserProfile", " The user's learned vocabulary profile.", {"src/commands/learning/corrections.h"},
      [](catalogue::TypeRegistry& registry) {
        // Has to name the same fields as json_record, or the catalogue no longer matches the JSON.
        return catalogue::record_definition("UserProfile", {
            {"learned_terms", catalogue::list_of(catalogue::string_type()),
             " Words the model knows to look for (custom_words in settings)."},
            {"auto_synced_count", catalogue::primitive(catalogue::PrimitiveKind::Usize),
             " How many of those were synced automatically from the dictionary."},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::learning
