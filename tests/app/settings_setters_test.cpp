// The settings setters through the dispatcher, on a real SettingsStore in a
// temporary data folder with an in-memory secret store.
#include "commands/post_processing/commands.h"
#include "commands/settings/commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/json/enumeration.h"
#include "commands/settings/setters.h"
#include "os/fake/fake_autostart.h"
#include "os/linux/xdg_autostart.h"
#include "command_kit/command_declaration.h"
#include "startup/launch_state.h"
#include "os/fake/memory_secret_store.h"
#include "security/external_script.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"
#include "tray/tray.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using settings::AppSettings;
using namespace commands::settings;
using shell::CommandAnswer;

// Reads the file in binary, so two results compare byte for byte. A file that cannot be opened
// gives an empty string rather than an error, and stored_json() then throws when it parses that.
std::string setter_file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each test gets a fresh data folder, keyring and shell. Tests act through `dispatcher` or
// straight on `store`, then look at the result from outside: the store file on disk, the secrets
// in `backend`, the events in `fake` and the lines in `logs`. The order of the members matters:
// later ones are built from earlier ones and destroyed before them, so the dispatcher goes before
// the runtime and the app, and the temporary folder goes last.
class SettingsSetters : public ::testing::Test {
 protected:
  // The members, the dispatcher included, are already built when this body runs, so the store is
  // installed in the app after the dispatcher exists but before any command is called. Writing the
  // settings back once puts a store file on disk for the tests to start from.
  SettingsSetters() {
    fs::create_directories(paths.data_dir);
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock));
    settings::install_settings_store(app, store);
    store->write_settings(store->get_settings());
  }

  // Sends one command and returns its answer. The reply writes into the local `answer` by
  // reference, so it has to come before this method returns. It does while no AsyncRuntime is
  // managed by the app, as the setters then run on the calling thread. A test that manages one
  // needs its own way of sending, with answers that outlive the call.
  CommandAnswer call(const std::string& name, nlohmann::json payload, const std::string& window = "main") {
    CommandAnswer answer;
    shell::CommandCall c;
    c.name = name;
    c.payload = std::move(payload);
    c.window_label = window;
    c.reply = shell::CommandReply([&answer](CommandAnswer a) { answer = std::move(a); });
    EXPECT_TRUE(dispatcher.invoke_handler(std::move(c))) << name;
    return answer;
  }
  // A setter that succeeds has nothing to return, which reaches the page as the JSON text "null".
  // The error goes into the failure message, so a refused call says why.
  void expect_null(const CommandAnswer& answer) {
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.json_text, "null");
  }
  // Collects the warnings logged under the shortcut target since the fixture was built. Nothing
  // clears them between calls, so a caller compares the count before and after its own call.
  std::vector<std::string> shortcut_warnings() const {
    std::vector<std::string> out;
    for (const auto& r : logs.records()) {
      if (r.target == "brindlow_app_lib::shortcut" && r.level == logging::Level::Warn) out.push_back(r.message);
    }
    return out;
  }
  // Gives the payloads of the "settings-changed" events since the last clear_emitted(), oldest
  // first. Dumping and parsing again turns each into a plain nlohmann::json, whose object keys are
  // sorted, so the order in which the sender set the keys does not matter.
  std::vector<nlohmann::json> settings_changed() const {
    std::vector<nlohmann::json> out;
    for (const auto& e : fake->emitted()) {
      if (e.name == "settings-changed") out.push_back(nlohmann::json::parse(e.payload.dump()));
    }
    return out;
  }
  fs::path store_file() const { return paths.data_dir / settings::SETTINGS_STORE_FILE; }
  // Reads the file again on every call, so an expectation on it tells what was saved and not
  // merely what the store holds in memory.
  nlohmann::json stored_json() const { return nlohmann::json::parse(setter_file_bytes(store_file()))["settings"]; }

  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  // The bare secret store beneath `secure`. Tests look here to see which secrets were really kept,
  // and hold or fail its writes to play a slow or refusing keyring.
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<security::SecureStore> secure = std::make_shared<security::SecureStore>(backend, clock);
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<settings::SettingsStore> store;
  // The dispatcher keeps a pointer to this, so it must be declared first. It is not managed by the
  // app unless a test does so, which is what keeps call() synchronous.
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  // The settings' setters and the post-processing ones, which share their lane.
  static std::vector<command_kit::CommandDeclaration> setter_declarations() {
    auto all = commands::settings::declarations();
    for (auto& declaration : commands::post_processing::declarations()) all.push_back(std::move(declaration));
    return all;
  }
  command_kit::CommandDispatcher dispatcher{app, &runtime, command_kit::entries_of(setter_declarations(), paths)};
  testing::LogCapture logs;
};

