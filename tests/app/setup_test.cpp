// The setup step over the fake shell: what it registers and logs, in which
// order, and where a failing manager stops it.
#include "app/setup.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "commands/learning/corrections.h"
#include "commands/report_clock.h"
#include "startup/launch_state.h"
#include "app/setup_env.h"
#include "tray/tray.h"
#include "app/shell_assembly.h"
#include "speech/model_engine_control.h"
#include "startup/startup_warmup.h"
#include "audio/recording.h"
#include "stores/meetings.h"
#include "stores/notes.h"
#include "speech/transcription.h"
#include "os/fake/memory_clipboard.h"
#include "os/fake/memory_secret_store.h"
#include "insertion/facilities.h"
#include "windows/overlay.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"
#include "observability/runtime_observability.h"
#include "text/vocabulary/session_glossary.h"
#include "text/vocabulary/vocabulary_store.h"
#include "shell/fake/fake_shell.h"
#include "stores/voice_feedback.h"
#include "text/vocabulary/session_keyterms.h"
#include "support/build_paths.h"
#include "support/log_capture.h"
#include "support/sqlite_cli.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "common/store_file.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;

// "[startup]" lines with their durations replaced by N.
std::vector<std::string> startup_lines(const testing::LogCapture& logs) {
  // A message counts only if the tag stands at position 0, since rfind with start 0 looks nowhere
  // else; a line that merely mentions the tag is passed over.
  std::vector<std::string> lines;
  for (const auto& record : logs.records()) {
    if (record.message.rfind("[startup] ", 0) != 0) continue;
    // A non-fatal check is needed here: the ASSERT macros return without a value, which a function
    // returning a vector can't do.
    EXPECT_EQ(record.target, "brindlow_app_lib") << record.message;
    // The pattern is tied to the end of the message, so "NoteManager::new 12ms" becomes
    // "NoteManager::new Nms" while digits elsewhere in a line stay and still have to match.
    lines.push_back(std::regex_replace(record.message, std::regex("\\d+ms$"), "Nms"));
  }
  return lines;
}

// One setup over its own folder and fake shell. Members are built top to bottom, so `dir` exists
// before `env` takes its path, and they go in reverse, so the folder outlives the shell and the
// environment. Tests change `env` between construction and run(); a change made after run() comes
// too late for the setup step.
struct SetupRun {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  SetupEnvironment env = test_setup_environment(dir.path());
  std::vector<std::string> registered;

  SetupRun() {
    // Records each name in the order setup reports it. The lambda holds `this`, so a SetupRun has
    // to stay where it was built: a copy's environment would still write to the first one's list.
    env.on_registered = [this](std::string_view name) { registered.emplace_back(name); };
  }
  // The destructor body runs before the members are destroyed, so the workers end while the
  // temporary folder and the fake shell they may use are still there.
  ~SetupRun() { end_app(*fake); }
  Result<void> run(SetupFlags flags = {}) { return setup_app(app, flags, env); }
};

// Keeps one test's log level from leaking into the next. The level is a process-wide variable that
// the setup step sets from the settings, and gtest builds a new fixture for each test, so the
// value saved is the one from just before that test.
class FileLogLevelRestore : public ::testing::Test {
 protected:
  // gtest calls this after a failed ASSERT too, so the level is put back even when the test body
  // returned early.
  void TearDown() override { logging::FILE_LOG_LEVEL.store(saved_); }
  std::uint8_t saved_ = logging::FILE_LOG_LEVEL.load();
};

using SetupStep = FileLogLevelRestore;

// What setup registers before the core managers, in its order.
const std::vector<std::string> SETUP_SHARED_STATES{
    "TranscriptionCoordinator", "ActiveAppContextState",    "VocabularyStoreState",      "SessionGlossaryState",   "LlamaServerState", "VoiceProfileState",
    "ParakeetDiagnosticsState", "RuntimeObservabilityState", "TranscriptionTelemetry", "StartupWarmupState",
    "DesktopSession", "PostProcessingStep"};

// Copies the shared list and appends the managers, so the result keeps both orders: the 12 shared
// names come first, then the ones given. With the 11 managers of a full setup that makes 23 names.
std::vector<std::string> with_setup_shared_states(const std::vector<std::string>& managers) {
  std::vector<std::string> all = SETUP_SHARED_STATES;
  all.insert(all.end(), managers.begin(), managers.end());
  return all;
}

