/*
 * Follows the adaptive vocabulary from its scope keys to its file on disk. Language, model and
 * application are turned into keys that select scopes; promotion raises entries in those scopes
 * and trims them to 64, and retrieval merges the requested scopes into one ranked list. A strict
 * reader and a writer with a fixed field order convert the store to and from JSON.
 * VocabularyStoreState loads that file on opening and gives access to the store through lock();
 * changes stay in memory until they are saved, while clearing writes at once.
 */
#include "text/vocabulary/vocabulary_store.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::text::vocabulary {
namespace {

namespace fs = std::filesystem;
using brindlow::testing::FakeClock;
using brindlow::testing::TempDir;

context::AppTranscriptionContext vocabulary_context(context::AppContextCategory category, std::string process) {
  context::AppTranscriptionContext context;
  context.category = category;
  context.process_name = std::move(process);
  return context;
}

// Gives an entry the shape a first promotion leaves behind: its own word as the single variant and
// no variant counts. Count and time are free to choose, because ranking depends on them.
VocabularyEntry vocabulary_entry(std::string word, std::uint32_t count, std::uint64_t used_ms) {
  VocabularyEntry entry;
  entry.canonical_word = word;
  entry.observed_variants = {word};
  entry.promotion_count = count;
  entry.last_used_at_ms = used_ms;
  return entry;
}

TEST(VocabularyScopeKeys, SessionKeysNormaliseLanguageAndModelAndFollowTheContext) {
  const auto browser = vocabulary_context(context::AppContextCategory::Browser, "Safari");
  struct Case {
    const char* name;
    std::optional<context::AppTranscriptionContext> context;
    std::string model;
    std::string language;
    std::vector<std::string> keys;
  };
  // Keys run from general to specific, and when a model is set, its own key follows each general
  // one. The order is part of the result, since retrieval compares copies of a word in the order
  // of the scopes. Most regional tags are cut to the language, as fr-CA to fr, but pt-BR is merely
  // lower-cased. An empty process adds no key.
  const std::vector<Case> cases{
      {"blank language", std::nullopt, "", "  ", {"language:auto"}},
      {"capital FR", std::nullopt, "", "FR", {"language:fr"}},
      {"fr-CA", std::nullopt, "", "fr-CA", {"language:fr"}},
      {"French", std::nullopt, "", "French", {"language:fr"}},
      {"Zh-Hant", std::nullopt, "", "Zh-Hant", {"language:zh"}},
      {"pt-BR stays whole", std::nullopt, "", "pt-BR", {"language:pt-br"}},
      {"padded de", std::nullopt, "", " de ", {"language:de"}},
      {"single letter", std::nullopt, "", "f", {"language:f"}},
      {"model padded and in capitals",
       std::nullopt,
       "  PARAKEET-TDT-0.6B-V3 ",
       "en",
       {"language:en", "model_language:parakeet-tdt-0.6b-v3:en"}},
      {"context without a model",
       browser,
       "",
       "en",
       {"language:en", "category_language:browser:en", "process_language:safari:en"}},
      {"context with a model",
       vocabulary_context(context::AppContextCategory::Code, "Code Helper"),
       "m1",
       "fr",
       {"language:fr", "model_language:m1:fr", "category_language:code:fr", "model_category_language:m1:code:fr",
        "process_language:code helper:fr", "model_process_language:m1:code helper:fr"}},
      {"context without a process",
       vocabulary_context(context::AppContextCategory::Email, ""),
       "m1",
       "en",
       {"language:en", "model_language:m1:en", "category_language:email:en", "model_category_language:m1:email:en"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scope_keys_for_session(c.context, c.model, c.language), c.keys) << c.name;
  }
}

TEST(VocabularyScopeKeys, ContextKeysStartGlobalAndAddCategoryAndProcess) {
  // These keys carry no language or model. An unknown category still forms a scope of its own,
  // whereas an empty process does not.
  EXPECT_EQ(scope_keys_for_context(std::nullopt), std::vector<std::string>{"global"});
  EXPECT_EQ(scope_keys_for_context(vocabulary_context(context::AppContextCategory::Unknown, "")),
            (std::vector<std::string>{"global", "category:unknown"}));
  // The process keeps its blanks: nothing is trimmed here.
  EXPECT_EQ(scope_keys_for_context(vocabulary_context(context::AppContextCategory::Chat, " Slack")),
            (std::vector<std::string>{"global", "category:chat", "process: slack"}));
}

TEST(VocabularyRetrieval, ALaterScopesCopyWinsWithEitherAGreaterCountOrALaterUse) {
  VocabularyStore store;
  store.scopes["language:en"]["vexlon"] = vocabulary_entry("Vexlon", 5, 100);
  store.scopes["model_language:m1:en"]["vexlon"] = vocabulary_entry("VEXLON", 3, 200);
  // A count of 4 lies between the 5 and the 3 of the two Vexlon copies, so the place of Quorbit in
  // the result reveals which copy survived the merge.
  store.scopes["language:en"]["quorbit"] = vocabulary_entry("Quorbit", 4, 900);
  // The later copy has the later use, so it replaces the first one whole,
  // its lower count included, and ranks after Quorbit.
  EXPECT_EQ(store.terms_for_session(std::nullopt, "m1", "en"), (std::vector<std::string>{"Quorbit", "VEXLON"}));
  // Without the model scope the first copy stands.
  EXPECT_EQ(store.terms_for_session(std::nullopt, "", "en"), (std::vector<std::string>{"Vexlon", "Quorbit"}));
}

TEST(VocabularyRetrieval, RanksByCountThenUseAndReturnsAtMost24) {
  VocabularyStore store;
  EXPECT_TRUE(store.terms_for_context(std::nullopt).empty());
  store.scopes["category:chat"]["x"] = vocabulary_entry("x", 1, 1);
  EXPECT_TRUE(store.terms_for_context(std::nullopt).empty()) << "no requested scope exists";

  for (int i = 0; i < 30; ++i) {
    const std::string word = "term" + std::to_string(i);
    store.scopes["global"][word] = vocabulary_entry(word, static_cast<std::uint32_t>(i % 3), static_cast<std::uint64_t>(i));
  }
  // i % 3 makes three groups of ten. Count 2 fills places 0 to 9 (29, 26, down to 2), count 1
  // places 10 to 19 (28 down to 1), and count 0 the last four: 27, 24, 21, 18.
  const auto words = store.terms_for_context(std::nullopt);
  ASSERT_EQ(words.size(), MAX_RETRIEVED_TERMS);
  EXPECT_EQ(words.front(), "term29");  // count 2, latest use
  EXPECT_EQ(words[1], "term26");
  EXPECT_EQ(words[9], "term2");
  EXPECT_EQ(words[10], "term28");  // the first of count 1
  EXPECT_EQ(words[23], "term18");
}

TEST(VocabularyTrimming, SixtyFourIsLeftAloneSixtyFiveIsCutAndRekeyed) {
  VocabularyScope scope;
  for (int i = 0; i < 64; ++i) {
    // Keyed unlike their words, so a rebuild would show.
    scope["key" + std::to_string(i)] = vocabulary_entry("Word" + std::to_string(i), 2 + i % 5, 10);
  }
  VocabularyScope untouched = scope;
  // At the limit nothing is rebuilt, so keys that do not match their words survive. The rebuild
  // happens only once the scope exceeds 64.
  sort_and_trim_scope(scope);
  EXPECT_EQ(scope.size(), 64u);
  EXPECT_TRUE(scope.contains("key0")) << "a scope of 64 keeps its keys";

  // A count of 1 is below the lowest count in the scope, which is 2. The very late use does not
  // help, because the count is compared first.
  scope["newcomer"] = vocabulary_entry("Newcomer", 1, 999);
  sort_and_trim_scope(scope);
  ASSERT_EQ(scope.size(), 64u);
  EXPECT_FALSE(scope.contains("newcomer")) << "the weakest entry goes at once";
  // Cutting rebuilds the scope under the lower-case form of each canonical word, so key0 becomes
  // word0. Code that holds on to an old key would no longer find the entry.
  EXPECT_TRUE(scope.contains("word0"));
  EXPECT_FALSE(scope.contains("key0"));
  EXPECT_EQ(scope.at("word63").canonical_word, "Word63");
}

// Promotion inserts first and trims in the same call. A new word with count 1 therefore cannot
// enter a scope whose 64 entries have all been promoted more often, however recent it is.
TEST(VocabularyTrimming, PromotingIntoAFullScopeDropsTheWeakest) {
  VocabularyStore store;
  for (int i = 0; i < 64; ++i) {
    const std::string word = "word" + std::to_string(i);
    store.scopes["global"][word] = vocabulary_entry(word, 3, static_cast<std::uint64_t>(i));
  }
  store.promote({"global"}, "Fresh", 1000);  // count 1: last in rank
  EXPECT_FALSE(store.scopes["global"].contains("fresh"));
  // word0 has the oldest use of the scope, but it already exists, so raising it adds no entry and
  // pushes nothing out.
  store.promote({"global"}, "word0", 1000);  // count 4 now; 65 entries never arise
  EXPECT_EQ(store.scopes["global"].size(), 64u);
  EXPECT_EQ(store.scopes["global"].at("word0").promotion_count, 4u);
}

TEST(VocabularyPromotion, CreatesRaisesAndSaturates) {
  VocabularyStore store;
  store.promote({"global", "category:chat"}, "Kubernetes", 50);
  for (const char* key : {"global", "category:chat"}) {
    const VocabularyEntry& entry = store.scopes[key].at("kubernetes");
    EXPECT_EQ(entry.promotion_count, 1u);
    EXPECT_EQ(entry.last_used_at_ms, 50u);
    EXPECT_EQ(entry.observed_variants, std::vector<std::string>{"Kubernetes"});
  }
  store.scopes["global"].at("kubernetes").promotion_count = 4'294'967'295u;
  // The count is at the 32-bit maximum and stays there. Wrapping to 0 would drop the most used
  // word to the bottom of the ranking. The spelling and the time of use are still updated.
  store.promote({"global"}, "KUBERNETES", 60);
  const VocabularyEntry& entry = store.scopes["global"].at("kubernetes");
  EXPECT_EQ(entry.promotion_count, 4'294'967'295u);
  EXPECT_EQ(entry.canonical_word, "KUBERNETES");
  // A variant that differs by case alone is not added, so the list keeps the spelling of the first
  // promotion even though the canonical word has changed.
  EXPECT_EQ(entry.observed_variants, std::vector<std::string>{"Kubernetes"});
  EXPECT_EQ(entry.last_used_at_ms, 60u);
}

TEST(VocabularyFile, ReadsTheStrictFormat) {
  const std::string entry_without_counts =
      R"({"canonical_word":"Vexlon","observed_variants":["Vexlon"],"promotion_count":2,"last_used_at_ms":7})";
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    std::string error_fragment;
  };
  // The reader is lenient about unknown keys and strict about known ones. 4294967296 is one more
  // than 32 bits can hold, and -1 is refused in the same way, so a bad number is reported and not
  // wrapped into a wrong count. A repeated field has to be noticed during parsing, because a
  // finished JSON tree keeps one value per key.
  const std::vector<Case> cases{
      {"counts may be absent, unknown keys are ignored",
       R"({"scopes":{"global":{"vexlon":)" + entry_without_counts + R"(}},"version":3,"note":"x"})", true, ""},
      {"no scopes", R"({"other":{}})", false, "missing field `scopes`"},
      {"no promotion count",
       R"({"scopes":{"global":{"v":{"canonical_word":"V","observed_variants":[],"last_used_at_ms":1}}}})", false,
       "missing field `promotion_count`"},
      {"a field twice",
       R"({"scopes":{"global":{"v":{"canonical_word":"V","canonical_word":"W","observed_variants":[],)"
       R"("promotion_count":1,"last_used_at_ms":1}}}})",
       false, "duplicate field `canonical_word`"},
      {"count beyond 32 bits",
       R"({"scopes":{"global":{"v":{"canonical_word":"V","observed_variants":[],"promotion_count":4294967296,)"
       R"("last_used_at_ms":1}}}})",
       false, "u32"},
      {"variant count beyond 32 bits",
       R"({"scopes":{"global":{"v":{"canonical_word":"V","observed_variants":[],"observed_variant_counts":{"w":-1},)"
       R"("promotion_count":1,"last_used_at_ms":1}}}})",
       false, "u32"},
      {"not an object", "[]", false, "expected struct VocabularyStore"},
      {"not JSON", "{\"scopes\":", false, "EOF"},
  };
  for (const auto& c : cases) {
    auto store = vocabulary_store_from_text(c.text);
    EXPECT_EQ(store.is_ok(), c.loads) << c.name;
    // The message exists only on failure. The check on is_err() keeps the loop going if a text
    // unexpectedly loads, after the expectation above has reported it.
    if (!c.loads && store.is_err()) {
      EXPECT_NE(store.error().find(c.error_fragment), std::string::npos) << store.error();
    }
  }
  // The first case is read again for its values, so it has to stay at the front of the table.
  auto loaded = vocabulary_store_from_text(cases[0].text);
  ASSERT_TRUE(loaded.is_ok());
  const VocabularyEntry& vexlon = loaded->scopes.at("global").at("vexlon");
  EXPECT_EQ(vexlon.promotion_count, 2u);
  EXPECT_TRUE(vexlon.observed_variant_counts.empty());
}

TEST(VocabularyFile, WritesPrettyFieldsInRecordOrderAndReadsBack) {
  VocabularyStore store;
  // The time in milliseconds exceeds 32 bits, so this also checks that it passes through the file
  // as a 64-bit number.
  VocabularyEntry entry = vocabulary_entry("Vexlon", 1, 1'700'000'000'000u);
  entry.observed_variants.push_back("fexlon");
  entry.observed_variant_counts["fexlon"] = 1;
  store.scopes["language:en"]["vexlon"] = entry;
  const std::string text = vocabulary_store_to_text(store);
  const auto order = {"\"canonical_word\": ", "\"observed_variants\": [", "\"observed_variant_counts\": {",
                      "\"promotion_count\": 1", "\"last_used_at_ms\": 1700000000000"};
  std::size_t at = 0;
  for (const char* field : order) {
    // Each search starts at the previous match, so a field written too early is not found. The
    // alphabetical order that nlohmann::json uses by default would put last_used_at_ms second and
    // fail here.
    const std::size_t found = text.find(field, at);
    ASSERT_NE(found, std::string::npos) << field << " in\n" << text;
    at = found;
  }
  // Pins an indentation of two spaces per level, with scopes as the outermost field.
  EXPECT_NE(text.find("\n  \"scopes\": {\n    \"language:en\": {"), std::string::npos) << text;
  auto back = vocabulary_store_from_text(text);
  ASSERT_TRUE(back.is_ok()) << back.error();
  EXPECT_EQ(back->scopes.at("language:en").at("vexlon").observed_variant_counts.at("fexlon"), 1u);
}

TEST(VocabularyFile, LivesInTheDataFolderOrTheWorkingFolderWithoutAHome) {
  AppPaths paths = AppPaths::under_root("/tmp/r");
  EXPECT_EQ(vocabulary_store_file(paths), paths.data_dir / "adaptive_vocabulary.json");
  // An empty data folder stands for a missing home. The path then becomes relative, so the file
  // follows the folder the process was started in.
  paths.data_dir.clear();
  EXPECT_EQ(vocabulary_store_file(paths), fs::path(".") / "adaptive_vocabulary.json");
}

// Runs the state against a real temporary folder and a fake clock. Each call of open() makes a new
// state that loads the file again, which is how the tests see what reached the disk and not just
// what is in memory.
class VocabularyState : public ::testing::Test {
 protected:
  // The data subfolder is not created by the fixture, so tests can check that saving makes it, or
  // block it with a file.
  fs::path file() const { return dir_.path() / "data" / "adaptive_vocabulary.json"; }
  std::shared_ptr<VocabularyStoreState> open() { return VocabularyStoreState::open(file(), clock_); }
  std::vector<fs::path> aside_copies() const {
    std::vector<fs::path> found;
    // A directory_iterator on a missing folder throws, so the absence of the folder is answered
    // with an empty list.
    if (!fs::exists(file().parent_path())) return found;
    for (const auto& item : fs::directory_iterator(file().parent_path())) {
      if (item.path().filename().string().starts_with("adaptive_vocabulary.json.corrupt-")) found.push_back(item.path());
    }
    return found;
  }

  TempDir dir_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
};

TEST_F(VocabularyState, SavesAtomicallyAndOpensWhatWasSaved) {
  auto state = open();
  EXPECT_TRUE(state->lock().store().scopes.empty()) << "a missing file is an empty store";
  {
    // One access covers the change and the save, so both happen under the same lock. The braces
    // end it before the file is checked and opened again.
    auto access = state->lock();
    access.store().promote({"global"}, "Vexlon", access.now_ms());
    access.save();
  }
  EXPECT_TRUE(fs::exists(file())) << "the folder is made";
  auto reopened = open();
  const auto& entry = reopened->lock().store().scopes.at("global").at("vexlon");
  // The fake clock has not moved since the promotion, so the time read now equals the stored one.
  EXPECT_EQ(entry.last_used_at_ms, unix_ms(*clock_));

  // No save follows: clear() has to write the empty store itself. The texts are compared as parsed
  // JSON, so layout plays no part.
  reopened->lock().clear();
  EXPECT_EQ(nlohmann::json::parse(brindlow::testing::read_file(file())), nlohmann::json::parse(R"({"scopes":{}})"));
}

TEST_F(VocabularyState, ASaveCutOffBeforeItsRenameLeavesThePreviousFile) {
  auto state = open();
  // The access is released at the end of the statement, yet the promotion remains, because store()
  // refers to the store inside the state. The next statement can therefore save it under a new
  // lock.
  state->lock().store().promote({"global"}, "Vexlon", 1);
  state->lock().save();
  const std::string before = brindlow::testing::read_file(file());
  // What a process killed between writing and renaming leaves behind.
  brindlow::testing::write_file(file().string() + ".tmp-AbC123", "{\"scopes\": {\"glo");

  // Opening loads the file under its final name and treats the .tmp- neighbour as rubbish, not as
  // data. A cut-off save thus costs the newest change but not what was saved before it.
  auto reopened = open();
  EXPECT_EQ(brindlow::testing::read_file(file()), before);
  EXPECT_TRUE(reopened->lock().store().scopes.at("global").contains("vexlon"));
  EXPECT_FALSE(fs::exists(file().string() + ".tmp-AbC123")) << "the leftover is removed";
}

TEST_F(VocabularyState, AFileThatDoesNotParseIsSetAsideNotOverwritten) {
  fs::create_directories(file().parent_path());
  // This is well-formed JSON, but promotion_count and last_used_at_ms are absent, so the strict
  // reader rejects it. An incomplete record is thus handled like broken text.
  const std::string damaged = R"({"scopes":{"global":{"v":{"canonical_word":"Vexlon","observed_variants":[]}}}})";
  brindlow::testing::write_file(file(), damaged);
  brindlow::testing::LogCapture logs;
  auto state = open();
  EXPECT_TRUE(state->lock().store().scopes.empty());
  const auto copies = aside_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(brindlow::testing::read_file(copies[0]), damaged);
  EXPECT_TRUE(logs.contains("moved it aside"));

  // After the damaged file has been moved, the state is an ordinary empty store that may save to
  // the original path. Opening it once more proves that the new file parses.
  state->lock().store().promote({"global"}, "Quorbit", 1);
  state->lock().save();
  EXPECT_EQ(brindlow::testing::read_file(copies[0]), damaged) << "the next save writes a new file";
  EXPECT_TRUE(open()->lock().store().scopes.at("global").contains("quorbit"));
}

TEST_F(VocabularyState, AFileThatCannotBeReadOrMovedIsNeverWritten) {
  // Root reads any file, so the unreadable one is a folder in its place;
  // every aside name is taken, so the rename fails too.
  fs::create_directories(file());
  brindlow::testing::write_file(file() / "inside", "kept");
  // The aside name contains the time in milliseconds. The fake clock stands still, so the names to
  // be blocked are known before open() asks for one.
  brindlow::testing::occupy_aside_names(
      file(), std::chrono::duration_cast<std::chrono::milliseconds>(clock_->system_now().time_since_epoch()).count());
  brindlow::testing::LogCapture logs;
  auto state = open();
  EXPECT_TRUE(logs.contains("could not be moved aside"));
  state->lock().store().promote({"global"}, "Vexlon", 1);
  // With the old content neither loaded nor moved, writing would destroy it. The state therefore
  // works in memory and this save leaves the path alone.
  state->lock().save();
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_EQ(brindlow::testing::read_file(file() / "inside"), "kept");
}

TEST_F(VocabularyState, AFailedSaveKeepsTheChangeInMemory) {
  // The state is opened while the path is still free, so it starts as an empty store that is
  // allowed to save. The obstacle comes afterwards, and the failure happens in save() itself.
  auto state = open();
  // The data folder becomes a file, so neither it nor the file can be made.
  brindlow::testing::write_file(dir_.path() / "data", "not a folder");
  brindlow::testing::LogCapture logs;
  {
    auto access = state->lock();
    access.store().promote({"global"}, "Vexlon", 1);
    // A failed save is reported through the log and does not stop the caller. The promoted word
    // stays in the store, so a later save can still write it.
    access.save();
  }
  EXPECT_TRUE(logs.contains("Failed to save the adaptive vocabulary"));
  EXPECT_TRUE(state->lock().store().scopes.at("global").contains("vexlon"));
}

}  // namespace
}  // namespace brindlow::text::vocabulary
