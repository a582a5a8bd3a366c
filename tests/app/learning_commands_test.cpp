// The snippet, dictionary and correction commands as the front end calls
// them: argument keys, JSON answers, and when the settings are written.
#include "commands/learning/commands.h"

#include <gtest/gtest.h>

#include <regex>

#include "commands/learning/corrections.h"
#include "command_kit/command_declaration.h"
#include "app/command_registry.h"
#include "settings/settings_access.h"
#include "os/fake/memory_secret_store.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "text/correction_limits.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"
#include "app/listed_command.h"

namespace brindlow::app {
namespace {

using PayloadJson = nlohmann::json;
using settings::AppSettings;
using shell::CommandAnswer;

// Stands in for the adaptive vocabulary and counts the resets, so a test can tell a single clear
// from none or from a repeated one.
class CountingVocabularyReset final : public commands::learning::AdaptiveVocabularyReset {
 public:
  void clear_adaptive_vocabulary() override { ++clears; }
  int clears = 0;
};

// Runs the learning commands against settings held in memory and counts how often they are
// written. The dictionary and the tracker are left out until a test calls with_stores, so that the
// answer to a missing store can be tested too.
class LearningCommandsTest : public ::testing::Test {
 protected:
  // Wraps write and update with counters and leaves read alone. Each wrapper holds a copy of the
  // function it replaces; calling through access instead would end in the wrapper itself. The
  // access is managed last because make_shared copies it, and a wrapper set after that would not
  // reach the commands.
  LearningCommandsTest() {
    settings::SettingsAccess access = settings::in_memory_settings_access(settings::get_default_settings());
    auto write = access.write;
    access.write = [this, write](const AppSettings& record) {
      ++writes;
      write(record);
    };
    auto update = access.update;
    // The count rises before the change runs, so it counts calls and not successful changes. A
    // command that opened an update and only then refused would already show up in writes.
    access.update = [this, update](const std::function<void(AppSettings&)>& change) {
      ++writes;
      return update(change);
    };
    read = access.read;
    app.manage(std::make_shared<settings::SettingsAccess>(access));
  }

  // Calls a command by its listed name with a JSON payload, as the front end does. The entries are
  // built anew for each call, so what lasts from one call to the next lives in the state managed
  // by app.
  CommandAnswer run(const std::string& name, PayloadJson payload = PayloadJson::object()) {
    return testing::run_listed_command(command_kit::entries_of(commands::learning::declarations(), AppPaths{}), name, std::move(payload), app);
  }
  // Both stores keep their files in the test's own folder. The fixture holds on to them as well,
  // so a test can prepare or inspect them without going through a command.
  void with_stores() {
    dictionary = text::DictionaryManager::create(dir.path());
    tracker = text::CorrectionTracker::create(dir.path());
    app.manage(dictionary);
    app.manage(tracker);
  }
  // Arranges settings for a test. The write goes through the counting wrapper, so the counter is
  // set back to zero afterwards; this also drops whatever was counted before, so call it ahead of
  // the commands whose writes matter.
  void edit(const std::function<void(AppSettings&)>& change) {
    AppSettings record = read();
    change(record);
    app.try_state<settings::SettingsAccess>()->write(record);
    writes = 0;
  }