// An unknown text is no error for these commands: the call succeeds, the default is stored and one
// warning names the text as it was sent. Matching minds case and blanks. "enter " ends up as
// "enter" only because that is the default, as its warning shows, and not because the blank was
// trimmed.
TEST_F(SettingsSetters, EnumeratedTextsMatchExactlyOrStoreTheDefaultWithAWarning) {
  struct Case {
    const char* command;
    const char* key;
    const char* sent;
    const char* stored_field;
    const char* stored;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"change_sound_theme_setting", "theme", "pop", "sound_theme", "pop", nullptr},
      {"change_sound_theme_setting", "theme", "Pop", "sound_theme", "marimba",
       "Invalid sound theme 'Pop', defaulting to marimba"},
      {"change_overlay_position_setting", "position", "top", "overlay_position", "top", nullptr},
      {"change_overlay_position_setting", "position", " top", "overlay_position", "bottom",
       "Invalid overlay position ' top', defaulting to bottom"},
      {"change_paste_method_setting", "method", "shift_insert", "paste_method", "shift_insert", nullptr},
      {"change_paste_method_setting", "method", "CtrlV", "paste_method", "ctrl_v",
       "Invalid paste method 'CtrlV', defaulting to ctrl_v"},
      {"change_typing_tool_setting", "tool", "xdotool", "typing_tool", "xdotool", nullptr},
      {"change_typing_tool_setting", "tool", "", "typing_tool", "auto", "Invalid typing tool '', defaulting to auto"},
      {"change_clipboard_handling_setting", "handling", "copy_to_clipboard", "clipboard_handling", "copy_to_clipboard",
       nullptr},
      {"change_clipboard_handling_setting", "handling", "copy", "clipboard_handling", "dont_modify",
       "Invalid clipboard handling 'copy', defaulting to dont_modify"},
      {"change_auto_submit_key_setting", "key", "cmd_enter", "auto_submit_key", "cmd_enter", nullptr},
      {"change_auto_submit_key_setting", "key", "enter ", "auto_submit_key", "enter",
       "Invalid auto submit key 'enter ', defaulting to enter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " <- '" + c.sent + "'");
    // The log grows over the whole table, so only the difference counts. "pop" leaves the count at
    // 0, "Pop" takes it to 1, and the accepted "top" after it must leave it at 1.
    const std::size_t before = shortcut_warnings().size();
    expect_null(call(c.command, {{c.key, c.sent}}));
    EXPECT_EQ(stored_json()[c.stored_field], c.stored);
    const auto warnings = shortcut_warnings();
    if (c.warning) {
      // Asserted rather than expected, since back() on an empty list would be undefined.
      ASSERT_EQ(warnings.size(), before + 1);
      EXPECT_EQ(warnings.back(), c.warning);
    } else {
      EXPECT_EQ(warnings.size(), before);
    }
  }
}

