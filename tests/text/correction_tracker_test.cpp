// Correction analysis and the correction counters, over real files.
#include "text/correction_tracker.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::text {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<CorrectedPair>;

// An empty expectation means that no pair may come out, as for a change of case alone (paris to
// Paris), of punctuation alone (Hello, to Hello!) or when one side is empty. The word counts need
// not match: one word may become two (kubernetes) and two may become one (new york). A
// substitution made twice is listed twice.
TEST(CorrectionAnalysis, DerivesTheSubstitutedWordsAndPhrases) {
  struct Case {
    const char* original;
    const char* corrected;
    Pairs expected;
  };
  const Case cases[] = {
      {"I use cubernetes daily", "I use Kubernetes daily", {{"cubernetes", "Kubernetes"}}},
      // Last substitution of the text first.
      {"teh big dgo", "the big dog", {{"dgo", "dog"}, {"teh", "the"}}},
      {"teh cat saw teh dog", "the cat saw the dog", {{"teh", "the"}, {"teh", "the"}}},
      {"ok then", "okay then", {}},
      {"teh end", "the end", {{"teh", "the"}}},
      {"new york", "New-York", {{"new york", "New-York"}}},
      {"kubernetes", "cube ernest", {{"kubernetes", "cube ernest"}}},
      {"alpha beta", "gamma delta", {}},
      {"paris", "Paris", {}},
      {"Hello,", "Hello!", {}},
      {"Teh, end", "The, end", {{"Teh", "The"}}},
      {"2 cats", "two cats", {}},
      {"dont go", "don't go", {{"dont", "don't"}}},
      {"", "something", {}},
      {"something", "", {}},
      {"... !!", "word", {}},
      // A word only dropped or only added makes no pair.
      {"the very big dog", "the big dog", {}},
      {"the big dog", "the very big dog", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(derive_corrected_pairs(c.original, c.corrected), c.expected) << c.original << " -> " << c.corrected;
  }
}

TEST(CorrectionAnalysis, TokensKeepInnerSignsAndLoseOuterOnes) {
  // The no-break space (U+00A0) before "fin" must split words as a plain space does, and "..."
  // must leave no token at all. Hyphens are kept even at the ends, so "-x-" stays whole while
  // guillemets, commas and parentheses are stripped.
  auto tokens = tokenize("  «Ça», (don't) -x- 3.14 ... ÉTÉ\u00a0fin");
  std::vector<std::string> texts;
  std::vector<std::string> lowers;
  for (const auto& t : tokens) {
    texts.push_back(t.text);
    lowers.push_back(t.lower);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Ça", "don't", "-x-", "3.14", "ÉTÉ", "fin"}));
  // Lower-casing reaches beyond ASCII, and the original spelling stays available beside it.
  EXPECT_EQ(lowers, (std::vector<std::string>{"ça", "don't", "-x-", "3.14", "été", "fin"}));
}

TEST(CorrectionAnalysis, LongTextsAreBoundedAndTheirCommonEndingCostsNothing) {
  std::string tail;
  for (int i = 0; i < 3000; ++i) tail += " word" + std::to_string(i);
  // Only the first word differs: after the shared ending the table is tiny.
  EXPECT_EQ(derive_corrected_pairs("cubernetes" + tail, "Kubernetes" + tail), (Pairs{{"cubernetes", "Kubernetes"}}));

  std::string left;
  std::string right;
  // Only "same" is shared, so 2100 words remain on each side to be compared. The 3001-word texts
  // above go through because the bound applies to what is left once the common ending is gone.
  for (int i = 0; i < 2100; ++i) {
    left += " left" + std::to_string(i);
    right += " right" + std::to_string(i);
  }
  testing::LogCapture logs;
  EXPECT_TRUE(derive_corrected_pairs(left + " same", right + " same").empty());
  // An empty result alone would not show that the bound was hit, since wholly different short
  // texts give one too; the single warning does.
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].level, logging::Level::Warn);
  EXPECT_EQ(logs.records()[0].target, "brindlow_app_lib::processing::correction_tracker");
  // The warning gives sizes, never the user's words.
  EXPECT_EQ(logs.records()[0].message.find("left"), std::string::npos);
}