  // Declared first and therefore destroyed last: the folder outlives the application state and the
  // stores that keep files in it.
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::function<AppSettings()> read;
  int writes = 0;
  std::shared_ptr<text::DictionaryManager> dictionary;
  std::shared_ptr<text::CorrectionTracker> tracker;
};

// Looks at the whole program's command table, where the other tests use the learning declarations
// alone. A command that is declared but not registered would fail here.
TEST(LearningCommandRegistry, TheProgramServesEveryCommandButTheImportSynchronously) {
  auto commands = registered_commands(AppPaths{});
  auto import = std::find_if(commands.begin(), commands.end(),
                             [](const command_kit::CommandEntry& e) { return e.name == "import_dictionary"; });
  // An assertion and not an expectation, because the next check dereferences the iterator.
  ASSERT_NE(import, commands.end());
  // Thousands of entries and a file write must not hold the window.
  EXPECT_EQ(import->mode, command_kit::CommandMode::Async);
  for (auto name : {"get_voice_snippets", "add_voice_snippet", "update_voice_snippet", "remove_voice_snippet",
                    "sync_workspace_voice_snippets", "get_dictionary", "add_dictionary_entry",
                    "remove_dictionary_entry", "update_dictionary_entry", "clear_dictionary", "export_dictionary",
                    "sync_workspace_custom_words", "analyze_correction", "record_correction",
                    "get_learning_stats", "get_user_profile", "sync_dictionary_to_profile", "remove_profile_term",
                    "clear_adaptive_learning"}) {
    auto found = std::find_if(commands.begin(), commands.end(), [&](const command_kit::CommandEntry& e) { return e.name == name; });
    ASSERT_NE(found, commands.end()) << name;
    EXPECT_EQ(found->mode, command_kit::CommandMode::Sync) << name;
  }
}

TEST_F(LearningCommandsTest, SnippetCommandsWriteTheSettingsOnlyWhenTheySucceed) {
  // The blanks around the trigger are part of the test: " sig " must come back as "sig".
  CommandAnswer added = run("add_voice_snippet", {{"trigger", " sig "}, {"expansion", "Best regards"}});
  ASSERT_TRUE(added.ok) << added.error;
  const PayloadJson snippet = PayloadJson::parse(added.json_text);
  EXPECT_TRUE(std::regex_match(snippet["id"].get<std::string>(), std::regex("snip_[0-9a-f]{16}")));
  // The id is generated, so its form is checked first and its value then put into the expected
  // text. Comparing the text and not the parsed object also fixes the order of the keys.
  EXPECT_EQ(added.json_text, R"({"id":")" + snippet["id"].get<std::string>() +
                                 R"(","trigger":"sig","expansion":"Best regards"})");
  EXPECT_EQ(writes, 1);

  // "SIG" collides with the stored "sig", since triggers are compared without regard to case. The
  // id "snip_x" cannot exist, as a generated one has 16 hex digits. A sync refuses the id "mine"
  // but takes "workspace:a" further down.
  const std::pair<const char*, PayloadJson> refused[] = {
      {"add_voice_snippet", {{"trigger", "SIG"}, {"expansion", "x"}}},
      {"update_voice_snippet", {{"id", "snip_x"}, {"trigger", "other"}, {"expansion", "x"}}},
      {"remove_voice_snippet", {{"id", "snip_x"}}},
      {"sync_workspace_voice_snippets", {{"snippets", PayloadJson::array({{{"id", "mine"}, {"trigger", "t"}, {"expansion", "e"}}})}}},
      // An element without all three keys is refused before the body runs.
      {"sync_workspace_voice_snippets", {{"snippets", PayloadJson::array({{{"id", "workspace:a"}, {"trigger", "t"}}})}}},
  };
  for (const auto& [name, payload] : refused) {
    CommandAnswer answer = run(name, payload);
    EXPECT_FALSE(answer.ok) << name;
  }
  EXPECT_EQ(run("remove_voice_snippet", {{"id", "snip_x"}}).error, "Snippet not found: snip_x");
  // Six refusals later the count is still the 1 from the first add, so none of them reached write
  // or update.
  EXPECT_EQ(writes, 1);

  ASSERT_TRUE(run("sync_workspace_voice_snippets",
                  {{"snippets", PayloadJson::array({{{"id", "workspace:a"}, {"trigger", "t"}, {"expansion", "e"}}})}})
                  .ok);
  CommandAnswer listed = run("get_voice_snippets");
  ASSERT_TRUE(listed.ok);
  // The sync keeps the user's own snippet and lists the workspace one after it. The count of 2
  // below is the add and the sync; listing writes nothing.
  EXPECT_EQ(PayloadJson::parse(listed.json_text).size(), 2u);
  EXPECT_EQ(PayloadJson::parse(listed.json_text)[1]["id"], "workspace:a");
  EXPECT_EQ(writes, 2);
}