TEST_F(SettingsSetters, ChangesWaitingOnTheKeyringLeaveTheCallerAndLandInCallOrder) {
  // The runtime the application registers: the setters leave the caller's
  // thread, which stands for the main thread here.
  app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
  // Guards `answers`, which the replies fill from another thread while the test reads it.
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<std::string> answers;
  // Unlike call(), this returns without waiting for the answer. `label` is captured by copy
  // because it is gone by the time the reply runs, while the mutex, the condition and the list
  // live in the test body. An error is appended to the label, so a refused call cannot pass for an
  // answered one in the final comparison.
  auto send = [&](const std::string& name, bool enabled) {
    shell::CommandCall c;
    c.name = name;
    c.payload = nlohmann::json{{"enabled", enabled}};
    c.window_label = "main";
    const std::string label = name + (enabled ? " on" : " off");
    c.reply = shell::CommandReply([&, label](CommandAnswer a) {
      std::lock_guard lock(mutex);
      answers.push_back(label + (a.ok ? "" : ": " + a.error));
      answered.notify_all();
    });
    return dispatcher.invoke_handler(std::move(c));
  };
  using Op = os::MemorySecretStore::Op;
  // Saving the settings also writes to the secret store, so holding writes there stops the first
  // change halfway until release().
  backend->hold(Op::Write);
  ASSERT_TRUE(send("change_debug_mode_setting", true));
  // Waits until the first change is stuck in its write before sending more. Without this the other
  // three might be sent before any work had begun, and the test would not show them waiting behind
  // a change in progress.
  ASSERT_TRUE(backend->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(20)))
      << "the change never reached the keyring";
  ASSERT_TRUE(send("change_ptt_setting", true));
  ASSERT_TRUE(send("change_debug_mode_setting", false));
  ASSERT_TRUE(send("change_ptt_setting", false));
  {
    // With the write still held no change can have finished, so an answer here would have been
    // given too early. The lock is needed because a reply could come in at this very moment.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(answers.empty()) << "the caller waited for the keyring";
  }
  backend->release(Op::Write);
  {
    std::unique_lock lock(mutex);
    // The predicate is checked under the lock before and after each wake-up, so a reply that came
    // before the wait began is not missed. Once four answers are in, no reply is left to touch the
    // list, and it can be read below without the lock.
    ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(20), [&] { return answers.size() == 4; }));
  }
  // The calls alternate between two commands, so this order holds only if both wait in the same
  // queue. One queue for each command could let the two settings overtake each other.
  EXPECT_EQ(answers, (std::vector<std::string>{"change_debug_mode_setting on", "change_ptt_setting on",
                                                "change_debug_mode_setting off", "change_ptt_setting off"}));
  // Four changes give two events, since push-to-talk is stored without announcing itself.
  EXPECT_EQ(settings_changed(), (std::vector<nlohmann::json>{{{"setting", "debug_mode"}, {"value", true}},
                                                             {{"setting", "debug_mode"}, {"value", false}}}));
  EXPECT_EQ(stored_json()["debug_mode"], false) << "the later change stands";
  EXPECT_EQ(stored_json()["push_to_talk"], false);
}

