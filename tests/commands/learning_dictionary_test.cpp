// Import, export and the workspace words of the dictionary commands.
#include "commands/learning/dictionary.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::commands::learning {
namespace {

using text::DictionaryEntry;
using text::DictionaryManager;
using Entries = std::vector<DictionaryEntry>;

TEST(DictionaryImport, AddsLikeManualAdditionsAndCountsWhatItSkips) {
  testing::TempDir dir;
  auto dictionary = DictionaryManager::create(dir.path());
  // Seeds one entry, so that the import below meets a term that is already stored.
  ASSERT_TRUE(dictionary->add_with_min_chars("keep", "kept", 2).is_ok());
  testing::LogCapture logs;
  // One of the four entries gets in: " foo " is stored trimmed, "FOO" then collides with it
  // ignoring case, "a" is a single character, and "keep" is already stored. The last argument is
  // false, so the existing entry stays in front.
  auto imported = import_dictionary(
      *dictionary, R"([{"from":" foo ","to":"bar"},{"from":"FOO","to":"x"},{"from":"a","to":"b"},{"from":"keep","to":"k"}])",
      false);
  ASSERT_TRUE(imported.is_ok()) << imported.error();
  EXPECT_EQ(dictionary->entries(), (Entries{{"keep", "kept"}, {"foo", "bar"}}));
  // The log names a skipped entry by its length alone, 3 for "FOO" and 1 for "a"; the loop below
  // makes sure the user's text stays out of it.
  EXPECT_TRUE(logs.contains("[dictionary] import skipped an entry of length 3"));
  EXPECT_TRUE(logs.contains("[dictionary] import skipped an entry of length 1"));
  for (const auto& message : logs.messages()) EXPECT_EQ(message.find("FOO"), std::string::npos) << message;
  EXPECT_TRUE(logs.contains("[dictionary] import complete — 3 entries skipped (duplicates or invalid)"));
  for (const auto& record : logs.records()) EXPECT_EQ(record.target, "brindlow_app_lib::commands::dictionary");

  // With the last argument true the old entries go even when no new one is accepted, and that
  // still counts as success.
  ASSERT_TRUE(import_dictionary(*dictionary, R"([{"from":"x","to":"y"}])", true).is_ok());
  EXPECT_TRUE(dictionary->entries().empty());
  EXPECT_EQ(text::dictionary_entries_text(dictionary->entries()), "[]");
}

TEST(DictionaryImport, TextThatIsNotAListChangesNothing) {
  testing::TempDir dir;
  auto dictionary = DictionaryManager::create(dir.path());
  ASSERT_TRUE(dictionary->add_with_min_chars("keep", "kept", 2).is_ok());
  // Three ways to fail: no JSON at all, an object instead of a list, and an entry without `to`.
  // Each runs in replace mode, so clearing before parsing would lose "keep".
  for (const char* text : {"not json", R"({"from":"a","to":"b"})", R"([{"from":"ab"}])"}) {
    auto outcome = import_dictionary(*dictionary, text, true);
    ASSERT_TRUE(outcome.is_err()) << text;
    EXPECT_TRUE(outcome.error().starts_with("JSON invalide : ")) << outcome.error();
  }
  // Column 14 is the closing brace of the entry, the point where `to` is known to be missing.
  EXPECT_EQ(import_dictionary(*dictionary, R"([{"from":"ab"}])", true).error(),
            "JSON invalide : missing field `to` at line 1 column 14");
  EXPECT_EQ(dictionary->entries(), (Entries{{"keep", "kept"}}));
  EXPECT_EQ(text::dictionary_entries_text(dictionary->entries()), "[\n  {\n    \"from\": \"keep\",\n    \"to\": \"kept\"\n  }\n]");
}

TEST(WorkspaceCustomWords, TrimsDropsBlanksAndDuplicatesByAsciiCase) {
  // The first spelling wins: "Acme" is kept trimmed and "ACME" dropped as its duplicate.
  EXPECT_EQ(workspace_custom_words({"  Acme ", "ACME", "", "   ", "acme co"}),
            (std::vector<std::string>{"Acme", "acme co"}));
  // Only ASCII letters are folded, so "É" and "é" count as different.
  EXPECT_EQ(workspace_custom_words({"Été", "été"}), (std::vector<std::string>{"Été", "été"}));
}

}  // namespace
}  // namespace brindlow::commands::learning