TEST(CorrectionTracker, CountsPairsWithoutRegardToCaseAndPersistsTheMap) {
  testing::TempDir dir;
  auto tracker = CorrectionTracker::create(dir.path());
  EXPECT_EQ(tracker->record_correction("teh", "the"), 1u);
  // The key is both texts joined by U+0000. In a raw string the escape stays six plain characters,
  // which is how the file holds it.
  EXPECT_EQ(testing::read_file(dir / CORRECTION_COUNTS_FILE), R"({"teh\u0000the":1})");
  // Both sides are folded to lower case for the key, so this adds to the "teh" entry instead of
  // making a second one.
  EXPECT_EQ(tracker->record_correction("Teh", "THE"), 2u);
  // Nothing is checked: two empty texts share the key made of U+0000 alone.
  EXPECT_EQ(tracker->record_correction("", ""), 1u);
  EXPECT_EQ(testing::read_file(dir / CORRECTION_COUNTS_FILE), R"({"\u0000":1,"teh\u0000the":2})");

  auto reloaded = CorrectionTracker::create(dir.path());
  // The one-character string is built by length, because a "\0" literal would convert to an empty
  // string.
  EXPECT_EQ(reloaded->all_counts(), (std::map<std::string, std::uint32_t>{{std::string(1, '\0'), 1},
                                                                           {make_key("teh", "the"), 2}}));
}

TEST(CorrectionTracker, SuggestionsCarryTheCountAndTheDictionaryState) {
  testing::TempDir dir;
  auto tracker = CorrectionTracker::create(dir.path());
  auto dictionary = DictionaryManager::create(dir.path());
  ASSERT_TRUE(dictionary->add_with_min_chars("DGO", "dog", 2).is_ok());

  auto before = analyze_correction(*tracker, *dictionary, "teh big dgo", "the big dog");
  // The first flag is set for "dgo" because the dictionary holds it, though it was added as "DGO".
  // The second stays false here, as nothing has been counted yet.
  EXPECT_EQ(before, (std::vector<CorrectionSuggestion>{{"dgo", "dog", 0, true, false}, {"teh", "the", 0, false, false}}));
  tracker->record_correction("Teh", "The");
  tracker->record_correction("teh", "the");
  EXPECT_EQ(analyze_correction(*tracker, *dictionary, "teh", "the").at(0).count, 2u);
  tracker->record_correction("teh", "the");
  auto after = analyze_correction(*tracker, *dictionary, "teh", "the");
  // The third recording sets the second flag: a count of 3 is enough.
  EXPECT_EQ(after, (std::vector<CorrectionSuggestion>{{"teh", "the", 3, false, true}}));
  // Analysing records nothing.
  EXPECT_EQ(tracker->all_counts().size(), 1u);
}