TEST_F(LearningCommandsTest, DictionaryAndCorrectionCommandsAnswerInTheirJsonForms) {
  // These two calls must stay ahead of with_stores: they check the answer given while the stores
  // are not managed.
  EXPECT_EQ(run("get_dictionary").error, command_kit::missing_state_message("dictionary_manager", "get_dictionary"));
  EXPECT_EQ(run("record_correction", {{"from", "a"}, {"to", "b"}, {"addToDict", false}}).error,
            command_kit::missing_state_message("tracker", "record_correction"));
  with_stores();

  EXPECT_EQ(run("add_dictionary_entry", {{"from", "a"}, {"to", "b"}}).error, "'a' est trop court (minimum 2 caractères)");
  ASSERT_TRUE(run("add_dictionary_entry", {{"from", "teh"}, {"to", "the"}}).ok);
  EXPECT_EQ(run("get_dictionary").json_text, R"([{"from":"teh","to":"the"}])");
  // The export answers with a JSON string that itself contains indented JSON, hence the escaped
  // quotes and line breaks.
  EXPECT_EQ(run("export_dictionary").json_text, R"("[\n  {\n    \"from\": \"teh\",\n    \"to\": \"the\"\n  }\n]")");

  // Only the pair that differs comes back, not "cat". Its count is 0 because analysing records
  // nothing: the recording below is the first and answers 1.
  EXPECT_EQ(run("analyze_correction", {{"original", "teh cat"}, {"corrected", "the cat"}}).json_text,
            R"([{"from":"teh","to":"the","count":0,"already_in_dict":true,"auto_add":false}])");
  EXPECT_FALSE(run("record_correction", {{"from", "teh"}, {"to", "the"}}).ok);  // addToDict is required
  EXPECT_EQ(run("record_correction", {{"from", "teh"}, {"to", "the"}, {"addToDict", true}}).json_text, "1");
  // The pair was recorded with addToDict although the dictionary already had it, and there is
  // still one entry.
  EXPECT_EQ(run("get_learning_stats").json_text,
            R"({"total_corrections_recorded":1,"distinct_corrections":1,"dictionary_entries":1,)"
            R"("auto_learned_pairs":0,"top_corrections":[{"from":"teh","to":"the","count":1}]})");

  ASSERT_TRUE(run("import_dictionary", {{"json", R"([{"from":"ios","to":"iOS"}])"}, {"replace", false}}).ok);
  EXPECT_EQ(run("update_dictionary_entry", {{"from", "nope"}, {"to", "x"}}).error, "'nope' not found in dictionary");
  // Asking for "TEH" must take out an entry stored as "teh"; only the imported pair is left in the
  // list that follows.
  ASSERT_TRUE(run("remove_dictionary_entry", {{"from", "TEH"}}).ok);
  EXPECT_EQ(run("get_dictionary").json_text, R"([{"from":"ios","to":"iOS"}])");
  ASSERT_TRUE(run("clear_dictionary").ok);
  EXPECT_EQ(run("get_dictionary").json_text, "[]");
  EXPECT_EQ(writes, 0);  // the dictionary lives in its own file
}

// Each recording rewrites the whole counts file: a pasted text instead of
// a word is refused before it gets there, with the bound in the answer.
TEST_F(LearningCommandsTest, ACorrectionBeyondAFewWordsIsRefusedAndNotStored) {
  with_stores();
  // 200 characters in 400 bytes: a bound counted in bytes would refuse this text, one counted in
  // characters accepts it.
  std::string at_bound;
  for (std::size_t i = 0; i < text::MAX_CORRECTION_SIDE_CHARS; ++i) at_bound += "\xC3\xA9";  // 2 bytes each
  struct Case {
    const char* name;
    std::string from;
    std::string to;
    std::string answer;  // the count, or the error
  } cases[] = {
      {"at the bound, counted in characters", at_bound, "e", "1"},
      {"one more on the left", at_bound + "x", "e",
       "Correction \"from\" is 201 characters; a correction holds at most 200 on each side"},
      {"a pasted text on the right", "teh", std::string(10u << 20, 'a'),
       "Correction \"to\" is 10485760 characters; a correction holds at most 200 on each side"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = run("record_correction", {{"from", c.from}, {"to", c.to}, {"addToDict", false}});
    EXPECT_EQ(answer.ok ? answer.json_text : answer.error, c.answer);
  }
  // Only the first case was stored. Its left side takes 400 bytes, so the file fits in 1024, which
  // the 10 MB text could not.
  EXPECT_EQ(tracker->all_counts().size(), 1u);
  EXPECT_LT(std::filesystem::file_size(tracker->path()), 1024u);
}

TEST_F(LearningCommandsTest, ProfileCommandsEditTheCustomWords) {
  with_stores();
  // Two spellings of one word are put in directly, so that a single removal has both to find.
  edit([](AppSettings& r) {
    r.custom_words = {"acme", "Acme"};
    r.adaptive_vocabulary_enabled = true;
  });
  ASSERT_TRUE(dictionary->add_with_min_chars("cube ernest", "Kubernetes", 2).is_ok());
  ASSERT_TRUE(dictionary->add_with_min_chars("ay", "AI", 2).is_ok());

  // Two entries yield one new term: "Kubernetes" is taken over and "AI" is not. The second sync
  // finds nothing new, answers 0 and does not write, which keeps the count at 1.
  EXPECT_EQ(run("sync_dictionary_to_profile").json_text, "1");
  EXPECT_EQ(run("sync_dictionary_to_profile").json_text, "0");
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(run("get_user_profile").json_text, R"({"learned_terms":["acme","Acme","Kubernetes"],"auto_synced_count":0})");

  // "ACME" removes both spellings. Removing an unknown term succeeds too and still writes, so the
  // count goes from 1 to 3.
  ASSERT_TRUE(run("remove_profile_term", {{"term", "ACME"}}).ok);
  ASSERT_TRUE(run("remove_profile_term", {{"term", "nothing"}}).ok);
  EXPECT_EQ(read().custom_words, (std::vector<std::string>{"Kubernetes"}));
  EXPECT_EQ(writes, 3);

  // Words are trimmed, empty ones dropped, and of those that differ only in case the first
  // spelling stays: three words become one.
  ASSERT_TRUE(run("sync_workspace_custom_words", {{"words", {" Acme ", "ACME", ""}}}).ok);
  EXPECT_EQ(read().workspace_custom_words, (std::vector<std::string>{"Acme"}));

  tracker->record_correction("teh", "the");
  auto vocabulary = std::make_shared<CountingVocabularyReset>();
  // Managed under the interface type, which is named explicitly; otherwise the type would be
  // deduced as the counting class.
  app.manage<commands::learning::AdaptiveVocabularyReset>(vocabulary);
  ASSERT_TRUE(run("clear_adaptive_learning").ok);
  EXPECT_EQ(vocabulary->clears, 1);
  EXPECT_TRUE(read().custom_words.empty());
  EXPECT_FALSE(read().adaptive_vocabulary_enabled);
  // Clearing stops at what was learned into the profile: the workspace words, the recorded
  // correction and both dictionary entries remain.
  EXPECT_EQ(read().workspace_custom_words, (std::vector<std::string>{"Acme"}));
  EXPECT_EQ(tracker->all_counts().size(), 1u);
  EXPECT_EQ(dictionary->entries().size(), 2u);
}

// Over the real settings store: the change reaches the stored record, and
// while the stored record cannot be verified (a locked keyring) the change
// is kept for this process without writing over the file.
class LearningCommandsOverTheStore : public ::testing::Test {
 protected:
  // Plays the start of a process and may be called repeatedly in one test. Folder, secret backend
  // and clock carry over; the shell and handle are replaced, so later commands reach the newest
  // store.
  std::shared_ptr<settings::SettingsStore> start_store() {
    // A fresh secure store per start, as a new process has: nothing cached.
    auto secure = std::make_shared<security::SecureStore>(backend, clock);
    auto store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock));
    // A new process: the state registry keeps the first value per type.
    fake = std::make_shared<shell::fake::FakeShell>();
    app = shell::AppHandle(fake);
    settings::install_settings_store(app, store);
    return store;
  }
  CommandAnswer add_snippet(const char* trigger) {
    return testing::run_listed_command(command_kit::entries_of(commands::learning::declarations(), AppPaths{}), "add_voice_snippet",
                                       PayloadJson{{"trigger", trigger}, {"expansion", "Best regards"}}, app,
                                       std::nullopt);
  }
  std::string store_file_text() const { return testing::read_file(paths.data_dir / settings::SETTINGS_STORE_FILE); }

  testing::TempDir dir;
  // Initialised from dir, so it has to be declared after it.
  AppPaths paths = [this] {
    AppPaths p = AppPaths::under_root(dir.path());
    std::filesystem::create_directories(p.data_dir);
    return p;
  }();
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
};

TEST_F(LearningCommandsOverTheStore, ChangesReachTheStoredRecordButNeverOverwriteAnUnverifiedOne) {
  auto store = start_store();
  ASSERT_TRUE(add_snippet("sig").ok);
  ASSERT_EQ(store->get_settings().voice_snippets.size(), 1u);
  // The snapshot must contain the snippet, or the later comparison could pass on a file that never
  // held anything.
  const std::string on_disk = store_file_text();
  EXPECT_NE(on_disk.find("Best regards"), std::string::npos);

  // Set between the two starts: the first store could still read the integrity entry, while the
  // second, with nothing cached, meets the failure.
  backend->fail(os::MemorySecretStore::Op::Read, os::SecretStatus{os::SecretStatusKind::Failure, "locked"},
                security::SETTINGS_INTEGRITY_ACCOUNT);
  auto locked = start_store();
  CommandAnswer added = add_snippet("other");
  ASSERT_TRUE(added.ok) << added.error;
  // The command reports success although the file is unchanged; the new snippet is found only in
  // the running store.
  EXPECT_EQ(store_file_text(), on_disk);
  EXPECT_EQ(locked->get_settings().voice_snippets.back().trigger, "other");
}

}  // namespace
}  // namespace brindlow::app
