// update_custom_words through the registered command list: the settings
// keep the list as received, the adaptive vocabulary learns the new words.
#include <gtest/gtest.h>

#include "app/command_registry.h"
#include "settings/settings_access.h"
#include "text/vocabulary/custom_words.h"
#include "text/vocabulary/vocabulary_store.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using context::AppContextCategory;
using context::AppTranscriptionContext;
using Words = std::vector<std::string>;

// Reports the same context however often it is asked; an empty one stands for no context having
// been recorded.
class FixedLastContext final : public context::LastTranscriptionContextSource {
 public:
  explicit FixedLastContext(std::optional<AppTranscriptionContext> context) : context_(std::move(context)) {}
  std::optional<AppTranscriptionContext> last_transcription_context() const override { return context_; }

 private:
  std::optional<AppTranscriptionContext> context_;
};

// Registers settings and vocabulary store with the app, where the command's body finds them, and
// keeps its own shared pointers to the same objects. The tests can thus read what a command
// changed without going through another command.
class CustomWordsCommand : public ::testing::Test {
 protected:
  CustomWordsCommand() {
    settings::AppSettings initial = settings::get_default_settings();
    initial.adaptive_vocabulary_enabled = true;
    settings_ = std::make_shared<settings::SettingsAccess>(settings::in_memory_settings_access(initial));
    app_.manage(settings_);
    store_ = text::vocabulary::VocabularyStoreState::open(paths_.data_dir / "adaptive_vocabulary.json", clock_);
    app_.manage(store_);
  }

  // Through the registered command list, as the dispatcher runs it.
  shell::CommandAnswer send(const Words& words) { return send_from(app_, words); }
  // Picks the command out of a freshly built list and runs it directly. The reply writes to a
  // local variable by reference, so this works only because the command answers before run
  // returns. State survives between sends in the app's managed objects, not in the entries.
  shell::CommandAnswer send_from(const shell::AppHandle& app, const Words& words) {
    shell::CommandAnswer answer;
    bool found = false;
    for (auto& entry : registered_commands(paths_)) {
      if (entry.name != "update_custom_words") continue;
      found = true;
      shell::CommandCall call;
      call.name = entry.name;
      call.payload = nlohmann::json{{"words", words}};
      call.reply = shell::CommandReply([&answer](shell::CommandAnswer a) { answer = std::move(a); });
      entry.run(call, app);
    }
    EXPECT_TRUE(found) << "update_custom_words is not registered";
    return answer;
  }
  // Returns null when the scope or the word is absent. The lock ends on return, so the pointer is
  // meant for reading at once, before the store is changed again. Keys are the lower-case form of
  // a word.
  const text::vocabulary::VocabularyEntry* entry(const std::string& scope, const std::string& key) {
    auto access = store_->lock();
    auto s = access.store().scopes.find(scope);
    if (s == access.store().scopes.end()) return nullptr;
    auto e = s->second.find(key);
    return e == s->second.end() ? nullptr : &e->second;
  }
  // Must stay the path the constructor opens the store with, or the checks for a written file
  // would look in the wrong place.
  fs::path store_file() const { return paths_.data_dir / "adaptive_vocabulary.json"; }

  brindlow::testing::TempDir dir_;
  AppPaths paths_ = AppPaths::under_root(dir_.path());
  std::shared_ptr<brindlow::testing::FakeClock> clock_ = std::make_shared<brindlow::testing::FakeClock>();
  shell::AppHandle app_{std::make_shared<shell::fake::FakeShell>()};
  std::shared_ptr<settings::SettingsAccess> settings_;
  std::shared_ptr<text::vocabulary::VocabularyStoreState> store_;
};

TEST_F(CustomWordsCommand, StoresTheListAsReceivedAndLearnsOnlyNewWordsTrimmed) {
  const shell::CommandAnswer answer = send({" Kubernetes ", "Vexlon", "Vexlon"});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.json_text, "null");
  EXPECT_EQ(settings_->read().custom_words, (Words{" Kubernetes ", "Vexlon", "Vexlon"}));
  // The key is trimmed and lower-cased, while canonical_word is trimmed but keeps its capitals.
  EXPECT_EQ(entry("global", "kubernetes")->canonical_word, "Kubernetes");
  EXPECT_EQ(entry("global", "vexlon")->promotion_count, 2u) << "a word added twice counts twice";
  EXPECT_EQ(entry("global", "kubernetes")->last_used_at_ms, text::vocabulary::unix_ms(*clock_));
  ASSERT_TRUE(fs::exists(store_file()));
  auto saved = text::vocabulary::vocabulary_store_from_text(brindlow::testing::read_file(store_file()));
  ASSERT_TRUE(saved.is_ok()) << saved.error();
  // Three words were sent, but the repeated one raises a count instead of making a second entry.
  EXPECT_EQ(saved->scopes.at("global").size(), 2u);

  // The same list again adds nothing; the store is left alone.
  fs::remove(store_file());
  // New words are those the settings did not hold before. The file was removed first, so its
  // absence afterwards proves that nothing was saved.
  ASSERT_TRUE(send({" Kubernetes ", "Vexlon", "Vexlon"}).ok);
  EXPECT_FALSE(fs::exists(store_file()));
  EXPECT_EQ(entry("global", "vexlon")->promotion_count, 2u);
  // Blank words are stored in the settings but never learned.
  ASSERT_TRUE(send({"   ", "Vexlon"}).ok);
  EXPECT_EQ(settings_->read().custom_words, (Words{"   ", "Vexlon"}));
  EXPECT_EQ(store_->lock().store().scopes.at("global").size(), 2u);
}