// The full successful run. Registrations and log lines are compared as whole vectors, so an added,
// missing or moved entry fails the test; whoever changes the order in setup has to change these
// lists with it.
TEST_F(SetupStep, RegistersStateAndManagersAndLogsStartupLinesInOrder) {
  // Stands before the run so that it catches the first line setup logs, and is destroyed after it,
  // so lines logged while the run is torn down still find it there.
  testing::LogCapture logs;
  SetupRun run;
  auto outcome = run.run();
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();

  // Some entries are a second face of a manager registered just before:
  // "CompiledDictionarySource", for one, is the same object as "DictionaryManager", which the next
  // test checks by pointer.
  const std::vector<std::string> expected_registrations = with_setup_shared_states(
      {"AudioRecordingManager", "ModelManager", "TranscriptionManager", "ModelEngineControl", "TranscriptionEngineProbe",
       "HistoryManager", "DictionaryManager", "CompiledDictionarySource", "CorrectionTracker", "NoteManager",
       "MeetingManager"});
  EXPECT_EQ(run.registered, expected_registrations);
  EXPECT_NE(run.app.try_state<audio::AudioRecordingManager>(), nullptr);
  EXPECT_NE(run.app.try_state<stores::MeetingManager>(), nullptr);
  EXPECT_NE(run.app.try_state<settings::SettingsAccess>(), nullptr);
  // The history statistics and the weekly report read the application clock.
  ASSERT_NE(run.app.try_state<commands::HistoryReportClock>(), nullptr);
  EXPECT_EQ(run.app.try_state<commands::HistoryReportClock>()->clock, run.env.clock);
  // The vocabulary, the voice profile and the context reach each other's users.
  EXPECT_NE(run.app.try_state<text::vocabulary::VoiceFeedbackLearner>(), nullptr);
  EXPECT_NE(run.app.try_state<text::vocabulary::PreferredTermsSource>(), nullptr);
  EXPECT_NE(run.app.try_state<context::LastTranscriptionContextSource>(), nullptr);
  // The warm-up and the model commands reach the engine manager.
  auto probe = run.app.try_state<speech::TranscriptionEngineProbe>();
  ASSERT_NE(probe, nullptr);
  // Setup builds the engine manager without loading an engine, in line with the expected log line
  // that the speech engine stays on demand.
  EXPECT_FALSE(probe->engine_loaded());
  EXPECT_NE(run.app.try_state<speech::ModelEngineControl>(), nullptr);
  // The engine manager reaches the windows through the shell.
  auto transcription = run.app.try_state<speech::TranscriptionManager>();
  ASSERT_NE(transcription, nullptr);
  // No engine is loaded at this point, yet the unload still announces the state once. That makes
  // it a cheap way to prove that the manager's events arrive at the shell without loading a model.
  transcription->unload_model();
  EXPECT_EQ(run.fake->events_named("model-state-changed").size(), 1u);

  const std::vector<std::string> expected_lines{
      "[startup] setup() — start",
      "[startup] get_settings_fast — Nms",
      "[startup] initialize_core_logic — start",
      "[startup] AudioRecordingManager::new — Nms",
      "[startup] ModelManager::new — Nms",
      "[startup] TranscriptionManager::new — Nms",
      "[startup] HistoryManager::new — Nms",
      "[startup] DictionaryManager::new — Nms",
      "[startup] CorrectionTracker::new — Nms",
      "[startup] NoteManager::new Nms",
      "[startup] MeetingManager::new Nms",
      "[startup] skipping eager adaptive Whisper calibration; calibration remains on-demand",
      "[startup] initialize_core_logic — TOTAL Nms",
      "[startup] initialize_core_logic (outer) — Nms",
      "[startup] skipping eager llama prefetch; LLM assets remain on-demand",
      "[startup] skipping early startup warmup; speech engine remains on-demand",
      "[startup] interactive launch deferred until the GTK main thread is ready"};
  // The comparison covers every "[startup]" line, not just the listed ones, so a new line with
  // that tag anywhere in setup has to be added to the list at its place.
  EXPECT_EQ(startup_lines(logs), expected_lines);
  EXPECT_TRUE(logs.contains("[telemetry] logging to " + (run.env.paths.log_dir / "transcription_telemetry.jsonl").string()));

  // The first status is stored silently; the refresh after the managers
  // stores the full answer and tells the pages.
  auto events = run.fake->events_named("startup-warmup-changed");
  // The exact count carries the check: a second event would mean that the silent first status had
  // been sent to the pages as well.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["phase"], "ready");
  EXPECT_EQ(events[0].payload["detail"], "Brindlow Cloud will transcribe on first use.");
  EXPECT_GT(run.app.try_state<startup::StartupWarmupState>()->status().updated_at_ms, 0u);
  EXPECT_EQ(run.app.try_state<audio::AudioRecordingManager>()->device_resolution(),
            std::optional<std::string>("default-device"));
}