TEST_F(SettingsSetters, LanguageModelAndSwitchRowsStoreWhatTheyPromise) {
  struct Case {
    const char* command;
    nlohmann::json payload;
    const char* field;
    nlohmann::json stored;
  };
  // The rows show how differently texts are treated. The spoken language is trimmed, lowercased
  // and cut at the region, so "  FR-CA  " becomes "fr", while "de" falls back to "en" and an empty
  // text to "auto". The model name loses its surrounding blanks, the no-break space included. The
  // app language is kept exactly as sent, and a volume of -1 is stored without being clamped.
  const Case cases[] = {
      {"change_selected_language_setting", {{"language", "  FR-CA  "}}, "selected_language", "fr"},
      {"change_selected_language_setting", {{"language", "de"}}, "selected_language", "en"},
      {"change_selected_language_setting", {{"language", ""}}, "selected_language", "auto"},
      {"change_groq_transcription_model_setting", {{"model", "\u00a0 whisper-large-v3\t"}}, "groq_transcription_model",
       "whisper-large-v3"},
      {"change_audio_feedback_volume_setting", {{"volume", 3}}, "audio_feedback_volume", 3.0},
      {"change_audio_feedback_volume_setting", {{"volume", -1}}, "audio_feedback_volume", -1.0},
      {"change_word_correction_threshold_setting", {{"threshold", 7.25}}, "word_correction_threshold", 7.25},
      {"change_transcription_engine_mode_setting", {{"mode", "local"}}, "transcription_engine_mode", "local"},
      {"change_app_language_setting", {{"language", " Fr_x "}}, "app_language", " Fr_x "},
      {"change_ptt_setting", {{"enabled", true}}, "push_to_talk", true},
      {"change_audio_feedback_setting", {{"enabled", true}}, "audio_feedback", true},
      {"change_translate_to_english_setting", {{"enabled", true}}, "translate_to_english", true},
      {"change_save_audio_recordings_setting", {{"enabled", true}}, "save_audio_recordings", true},
      {"change_auto_submit_setting", {{"enabled", true}}, "auto_submit", true},
      {"change_experimental_enabled_setting", {{"enabled", true}}, "experimental_enabled", true},
      {"change_mute_while_recording_setting", {{"enabled", true}}, "mute_while_recording", true},
      {"change_append_trailing_space_setting", {{"enabled", true}}, "append_trailing_space", true},
      {"change_wake_word_enabled_setting", {{"enabled", true}}, "wake_word_enabled", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    // All rows run on the same store, one after another, so a row checks only its own field and
    // the last row for a field decides what stays there.
    expect_null(call(c.command, c.payload));
    EXPECT_EQ(stored_json()[c.field], c.stored);
  }
  EXPECT_EQ(store->get_settings().audio_feedback_volume, -1.0f);
}

TEST_F(SettingsSetters, RefusalsLeaveTheStoreFileByteIdentical) {
  // Stores a model other than the one the refusals will send, so a refused change that emptied or
  // replaced it would show at the end.
  call("change_groq_transcription_model_setting", {{"model", "distil"}});
  struct Case {
    const char* command;
    nlohmann::json payload;
    std::string message;
  };
  // An empty message means that only the start of the error is checked. The threshold -1e-300
  // would round to -0 in 32 bits and no longer be below zero, so it has to be judged before any
  // narrowing. Mode "Local" is refused outright, unlike the enumerated texts above, which fall
  // back to a default.
  const Case cases[] = {
      {"change_groq_transcription_model_setting", {{"model", "   "}}, GROQ_MODEL_EMPTY_MESSAGE},
      {"change_word_correction_threshold_setting", {{"threshold", -0.5}}, WORD_CORRECTION_THRESHOLD_RANGE_MESSAGE},
      {"change_word_correction_threshold_setting", nlohmann::json::parse(R"({"threshold": -1e-300})"),
       WORD_CORRECTION_THRESHOLD_RANGE_MESSAGE},
      // Narrowed to 32 bits this is infinite, which the record cannot hold.
      {"change_audio_feedback_volume_setting",
       nlohmann::json::parse(R"({"volume": 1e39})"),
       "invalid args `volume` for command `change_audio_feedback_volume_setting`: invalid value: floating point "
       "`1e+39`, expected a finite f32"},
      {"change_audio_feedback_volume_setting", {{"volume", "1"}}, ""},
      {"change_adaptive_vocabulary_enabled_setting", {{"enabled", "true"}}, ""},
      {"change_transcription_engine_mode_setting", {{"mode", "Local"}}, ""},
      {"change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", "gsk"}},
       command_kit::SECURE_SETTINGS_WINDOW_MESSAGE},
      {"change_post_process_api_key_setting", {{"providerId", "brindlow-cloud"}, {"apiKey", "k"}},
       command_kit::SECURE_SETTINGS_WINDOW_MESSAGE},
  };
  const std::string before = setter_file_bytes(store_file());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.payload.dump());
    // The two API key rows are well formed and are refused for the window they come from, so they
    // are sent from "overlay". The other rows come from "main", where their payload is the only
    // thing to refuse.
    const bool from_overlay = c.message == command_kit::SECURE_SETTINGS_WINDOW_MESSAGE;
    const CommandAnswer answer = call(c.command, c.payload, from_overlay ? "overlay" : "main");
    EXPECT_FALSE(answer.ok);
    const std::string text = answer.error;
    if (c.message.empty()) {
      EXPECT_EQ(text.rfind("invalid args `", 0), 0u) << text;
    } else {
      EXPECT_EQ(text, c.message);
    }
    EXPECT_EQ(setter_file_bytes(store_file()), before);
  }
  EXPECT_EQ(store->get_settings().groq_transcription_model, "distil");
  // The store file holds only an empty entry for a key, so comparing its bytes could not show a
  // key that got through. The secret store has to be asked as well.
  EXPECT_FALSE(backend->stored("settings.cloud_transcription_api_key.groq"));
}

TEST_F(SettingsSetters, AdaptiveSwitchesStoreOffWhateverTheySay) {
  // Turns both switches on directly in the store, past the setters. Off afterwards is then the
  // work of the commands and not a value that was there from the start.
  store->update_settings([](AppSettings& s) { s.adaptive_vocabulary_enabled = s.adaptive_voice_profile_enabled = true; });
  expect_null(call("change_adaptive_vocabulary_enabled_setting", {{"enabled", true}}));
  expect_null(call("change_adaptive_voice_profile_enabled_setting", {{"enabled", true}}));
  const AppSettings s = store->get_settings();
  EXPECT_FALSE(s.adaptive_vocabulary_enabled);
  EXPECT_FALSE(s.adaptive_voice_profile_enabled);
}

