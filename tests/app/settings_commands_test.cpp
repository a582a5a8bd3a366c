/*
 * Drives the settings commands by name, as the page would call them, and checks both the answer
 * and what remains on disk. A fixture joins a settings store in a temporary directory to an
 * in-memory secret store and a fake shell, and installs the store in the app handle where the
 * commands find it. Keys go into the secret store rather than the record, so the tests can follow
 * them through reads, reset, export and import. Refused calls are checked by comparing file
 * contents before and after. The last test calls the file functions directly, on a FIFO.
 */
#include "commands/settings_file.h"

#include "commands/settings/commands.h"
#include "command_kit/command_declaration.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "commands/post_processing/post_processing_commands.h"
#include "commands/learning/commands.h"
#include "commands/learning/snippets.h"
#include "settings/settings_access.h"
#include "os/fake/memory_secret_store.h"
#include "security/user_json_path.h"
#include "settings/copies.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "app/listed_command.h"
#include "support/build_paths.h"
#include "support/settings_store_rig.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using settings::AppSettings;
using shell::CommandAnswer;

class SettingsCommandsTest : public ::testing::Test {
 protected:
  // The documents directory must exist before a test exports to it or places an import file there.
  // Installing the store in the app comes last, once it is built, and must precede the first
  // command.
  SettingsCommandsTest() {
    fs::create_directories(paths.documents_dir);
    fs::create_directories(paths.data_dir);
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock));
    settings::install_settings_store(app, store);
  }

  // Finds the command by name among the declared settings commands, built anew with this fixture's
  // paths, and returns its answer. A command without arguments gets an empty JSON object.
  CommandAnswer run(const std::string& name, nlohmann::json payload = nlohmann::json::object()) {
    return testing::run_listed_command(command_kit::entries_of(commands::settings::declarations(), paths), name, std::move(payload), app);
  }
  fs::path store_file() const { return paths.data_dir / settings::SETTINGS_STORE_FILE; }

  // Declaration order matters from here on: paths is computed from dir, secure from backend and
  // clock, and app from fake_shell. Moving one above what it uses would read a member not yet
  // constructed.
  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  // Kept beside the SecureStore that wraps it, so a test can look at the raw stored secret under
  // its full name.
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<security::SecureStore> secure = std::make_shared<security::SecureStore>(backend, clock);
  std::shared_ptr<shell::fake::FakeShell> fake_shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake_shell};
  // Filled in the constructor body, after the directories exist; tests also use it directly to
  // prepare or inspect the record without a command.
  std::shared_ptr<settings::SettingsStore> store;
};

TEST(PublicView, MasksSetKeysOnlyAndLeavesEverythingElse) {
  AppSettings settings = settings::get_default_settings();
  settings.post_process_api_keys = {{"set", " sk-1 "}, {"empty", ""}, {"spaces", "   "}};
  settings.cloud_transcription_api_keys = {{"groq", "gsk"}};
  settings.post_process_models = {{"set", "model-a"}};
  settings.external_script_path = "/x/y.sh";
  const AppSettings view = settings::public_view(settings);
  // A key of blanks counts as unset and comes back as it was, while " sk-1 " is masked despite the
  // spaces around it.
  EXPECT_EQ(view.post_process_api_keys,
            (settings::TextMap{{"set", "__configured__"}, {"empty", ""}, {"spaces", "   "}}));
  EXPECT_EQ(view.cloud_transcription_api_keys.at("groq"), "__configured__");
  EXPECT_EQ(view.post_process_models, settings.post_process_models);
  EXPECT_EQ(view.external_script_path, settings.external_script_path);
}