// The stores read what an earlier run left in the data folder, and the
// dictionary stage finds the user's entries through the snapshot source.
TEST_F(SetupStep, TheDictionaryAndCorrectionStoresOpenFromTheDataFolder) {
  SetupRun run;
  // The folder has to be made here because the stores are seeded before setup runs; the files must
  // be in place when the managers open them.
  fs::create_directories(run.env.paths.data_dir);
  testing::write_file(run.env.paths.data_dir / "dictionary.json", R"([{"from":"teh","to":"the"}])");
  // Inside the raw string the escape reaches the JSON parser as written and becomes a NUL
  // character between the two words. That is the key make_key("teh", "the") gives, so the count of
  // 2 is found again below.
  testing::write_file(run.env.paths.data_dir / "correction_counts.json", R"({"teh\u0000the":2})");
  ASSERT_TRUE(run.run().is_ok());
  auto dictionary = run.app.try_state<text::DictionaryManager>();
  ASSERT_NE(dictionary, nullptr);
  auto source = run.app.try_state<text::dictionary::CompiledDictionarySource>();
  // Compares addresses, not contents: both registrations must lead to one object, or entries the
  // user adds through the manager would be missing from the snapshots the dictionary stage reads.
  ASSERT_EQ(source.get(), dictionary.get());
  ASSERT_EQ(source->compiled_entries()->size(), 1u);
  EXPECT_EQ(source->compiled_entries()->at(0).to, "the");
  auto tracker = run.app.try_state<text::CorrectionTracker>();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->count_of(text::make_key("teh", "the")), 2u);
}

TEST_F(SetupStep, TheVocabularyStoreAndTheGlossaryAreReadFromTheDataFolder) {
  SetupRun run;
  fs::create_directories(run.env.paths.data_dir);
  // The entry is filed under the lower-case key "vexlon" while its canonical word is "Vexlon"; the
  // check below expects the canonical spelling back, so the two differ on purpose.
  testing::write_file(run.env.paths.data_dir / "adaptive_vocabulary.json",
                      R"({"scopes":{"global":{"vexlon":{"canonical_word":"Vexlon","observed_variants":["Vexlon"],)"
                      R"("promotion_count":2,"last_used_at_ms":5}}}})");
  testing::write_file(run.env.paths.data_dir / "session_glossary.json", R"(["Quorbit", "Kubernetes"])");
  ASSERT_TRUE(run.run().is_ok());
  auto vocabulary = run.app.try_state<text::vocabulary::VocabularyStoreState>();
  ASSERT_NE(vocabulary, nullptr);
  // With no context given, the term from the "global" scope is what comes back. The result of
  // lock() is not kept in a variable, so it is gone at the end of the statement and can't be in
  // the way of the reset that follows.
  EXPECT_EQ(vocabulary->lock().store().terms_for_context(std::nullopt), std::vector<std::string>{"Vexlon"});
  // Clearing the adaptive learning reaches this same store and its file.
  auto reset = run.app.try_state<commands::learning::AdaptiveVocabularyReset>();
  ASSERT_NE(reset, nullptr);
  reset->clear_adaptive_vocabulary();
  // Memory and file are both checked: if only the store in memory were emptied, the word would be
  // back at the next start.
  EXPECT_TRUE(vocabulary->lock().store().terms_for_context(std::nullopt).empty());
  EXPECT_EQ(testing::read_file(run.env.paths.data_dir / "adaptive_vocabulary.json").find("Vexlon"), std::string::npos);
  auto glossary = run.app.try_state<text::vocabulary::SessionGlossaryState>();
  ASSERT_NE(glossary, nullptr);
  // The watcher thread loads the glossary after the setup step.
  (void)testing::wait_for([&] { return !glossary->terms().empty(); });
  // The file lists "Quorbit" first but the terms come back in alphabetical order. If the wait
  // above ran out, this comparison is what fails, and it prints the terms found.
  EXPECT_EQ(glossary->terms(), (std::vector<std::string>{"Kubernetes", "Quorbit"}));
}

TEST_F(SetupStep, ALostMicrophoneStreamReachesTheFrontEndAsARuntimeError) {
  // The last argument makes setenv replace a value already in the environment, so the library the
  // tests were built with is used. It is set before setup and before the stream is opened.
  setenv("ORT_DYLIB_PATH", BRINDLOW_ORT_LIBRARY, 1);
  SetupRun run;
  ASSERT_TRUE(run.run().is_ok());
  auto audio = run.app.try_state<audio::AudioRecordingManager>();
  auto opened = audio->start_microphone_stream();
  ASSERT_TRUE(opened.is_ok()) << opened.error();

  // The cast back to the fake holds because test_setup_environment put a FakeAudioHost there. The
  // event is read right after unplug() with no wait, so the test relies on the loss being reported
  // before unplug() returns.
  std::static_pointer_cast<os::FakeAudioHost>(run.env.audio_host)->last_stream()->unplug();
  auto events = run.fake->events_named("runtime-error");
  ASSERT_EQ(events.size(), 1u);
  const auto& payload = events[0].payload;
  EXPECT_EQ(payload["code"], "AUDIO_STREAM_LOST");
  EXPECT_EQ(payload["stage"], "capture");
  EXPECT_EQ(payload["message"], "The requested device is no longer available. For example, it has been unplugged.");
  // The stream was opened on its own and no dictation was started, so there is no operation the
  // error could belong to.
  EXPECT_TRUE(payload["operation_id"].is_null());
  // The same loss goes two ways, as an event to the page and into the recent errors kept in the
  // app's state; each must hold it exactly once.
  auto recorded = run.app.try_state<observability::RuntimeObservabilityState>()->recent_errors();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].stage, observability::RuntimeErrorStage::Capture);
  audio->stop_microphone_stream();
}