TEST_F(SettingsSetters, CloudKeyGoesToTheSecretStoreAndTheRecordKeepsAnEmptyEntry) {
  const std::string account = "settings.cloud_transcription_api_key.groq";
  auto text_of = [](const CommandAnswer& a) { return a.error; };
  // The provider is looked up by its exact id: "Groq" is as unknown as "openai", though "groq" is
  // accepted below.
  EXPECT_EQ(text_of(call("change_cloud_transcription_api_key_setting", {{"providerId", "openai"}, {"apiKey", "k"}})),
            "Cloud transcription provider 'openai' not found");
  EXPECT_EQ(text_of(call("change_cloud_transcription_api_key_setting", {{"providerId", "Groq"}, {"apiKey", "k"}})),
            "Cloud transcription provider 'Groq' not found");

  // The key is kept as typed, blanks included. It lives in the secret store and in the settings in
  // memory, while the file gets an empty text under "groq".
  expect_null(call("change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", " gsk-1 "}}));
  EXPECT_EQ(backend->stored(account), " gsk-1 ");
  EXPECT_EQ(stored_json()["cloud_transcription_api_keys"], (nlohmann::json{{"groq", ""}}));
  EXPECT_EQ(store->get_settings().cloud_transcription_api_keys.at("groq"), " gsk-1 ");

  // A key of nothing but blanks counts as none: the secret is removed, yet the provider's empty
  // entry stays in the file.
  expect_null(call("change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", " \t "}}));
  EXPECT_FALSE(backend->stored(account));
  EXPECT_EQ(stored_json()["cloud_transcription_api_keys"], (nlohmann::json{{"groq", ""}}));

  // A secret store that refuses the key leaves the record unwritten.
  const std::string before = setter_file_bytes(store_file());
  // Makes the next secret write fail. The keyring's own words must reach the caller, and the file
  // must keep the bytes it had.
  backend->fail(os::MemorySecretStore::Op::Write, os::SecretStatus{os::SecretStatusKind::Failure, "locked"});
  const CommandAnswer refused =
      call("change_cloud_transcription_api_key_setting", {{"providerId", "groq"}, {"apiKey", "gsk-2"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(text_of(refused).find("locked"), std::string::npos) << refused.error;
  EXPECT_EQ(setter_file_bytes(store_file()), before);
  backend->clear_failures();
}

TEST_F(SettingsSetters, ExternalScriptPathAndItsAuthorisationChangeTogether) {
  const std::string account = security::EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT;
  const fs::path folder = paths.data_dir / security::EXTERNAL_SCRIPTS_DIR_NAME;
  fs::create_directories(folder);
  // Sets the mode outright instead of adding to it, so the outcome does not depend on the umask of
  // whoever runs the tests.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path script = folder / "paste.sh";
  std::ofstream(script) << "#!/bin/sh\n";
  fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
  // The temporary folder may itself be reached through a symbolic link, so the expected path is
  // resolved too before it is compared with the stored one.
  const std::string canonical = fs::canonical(script).string();

  // Typed with blanks and a detour through "..": the canonical path is kept.
  expect_null(call("change_external_script_path_setting",
                   {{"path", "  " + (folder / ".." / security::EXTERNAL_SCRIPTS_DIR_NAME / "paste.sh").string() + " "}}));
  EXPECT_EQ(stored_json()["external_script_path"], canonical);
  // The secret is derived from the canonical path, so it must match the path stored beside it. A
  // secret made from the text as typed would differ.
  EXPECT_EQ(backend->stored(account), *security::external_script_authorization(canonical));

  // A path that fails the check changes neither the path nor the secret.
  const fs::path outside = dir.path() / "elsewhere.sh";
  std::ofstream(outside) << "#!/bin/sh\n";
  // The same mode as the accepted script has, so what sets this one apart is where it lies.
  fs::permissions(outside, fs::perms::owner_all, fs::perm_options::replace);
  // The message is taken from the validator itself, so the test checks that the command passes it
  // on unchanged without fixing its wording here.
  const std::string expected_error = security::validate_external_script_path(paths, outside.string()).error();
  const CommandAnswer refused = call("change_external_script_path_setting", {{"path", outside.string()}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, expected_error);
  EXPECT_EQ(stored_json()["external_script_path"], canonical);
  EXPECT_EQ(backend->stored(account), *security::external_script_authorization(canonical));

  // Absent, null and blank all clear both.
  for (const nlohmann::json& payload : {nlohmann::json::object(), nlohmann::json{{"path", nullptr}},
                                        nlohmann::json{{"path", "   "}}}) {
    SCOPED_TRACE(payload.dump());
    // Both halves are set again for every payload, or the second and third rounds would find them
    // already cleared and prove nothing. The secret is an arbitrary "x": clearing does not ask
    // whether it matches the path.
    ASSERT_TRUE(secure->set_secret_value(account, "x").is_ok());
    store->update_settings([&](AppSettings& s) { s.external_script_path = canonical; });
    expect_null(call("change_external_script_path_setting", payload));
    EXPECT_TRUE(stored_json()["external_script_path"].is_null());
    EXPECT_FALSE(backend->stored(account));
  }
}

TEST_F(SettingsSetters, FourSwitchesAnnounceTheirChangeAfterTheWrite) {
  struct Case {
    const char* command;
    const char* setting;
  };
  const Case cases[] = {{"change_start_hidden_setting", "start_hidden"},
                        {"change_debug_mode_setting", "debug_mode"},
                        {"change_update_checks_setting", "update_checks_enabled"},
                        {"change_autostart_setting", "autostart_enabled"}};
  for (const auto& c : cases) {
    for (bool value : {true, false}) {
      SCOPED_TRACE(std::string(c.command) + (value ? " true" : " false"));
      // Drops the events of the previous round, so the single event expected below belongs to this
      // call.
      fake->clear_emitted();
      expect_null(call(c.command, {{"enabled", value}}));
      EXPECT_EQ(stored_json()[c.setting], value);
      const auto events = settings_changed();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].dump(), nlohmann::json({{"setting", c.setting}, {"value", value}}).dump());
    }
  }
  fake->clear_emitted();
  // The counterpart to the table: a successful change of another switch sends no event.
  call("change_ptt_setting", {{"enabled", true}});
  EXPECT_TRUE(settings_changed().empty());
}

TEST_F(SettingsSetters, AutostartFollowsTheSwitchAndAFailureIsAnsweredAndStoresNothing) {
  const fs::path autostart_dir = dir.path() / "config" / "autostart";
  // The real XDG implementation, pointed at a folder inside the temporary one, so the login items
  // of whoever runs the test stay untouched.
  auto login_item = std::make_shared<os::XdgAutostart>(autostart_dir, "/usr/bin/brindlow", std::vector<std::string>{});
  // Registered under the interface type, not the concrete one, because the app finds managed
  // objects by type.
  app.manage<os::Autostart>(login_item);
  expect_null(call("change_autostart_setting", {{"enabled", true}}));
  EXPECT_TRUE(fs::exists(login_item->entry_path()));
  expect_null(call("change_autostart_setting", {{"enabled", false}}));
  EXPECT_FALSE(fs::exists(login_item->entry_path()));

  // Turning off what is already off is no failure.
  expect_null(call("change_autostart_setting", {{"enabled", false}}));

  // The folder cannot be made: the switch stays off and the caller is told.
  fs::remove_all(autostart_dir);
  // A plain file where the folder should be makes creating the entry fail even for root, whom a
  // missing permission would not stop.
  std::ofstream(autostart_dir) << "not a folder";
  fake->clear_emitted();
  const auto refused = call("change_autostart_setting", {{"enabled", true}});
  ASSERT_FALSE(refused.ok);
  // Only the start is compared, because the rest is the reason given by the system.
  EXPECT_EQ(refused.error.rfind("Could not turn on starting at login: ", 0), 0u) << refused.error;
  EXPECT_FALSE(store->get_settings().autostart_enabled);
  EXPECT_TRUE(settings_changed().empty());
}

// The switch reaches the login item only through the os interface: a desktop
// whose login item refuses keeps the switch where it was and says why.
TEST_F(SettingsSetters, TheLoginItemIsReachedThroughItsInterface) {
  auto login_item = std::make_shared<os::FakeAutostart>();
  app.manage<os::Autostart>(login_item);
  expect_null(call("change_autostart_setting", {{"enabled", true}}));
  EXPECT_TRUE(login_item->is_enabled());
  EXPECT_TRUE(store->get_settings().autostart_enabled);

  // This time the refusal meets a switch that is on and should go off. Login item and setting must
  // both stay on, so neither runs ahead of the other.
  login_item->fail_with("the session refused it");
  fake->clear_emitted();
  const auto refused = call("change_autostart_setting", {{"enabled", false}});
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Could not turn off starting at login: the session refused it");
  EXPECT_TRUE(login_item->is_enabled());
  EXPECT_TRUE(store->get_settings().autostart_enabled);
  EXPECT_TRUE(settings_changed().empty());
}

TEST_F(SettingsSetters, TrayRowsUpdateTheFlagTheIconAndTheIdleMenu) {
  auto icon = fake->create_tray_icon(shell::TrayIconOptions{});
  ASSERT_TRUE(icon.is_ok());
  // The setters find the icon through the app, so the handle has to be managed before the first
  // call.
  app.manage(std::make_shared<tray::TrayIconHandle>(tray::TrayIconHandle{*icon}));
  auto fake_icon = fake->fake_tray();

  expect_null(call("change_show_tray_icon_setting", {{"enabled", false}}));
  // Work for the main thread waits in the fake shell until this runs it. Without it the icon would
  // still be in its old state when checked.
  fake->run_pending_main_tasks();
  EXPECT_FALSE(startup::launch_state(app).TRAY_ICON_ENABLED.load());
  EXPECT_FALSE(fake_icon->visible());
  EXPECT_FALSE(store->get_settings().show_tray_icon);
  expect_null(call("change_show_tray_icon_setting", {{"enabled", true}}));
  fake->run_pending_main_tasks();
  EXPECT_TRUE(startup::launch_state(app).TRAY_ICON_ENABLED.load());
  EXPECT_TRUE(fake_icon->visible());

  // Even while recording the menu comes back in its idle layout, in French.
  tray::update_tray_menu(app, tray::TrayIconState::Recording, "en");
  fake->run_pending_main_tasks();
  expect_null(call("change_app_language_setting", {{"language", "fr"}}));
  fake->run_pending_main_tasks();
  auto menu = fake_icon->menu();
  ASSERT_TRUE(menu);
  std::vector<std::string> ids;
  for (const auto& e : menu->entries) {
    ids.push_back(e.id);
    if (e.id == "quit") {
      EXPECT_EQ(e.text, "Quitter");
    }
  }
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "cancel"), 0);
  // Exactly one "quit" also proves that the check of its French text in the loop was reached.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "quit"), 1);
}