TEST_F(CustomWordsCommand, AKnownTermIsPromotedWithoutANewVariant) {
  {
    // The braces release this lock before the command is sent, since its body needs the same
    // store.
    auto access = store_->lock();
    text::vocabulary::VocabularyEntry known;
    known.canonical_word = "kubernetes";
    known.observed_variants = {"kubernetes"};
    known.promotion_count = 4;
    access.store().scopes["global"]["kubernetes"] = known;
  }
  ASSERT_TRUE(send({"Kubernetes"}).ok);
  const text::vocabulary::VocabularyEntry* e = entry("global", "kubernetes");
  // The count goes from 4 to 5 and the canonical spelling becomes the one just sent, but
  // "Kubernetes" differs from the known variant only in case and is not added as another.
  EXPECT_EQ(e->promotion_count, 5u);
  EXPECT_EQ(e->canonical_word, "Kubernetes");
  EXPECT_EQ(e->observed_variants, Words{"kubernetes"});
  EXPECT_EQ(e->last_used_at_ms, text::vocabulary::unix_ms(*clock_));
}

TEST_F(CustomWordsCommand, LearnsInTheScopesOfTheLastDictation) {
  struct Case {
    const char* name;
    std::optional<AppTranscriptionContext> context;
    Words scopes;
  };
  AppTranscriptionContext slack;
  slack.process_name = "Slack";
  slack.category = AppContextCategory::Chat;
  // Left at its defaults: with no process name there is no process scope, only the category and
  // global ones.
  AppTranscriptionContext unknown;
  const std::vector<Case> cases{
      {"chat in Slack", slack, {"category:chat", "global", "process:slack"}},
      {"unknown without a process", unknown, {"category:unknown", "global"}},
      {"no context recorded", std::nullopt, {"global"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scopes learned in the case before would otherwise be collected again below.
    store_->lock().store().scopes.clear();
    // Each case needs its own registration of the context source.
    auto fresh = std::make_shared<shell::fake::FakeShell>();
    shell::AppHandle app(fresh);
    app.manage(settings_);
    app.manage(store_);
    // The interface is named explicitly; deduced from the argument, the type would be
    // FixedLastContext and a lookup by interface would not match.
    app.manage<context::LastTranscriptionContextSource>(std::make_shared<FixedLastContext>(c.context));
    settings::AppSettings record = settings_->read();
    // Quorbit is still in the settings from the case before, and a word already there is not
    // learned again.
    record.custom_words.clear();
    settings_->write(record);
    ASSERT_TRUE(send_from(app, {"Quorbit"}).ok);
    Words scopes;
    for (const auto& [key, scope] : store_->lock().store().scopes) {
      if (scope.contains("quorbit")) scopes.push_back(key);
    }
    // The expected lists are written in alphabetical order, so the result does not depend on how
    // the store orders its scopes.
    std::sort(scopes.begin(), scopes.end());
    EXPECT_EQ(scopes, c.scopes);
  }
}

TEST_F(CustomWordsCommand, WithAdaptiveVocabularyOffOnlyTheSettingsChange) {
  settings::AppSettings record = settings_->read();
  record.adaptive_vocabulary_enabled = false;
  settings_->write(record);
  // The store is still registered here, so the setting alone must keep the word from being
  // learned.
  ASSERT_TRUE(send({"Vexlon"}).ok);
  EXPECT_EQ(settings_->read().custom_words, Words{"Vexlon"});
  EXPECT_TRUE(store_->lock().store().scopes.empty());
  EXPECT_FALSE(fs::exists(store_file()));
}

TEST_F(CustomWordsCommand, WithoutAVocabularyStoreTheWordsAreStillSaved) {
  auto bare = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(bare);
  // Only the settings are registered. The command has to treat the store as optional and still
  // answer with success.
  app.manage(settings_);
  ASSERT_TRUE(send_from(app, {"Vexlon"}).ok);
  EXPECT_EQ(settings_->read().custom_words, Words{"Vexlon"});
}

}  // namespace
}  // namespace brindlow::app