// Each case breaks one input and states how far setup gets. The model manager's failure comes
// after the recording manager's stage, yet the expected list for it holds no
// "AudioRecordingManager": managers are not registered one by one as they are built.
TEST_F(SetupStep, AFailingManagerEndsTheSetupBeforeAnythingLaterRuns) {
  struct Case {
    const char* name;
    std::function<void(SetupRun&)> break_it;
    // Only the start of the message is fixed, because for the missing data folder the rest comes
    // from the layer below and is left open.
    const char* message_prefix;
    std::vector<std::string> registered;
  };
  const std::vector<Case> cases{
      {"no audio host",
       [](SetupRun& r) {
         // With no host to ask, the reason has to travel beside it: the text in audio_host_error
         // is what setup appends to its own prefix, giving "Failed to initialize recording
         // manager: failed to start …".
         r.env.audio_host = nullptr;
         r.env.audio_host_error = "failed to start the sound server's event loop";
       },
       "Failed to initialize recording manager: failed to start the sound server's event loop",
       SETUP_SHARED_STATES},
      {"no data folder", [](SetupRun& r) { r.env.paths.data_dir.clear(); },
       "Failed to initialize model manager: ",
       SETUP_SHARED_STATES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    SetupRun run;
    // Must come between building the run and run(), since the run's constructor fills the
    // environment that the case then damages.
    c.break_it(run);
    auto outcome = run.run();
    // Records the failure and goes on to the next case, where an ASSERT would end the whole loop.
    // The `continue` also keeps error() from being asked of a successful result.
    if (!outcome.is_err()) {
      ADD_FAILURE() << "setup succeeded";
      continue;
    }
    EXPECT_EQ(outcome.error().rfind(c.message_prefix, 0), 0u) << outcome.error();
    EXPECT_EQ(run.registered, c.registered);
    // The total and the "(outer)" line are logged after the managers, so their absence shows that
    // the error left both levels at once. No warm-up event may follow either, as pages would take
    // it for a finished start.
    EXPECT_FALSE(logs.contains("[startup] initialize_core_logic — TOTAL"));
    EXPECT_FALSE(logs.contains("(outer)"));
    EXPECT_TRUE(run.fake->events_named("startup-warmup-changed").empty());
  }
}

// A notes and meetings file of a newer build does not end the start either:
// it is kept as it is, both managers are there to say so, and the page is
// told once, when it is ready, which file it is.
TEST_F(SetupStep, ANotesDatabaseOfANewerBuildIsKeptAndThePageIsToldOnceItIsReady) {
  SetupRun run;
  fs::create_directories(run.env.paths.data_dir);
  const auto db = run.env.paths.data_dir / "meetings.db";
  // The user_version of 99 is what marks the file as newer than this build; SQLite stores that
  // number for the application and gives it no meaning of its own.
  testing::sqlite_cli_out(db, "CREATE TABLE meetings (id INTEGER PRIMARY KEY, kind TEXT); PRAGMA user_version = 99;");
  // Taken after the command-line tool has finished and before setup opens the file, so any
  // difference later comes from the program.
  const std::string before = testing::read_file(db);
  auto outcome = run.run();
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();
  auto meetings = run.app.try_state<stores::MeetingManager>();
  ASSERT_NE(meetings, nullptr);
  ASSERT_NE(run.app.try_state<stores::NoteManager>(), nullptr);
  // Fatal, because the message check further down dereferences this optional.
  ASSERT_TRUE(meetings->newer_database_notice().has_value());
  EXPECT_TRUE(run.fake->events_named("runtime-error").empty()) << "no page listens yet";

  run.fake->deliver_frontend_event("desktop-ui-ready", nullptr);
  const auto events = run.fake->events_named("runtime-error");
  // One event, though the note manager and the meeting manager share the file: the notice belongs
  // to the file, not to each manager.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["code"], "STORE_NEWER_THAN_BUILD");
  EXPECT_EQ(events[0].payload["message"], *meetings->newer_database_notice());
  // Compared inside EXPECT_TRUE so that a failure prints the short text and not two whole binary
  // databases.
  EXPECT_TRUE(testing::read_file(db) == before) << "the newer file was changed";
  EXPECT_TRUE(testing::set_aside_copies(db).empty());
}

// A damaged store no longer ends the start: the file is set aside, a new one
// starts, and once the page reports it is ready it is told where the old one
// is, with no dictation's stage touched.
TEST_F(SetupStep, ADamagedStoreIsSetAsideAndThePageIsToldWhereOnceItIsReady) {
  testing::LogCapture logs;
  SetupRun run;
  // A directory under the database's name can't be opened as a file by SQLite, which gives a
  // second kind of damage beside the wrong bytes below. It also shows that setting aside works for
  // directories.
  fs::create_directories(run.env.paths.data_dir / "history.db");
  // A SQLite file begins with a fixed header text, so a run of the letter x is rejected as not
  // being a database.
  testing::write_file(run.env.paths.data_dir / "meetings.db", std::string(8192, 'x'));
  auto outcome = run.run();
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();
  const auto history_copies = testing::set_aside_copies(run.env.paths.data_dir / "history.db");
  const auto notes_copies = testing::set_aside_copies(run.env.paths.data_dir / "meetings.db");
  // Both counts are fatal because element 0 of each list is used below; exactly one copy also
  // shows that the note and meeting managers did not each set the shared file aside.
  ASSERT_EQ(history_copies.size(), 1u);
  ASSERT_EQ(notes_copies.size(), 1u);
  EXPECT_TRUE(run.fake->events_named("runtime-error").empty()) << "no page listens yet";

  run.fake->deliver_frontend_event("desktop-ui-ready", nullptr);
  const auto events = run.fake->events_named("runtime-error");
  ASSERT_EQ(events.size(), 2u);
  // The order counts: notices are held until the page is ready and then delivered in the order in
  // which setup opened the stores, history before notes and meetings.
  const std::pair<std::string, fs::path> expected[] = {{"The history database", history_copies[0]},
                                                       {"The notes and meetings database", notes_copies[0]}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& payload = events[i].payload;
    EXPECT_EQ(payload["code"], "STORE_SET_ASIDE");
    EXPECT_EQ(payload["stage"], "system");
    EXPECT_TRUE(payload["operation_id"].is_null());
    const std::string message = payload["message"];
    // The message has to open with the store's name and contain the full path of the copy, so that
    // the user can find the old file.
    EXPECT_EQ(message.rfind(expected[i].first, 0), 0u) << message;
    EXPECT_NE(message.find(expected[i].second.string()), std::string::npos) << message;
  }
  EXPECT_TRUE(run.fake->events_named("transcription-lifecycle").empty());
  EXPECT_TRUE(logs.contains("[startup] The history database"));
}

// The JSON stores go aside with a log line only no more: each one set aside,
// at the start (the dictionary loads on its own thread, perhaps after the
// page is there) or later, is named on the page.
TEST_F(SetupStep, EverySetAsideStoreFileIsNamedOnThePage) {
  SetupRun run;
  fs::create_directories(run.env.paths.data_dir);
  // This parses as JSON but is an object, while the dictionary is stored as an array of entries.
  // The counts file below doesn't parse at all, so the two cover both ways a store can be
  // unreadable.
  testing::write_file(run.env.paths.data_dir / "dictionary.json", "{\"settings\": {}}");
  testing::write_file(run.env.paths.data_dir / "correction_counts.json", "[not counts");
  ASSERT_TRUE(run.run().is_ok());
  run.fake->deliver_frontend_event("desktop-ui-ready", nullptr);
  // True once `file` has exactly one copy and some event names both the file and that copy. It
  // looks at the disk and the events anew on each call, which lets wait_for poll it while the
  // loading thread is still at work.
  const auto told = [&](const fs::path& file) {
    const auto copies = testing::set_aside_copies(file);
    if (copies.size() != 1) return false;
    for (const auto& event : run.fake->events_named("runtime-error")) {
      // value() with a default gives an empty text for an event without a message, where the const
      // payload's operator[] would need the key to exist.
      const std::string message = event.payload.value("message", "");
      if (event.payload["code"] == "STORE_SET_ASIDE" && message.find(file.string()) != std::string::npos &&
          message.find(copies[0].string()) != std::string::npos)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(testing::wait_for([&] { return told(run.env.paths.data_dir / "dictionary.json"); }));
  // Asked once without waiting, as the counts are read within the setup step and the page has
  // already reported ready.
  EXPECT_TRUE(told(run.env.paths.data_dir / "correction_counts.json"));

  // One set aside while the page is there is said at once.
  const fs::path later = run.env.paths.data_dir / "later.json";
  testing::write_file(later, "x");
  // Calls the shared helper directly with a file no manager knows, so the notice can only come
  // from the callback behind the helper and not from a particular store.
  ASSERT_TRUE(set_aside_unreadable_store(later, *Clock::real(), "does not parse"));
  EXPECT_TRUE(told(later));
  // The callback belongs to the process and not to this run. It is cleared while the shell still
  // exists, so a file set aside in a later test is not reported to a shell that has gone.
  on_store_set_aside(nullptr);
}

TEST_F(SetupStep, ThroughTheShellConfigAFailureIsTheSetupsErrorAndNoWindowIsMade) {
  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  env.audio_host = nullptr;
  env.audio_host_error = "failed to start the sound server's event loop";
  // No status-bar host: the run's own session bus is no part of this test.
  const StatusBarHostWatch no_host = [](std::function<void(bool)> on_change) -> std::shared_ptr<void> {
    on_change(false);
    // The returned pointer stands for the running watch. The int has no meaning; it only makes the
    // pointer non-null.
    return std::make_shared<int>(0);
  };
  shell::ShellConfig config = desktop_shell_config(app::cli::CliArgs{}, env, no_host);
  auto fake = std::make_shared<shell::fake::FakeShell>();
  // Declared after `fake`, so it is destroyed first and ends the app while its shell is alive. It
  // covers the failure path too, where setup has already registered the shared states.
  EndsApp ends{*fake};
  auto outcome = config.setup(shell::AppHandle(fake));
  ASSERT_TRUE(outcome.is_err());
  EXPECT_EQ(outcome.error().rfind("Failed to initialize recording manager: ", 0), 0u) << outcome.error();
  EXPECT_TRUE(fake->created_labels().empty());
}

TEST_F(SetupStep, FileLogLevelFollowsTheSettingsUnlessDebugIsSet) {
  using settings::LogLevel;
  struct Case {
    LogLevel level;
    bool debug;
    std::uint8_t expected;
  };
  // The levels count up with detail, from 1 for Error to 5 for Trace. The last row shows that the
  // debug flag wins: Error with debug set gives 5, not 1.
  for (const auto& c : std::vector<Case>{{LogLevel::Trace, false, 5},
                                         {LogLevel::Debug, false, 4},
                                         {LogLevel::Info, false, 3},
                                         {LogLevel::Warn, false, 2},
                                         {LogLevel::Error, false, 1},
                                         {LogLevel::Error, true, 5}}) {
    EXPECT_EQ(file_log_level_for(c.level, c.debug), c.expected);
  }
  SetupRun run;
  settings::AppSettings record = settings::get_default_settings();
  record.log_level = LogLevel::Warn;
  // Replaces the default in-memory settings before run(), so setup reads Warn and stores 2 in the
  // process-wide level; the fixture puts the old value back afterwards.
  run.env.settings = settings::in_memory_settings_access(record);
  ASSERT_TRUE(run.run().is_ok());
  EXPECT_EQ(logging::FILE_LOG_LEVEL.load(), 2);
}

TEST_F(SetupStep, TheObsoleteSecretFolderIsPurgedAndReportedBeforeTheSettingsLoad) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> make;
    const char* expected;  // nullptr: no "[security]" line at all
  };
  const std::vector<Case> cases{
      {"no folder", [](const fs::path&) {}, nullptr},
      {"one secret among others",
       [](const fs::path& folder) {
         // Two files go in but the expected line reports one, so the count covers the ".secret"
         // file and leaves out "b.txt".
         fs::create_directories(folder);
         std::ofstream(folder / "a.secret") << "k";
         std::ofstream(folder / "b.txt") << "k";
       },
       "[security] removed 1 plaintext secret file(s) left by an obsolete local build"},
      {"folder is a link",
       [](const fs::path& folder) {
         // The real folder lies beside the link and holds a file that would otherwise count. The
         // purge has to refuse a linked folder, since following it would delete files outside the
         // data folder.
         fs::create_directories(folder.parent_path() / "elsewhere");
         std::ofstream(folder.parent_path() / "elsewhere" / "c.secret") << "k";
         fs::create_directory_symlink(folder.parent_path() / "elsewhere", folder);
       },
       "[security] failed to purge obsolete plaintext secrets: Refusing to purge an unsafe legacy secret path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    SetupRun run;
    const fs::path folder = run.env.paths.data_dir / "local-tavro-secrets";
    // Makes the parent only, so in the first case the secret folder itself is absent, which is a
    // quiet, normal start.
    fs::create_directories(run.env.paths.data_dir);
    c.make(folder);
    // Holds for the refused link as well: a failed purge is logged and does not stop the start.
    ASSERT_TRUE(run.run().is_ok());
    std::vector<std::string> security;
    for (const auto& m : logs.messages()) {
      if (m.rfind("[security]", 0) == 0) security.push_back(m);
    }
    if (c.expected) {
      // Comparing the whole vector also demands that there is just one such line.
      EXPECT_EQ(security, std::vector<std::string>{c.expected});
    } else {
      EXPECT_TRUE(security.empty());
    }
  }
}

TEST(SignalListener, DeliversEachUserSignalToTheHookAndStartsOnlyOnce) {
  std::promise<int> first;
  std::promise<int> second;
  std::atomic<int> seen{0};
  auto started = start_signal_listener([&](int number) {
    // fetch_add returns the count before the call, so the first signal sees 0 and the second sees
    // 1, after which load() gives 2. Later signals match neither branch, which matters because
    // setting a promise twice throws.
    if (seen.fetch_add(1) == 0) {
      first.set_value(number);
    } else if (seen.load() == 2) {
      second.set_value(number);
    }
  });
  ASSERT_TRUE(started.is_ok()) << started.error();
  ::raise(SIGUSR1);
  auto got_first = first.get_future();
  // The wait is bounded so that a lost signal fails the test and doesn't hang it. Waiting here
  // before the second signal is raised also fixes the order in which the two arrive.
  ASSERT_EQ(got_first.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(got_first.get(), SIGUSR1);
  ::raise(SIGUSR2);
  auto got_second = second.get_future();
  ASSERT_EQ(got_second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(got_second.get(), SIGUSR2);

  // The hook may be null because the call is refused: the first listener goes on running for the
  // process.
  auto again = start_signal_listener(nullptr);
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error(), "signal listener already running");
}

// The first step of the process: the engine's collector signal moved in
// this process only (the variable is never set for the web processes, whose
// engines refuse it as an option) unless the environment chose one, and the
// two dictation signals blocked.
TEST(ProcessSignals, TheCollectorSignalStaysOutOfTheEnvironmentUnlessChosenAndTheTogglesAreBlocked) {
  const char* saved = std::getenv(JSC_GC_SIGNAL_ENV);
  // Copied into a string at once, since the pointer from getenv may no longer be valid after the
  // setenv and unsetenv calls below.
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  sigset_t original;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &original);
  struct Case {
    std::optional<std::string> preset;
    std::optional<std::string> expected;
  };
  // An unset variable has to stay unset and a chosen "41" has to survive unchanged, so the call
  // respects the user's choice and adds none of its own.
  const Case cases[] = {{std::nullopt, std::nullopt}, {"41", "41"}, {"", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset.value_or("unset"));
    if (c.preset) {
      ::setenv(JSC_GC_SIGNAL_ENV, c.preset->c_str(), 1);
    } else {
      ::unsetenv(JSC_GC_SIGNAL_ENV);
    }
    prepare_process_signals();
    const char* value = std::getenv(JSC_GC_SIGNAL_ENV);
    EXPECT_EQ(value ? std::optional<std::string>(value) : std::nullopt, c.expected);
    // Reads the mask without changing it, then the original mask is restored. Each case thereby
    // has to see the signals blocked by its own call and not by the one before.
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&now, SIGUSR2), 1);
    ::pthread_sigmask(SIG_SETMASK, &original, nullptr);
  }
  // SIGRTMIN is looked up at run time, as the C library keeps the first real-time signals for
  // itself. With glibc's usual 34 the result is 40, inside the range up to SIGRTMAX that the next
  // two lines check.
  EXPECT_EQ(jsc_gc_signal(), SIGRTMIN + 6);
  EXPECT_GT(jsc_gc_signal(), SIGRTMIN);
  EXPECT_LE(jsc_gc_signal(), SIGRTMAX);
  if (before) {
    ::setenv(JSC_GC_SIGNAL_ENV, before->c_str(), 1);
  } else {
    ::unsetenv(JSC_GC_SIGNAL_ENV);
  }
}