TEST_F(SettingsCommandsTest, RecordAnswersAreCompactInFieldOrderAndNeverCarryKeys) {
  // The key is put into the secure store and not the record, so the answer shows that a key joined
  // in on reading is masked too.
  ASSERT_TRUE(secure->set_cloud_transcription_api_key("groq", "gsk-secret").is_ok());
  const CommandAnswer answer = run("get_app_settings");
  ASSERT_TRUE(answer.ok) << answer.error;
  // rfind with position 0 tests for a prefix. The text has no spaces and starts with
  // settings_version followed by bindings, which pins both the compact form and the field order.
  EXPECT_EQ(answer.json_text.rfind("{\"settings_version\":2,\"bindings\":{", 0), 0u) << answer.json_text.substr(0, 60);
  EXPECT_EQ(answer.json_text.find("gsk-secret"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(answer.json_text)["cloud_transcription_api_keys"]["groq"], "__configured__");

  // The mask sits in the answer itself, whatever record a caller hands it.
  AppSettings with_key = settings::get_default_settings();
  with_key.post_process_api_keys["brindlow-cloud"] = "leak";
  CommandAnswer direct;
  shell::CommandReply reply([&direct](CommandAnswer a) { direct = std::move(a); });
  settings::respond_with_settings(reply, with_key);
  EXPECT_EQ(direct.json_text.find("leak"), std::string::npos);
}

// The desktop page's tests answer its settings reads with this file: it
// must be what the core answers, or the page is tested against a record it
// never gets. BRINDLOW_WRITE_PAGE_FIXTURES=1 writes it afresh.
TEST_F(SettingsCommandsTest, ThePageTestsSettingsAreTheDefaultsAsAnswered) {
  const CommandAnswer defaults = run("get_default_settings");
  ASSERT_TRUE(defaults.ok) << defaults.error;
  const fs::path fixture = fs::path(BRINDLOW_SOURCE_DIR) / "tests/desktop/fixtures/default_settings.json";
  const auto answered = nlohmann::json::parse(defaults.json_text);
  // Writing comes before the comparison, so the run that refreshes the fixture also passes. The
  // variable's presence is what counts, not its value. Both sides are compared as parsed JSON, so
  // the fixture's indentation does not matter.
  if (std::getenv("BRINDLOW_WRITE_PAGE_FIXTURES")) testing::write_file(fixture, answered.dump(2) + "\n");
  EXPECT_EQ(nlohmann::json::parse(testing::read_file(fixture)), answered)
      << "run this test with BRINDLOW_WRITE_PAGE_FIXTURES=1 to bring " << fixture << " in step";
}

TEST_F(SettingsCommandsTest, DefaultsAreAnsweredWithoutStoringAndResetStoresThem) {
  const CommandAnswer defaults = run("get_default_settings");
  ASSERT_TRUE(defaults.ok);
  EXPECT_EQ(nlohmann::json::parse(defaults.json_text)["paste_delay_ms"], 60);
  // Asking for the defaults must not create the store file.
  EXPECT_FALSE(fs::exists(store_file()));

  // Moves the delay away from its default of 60, so that the 60 after the reset can only come from
  // the reset.
  store->update_settings([](AppSettings& s) { s.paste_delay_ms = 5; });
  ASSERT_TRUE(secure->set_cloud_transcription_api_key("groq", "gsk-secret").is_ok());
  testing::LogCapture logs;
  const CommandAnswer reset = run("reset_all_settings");
  ASSERT_TRUE(reset.ok);
  EXPECT_EQ(nlohmann::json::parse(reset.json_text)["paste_delay_ms"], 60);
  // The reset replaces the record but leaves the key in the secure store, so the provider still
  // answers as configured.
  EXPECT_EQ(nlohmann::json::parse(reset.json_text)["cloud_transcription_api_keys"]["groq"], "__configured__");
  EXPECT_TRUE(logs.contains("Settings reset to defaults"));
  EXPECT_EQ(store->get_settings().paste_delay_ms, 60u);
}

// Each bound is enforced by its own command, but an import also limits the size of the whole file.
// Filling all these lists at once shows that their sum still fits, so an export can be read back.
// Raising one bound can break this test even though its own command works.
TEST_F(SettingsCommandsTest, ARecordFilledToEveryBoundExportsAndImportsAgain) {
  namespace pp = commands::post_processing;
  // Quotes take two bytes each in JSON: the costliest texts the bounds allow.
  const auto worst = [](std::size_t bound) { return std::string(bound / 2, '"'); };
  const auto clock = std::make_shared<testing::FakeClock>();
  // The list may already hold default prompts, so the loop goes by its current size and not by a
  // count of additions. A refused addition ends the test, which keeps the loop from running
  // forever.
  while (store->get_settings().post_process_prompts.size() < pp::PROMPTS_MAX_COUNT) {
    auto added = pp::add_post_process_prompt(app, *clock, worst(pp::NAME_MAX_BYTES), worst(pp::PROMPT_MAX_BYTES));
    ASSERT_TRUE(added.is_ok()) << added.error();
  }
  // Goes through the keys 1 to 9. Whatever already sits on a key is deleted first, and that result
  // is ignored since the key may be free.
  for (std::uint8_t key = 1; key <= 9; ++key) {
    (void)pp::delete_post_process_action(app, key);
    auto added = pp::add_post_process_action(app, key, worst(pp::NAME_MAX_BYTES), worst(pp::PROMPT_MAX_BYTES),
                                             worst(pp::MODEL_NAME_MAX_BYTES), worst(pp::PROVIDER_ID_MAX_BYTES));
    ASSERT_TRUE(added.is_ok()) << added.error();
  }
  for (std::size_t i = store->get_settings().saved_processing_models.size(); i < pp::SAVED_MODELS_MAX_COUNT; ++i) {
    // The index keeps the models distinct, and the 4 bytes held back leave room for its digits
    // within the name bound.
    const std::string model = std::to_string(i) + worst(pp::MODEL_NAME_MAX_BYTES - 4);
    auto added = pp::add_saved_processing_model(app, "brindlow-cloud", model, worst(pp::NAME_MAX_BYTES));
    ASSERT_TRUE(added.is_ok()) << added.error();
  }
  for (const auto& provider : store->get_settings().post_process_providers) {
    ASSERT_TRUE(pp::change_post_process_model_setting(app, provider.id, worst(pp::MODEL_NAME_MAX_BYTES)).is_ok());
  }
  // Both word lists and the snippets, through their commands, to their
  // bounds; the words must differ for the workspace's list to keep them.
  app.manage(std::make_shared<settings::SettingsAccess>(settings::store_settings_access(store)));
  // Builds distinct words near the byte bound by leading with the index. With 64 bytes, word 12 is
  // "12" and 31 quotes, 2 + 62 = 64 bytes in JSON; word 7 is "7" and 31 quotes, 63 bytes, as half
  // a quote pair is dropped.
  auto words = [&](std::size_t count, std::size_t bytes) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      list.push_back(n + worst(bytes - n.size()));
    }
    return list;
  };
  // The counterpart of run() for the learning commands, which are declared separately. They work
  // on the same app, and so on the same store through the settings access registered above.
  const auto vocabulary = [&](const std::string& name, nlohmann::json payload) {
    return testing::run_listed_command(command_kit::entries_of(commands::learning::declarations(), AppPaths{}), name, payload, app);
  };
  const std::size_t max_words = settings::CUSTOM_WORDS_MAX_COUNT;
  const std::size_t word_bytes = settings::CUSTOM_WORD_MAX_BYTES;
  for (const char* name : {"update_custom_words", "sync_workspace_custom_words"}) {
    const CommandAnswer stored = vocabulary(name, {{"words", words(max_words, word_bytes)}});
    ASSERT_TRUE(stored.ok) << name << ": " << stored.error;
  }
  for (std::size_t i = 0; i < commands::learning::MAX_VOICE_SNIPPETS; ++i) {
    // The user's ids take 21 bytes; the trigger and the expansion share the rest.
    const std::size_t share = commands::learning::VOICE_SNIPPETS_MAX_BYTES / commands::learning::MAX_VOICE_SNIPPETS - 21;
    const std::string trigger = "t" + std::to_string(i);
    const CommandAnswer added =
        vocabulary("add_voice_snippet", {{"trigger", trigger}, {"expansion", worst(share - trigger.size())}});
    ASSERT_TRUE(added.ok) << i << ": " << added.error;
  }
  // One more of anything is refused with its bound, and nothing changes.
  const std::string before_refusals = testing::read_file(store_file());
  struct Refusal {
    const char* command;
    nlohmann::json payload;
    std::string message;
  };
  // The first list is one word over the bound, 200 + 1, with short words so that only the count
  // offends. The second has a valid word before one of 65 bytes: a single bad word refuses the
  // list, and its message cuts the word and ends it with an ellipsis, here in UTF-8 bytes.
  const Refusal refusals[] = {
      {"update_custom_words", {{"words", words(max_words + 1, 8)}}, "Too many custom words (201, max 200)"},
      {"sync_workspace_custom_words", {{"words", {"ok", std::string(65, 'w')}}},
       "Custom word 'wwwwwwwwwwwwwwwwwwwwwwww\xE2\x80\xA6' exceeds the 64 byte limit"},
      {"add_voice_snippet", {{"trigger", "one more"}, {"expansion", "x"}}, "Too many voice snippets (max 100)"},
  };
  for (const Refusal& r : refusals) {
    const CommandAnswer refused = vocabulary(r.command, r.payload);
    EXPECT_FALSE(refused.ok) << r.command;
    EXPECT_EQ(refused.error, r.message);
  }
  // Comparing the bytes of the file also catches a refused command that wrote part of its change.
  EXPECT_EQ(testing::read_file(store_file()), before_refusals);

  const fs::path target = paths.documents_dir / "full.json";
  const CommandAnswer exported = run("export_settings", {{"path", target.string()}});
  ASSERT_TRUE(exported.ok) << exported.error;
  // This is the step the size limit applies to; on failure the message adds the file size, which
  // tells how far the lists have outgrown it.
  const CommandAnswer imported = run("import_settings", {{"path", target.string()}});
  ASSERT_TRUE(imported.ok) << imported.error << " (export of " << fs::file_size(target) << " bytes)";
  const AppSettings back = store->get_settings();
  EXPECT_EQ(back.post_process_prompts.size(), pp::PROMPTS_MAX_COUNT);
  EXPECT_EQ(back.custom_words.size(), max_words);
  EXPECT_EQ(back.workspace_custom_words.size(), max_words);
  EXPECT_EQ(back.voice_snippets.size(), commands::learning::MAX_VOICE_SNIPPETS);
}