// Two threads change different fields of the same record. If a change were read, modified and
// written back without excluding the other thread, one side would overwrite the other's field with
// an old value.
TEST_F(SettingsSetters, SetterCallsAndAnotherThreadsWritesLoseNoChange) {
  constexpr int N = 500;
  std::thread writer([&] {
    for (int i = 0; i < N; ++i) {
      // The pushed numbers are their own positions, so a lost, doubled or reordered write shows up
      // in the final list.
      store->update_settings([i](AppSettings& s) { s.speaking_rate_pauses.push_back(static_cast<std::uint64_t>(i)); });
    }
  });
  for (int i = 0; i < N; ++i) {
    const CommandAnswer answer = call("change_audio_feedback_volume_setting", {{"volume", i}});
    ASSERT_TRUE(answer.ok) << answer.error;
    // Only this thread sets the volume, so it must read back its own last value whatever the
    // writer does meanwhile. Whole numbers up to 499 are exact in a float, which makes plain
    // equality right.
    ASSERT_EQ(store->get_settings().audio_feedback_volume, static_cast<float>(i));
  }
  writer.join();
  const AppSettings s = store->get_settings();
  EXPECT_EQ(s.audio_feedback_volume, static_cast<float>(N - 1));
  // Asserted first, because the loop below indexes the list up to N - 1.
  ASSERT_EQ(s.speaking_rate_pauses.size(), static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) EXPECT_EQ(s.speaking_rate_pauses[i], static_cast<std::uint64_t>(i));
}

}  // namespace
}  // namespace brindlow::app