// A settings write may wait on the keyring (an unlock prompt, a slow
// service) while a dictation stops: the readers on the stop's way to the
// paste do not wait with it, and answer the change on its way.
TEST_F(SetupStep, TheStopsReadersAnswerWhileASettingsWriteWaitsOnTheKeyring) {
  using Op = os::MemorySecretStore::Op;
  SetupRun run;
  auto backend = std::make_shared<os::MemorySecretStore>();
  auto store = std::make_shared<settings::SettingsStore>(
      testing::settings_store_context(run.env.paths, backend, run.env.clock));
  store->load_or_create_app_settings();
  // Fixes the starting point: only because the position is Bottom now does reading Top later prove
  // that the change was seen.
  ASSERT_EQ(store->get_settings().overlay_position, settings::OverlayPosition::Bottom);
  run.env.settings_store = store;
  // Both the store and the access built on it are replaced before run(), so the readers fetched
  // from the app below work on the very store the writer thread changes.
  run.env.settings = settings::store_settings_access(store);
  run.env.clipboard = std::make_shared<os::MemoryClipboard>();
  auto outcome = run.run();
  ASSERT_TRUE(outcome.is_ok()) << outcome.error();
  auto insertion = run.app.try_state<insertion::InsertionFacilities>();
  auto overlay = run.app.try_state<windows::overlay::OverlayFacilities>();
  ASSERT_NE(insertion, nullptr);
  ASSERT_NE(overlay, nullptr);

  backend->hold(Op::Write, std::chrono::seconds(60));
  std::thread writer([&] {
    store->update_settings([](settings::AppSettings& s) { s.overlay_position = settings::OverlayPosition::Top; });
  });
  // Goes on only once the writer is known to be stuck inside the keyring write; a read made
  // earlier could succeed simply because the write had not begun.
  ASSERT_TRUE(backend->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(30)));
  // A read that waited for the write would still be waiting when the
  // keyring lets it go, 60 s on; the bound only ends a test gone wrong.
  auto read = std::async(std::launch::async, [&] {
    return std::make_pair(insertion->read_settings().overlay_position, overlay->overlay_position());
  });
  // The 30 s bound is half of the 60 s hold, so a reader that does wait for the write is still
  // waiting when the bound ends and is told apart from a slow one.
  const bool answered = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Released and joined before the result is judged: a fatal check ahead of join() would leave a
  // running std::thread to be destroyed, which terminates the program.
  backend->release(Op::Write);
  writer.join();
  ASSERT_TRUE(answered) << "a reader on the stop's way waited for the keyring";
  // These values were read while the write was held, so Top shows that the readers get the change
  // on its way and not the last saved state. The two checks after it confirm that the finished
  // write leaves the same answer.
  EXPECT_EQ(read.get(), std::make_pair(settings::OverlayPosition::Top, settings::OverlayPosition::Top));
  EXPECT_EQ(insertion->read_settings().overlay_position, settings::OverlayPosition::Top);
  EXPECT_EQ(overlay->overlay_position(), settings::OverlayPosition::Top);
}