TEST(CorrectionTracker, StatisticsRankTheTopFiveAndSaturateTheTotal) {
  testing::TempDir dir;
  auto tracker = CorrectionTracker::create(dir.path());
  auto dictionary = DictionaryManager::create(dir.path());
  ASSERT_TRUE(dictionary->add_with_min_chars("foo", "bar", 2).is_ok());
  // The counts are out of order on purpose, so that neither the order of recording nor that of the
  // keys gives the expected ranking. They add up to 1+7+3+2+5+4+6 = 28.
  const std::pair<const char*, int> recorded[] = {{"A1", 1}, {"B2", 7}, {"C3", 3}, {"D4", 2},
                                                  {"E5", 5}, {"F6", 4}, {"G7", 6}};
  for (const auto& [word, times] : recorded) {
    for (int i = 0; i < times; ++i) tracker->record_correction(word, "Fix");
  }
  LearningStats stats = learning_stats(*tracker, *dictionary);
  EXPECT_EQ(stats.total_corrections_recorded, 28u);
  EXPECT_EQ(stats.distinct_corrections, 7u);
  EXPECT_EQ(stats.dictionary_entries, 1u);
  // Five of the seven pairs were counted at least 3 times; D4 with 2 and A1 with 1 fall short.
  EXPECT_EQ(stats.auto_learned_pairs, 5u);
  EXPECT_EQ(stats.top_corrections, (std::vector<TopCorrection>{
                                       {"b2", "fix", 7}, {"g7", "fix", 6}, {"e5", "fix", 5}, {"f6", "fix", 4},
                                       {"c3", "fix", 3}}));

  // Counters near the top of their range neither wrap nor make the sum wrap.
  testing::TempDir full;
  // One counter starts at the 32-bit maximum and the other one below it. The blanks around the
  // object must not make the file malformed.
  testing::write_file(full / CORRECTION_COUNTS_FILE, " {\"a\\u0000b\":4294967295,\"c\\u0000d\":4294967294}\n");
  auto saturated = CorrectionTracker::create(full.path());
  EXPECT_EQ(saturated->record_correction("A", "B"), 4294967295u);
  EXPECT_EQ(saturated->record_correction("c", "d"), 4294967295u);
  // The true sum would be 8589934590, so the total has to stop at the same maximum.
  EXPECT_EQ(learning_stats(*saturated, *dictionary).total_corrections_recorded, 4294967295u);
}

TEST(CorrectionTracker, AMalformedFileIsSetAsideAndSurvivesTheNextCount) {
  // In order: text after the object, a count one above the 32-bit maximum, a negative count, an
  // array in place of the object, a byte that is not UTF-8, and an empty file.
  const char* files[] = {
      R"({"a\u0000b":1} extra)",
      R"({"a\u0000b":4294967296})",
      R"({"a\u0000b":-1})",
      R"(["a"])",
      "{\"\xff\":1}",
      "",
  };
  for (const char* text : files) {
    testing::TempDir dir;
    testing::write_file(dir / CORRECTION_COUNTS_FILE, text);
    auto tracker = CorrectionTracker::create(dir.path());
    EXPECT_TRUE(tracker->all_counts().empty()) << text;
    // Recording saves to the same path, so the old content survives only if loading moved it away
    // first. The copy must match it byte for byte.
    tracker->record_correction("teh", "the");
    const auto copies = testing::set_aside_copies(dir / CORRECTION_COUNTS_FILE);
    ASSERT_EQ(copies.size(), 1u) << text;
    EXPECT_EQ(testing::read_file(copies[0]), text);
  }
}

TEST(CorrectionTracker, StartUpRemovesTheTemporaryFilesOfKilledSaves) {
  testing::TempDir dir;
  testing::write_file(dir / CORRECTION_COUNTS_FILE, R"({"teh\u0000the":2})");
  // The leftover is a write cut short: its closing brace is missing.
  testing::write_file(dir / (std::string(CORRECTION_COUNTS_FILE) + ".tmp-q1W2e3"), R"({"teh\u0000the":3)");
  auto tracker = CorrectionTracker::create(dir.path());
  EXPECT_EQ(tracker->all_counts().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / (std::string(CORRECTION_COUNTS_FILE) + ".tmp-q1W2e3")));
  // Only the counts file may remain, so a set-aside copy would fail this as well as a leftover.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(CorrectionTracker, AFailedSaveIsLoggedAndTheCountStands) {
  testing::TempDir dir;
  auto tracker = CorrectionTracker::create(dir.path());
  // A folder in the file's place, made after the load (which would set an
  // unreadable file aside), makes every save fail.
  fs::create_directories(dir / CORRECTION_COUNTS_FILE);
  testing::LogCapture logs;
  EXPECT_EQ(tracker->record_correction("teh", "the"), 1u);
  // The count goes on from the value in memory, as neither save reached the disk.
  EXPECT_EQ(tracker->record_correction("teh", "the"), 2u);
  EXPECT_TRUE(logs.contains("correction_tracker: failed to persist counts: "));
  // An empty folder path stands for the working directory.
  EXPECT_EQ(CorrectionTracker::create({})->path(), fs::path(".") / "correction_counts.json");
}

}  // namespace
}  // namespace brindlow::text