TEST_F(SettingsCommandsTest, AnExportOntoTheApplicationsOwnFilesIsRefused) {
  // Storing a changed value first makes sure the store file exists and differs from the defaults.
  store->update_settings([](AppSettings& s) { s.audio_feedback_volume = 0.3f; });
  const std::string stored = testing::read_file(store_file());
  for (const fs::path& file : {store_file(), paths.data_dir / "dictionary.json"}) {
    SCOPED_TRACE(file.string());
    // The store file exists by now, but the dictionary may not. It is created so that there is
    // content the refused export could have replaced.
    if (!fs::exists(file)) testing::write_file(file, "[]");
    const std::string before = testing::read_file(file);
    const CommandAnswer answer = run("export_settings", {{"path", file.string()}});
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "Path for settings export must not replace one of the application's own files");
    EXPECT_EQ(testing::read_file(file), before);
  }
  EXPECT_EQ(testing::read_file(store_file()), stored);
  EXPECT_FLOAT_EQ(store->get_settings().audio_feedback_volume, 0.3f);
}

TEST_F(SettingsCommandsTest, ExportWritesThePrettyCopyWithoutKeysOrScript) {
  store->update_settings([](AppSettings& s) {
    s.audio_feedback_volume = 0.8f;
    // The literal is split because "e" is a hex digit: written as one, the escape would run on
    // into "esc".
    s.custom_words = {"\x1b" "esc", "café"};
    s.saved_processing_models.clear();
  });
  ASSERT_TRUE(secure->set_cloud_transcription_api_key("groq", "gsk-secret").is_ok());
  const fs::path target = paths.documents_dir / "out.json";
  testing::LogCapture logs;
  // The blanks around the path are trimmed before use; the log line below names the path without
  // them.
  const CommandAnswer answer = run("export_settings", {{"path", "  " + target.string() + " "}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.json_text, "null");
  EXPECT_TRUE(logs.contains("Settings exported to " + target.string()));

  const std::string text = testing::read_file(target);
  // The search starts at 2 to pass the line break after the opening brace, so it finds the end of
  // the second line and the comparison covers exactly the first two lines.
  EXPECT_EQ(text.substr(0, text.find('\n', 2) + 1), "{\n  \"settings_version\": 2,\n");
  EXPECT_EQ(text.back(), '}');
  // The value is a float. Widened to double it would print as 0.800000011920929, so this holds the
  // shortest form that reads back to the same float.
  EXPECT_NE(text.find("\"audio_feedback_volume\": 0.8,"), std::string::npos);
  // Control characters are escaped, while the accented letter below stays as plain UTF-8.
  EXPECT_NE(text.find("\"\\u001besc\""), std::string::npos);
  EXPECT_NE(text.find("\"café\""), std::string::npos);
  EXPECT_NE(text.find("\"saved_processing_models\": [],"), std::string::npos);
  EXPECT_EQ(text.find("gsk-secret"), std::string::npos);
  const auto parsed = nlohmann::json::parse(text);
  EXPECT_TRUE(parsed["external_script_path"].is_null());
  // An export blanks the key instead of masking it: "__configured__" belongs to answers, and in a
  // file it could be mistaken for a key.
  EXPECT_EQ(parsed["cloud_transcription_api_keys"]["groq"], "");

  // Python's json module parses the export and writes it again with an indent of 2 and unescaped
  // UTF-8. Exit code 0 means the two texts are identical, so layout, escapes and numbers are all
  // checked at once.
  const std::string script =
      "import json, sys\n"
      "x = open(sys.argv[1], encoding='utf-8').read()\n"
      "sys.exit(0 if json.dumps(json.loads(x), indent=2, ensure_ascii=False) == x else 1)\n";
  const auto python = testing::run_process({"/usr/bin/python3", "-c", script, target.string()});
  EXPECT_EQ(python.exit_code, 0) << python.err;
}

TEST_F(SettingsCommandsTest, ImportDropsKeysAndStoresTheNormalisedRecord) {
  ASSERT_TRUE(secure->set_cloud_transcription_api_key("groq", "gsk-secret").is_ok());
  // Starts from the full defaults because an import refuses a record that lacks required fields,
  // such as bindings.
  nlohmann::json file = nlohmann::json::parse(json::to_compact(settings::get_default_settings()));
  file.erase("settings_version");
  file["cloud_transcription_api_keys"] = {{"groq", "from-file"}};
  // An unknown field must be skipped and not fail the import.
  file["not_a_field"] = {1, 2, 3};
  file["paste_delay_ms"] = 250;
  const fs::path source = paths.documents_dir / "in.json";
  testing::write_file(source, file.dump(2));
  testing::LogCapture logs;
  const CommandAnswer answer = run("import_settings", {{"path", source.string()}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.json_text, "null");
  EXPECT_TRUE(logs.contains("Settings imported from " + source.string()));

  const AppSettings stored = store->get_settings();
  EXPECT_EQ(stored.paste_delay_ms, 250u);
  // The version was removed from the file above. A missing version is read as 0 and stored so, not
  // raised to the 2 of the defaults.
  EXPECT_EQ(stored.settings_version, 0u);
  EXPECT_EQ(stored.cloud_transcription_api_keys.at("groq"), "gsk-secret") << "the secure store's key, not the file's";
  // Looks below the wrapper at the secret itself: the file's key must not have replaced it there
  // either.
  EXPECT_EQ(backend->stored("settings.cloud_transcription_api_key.groq"), "gsk-secret");
  EXPECT_EQ(nlohmann::json::parse(run("get_app_settings").json_text)["cloud_transcription_api_keys"]["groq"],
            "__configured__");
}

TEST_F(SettingsCommandsTest, ImportErrorsStoreNothing) {
  // A delay of 7 differs from the default 60, so an import that wrongly stored a default record
  // would show in the final comparison.
  store->update_settings([](AppSettings& s) { s.paste_delay_ms = 7; });
  const std::string before = testing::read_file(store_file());
  const fs::path docs = paths.documents_dir;
  fs::create_directories(dir.path() / "elsewhere");
  testing::write_file(dir.path() / "elsewhere" / "x.json", "{}");
  fs::create_symlink(dir.path() / "elsewhere" / "x.json", docs / "link.json");
  // One byte over the limit, 262144 + 1. The content is all blanks, so the expected size message
  // also shows that the size is judged before the parser would complain.
  testing::write_file(docs / "big.json", std::string(security::MAX_USER_JSON_BYTES + 1, ' '));
  fs::create_directories(docs / "folder.json");
  ASSERT_EQ(::mkfifo((docs / "pipe.json").c_str(), 0600), 0);
  nlohmann::json huge_volume = nlohmann::json::parse(json::to_compact(settings::get_default_settings()));
  // 1e39 is a valid JSON number and fits a double, but lies beyond the largest float, about
  // 3.4e38.
  huge_volume["audio_feedback_volume"] = 1e39;

  struct Case {
    std::string path;
    std::string content;  // written to `path` when not empty
    std::string message;  // the answer starts with it
  };
  // The expected messages also fix the order of the checks: "in.JSON" is never created, yet its
  // extension is reported and not its absence. In the latin1 case the lone byte E9 is not valid
  // UTF-8, so reading fails before parsing.
  const std::vector<Case> cases = {
      {"   ", "", "Missing path for settings import"},
      {"relative/in.json", "", "Path for settings import must be absolute"},
      {(docs / "in.JSON").string(), "", "Path for settings import must point to a .json file"},
      {(docs / "absent.json").string(), "", "Failed to resolve path for settings import '" + (docs / "absent.json").string() + "': "},
      {(dir.path() / "elsewhere" / "x.json").string(), "",
       "Path for settings import must stay inside app data, config, Downloads, Documents, or Desktop"},
      {(docs / "link.json").string(), "", "Path for settings import must not be a symbolic link"},
      {(docs / "folder.json").string(), "", "Path for settings import must point to a file"},
      {(docs / "pipe.json").string(), "", "Path for settings import must point to a file"},
      {(docs / "huge-volume.json").string(), huge_volume.dump(),
       "Invalid settings file: invalid value: floating point `1e+39`, expected f32 at line 1 column "},
      {(docs / "big.json").string(), "", "JSON file for settings import exceeds the 262144 byte limit"},
      {(docs / "latin1.json").string(), "{\"a\": \"\xe9\"}", "Failed to read file: "},
      {(docs / "empty-object.json").string(), "{}",
       "Invalid settings file: missing field `bindings` at line 1 column 2"},
      {(docs / "twice.json").string(), "{\"debug_mode\": true, \"debug_mode\": false}",
       "Invalid settings file: duplicate field `debug_mode`"},
      {(docs / "blank.json").string(), " \n", "Invalid settings file: EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Cases with empty content use what was set up above or a path that must stay absent. Writing
    // there would go through the link or wait on the FIFO.
    if (!c.content.empty()) testing::write_file(c.path, c.content);
    const CommandAnswer answer = run("import_settings", {{"path", c.path}});
    ASSERT_FALSE(answer.ok);
    // Compared as a prefix, since some messages go on with the system's error text or a column
    // number.
    EXPECT_EQ(answer.error.rfind(c.message, 0), 0u) << answer.error;
  }
  const std::string valid = json::to_compact(settings::get_default_settings());
  // Two complete records in one file: the first parses, and the rest must be refused instead of
  // ignored.
  testing::write_file(docs / "two.json", valid + " " + valid);
  const CommandAnswer trailing = run("import_settings", {{"path", (docs / "two.json").string()}});
  EXPECT_NE(trailing.error.find("trailing characters"), std::string::npos) << trailing.error;
  EXPECT_EQ(testing::read_file(store_file()), before);
}

// A FIFO at the path (put there after the path check, or named by the user)
// must neither block the main thread nor be written into.
TEST_F(SettingsCommandsTest, FifosAreRefusedWithoutWaiting) {
  const fs::path pipe = paths.documents_dir / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Runs the call on another thread and gives it five seconds, so a blocked open becomes a test
  // failure and not a hang.
  auto within_seconds = [&](auto call) {
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return running.get();
    // Free the blocked call so the test can end.
    const int other = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    // On Linux a FIFO opened for reading and writing counts as both ends, so an open blocked on
    // either side can return. The pause lets that happen before the descriptor is closed, after
    // which a blocked reader sees the end of the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (other >= 0) ::close(other);
    // The call refers to locals of the test by reference, so it has to finish before this returns.
    running.wait();
    ADD_FAILURE() << "blocked on the FIFO";
    return Result<std::string>(err("blocked"));
  };
  const auto read = within_seconds([&] { return security::read_user_json_file(pipe, "settings import"); });
  ASSERT_TRUE(read.is_err());
  EXPECT_EQ(read.error(), "Failed to read file: not a regular file");

  // A non-blocking open for writing fails at once when a FIFO has no reader, so the expected error
  // starts with the general write message and ends in the system's text.
  const auto exported = within_seconds([&]() -> Result<std::string> {
    auto r = commands::export_settings(*store, paths, pipe.string());
    if (r.is_err()) return err(r.error());
    return std::string("exported");
  });
  ASSERT_TRUE(exported.is_err()) << "no reader";
  EXPECT_EQ(exported.error().rfind("Failed to write file: ", 0), 0u) << exported.error();

  // With a reader waiting, the open succeeds and the descriptor check refuses.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  // Opening the read end without blocking succeeds even with no writer, and it then lets the
  // writer's open succeed below.
  ASSERT_GE(reader, 0);
  const auto written = within_seconds([&]() -> Result<std::string> {
    auto r = security::write_user_json_file(pipe, "{}");
    if (r.is_err()) return err(r.error());
    return std::string("written");
  });
  char byte = 0;
  // With nothing written, read gives 0 when no writer is left or -1 when one is still open; a 1
  // would mean a byte got through. It is read and the descriptor closed before the assertions,
  // which may leave the test early.
  const ssize_t got = ::read(reader, &byte, 1);
  ::close(reader);
  ASSERT_TRUE(written.is_err());
  EXPECT_EQ(written.error(), "Failed to write file: not a regular file");
  EXPECT_LE(got, 0) << "nothing was written into the FIFO";
}

}  // namespace
}  // namespace brindlow::app