// A hidden start is lean only if the user has a tray icon to bring the window back with. Each row
// gives the flags, the setting and the state of the pictures, then what the launch state, the tray
// and the log must show.
TEST_F(SetupStep, TheTrayIconDecidesWhetherAHiddenStartStaysLean) {
  struct Case {
    const char* name;
    SetupFlags flags;
    bool show_tray_icon;
    bool break_pictures;
    bool lean;
    // Separate from icon_visible because a tray can be built and then hidden: with --start-hidden
    // --no-tray it is ready but not visible, and the launch is not lean.
    bool tray_ready;
    bool icon_visible;
    const char* line;
  };
  const std::vector<Case> cases{
      {"--start-hidden with the tray built", {true, false, false}, true, false, true, true, true,
       "[startup] background lean launch skipped early model pre-warm"},
      {"--start-hidden --no-tray", {true, true, false}, true, false, false, true, false,
       "Tray unavailable while launch requested hidden; forcing main window visible"},
      {"--start-hidden with the tray setting off", {true, false, false}, false, false, false, false, false,
       "Tray unavailable while launch requested hidden; forcing main window visible"},
      {"--start-hidden without the pictures", {true, false, false}, true, true, false, false, false,
       "Failed to resolve tray icon 'resources/tray_idle.png': "},
      {"--no-tray alone: built, then hidden", {false, true, false}, true, false, false, true, false,
       "[startup] interactive launch deferred until the GTK main thread is ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    testing::TempDir dir;
    settings::AppSettings initial = settings::get_default_settings();
    initial.show_tray_icon = c.show_tray_icon;
    auto fake = std::make_shared<shell::fake::FakeShell>();
    EndsApp ends{*fake};
    shell::AppHandle app(fake);
    SetupEnvironment env = test_setup_environment(dir.path(), initial);
    // Points the resource folder at a path that doesn't exist, so the tray pictures can't be
    // found. Setup still succeeds; the tray is simply absent and the window will be shown.
    if (c.break_pictures) env.paths.resource_dir = dir.path() / "no-resources";
    ASSERT_TRUE(setup_app(app, c.flags, env).is_ok());
    startup::LaunchState& launch = startup::launch_state(app);
    EXPECT_EQ(launch.BACKGROUND_LEAN_LAUNCH.load(), c.lean);
    // The exact opposite of lean in each row, so the program can't end up with neither a window to
    // come nor a tray icon to reach it by.
    EXPECT_EQ(launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load(), !c.lean);
    EXPECT_EQ(launch.TRAY_ICON_READY.load(), c.tray_ready);
    EXPECT_TRUE(logs.contains(c.line));
    auto tray = fake->fake_tray();
    // A tray that was not built and one that is hidden both count as not visible; the null test
    // comes first so that visible() is asked only of a tray that exists.
    EXPECT_EQ(tray != nullptr && tray->visible(), c.icon_visible);
    if (tray) {
      ASSERT_TRUE(tray->menu());
      EXPECT_EQ(tray->menu()->entries.front().text, "Brindlow v0.7.36");
    }
    EXPECT_EQ(fake->fake_window("main"), nullptr) << "no window during the setup step";
    // The feedback after a paste now returns the tray to idle.
    EXPECT_NE(dynamic_cast<tray::TrayInsertionFeedback*>(app.try_state<insertion::InsertionFeedback>().get()), nullptr);
  }
}

}  // namespace
}  // namespace brindlow::app
