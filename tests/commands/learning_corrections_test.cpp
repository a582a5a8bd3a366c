// The learned-term profile operations over the settings record.
#include "commands/learning/corrections.h"

#include <gtest/gtest.h>

#include "settings/defaults.h"

namespace brindlow::commands::learning {
namespace {

using Words = std::vector<std::string>;

// The return value is the number of words appended, here two of five: " Kubernetes " goes in
// trimmed and "iOS" as written, while a target with a space or without a capital is passed over.
TEST(LearnedTerms, PromotesOnlyProperLookingSingleWords) {
  const std::vector<text::DictionaryEntry> entries{
      {"cube ernest", " Kubernetes "}, {"new york", "New York"}, {"ay", "AI"}, {"kuber", "kubernetes"}, {"ios", "iOS"}};
  Words words;
  EXPECT_EQ(promote_dictionary_targets(words, entries), 2u);
  EXPECT_EQ(words, (Words{"Kubernetes", "iOS"}));
  EXPECT_EQ(promote_dictionary_targets(words, entries), 0u);

  // The check against known words ignores case, so "KUBERNETES" blocks "Kubernetes".
  Words known{"KUBERNETES"};
  EXPECT_EQ(promote_dictionary_targets(known, {{"a", "Kubernetes"}}), 0u);
  // Targets are compared with the list as it stood before the call, not with each other, so one
  // batch can append the same word twice.
  Words twice;
  EXPECT_EQ(promote_dictionary_targets(twice, {{"a", "Kubernetes"}, {"b", "Kubernetes"}}), 2u);
  EXPECT_EQ(twice, (Words{"Kubernetes", "Kubernetes"}));
}

TEST(LearnedTerms, RemovalIgnoresOnlyAsciiCase) {
  Words words{"acme", "Acme", "Acmé", "ACME co"};
  // Every whole-term match goes, both "acme" and "Acme"; "ACME co" merely starts with the term and
  // stays.
  remove_profile_term(words, "ACME");
  EXPECT_EQ(words, (Words{"Acmé", "ACME co"}));
  // The argument is not trimmed: without its leading space it would match "Acmé".
  remove_profile_term(words, " acmé");
  EXPECT_EQ(words, (Words{"Acmé", "ACME co"}));
}

TEST(LearnedTerms, TheProfileIsTheCustomWordsAndClearingSwitchesLearningOff) {
  settings::AppSettings record = settings::get_default_settings();
  record.custom_words = {"Brindlow", "Kubernetes"};
  record.workspace_custom_words = {"Acme"};
  record.adaptive_vocabulary_enabled = true;
  const UserProfile profile = user_profile(record);
  EXPECT_EQ(profile.learned_terms, (Words{"Brindlow", "Kubernetes"}));
  EXPECT_EQ(profile.auto_synced_count, 0u);
  // Clearing touches only the user's own words and the switch; the workspace list must survive.
  clear_learned_terms(record);
  EXPECT_TRUE(record.custom_words.empty());
  EXPECT_FALSE(record.adaptive_vocabulary_enabled);
  EXPECT_EQ(record.workspace_custom_words, (Words{"Acme"}));
}

}  // namespace
}  // namespace brindlow::commands::learning
