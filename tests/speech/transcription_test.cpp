// The transcription manager over stand-in model folders, the fake shell and
// the fake clock: what loading and unloading emit and in which order, when
// the keep-warm unload and the idle watcher fire, and what protects a live
// dictation.
#include "speech/transcription.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <regex.h>

#include <future>
#include <thread>

#include "common/log.h"
#include "common/unicode.h"
#include "speech/model_fixture.h"
#include "speech/parakeet/parakeet_tdt.h"
#include "text/vocabulary/session_glossary.h"
#include "text/vocabulary/session_keyterms.h"
#include "text/vocabulary/vocabulary_store.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "speech/parakeet/standin_folder.h"

namespace brindlow::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using observability::TranscriptionLifecycleState;
using settings::ModelUnloadTimeout;

// Each id doubles as the folder name below the models folder and below the recogniser's cache.
constexpr const char* MODEL_A = "standin-a";
constexpr const char* MODEL_B = "standin-b";

// Generous: under the thread sanitizer on a loaded machine a real load of
// the stand-in model takes tens of seconds. It returns as soon as `pred` holds.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 60s) {
  // Measured on the real clock and not on the fake one, because it waits for threads that make
  // progress in real time. The condition is tested before the deadline, so it is tried at least
  // once even when the timeout is tiny.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Turns a plain file entry of the catalogue into one that names a folder delivered as an archive.
// The id and the folder name are separate, which lets one entry have an id that is no valid path
// part while its folder exists.
nlohmann::ordered_json directory_entry(const std::string& id, const std::string& filename) {
  auto e = model_fixtures::file_entry(id);
  e["filename"] = filename;
  e["asset_path"] = filename + ".tar.gz";
  e["is_directory"] = true;
  return e;
}

// A recogniser folder made of the generated stand-in models.
void standin_folder(const fs::path& folder, bool with_encoder = true) {
  // The folder must not hold these files yet, since copy_file with its default options fails on an
  // existing target. Tests that restore a model therefore check first that the folder is gone.
  fs::create_directories(folder);
  for (const char* name : {"encoder-model.onnx", "decoder_joint-model.onnx", "nemo128.onnx"}) {
    // Leaving out the encoder makes a folder that is there but cannot be loaded, so the failure
    // comes from the engine load and not from the check for a downloaded model.
    if (!with_encoder && std::string(name) == "encoder-model.onnx") continue;
    fs::copy_file(speech::parakeet::testing::standin(name), folder / name);
  }
  brindlow::testing::write_file(folder / "vocab.txt", speech::parakeet::testing::standin_vocab_text());
}

// Builds a manager over a temporary data folder, a fake shell that records events and a fake
// clock. Tests change what the manager sees through c_, move time with clock_, and then read
// events, log lines and the manager's state. The manager has threads of its own, so a test must
// wait for them to park on the clock before it advances it.
class Transcription : public ::testing::Test {
 protected:
  void SetUp() override {
    speech::parakeet::testing::use_test_runtime();
    logging::FILE_LOG_LEVEL.store(5);  // the tick and start lines are made only when kept
    // Work posted to the main thread runs at once, so answers that need that thread arrive without
    // an event loop. A test that wants a busy main thread turns this off and runs the queue by
    // hand.
    shell_->set_run_main_tasks_immediately(true);
    shell::WindowOptions main;
    main.label = "main";
    ASSERT_TRUE(shell_->create_window(main).is_ok());

    // Besides the two good models there is one whose folder lacks its encoder, one with no folder
    // at all, and one whose id contains path separators though its folder name is harmless. Each
    // leads a load to a different failure.
    nlohmann::ordered_json doc{{"version", 1},
                               {"language_sets", nlohmann::ordered_json::object()},
                               {"models",
                                {directory_entry(MODEL_A, MODEL_A), directory_entry(MODEL_B, MODEL_B),
                                 directory_entry("broken", "broken"), directory_entry("not-here", "not-here"),
                                 directory_entry("evil/../x", "evil")}}};
    brindlow::testing::write_file(root_ / "res" / "model_catalog.json", doc.dump(2));
    standin_folder(models_dir() / MODEL_A);
    standin_folder(models_dir() / MODEL_B);
    standin_folder(models_dir() / "broken", /*with_encoder=*/false);
    standin_folder(models_dir() / "evil");
    model_settings_ = std::make_shared<model_fixtures::MemorySettings>();
    auto made = ModelManager::create({paths(), model_settings_, "https://assets.test/models"});
    ASSERT_TRUE(made.is_ok()) << made.error();
    model_manager_ = *made;
  }

  void TearDown() override {
    // The manager goes first, while the shell, the clock and the model folders its threads use
    // still exist, and before the log level drops back.
    manager_.reset();
    logging::FILE_LOG_LEVEL.store(saved_level_);
  }

  AppPaths paths() const { return AppPaths::under_root(root_.path(), root_ / "res"); }
  fs::path models_dir() const { return paths().data_dir / "models"; }

  TranscriptionManagerDeps deps() {
    TranscriptionManagerDeps d;
    d.app = app_;
    d.model_manager = model_manager_;
    // The hooks hold a copy of the shared pointer and not of the fixture, and they read the
    // settings afresh on each call. A test can therefore change the timeout or the language while
    // the manager is running.
    d.read_settings = [c = c_] {
      std::lock_guard lock(c->mutex);
      return c->settings;
    };
    d.data_dir = paths().data_dir;
    d.clock = clock_;
    d.coordinator_snapshot = [c = c_] {
      std::lock_guard lock(c->mutex);
      return c->coordinator;
    };
    d.is_recording = [c = c_] { return c->recording.load(); };
    // One inference thread: the runtime starts no pool of its own, whose
    // thread exits the race detector cannot see through.
    d.logical_processors = [] { return 1u; };
    return d;
  }

  // The real engine load, counted in `loads` and held until `opened` is
  // ready, so a test can act while a load is under way.
  TranscriptionManagerDeps deps_with_held_load(std::atomic<int>& loads, std::shared_future<void> opened) {
    auto d = deps();
    // `loads` is captured by reference, so it has to outlive the manager. The counter rises before
    // the wait, which lets a test see that a load has begun while it is still held. The gate must
    // be opened before the test ends, or the loading thread stays blocked.
    d.load_engine = [&loads, opened, real = parakeet_engine_loader()](
                        const fs::path& folder, std::size_t threads, const std::optional<fs::path>& cache) {
      ++loads;
      opened.wait();
      return real(folder, threads, cache);
    };
    return d;
  }

  // Stores the manager in the fixture, replacing and so ending an earlier one. References from an
  // earlier call are then dead.
  TranscriptionManager& make(TranscriptionManagerDeps d) {
    auto made = TranscriptionManager::create(std::move(d));
    EXPECT_TRUE(made.is_ok()) << made.error();
    manager_ = std::move(made).value();
    // Advancing the fake clock before the watcher sleeps on it would leave the watcher's ticks at
    // times the tests do not expect.
    EXPECT_TRUE(clock_->wait_for_blocked_sleepers(1)) << "the idle watcher never parked";
    return *manager_;
  }
  TranscriptionManager& make() { return make(deps()); }

  void set_timeout(ModelUnloadTimeout timeout) {
    std::lock_guard lock(c_->mutex);
    c_->settings.model_unload_timeout = timeout;
  }
  void set_operation(std::optional<std::uint64_t> id,
                     TranscriptionLifecycleState stage = TranscriptionLifecycleState::Recording) {
    std::lock_guard lock(c_->mutex);
    c_->coordinator = CoordinatorSessionSnapshot{id, stage};
  }

  std::vector<std::string> event_texts() const {
    std::vector<std::string> out;
    // The payload is dumped as it was emitted, so comparisons cover the order of the fields and
    // the explicit nulls as well as the values.
    for (const auto& e : shell_->events_named("model-state-changed")) out.push_back(e.payload.dump());
    return out;
  }
  std::vector<std::string> event_types() const {
    std::vector<std::string> out;
    for (const auto& e : shell_->events_named("model-state-changed")) out.push_back(e.payload["event_type"]);
    return out;
  }
  std::size_t count_of(const std::string& type) const {
    auto types = event_types();
    return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
  }

  // Puts the last activity `idle_ms` before the watcher's next tick.
  void idle_at_next_tick(std::uint64_t idle_ms) {
    // The watcher ticks every 10 s. For an idle time of 5001 ms the stamp is set 4999 ms ahead of
    // now, and after an advance of 10 s the watcher reads exactly 5001. This holds only when the
    // clock stands on a tick, with the watcher parked.
    manager_->state().last_activity_ms.store(manager_->now_ms() + 10'000 - idle_ms);
  }

  // Read when the fixture is constructed, before SetUp raises the level, so TearDown can restore
  // what was there.
  std::uint8_t saved_level_ = logging::FILE_LOG_LEVEL.load();
  brindlow::testing::TempDir root_;
  std::shared_ptr<shell::fake::FakeShell> shell_ = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app_{shell_};
  std::shared_ptr<brindlow::testing::FakeClock> clock_ = std::make_shared<brindlow::testing::FakeClock>();
  std::shared_ptr<model_fixtures::MemorySettings> model_settings_;
  std::shared_ptr<ModelManager> model_manager_;
  // What the manager's hooks read; shared with them, so a timed unload still
  // deciding after the test never reads a destroyed fixture.
  struct Controls {
    // Guards the settings and the coordinator snapshot, which the manager's threads read while the
    // test writes them. The recording flag is atomic and needs no lock.
    std::mutex mutex;
    TranscriptionSettings settings{.local_engine = true,
                                   .selected_model = MODEL_A,
                                   .model_unload_timeout = ModelUnloadTimeout::Min30,
                                   .custom_words = {}};
    std::optional<CoordinatorSessionSnapshot> coordinator;
    std::atomic<bool> recording{false};
  };
  std::shared_ptr<Controls> c_ = std::make_shared<Controls>();
  // Declared last, so it would also be destroyed first if TearDown had not already released it.
  std::shared_ptr<TranscriptionManager> manager_;
};

// The event of an ordinary unload: all three fields are present and null. An unload forced by an
// engine failure differs by carrying an error text.
const std::string UNLOADED = R"({"event_type":"unloaded","model_id":null,"model_name":null,"error":null})";

TEST_F(Transcription, LoadEmitsStartedThenCompletedAndASecondLoadOfTheSameModelDoesNothing) {
  auto& manager = make();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  EXPECT_TRUE(manager.is_engine_loaded());
  EXPECT_EQ(manager.get_current_model(), std::optional<std::string>(MODEL_A));
  EXPECT_EQ(manager.get_current_model_name(), std::optional<std::string>("Name standin-a"));
  const std::vector<std::string> expected{
      R"({"event_type":"loading_started","model_id":"standin-a","model_name":null,"error":null})",
      R"({"event_type":"loading_completed","model_id":"standin-a","model_name":"Name standin-a","error":null})"};
  EXPECT_EQ(event_texts(), expected);
  // The load creates a cache folder per model, named after the id. That is why an id has to be
  // usable as a single folder name.
  EXPECT_TRUE(fs::is_directory(paths().data_dir / "cache" / "parakeet" / MODEL_A));

  brindlow::testing::LogCapture logs;
  // With its folder deleted, a second load could not succeed by reading the model again, so
  // success shows that the resident engine was kept.
  fs::remove_all(models_dir() / MODEL_A);  // an already-loaded model is not read again
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  EXPECT_EQ(event_texts(), expected);
  EXPECT_TRUE(logs.contains("Model standin-a is already loaded, skipping reload"));
}

// An engine gone from its slot without a decode to bring it back (one a
// decode dropped) is loaded again.
TEST_F(Transcription, AnEmptiedSlotIsLoadedAgainAndASwitchUnloadsFirst) {
  auto& manager = make();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  Engine held;
  {
    // Takes the engine out under its mutex but leaves the current model's id as it is. The next
    // load must therefore look at the slot and not at the id alone.
    std::lock_guard lock(manager.state().engine_mutex);
    held = std::move(manager.state().engine);
  }
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  ASSERT_TRUE(manager.load_model(MODEL_B).is_ok());
  // The second load of A emits no "unloaded" before it, since the slot was empty. The switch to B
  // does, and its unload comes before B starts, so two models are not resident at once.
  const std::vector<std::string> expected{"loading_started", "loading_completed", "loading_started",
                                          "loading_completed", "unloaded",        "loading_started",
                                          "loading_completed"};
  EXPECT_EQ(event_types(), expected);
  EXPECT_EQ(manager.get_current_model(), std::optional<std::string>(MODEL_B));
}

// What a load read and copied on its way, and the weights an unload
// dropped, go back to the system: the heap is given back with the engine
// already in its slot after a load (a stop waiting for the load does not
// wait for it) and already out of it after an unload, including the
// switch's unload of the model before.
TEST_F(Transcription, TheFreeHeapIsGivenBackAfterEachLoadAndUnload) {
  auto d = deps();
  auto loaded_at_give_back = std::make_shared<std::vector<std::optional<std::string>>>();
  TranscriptionManager* manager = nullptr;
  // The hook is needed before the manager exists, so it captures the pointer by reference and
  // finds it set by the time a load runs.
  d.give_back_free_heap = [&manager, loaded_at_give_back] {
    loaded_at_give_back->push_back(manager->is_engine_loaded() ? manager->get_current_model() : std::nullopt);
  };
  manager = &make(std::move(d));
  ASSERT_TRUE(manager->load_model(MODEL_A).is_ok());
  ASSERT_TRUE(manager->load_model(MODEL_A).is_ok());  // already loaded: nothing was freed
  ASSERT_TRUE(manager->load_model(MODEL_B).is_ok());
  manager->unload_model();
  // Loading A reports A, and loading it again reports nothing. The switch gives an empty slot and
  // then B, and the final unload an empty slot again.
  const std::vector<std::optional<std::string>> expected{MODEL_A, std::nullopt, MODEL_B, std::nullopt};
  EXPECT_EQ(*loaded_at_give_back, expected);
}

// A second load of the model while the first still builds it (the
// background load of a dictation and an import, say) waits for it instead
// of building the same sessions again.
TEST_F(Transcription, TwoLoadsOfOneModelAtOnceBuildItOnce) {
  std::promise<void> gate;
  std::atomic<int> loads{0};
  auto& manager = make(deps_with_held_load(loads, gate.get_future().share()));
  brindlow::testing::LogCapture logs;
  auto first = std::async(std::launch::async, [&] { return manager.load_model(MODEL_A); });
  // The first load is now inside its build and held there, so the second one is certain to arrive
  // while the first is unfinished.
  ASSERT_TRUE(eventually([&] { return loads.load() == 1; }));
  auto second = std::async(std::launch::async, [&] { return manager.load_model(MODEL_A); });
  // Each call logs its start before it waits. Two such lines prove that the second load has
  // entered, so one build is not merely the result of a late thread.
  ASSERT_TRUE(eventually([&] {
    const auto messages = logs.messages();
    return std::count(messages.begin(), messages.end(), std::string("Starting to load model: standin-a")) == 2;
  }));
  // Room for a second build to begin if anything let it.
  (void)eventually([&] { return loads.load() == 2; }, 300ms);
  gate.set_value();
  ASSERT_TRUE(first.get().is_ok());
  ASSERT_TRUE(second.get().is_ok());
  // One build served both calls. The second found the model in the slot once the first had let go,
  // as its log line says, and emitted no events of its own.
  EXPECT_EQ(loads.load(), 1);
  EXPECT_TRUE(logs.contains("Model standin-a is already loaded, skipping reload"));
  EXPECT_EQ(event_types(), (std::vector<std::string>{"loading_started", "loading_completed"}));
}

TEST_F(Transcription, FailedLoadsReturnTheirTextAndEmitOnlyWhatTheEntryAllows) {
  auto& manager = make();
  struct Case {
    std::string id;
    std::string error_prefix;
    std::vector<std::string> events;  // after a leading unload of A
  };
  const std::vector<Case> cases{
      {"nobody", "Model not found: nobody",
       {R"({"event_type":"loading_started","model_id":"nobody","model_name":null,"error":null})"}},
      {"not-here", "Model not downloaded",
       {R"({"event_type":"loading_started","model_id":"not-here","model_name":null,"error":null})",
        R"({"event_type":"loading_failed","model_id":"not-here","model_name":"Name not-here","error":"Model not downloaded"})"}},
      {"broken", "Failed to load Parakeet V3 model broken: provider cpu failed: ", {}},
      {"evil/../x", "Model id cannot name a cache folder: evil/../x", {}},
  };
  // A is loaded anew before each case, so every failure starts from a resident model. The old
  // model is unloaded before the new one is examined and is not brought back: after the failure
  // the slot is empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
    // Drops the events of loading A, so the first one left is the unload that the failing load
    // causes.
    shell_->clear_emitted();
    auto loaded = manager.load_model(c.id);
    ASSERT_TRUE(loaded.is_err());
    EXPECT_EQ(loaded.error().rfind(c.error_prefix, 0), 0u) << loaded.error();
    auto texts = event_texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], UNLOADED);
    if (!c.events.empty()) {
      // The first event was checked above, so the comparison starts after it. The id that is not
      // in the catalogue gets no "loading_failed" event, because it has no entry to take a name
      // from.
      EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), c.events);
    } else {
      // The failure text travels with the event, model name set.
      auto events = shell_->events_named("model-state-changed");
      // The three are the unload of A, the start and the failure. The whole texts are not pinned
      // here because the error may end in words of the runtime.
      ASSERT_EQ(events.size(), 3u);
      EXPECT_EQ(events[2].payload["event_type"], "loading_failed");
      EXPECT_EQ(events[2].payload["model_name"], "Name " + c.id);
      EXPECT_EQ(events[2].payload["error"], loaded.error());
    }
    EXPECT_FALSE(manager.is_engine_loaded());
    EXPECT_EQ(manager.get_current_model(), std::nullopt);
  }
  EXPECT_FALSE(fs::exists(paths().data_dir / "cache" / "parakeet" / "evil"));
  EXPECT_FALSE(fs::exists(paths().data_dir / "cache" / "x"));
}

// A folder that a download began to replace after the catalogue counted
// it downloaded fails the load before the runtime sees it; a load started
// at a press has no caller that reads the error, so the event carries it.
TEST_F(Transcription, AnIncompleteFolderFailsTheLoadWithAnEventThatSaysWhy) {
  auto& manager = make();
  // The ".partial" file beside the folder marks a download in progress. The folder itself is
  // complete, so the marker alone has to stop the load.
  brindlow::testing::write_file(models_dir() / (std::string(MODEL_B) + ".partial"), "half");
  auto loaded = manager.load_model(MODEL_B);
  ASSERT_TRUE(loaded.is_err());
  EXPECT_EQ(loaded.error(), std::string("Complete model directory not found: ") + MODEL_B);
  auto events = shell_->events_named("model-state-changed");
  // Nothing was loaded before, so there is no "unloaded" event: just the start and the failure.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].payload["event_type"], "loading_failed");
  EXPECT_EQ(events[1].payload["error"], loaded.error());
  EXPECT_FALSE(manager.is_engine_loaded());
}

TEST_F(Transcription, TheMachineProfileFollowsTheResidentModelAndIsLeftAloneWithoutOne) {
  auto& manager = make();
  const int writes_before = model_settings_->writes();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  manager.unload_model();
  // Without a machine profile there is nothing to update, and the settings must not be written
  // just to store the same values.
  EXPECT_EQ(model_settings_->writes(), writes_before);

  ModelSettings with_profile;
  with_profile.selected_model = MODEL_A;
  with_profile.machine_profile = MachineProfileModelIds{"rec", std::nullopt, std::nullopt};
  model_settings_->write(with_profile);
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  // A load writes the resident model into an existing profile, and the unload clears that one
  // field. The recommended model must survive both writes.
  EXPECT_EQ(model_settings_->read().machine_profile->active_runtime_model_id, std::optional<std::string>(MODEL_A));
  manager.unload_model();
  EXPECT_EQ(model_settings_->read().machine_profile->active_runtime_model_id, std::nullopt);
  EXPECT_EQ(model_settings_->read().machine_profile->recommended_model_id, "rec");
}

TEST_F(Transcription, TheRecogniserGetsTheProcessorCountCappedAtEight) {
  // The pairs are the reported processor count and the threads handed to the loader. Twelve are
  // capped to eight, small counts pass unchanged, and 0, which means the count is unknown, gives
  // four.
  const std::vector<std::pair<unsigned, std::size_t>> cases{{12, 8}, {8, 8}, {2, 2}, {0, 4}};
  for (auto [reported, expected] : cases) {
    SCOPED_TRACE(reported);
    std::size_t seen = 0;
    std::optional<fs::path> cache;
    auto d = deps();
    d.logical_processors = [reported = reported] { return reported; };
    // Notes what it was given and then refuses, so no real model is built. It writes to variables
    // of this loop pass, so the manager must not load again once the pass is over.
    d.load_engine = [&](const fs::path&, std::size_t threads, const std::optional<fs::path>& cache_dir) -> Result<Engine> {
      seen = threads;
      cache = cache_dir;
      return err("Config error: stand-in refused");
    };
    auto& manager = make(std::move(d));
    auto loaded = manager.load_model(MODEL_A);
    ASSERT_TRUE(loaded.is_err());
    // The manager puts its own text before the loader's error and keeps the whole of that error.
    EXPECT_EQ(loaded.error(), "Failed to load Parakeet V3 model standin-a: provider cpu failed: Config error: stand-in refused");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cache, paths().data_dir / "cache" / "parakeet" / MODEL_A);
  }
}

TEST_F(Transcription, UnloadOnAnEmptyEngineStillEmitsAndLogsBothLines) {
  auto& manager = make();
  brindlow::testing::LogCapture logs;
  manager.unload_model();
  EXPECT_EQ(event_texts(), std::vector<std::string>{UNLOADED});
  EXPECT_TRUE(logs.contains("[model-unload] unload_model start previous_model_id=None hidden_mode=false loading=false"));
  // The duration is 0 because it is taken from the fake clock, which nobody moves during the
  // unload.
  EXPECT_TRUE(logs.contains("[model-unload] unload_model complete previous_model_id=None took_ms=0"));

  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  ASSERT_TRUE(shell_->fake_window("main")->hide().is_ok());
  manager.unload_model();
  EXPECT_TRUE(logs.contains("previous_model_id=Some(\"standin-a\") hidden_mode=true loading=false"));
}

TEST_F(Transcription, HiddenModeIsTrueUnlessTheMainWindowIsVisibleAlsoFromAWorker) {
  auto& manager = make();
  // Runs the question on a thread of its own and waits for the answer, so the path for callers off
  // the main thread is tested as well.
  auto ask = [&] { return std::async(std::launch::async, [&] { return manager.should_force_background_lean_unload(); }).get(); };
  EXPECT_FALSE(manager.should_force_background_lean_unload());
  EXPECT_FALSE(ask());
  ASSERT_TRUE(shell_->fake_window("main")->hide().is_ok());
  EXPECT_TRUE(manager.should_force_background_lean_unload());
  EXPECT_TRUE(ask());

  brindlow::testing::LogCapture logs;
  ASSERT_TRUE(shell_->fake_window("main")->show().is_ok());
  // Only the next visibility query fails. An unreadable window counts as hidden, which errs on the
  // side of freeing the model.
  shell_->fake_window("main")->fail_next("is_visible", "window is gone");
  EXPECT_TRUE(ask());
  EXPECT_TRUE(logs.contains(
      "Falling back to aggressive unload because main window visibility could not be read: window is gone"));
  shell_->fail_next_post("event loop has ended");
  EXPECT_TRUE(ask());
  EXPECT_TRUE(logs.contains("could not be read: event loop has ended"));

  (void)shell_->fake_window("main")->close();
  // A shell in which no main window was ever created must give the same answer as one whose window
  // is hidden.
  auto bare = std::make_shared<shell::fake::FakeShell>();
  auto d = deps();
  d.app = shell::AppHandle(bare);
  auto& without_window = make(std::move(d));
  EXPECT_TRUE(without_window.should_force_background_lean_unload());
}

// A request logs hidden_mode on a worker; a main loop busy with something
// else must not hold it up.
TEST_F(Transcription, AWorkerReadsHiddenModeAsTheMainThreadLastPublishedItWithoutWaiting) {
  auto& manager = make();
  // From here on, tasks for the main thread pile up until the test runs them, as they would behind
  // a busy event loop.
  shell_->set_run_main_tasks_immediately(false);
  auto ask = [&] {
    auto answer = std::async(std::launch::async, [&] { return manager.should_force_background_lean_unload(); });
    // The limit is real time. It turns a worker that waits for the main thread into a test failure
    // with a message.
    EXPECT_EQ(answer.wait_for(5s), std::future_status::ready) << "the worker waited on the main thread";
    return answer.get();
  };
  EXPECT_FALSE(ask());  // published when the manager was made
  ASSERT_TRUE(shell_->fake_window("main")->hide().is_ok());
  // The worker gets the last published value, still "visible", although the window is hidden by
  // now. Running the queued tasks publishes the new state, and the next question answers true.
  EXPECT_FALSE(ask());  // the main thread has not looked again yet
  shell_->run_pending_main_tasks();
  EXPECT_TRUE(ask());
  brindlow::testing::LogCapture logs;
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  std::async(std::launch::async, [&] { manager.maybe_unload_immediately("transcription"); }).get();
  EXPECT_TRUE(logs.contains("context=transcription loaded=true should_unload_now=true hidden_mode=true"));
  // Runs what the last calls queued while the manager and the window are still alive.
  shell_->run_pending_main_tasks();
}

TEST_F(Transcription, SessionActivityTrustsAFreshOperationAndTheMicrophoneButNotAStaleMarker) {
  auto& manager = make();
  struct Case {
    const char* name;
    std::optional<CoordinatorSessionSnapshot> snapshot;
    std::uint64_t idle_ms;
    bool recording;
    bool active;
    const char* log;
  };
  const CoordinatorSessionSnapshot live{7, TranscriptionLifecycleState::Recording};
  // An operation is trusted up to and including 30,000 ms without activity; one millisecond more
  // makes it a stale marker. Staleness outweighs the microphone: with a stale operation even a
  // running recording does not count. Without an operation, recording alone is enough.
  const std::vector<Case> cases{
      {"fresh operation", live, 30'000, false, true,
       "session-active=true recording_active=false operation_active=true lifecycle_state=Some(Recording) "
       "idle_ms=30000"},
      {"stale operation", live, 30'001, false, false,
       "ignoring stale transcription session marker recording_active=false operation_active=true "
       "lifecycle_state=Some(Recording) idle_ms=30001"},
      {"stale operation while recording", live, 60'000, true, false, "ignoring stale transcription session marker"},
      {"no operation, microphone recording", std::nullopt, 0, true, true, "treating session as active as a safety fallback"},
      {"idle coordinator", CoordinatorSessionSnapshot{std::nullopt, TranscriptionLifecycleState::Idle}, 0, false, false,
       "session-active=false recording_active=false operation_active=false lifecycle_state=Some(Idle)"},
      {"no coordinator", std::nullopt, 0, false, false, "operation_active=false lifecycle_state=None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(c_->mutex);
      c_->coordinator = c.snapshot;
    }
    c_->recording = c.recording;
    // Puts the last activity idle_ms before now. The clock does not move during the question, so
    // the idle time seen is exact.
    manager.state().last_activity_ms.store(manager.now_ms() - c.idle_ms);
    brindlow::testing::LogCapture logs;
    EXPECT_EQ(manager.is_transcription_session_active(), c.active);
    EXPECT_TRUE(logs.contains(c.log));
  }
}

TEST_F(Transcription, KeepWarmUnloadsTenSecondsAfterADictationWithAShortTimeout) {
  set_timeout(ModelUnloadTimeout::Sec5);
  auto& manager = make();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  // Out of step with the watcher's ticks, whose own unload would come first.
  clock_->advance(5s);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  brindlow::testing::LogCapture logs;
  // The watcher ticks at 10 s and the window opens at 5 s, so it ends at 15 s, between two ticks.
  // The logged idle time of 5000 ms is from before this call. The idle count then starts afresh,
  // or the tick at 10 s would find 10 s of idleness and unload first.
  manager.maybe_unload_immediately("coordinator-complete");
  EXPECT_TRUE(logs.contains("[model-unload] maybe_unload_immediately context=coordinator-complete loaded=true "
                            "should_unload_now=true hidden_mode=false setting=Sec5 recording_active=false "
                            "active_operation_id=None lifecycle_state=None idle_ms=5000"));
  EXPECT_TRUE(logs.contains("keeping model warm for 10000ms after coordinator-complete before timed unload"));
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));

  clock_->advance(5s);  // the watcher's tick: idle 5 s, not past the limit
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  // One millisecond before the window ends. Both sleepers have to be parked again before the
  // check, so no thread can still be about to unload.
  clock_->advance(4'999ms);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  EXPECT_TRUE(manager.is_engine_loaded());

  clock_->advance(1ms);
  // The clock has reached 15 s, but the unload runs on another thread, so its event is awaited in
  // real time.
  ASSERT_TRUE(eventually([&] { return count_of("unloaded") == 1; }));
  EXPECT_FALSE(manager.is_engine_loaded());
  EXPECT_TRUE(logs.contains("[model-unload] timed unload firing after coordinator-complete (generation=1)"));
}

// "Unload the model after: 5 minutes" (or "Never") is what the person gets:
// the window after a dictation never unloads before their own timeout, so
// a dictation a minute later finds the model loaded.
TEST_F(Transcription, KeepWarmNeverUnloadsBeforeThePersonsTimeout) {
  for (auto timeout : {ModelUnloadTimeout::Never, ModelUnloadTimeout::Min5}) {
    SCOPED_TRACE(static_cast<int>(timeout));
    set_timeout(timeout);
    auto& manager = make();
    ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
    // The shell keeps the events of the loop's earlier pass, so unloads are counted from this
    // baseline.
    const std::size_t unloads = count_of("unloaded");
    brindlow::testing::LogCapture logs;
    manager.maybe_unload_immediately("coordinator-complete");
    // Two sleepers are the watcher and the keep-warm window. Advancing before the window's thread
    // sleeps would start its ten seconds too late.
    ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
    clock_->advance(10s);
    ASSERT_TRUE(eventually([&] { return logs.contains("timed unload left to the idle watcher after coordinator-complete"); }));
    clock_->advance(60s);
    ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
    EXPECT_TRUE(manager.is_engine_loaded());
    EXPECT_EQ(count_of("unloaded"), unloads);
    // Since the dictation 10 + 60 + 250 = 320 seconds have passed by then, more than the 300 of
    // the setting.
    if (timeout == ModelUnloadTimeout::Min5) {
      // Past the five minutes the watcher takes it at its next tick.
      clock_->advance(250s);
      ASSERT_TRUE(eventually([&] { return count_of("unloaded") > unloads; }));
    }
    manager_.reset();
  }
}

// The keep-warm unloads still waiting when the manager ends are woken by the
// end, and have let go of what they shared with it by the time it is gone,
// however late they run again. Otherwise the model went with the last of
// them, on its thread, while the process was exiting.
TEST_F(Transcription, TheManagersEndWaitsForItsKeepWarmUnloadsToLetGo) {
  auto& manager = make();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  // Makes each sleeper come back 300 ms after the clock wakes it. An end that did not wait for the
  // threads would return while they still hold their share of the clock.
  clock_->wake_late_when_stopped(300ms);
  manager.maybe_unload_immediately("first");
  manager.maybe_unload_immediately("second");
  // The watcher and two windows. The second window does not end the first one's thread, which
  // sleeps on until its own time is up.
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(3));
  manager_.reset();
  // Just the fixture's own pointer is left, so the manager and all its threads have dropped theirs
  // by the time reset() returns.
  EXPECT_EQ(clock_.use_count(), 1);
}

TEST_F(Transcription, OnlyTheLatestOfTwoKeepWarmWindowsFires) {
  auto& manager = make();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  brindlow::testing::LogCapture logs;
  manager.maybe_unload_immediately("first");
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  // The first window runs from 0 s to 10 s and the second from 3 s to 13 s. At 10 s the first
  // finds that the generation has moved from 1 to 2 and gives up; at 13 s the second is still the
  // latest and decides.
  clock_->advance(3s);
  manager.maybe_unload_immediately("second");
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(3));

  clock_->advance(7s);
  ASSERT_TRUE(eventually([&] {
    return logs.contains("[model-unload] timed unload cancelled context=first generation=1 current_generation=2");
  }));
  EXPECT_TRUE(manager.is_engine_loaded());
  EXPECT_EQ(count_of("unloaded"), 0u);

  // The latest decides; with the default thirty minutes it leaves the model.
  clock_->advance(3s);
  ASSERT_TRUE(eventually([&] { return logs.contains("timed unload left to the idle watcher after second"); }));
  EXPECT_TRUE(manager.is_engine_loaded());
}

TEST_F(Transcription, NoKeepWarmUnloadDuringADictation) {
  auto& manager = make();
  brindlow::testing::LogCapture logs;
  manager.maybe_unload_immediately("coordinator-cancel");
  EXPECT_TRUE(logs.contains("[model-unload] maybe_unload_immediately skipped context=coordinator-cancel loaded=false "
                            "hidden_mode=false setting=Min30"));
  EXPECT_FALSE(logs.contains("keeping model warm"));

  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  set_operation(3);
  manager.maybe_unload_immediately("coordinator-fail");
  EXPECT_TRUE(logs.contains("deferring unload after coordinator-fail because a transcription session is still active"));
  // The single sleeper is the watcher, so a deferred unload has opened no window. The engine is
  // left to a later call or to the watcher.
  EXPECT_EQ(clock_->blocked_sleepers(), 1u);

  // A dictation that starts inside the keep-warm window keeps the engine.
  {
    std::lock_guard lock(c_->mutex);
    c_->coordinator.reset();
  }
  manager.maybe_unload_immediately("transcription");
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  // The dictation starts after the window was opened. The window must therefore ask about the
  // session again when it ends, not only when it begins.
  set_operation(4);
  c_->recording = true;
  clock_->advance(10s);
  ASSERT_TRUE(eventually([&] {
    return logs.contains("timed unload skipped after transcription because a transcription session is still active");
  }));
  EXPECT_TRUE(manager.is_engine_loaded());
}

TEST_F(Transcription, TheWatcherUnloadsOnlyOnceTheTimeoutIsExceeded) {
  auto& manager = make();
  struct Case {
    ModelUnloadTimeout timeout;
    std::uint64_t idle_ms;
    bool unloads;
  };
  // The limit has to be exceeded, not just reached: 5000 ms keeps the model and 5001 ms unloads
  // it. Immediately behaves as a limit of zero, so it needs at least one idle millisecond. Never
  // keeps the model at any idle time.
  const std::vector<Case> cases{
      {ModelUnloadTimeout::Sec5, 5'000, false},       {ModelUnloadTimeout::Sec5, 5'001, true},
      {ModelUnloadTimeout::Immediately, 0, false},    {ModelUnloadTimeout::Immediately, 1, true},
      {ModelUnloadTimeout::Min2, 120'000, false},     {ModelUnloadTimeout::Min2, 120'001, true},
      {ModelUnloadTimeout::Min5, 300'001, true},      {ModelUnloadTimeout::Min10, 600'000, false},
      {ModelUnloadTimeout::Min15, 900'001, true},     {ModelUnloadTimeout::Min30, 1'800'000, false},
      {ModelUnloadTimeout::Hour1, 3'600'001, true},   {ModelUnloadTimeout::Never, 100'000'000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(json::text_of(c.timeout)) + " " + std::to_string(c.idle_ms));
    // Reloads only after a case that unloaded. Its events are cleared below so that they do not
    // enter the comparison.
    if (!manager.is_engine_loaded()) {
      ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
    }
    set_timeout(c.timeout);
    shell_->clear_emitted();
    brindlow::testing::LogCapture logs;
    idle_at_next_tick(c.idle_ms);
    clock_->advance(10s);
    // The watcher sleeps again only after it has finished its tick, so from here the engine and
    // the events no longer change.
    ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
    EXPECT_EQ(manager.is_engine_loaded(), !c.unloads);
    // The watcher's own event follows the one of the unload.
    const std::vector<std::string> expected =
        c.unloads ? std::vector<std::string>{UNLOADED, UNLOADED} : std::vector<std::string>{};
    EXPECT_EQ(event_texts(), expected);
    if (c.timeout != ModelUnloadTimeout::Never) {
      EXPECT_TRUE(logs.contains("[model-unload] watcher tick loaded=true loading=false hidden_mode=false idle_ms=" +
                                std::to_string(c.idle_ms)));
    }
  }
}

TEST_F(Transcription, TheWatcherLeavesTheEngineToALiveDictation) {
  set_timeout(ModelUnloadTimeout::Sec5);
  auto& manager = make();
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  brindlow::testing::LogCapture logs;

  set_operation(9);
  // Idle for 20 s is past the 5 s timeout but within the 30 s for which an operation is trusted,
  // so the live session is the only thing that keeps the model.
  idle_at_next_tick(20'000);
  clock_->advance(10s);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  EXPECT_TRUE(logs.contains("watcher skipped unload because a transcription session is still active"));

  {
    std::lock_guard lock(c_->mutex);
    c_->coordinator.reset();
  }
  // No operation any more, only the microphone. Even ten idle minutes must not unload the model
  // while it records.
  c_->recording = true;
  idle_at_next_tick(600'000);
  clock_->advance(10s);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  EXPECT_TRUE(manager.is_engine_loaded());
  EXPECT_EQ(count_of("unloaded"), 0u);

  c_->recording = false;
  // Unloads by hand, so the next tick finds its timeout exceeded but the slot empty, and has to
  // log that instead of unloading again.
  manager.unload_model();
  idle_at_next_tick(600'000);
  clock_->advance(10s);
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(1));
  EXPECT_TRUE(logs.contains("watcher wanted to unload but model was already not loaded"));
}

TEST_F(Transcription, BackgroundLoadRunsOnceAndHandsTheEngineToTheKeepWarmPolicy) {
  std::promise<void> gate;
  std::atomic<int> loads{0};
  auto& manager = make(deps_with_held_load(loads, gate.get_future().share()));
  brindlow::testing::LogCapture logs;
  manager.initiate_model_load();
  // The flag is set before the call returns and not later by the thread, so a request arriving
  // right after it knows that it has to wait.
  EXPECT_TRUE(manager.is_loading());
  // The first load is now held inside the build, so the next call certainly meets a running load.
  ASSERT_TRUE(eventually([&] { return loads.load() == 1; }));
  manager.initiate_model_load();  // a load is running: no second thread
  gate.set_value();
  ASSERT_TRUE(eventually([&] { return !manager.is_loading(); }));
  EXPECT_EQ(loads.load(), 1);
  EXPECT_TRUE(manager.is_engine_loaded());

  const std::vector<std::string> order{
      "[model-load] background load thread start model_id=standin-a hidden_mode=false",
      "[model-load] background load completed model_id=standin-a operation_active=false lifecycle_state=None "
      "should_keep_loaded=false",
      "[model-unload] keeping model warm for 10000ms after background load completed without active recording "
      "before timed unload",
      "[model-load] background load thread end model_id=standin-a"};
  std::size_t at = 0;
  for (const auto& message : logs.messages()) {
    // Steps through the expected lines in order and lets other messages stand between them. If one
    // is absent or out of order, `at` stops there and names it below.
    if (at < order.size() && message == order[at]) ++at;
  }
  EXPECT_EQ(at, order.size()) << "missing in order: " << (at < order.size() ? order[at] : "");
  EXPECT_EQ(event_types(), (std::vector<std::string>{"loading_started", "loading_completed"}));

  // Loaded already: nothing to do.
  manager.initiate_model_load();
  // The engine is in its slot, so the call starts no thread and does not raise the flag even
  // briefly.
  EXPECT_FALSE(manager.is_loading());

  // The window ends within the default thirty minutes: the model stays.
  ASSERT_TRUE(clock_->wait_for_blocked_sleepers(2));
  clock_->advance(10s);
  ASSERT_TRUE(eventually([&] {
    return logs.contains("timed unload left to the idle watcher after background load completed without active "
                         "recording");
  }));
  EXPECT_TRUE(manager.is_engine_loaded());
}

TEST_F(Transcription, BackgroundLoadDuringADictationKeepsTheEngineAndAFailedOneStillWakesWaiters) {
  auto& manager = make();
  brindlow::testing::LogCapture logs;
  // A dictation that is still opening its microphone already counts as active, so the finished
  // load is kept without a keep-warm window.
  set_operation(11, TranscriptionLifecycleState::PreparingMicrophone);
  manager.initiate_model_load();
  ASSERT_TRUE(eventually([&] { return !manager.is_loading(); }));
  EXPECT_TRUE(logs.contains("operation_active=true lifecycle_state=Some(PreparingMicrophone) should_keep_loaded=true"));
  EXPECT_FALSE(logs.contains("keeping model warm"));
  EXPECT_EQ(manager.state().activity_generation.load(), 1u);

  manager.unload_model();
  // The model loaded a moment ago cannot be loaded now, so the background thread meets an error.
  fs::remove(models_dir() / MODEL_A / "encoder-model.onnx");
  manager.initiate_model_load();
  // A failed load must clear the flag too. Requests wait on it, and would otherwise stand until
  // their time limit.
  ASSERT_TRUE(eventually([&] { return !manager.is_loading(); }));
  EXPECT_FALSE(manager.is_loading());
  EXPECT_FALSE(manager.is_engine_loaded());
  EXPECT_TRUE(logs.contains("Failed to load model: Failed to load Parakeet V3 model standin-a: provider cpu failed: "));
}

TEST_F(Transcription, BackgroundLoadIsSkippedForTheCloudEngineOrABlankSelection) {
  auto& manager = make();
  // The first case selects the cloud engine and the second a model id of blanks alone. Both end in
  // the same log line, without a thread or an event.
  const std::vector<TranscriptionSettings> cases{{.local_engine = false,
                                                  .selected_model = MODEL_A,
                                                  .model_unload_timeout = ModelUnloadTimeout::Min30,
                                                  .custom_words = {}},
                                                 {.local_engine = true,
                                                  .selected_model = " \t ",
                                                  .model_unload_timeout = ModelUnloadTimeout::Min30,
                                                  .custom_words = {}}};
  for (const auto& c : cases) {
    {
      std::lock_guard lock(c_->mutex);
      c_->settings = c;
    }
    brindlow::testing::LogCapture logs;
    manager.initiate_model_load();
    EXPECT_FALSE(manager.is_loading());
    EXPECT_TRUE(logs.contains("[model-load] skipping background load: cloud transcription runtime"));
  }
  EXPECT_TRUE(event_texts().empty());
}

TEST_F(Transcription, ShutdownWakesAndJoinsTheWatcherAtOnceOnTheRealClock) {
  auto d = deps();
  // On the real clock the watcher sleeps in real time between its ticks, so this tests that the
  // end can interrupt the sleep.
  d.clock = Clock::real();
  auto made = TranscriptionManager::create(std::move(d));
  ASSERT_TRUE(made.is_ok());
  std::shared_ptr<TranscriptionManager> manager = std::move(made).value();
  manager->maybe_unload_immediately("coordinator-complete");  // nothing loaded: no timed unload
  brindlow::testing::LogCapture logs;
  const auto started = std::chrono::steady_clock::now();
  // Releases the only reference, so the destructor runs here. Two seconds is well under the 10 s
  // tick: a watcher that slept out its interval would exceed it.
  manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(logs.contains("Shutting down TranscriptionManager"));
  EXPECT_TRUE(logs.contains("Idle watcher thread shutting down gracefully"));
  EXPECT_TRUE(logs.contains("Idle watcher thread joined successfully"));
}

// --- the staged request -------------------------------------------------------

namespace tdt = speech::parakeet::parakeet_tdt;

// A recogniser stand-in: answers each decode from a script (a result, an
// error, or a throw) and records what it was asked.
struct ScriptedDecoder {
  // One scripted answer. `throws` is looked at first, then a missing result gives `error`; a
  // default Step is therefore a failed decode.
  struct Step {
    std::optional<tdt::TranscriptionResult> result;
    std::string error = "decode failed";
    bool throws = false;
  };
  // What one decode was asked, and whether the manager's slot was empty at that moment.
  struct Call {
    tdt::TimestampMode mode;
    bool blank_margin;
    std::size_t n_samples;
    float first_sample;
    bool slot_empty;
  };
  std::mutex mutex;
  std::vector<Step> script;
  std::vector<Call> calls;
  std::function<void()> during;  // runs inside every decode
  // Set by the fixture once its manager exists. Until then a call records false.
  std::function<bool()> slot_empty;

  EngineDecoder decoder() {
    // The callback keeps a pointer to this object, so the decoder has to live as long as a manager
    // that may call it.
    return [this](tdt::ParakeetTDT&, std::vector<float> samples, tdt::TimestampMode mode,
                  bool blank) -> Result<tdt::TranscriptionResult> {
      // Runs before the mutex is taken, so a test may block here, or call back into the manager,
      // without holding up a second decode's access to the script.
      if (during) during();
      Step step;
      {
        std::lock_guard lock(mutex);
        calls.push_back({mode, blank, samples.size(), samples.empty() ? 0.0f : samples.front(),
                         slot_empty ? slot_empty() : false});
        // A used-up script leaves the default step, so a decode the test did not plan fails with
        // "decode failed" rather than repeating an old answer.
        if (!script.empty()) {
          step = script.front();
          script.erase(script.begin());
        }
      }
      // Leaves through an exception rather than an error result, which is what the manager treats
      // as a panic of the engine.
      if (step.throws) throw std::runtime_error("decoder exploded");
      if (!step.result) return err(step.error);
      return *step.result;
    };
  }
};

tdt::TranscriptionResult words_result(const std::string& text, float seconds_per_word = 0.4f,
                                      std::optional<speech::parakeet::decoder_tdt::DecoderStats> stats = std::nullopt) {
  tdt::TranscriptionResult r;
  r.text = text;
  r.decoder_stats = stats;
  float t = 0.0f;
  for (const auto word : unicode::split_white_space(text)) {
    // Each word fills the first 80 percent of its slot: at 0.4 s per word the second one runs from
    // 0.4 to 0.72. The gaps keep the timings from looking compressed.
    r.timestamps.push_back({std::string(word), t, t + seconds_per_word * 0.8f});
    t += seconds_per_word;
  }
  return r;
}

// Always answers one language, so drift cases are exact.
struct FixedLanguage final : text::language::LanguageIdentifier {
  std::string code;
  explicit FixedLanguage(std::string c) : code(std::move(c)) {}
  std::string detect_code(std::string_view) const override { return code; }
};

// Adds a scripted decoder to the manager fixture. The models are still loaded for real, but each
// decode is answered from the script and recorded, so a test controls every text, error and
// exception. Identification always answers "en".
class StagedRequest : public Transcription {
 protected:
  // A successful request starts a detached keep-warm unload; it gives up
  // once the manager is gone but must be let go before the process exits,
  // so the race detector does not see it outlive the statics. It is done
  // when it drops its share of the model manager.
  void TearDown() override {
    manager_.reset();
    // A count of one means that only the fixture still holds the model manager.
    EXPECT_TRUE(eventually([this] { return model_manager_.use_count() == 1; }));
    Transcription::TearDown();
  }

  TranscriptionManager& start(std::vector<ScriptedDecoder::Step> script, bool load = true) {
    // The script is in place before the manager is built. Loading a model does not use it up,
    // since only decodes take steps.
    decoder_->script = std::move(script);
    auto d = deps();
    d.decode = decoder_->decoder();
    d.log_dir = root_ / "logs";
    d.language_identifier = std::make_shared<FixedLanguage>("en");
    // Counts the engines built around the real loader. The counter is shared by value, so a load
    // that finishes late still has a valid place to count.
    d.load_engine = [loads = loads_, real = parakeet_engine_loader()](const fs::path& folder, std::size_t threads,
                                                                      const std::optional<fs::path>& cache) {
      ++*loads;
      return real(folder, threads, cache);
    };
    auto& manager = make(std::move(d));
    // Can be set only now, because it asks the manager that make() has just stored.
    decoder_->slot_empty = [this] { return !manager_->is_engine_loaded(); };
    if (load) {
      EXPECT_TRUE(manager.load_model(MODEL_A).is_ok());
    }
    return manager;
  }
  void set_language(const std::string& language) {
    std::lock_guard lock(c_->mutex);
    c_->settings.selected_language = language;
  }
  // By default 32,000 samples, which is 2 s at 16 kHz. The level of 0.2 is too loud for the boost
  // of quiet French audio, so tests that want the boost pass a lower one.
  static std::vector<float> speech(std::size_t n = 32'000, float level = 0.2f) { return std::vector<float>(n, level); }

  std::shared_ptr<ScriptedDecoder> decoder_ = std::make_shared<ScriptedDecoder>();
  std::shared_ptr<std::atomic<int>> loads_ = std::make_shared<std::atomic<int>>(0);  // engines built
};

TEST_F(StagedRequest, EmptyAudioSucceedsWithoutTimingsOrDecode) {
  auto& manager = start({});
  brindlow::testing::LogCapture logs;
  auto out = manager.transcribe_detailed_request({}, std::nullopt);
  ASSERT_TRUE(out.is_ok());
  EXPECT_EQ(out->text, "");
  EXPECT_TRUE(out->stage_timings.empty());
  EXPECT_FALSE(out->segments || out->first_pass_assessment || out->confidence_payload);
  // The request ended before the engine was touched; an empty script would have turned any decode
  // into a failure.
  EXPECT_TRUE(decoder_->calls.empty());
  EXPECT_TRUE(logs.contains("Empty audio vector"));
}

TEST_F(StagedRequest, NoModelFailsAtOnceAndLeavesTheInferringSlotFree) {
  auto& manager = start({}, /*load=*/false);
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_err());
  EXPECT_EQ(out.error(), "Model is not loaded for transcription.");
  std::lock_guard lock(manager.state().is_inferring_mutex);
  // Had the flag stayed set after the early error, the next request would wait for a decode that
  // nobody is running.
  EXPECT_FALSE(manager.state().is_inferring);
}

TEST_F(StagedRequest, SuccessRunsEightTimedStagesWithTheEngineOutOfItsSlot) {
  {
    std::lock_guard lock(c_->mutex);
    c_->settings.custom_words = {"Kubernetes"};
  }
  auto& manager = start({{words_result("kubernetis runs the cluster")}});
  // The clock moves during the decode alone, so that stage must take exactly 5 ms and the times of
  // the others stay predictable.
  decoder_->during = [this] { clock_->advance(5ms); };
  brindlow::testing::LogCapture logs;
  AppTranscriptionContext context{
      "Mail.app", "Inbox", context::AppContextCategory::Email, /*code_language=*/std::nullopt};
  auto out = manager.transcribe_detailed_request(speech(), context);
  ASSERT_TRUE(out.is_ok()) << out.error();
  EXPECT_EQ(out->text, "Kubernetes runs the cluster");

  // The stages in the order they must run, each with its detail. The correction comes before
  // finalization, and chars=27 counts the corrected sentence "Kubernetes runs the cluster". The
  // adaptive vocabulary stage appears although it changed nothing.
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected{
      {"stt.wait_for_loaded_engine", std::nullopt},
      {"stt.prepare_context", "samples=32000 app_context=true"},
      {"stt.engine_decode", MODEL_A},
      {"stt.apply_adaptive_vocabulary", "changed=false"},
      // Kubernetes, then the key terms of the application: Mail, Inbox.
      {"stt.apply_custom_words", "terms=3 threshold=0.10"},
      {"stt.finalize_engine_text", "chars=27"},
      {"stt.filter_for_context", "chars=27"},
      {"stt.build_confidence_payload", "available=false"},
  };
  ASSERT_EQ(out->stage_timings.size(), expected.size());
  std::uint64_t previous_end = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& t = out->stage_timings[i];
    EXPECT_EQ(t.step, expected[i].first);
    EXPECT_EQ(t.detail, expected[i].second) << t.step;
    // Stages may not end before the one ahead of them, and each start has to be its end minus its
    // duration.
    EXPECT_GE(t.finished_at_ms, previous_end);
    EXPECT_EQ(t.started_at_ms, t.finished_at_ms - t.duration_ms);
    previous_end = t.finished_at_ms;
  }
  EXPECT_EQ(out->stage_timings[2].duration_ms, 5u);

  ASSERT_TRUE(out->segments);
  // One segment per word timing. The second starts at 0.4 s, as words_result spaces them. They
  // carry no confidence, which is why there is no confidence payload either.
  ASSERT_EQ(out->segments->size(), 4u);
  EXPECT_EQ((*out->segments)[1].text, "runs");
  EXPECT_FLOAT_EQ((*out->segments)[1].start_seconds, 0.4f);
  EXPECT_FALSE((*out->segments)[1].words || (*out->segments)[1].confidence);
  ASSERT_TRUE(out->first_pass_assessment);
  EXPECT_EQ(out->first_pass_assessment->word_count, 4u);
  EXPECT_FALSE(out->confidence_payload);

  ASSERT_EQ(decoder_->calls.size(), 1u);
  EXPECT_EQ(decoder_->calls[0].mode, tdt::TimestampMode::Words);
  EXPECT_FALSE(decoder_->calls[0].blank_margin);
  // The engine is moved out of its slot for the decode, so the mutex need not be held meanwhile.
  // It must be back afterwards.
  EXPECT_TRUE(decoder_->calls[0].slot_empty);
  EXPECT_TRUE(manager.is_engine_loaded());
  EXPECT_EQ(manager.state().consecutive_panics.load(), 0u);
  EXPECT_TRUE(logs.contains("Transcription result [Email]: words=4 chars=27 text=[redacted]"));
  // "cluster" occurs in the dictated text and in no fixed message, so finding it in any log line
  // would mean that the transcript leaked.
  for (const auto& m : logs.messages()) EXPECT_EQ(m.find("cluster"), std::string::npos) << m;
}

struct FixedProfileTerms final : text::vocabulary::PreferredTermsSource {
  std::vector<std::string> preferred_terms(std::string_view model_id, std::string_view) const override {
    // Answers "Wrong" for any other id, so the expected term appears only if the manager passes on
    // the model that is really loaded.
    return {std::string(model_id) == MODEL_A ? "Zentrix" : "Wrong"};
  }
};

TEST_F(StagedRequest, LearnedGlossaryAndProfileTermsCorrectTheTextOnlyWithAdaptiveVocabulary) {
  auto vocabulary = std::make_shared<text::vocabulary::VocabularyStoreState>(root_ / "adaptive_vocabulary.json",
                                                                    text::vocabulary::VocabularyStore{}, clock_);
  // lock() returns a temporary that holds the store until the end of the statement. The manager
  // can therefore take the same lock later without a deadlock.
  vocabulary->lock().store().promote({"global"}, "Vexlon", 1);
  vocabulary->lock().store().promote({"language:en", "model_language:" + std::string(MODEL_A) + ":en"}, "Draxel", 1);
  app_.manage(vocabulary);
  auto glossary = std::make_shared<text::vocabulary::SessionGlossaryState>();
  glossary->add_terms({"Quorbit"});
  app_.manage(glossary);
  app_.manage<text::vocabulary::PreferredTermsSource>(std::make_shared<FixedProfileTerms>());

  const std::string heard = "restart vexlan quorbet draxil zentrex";
  // Four misheard words, one for each source: the global scope, the session glossary, the scopes
  // for language and model, and the profile terms. The same text is decoded twice, once with the
  // setting off and once with it on.
  auto& manager = start({{words_result(heard)}, {words_result(heard)}});
  auto off = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(off.is_ok()) << off.error();
  // Off, nothing but the case of letters may change, although all four sources are already
  // registered.
  EXPECT_EQ(unicode::ascii_lower(off->text), heard);

  {
    std::lock_guard lock(c_->mutex);
    c_->settings.adaptive_vocabulary_enabled = true;
  }
  auto on = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(on.is_ok()) << on.error();
  for (const char* word : {"Vexlon", "Quorbit", "Draxel", "Zentrix"}) {
    EXPECT_NE(on->text.find(word), std::string::npos) << word << " in " << on->text;
  }
}

TEST_F(StagedRequest, SentenceModeFallbackGivesTextWithoutSegmentsOrAssessment) {
  // The first step fails with an ordinary error, so the engine is still good and the manager
  // decodes the same audio once more in sentence mode.
  auto& manager = start({{std::nullopt, "word timing broke"}, {words_result("hello world")}});
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();
  EXPECT_EQ(out->text, "Hello world");
  // The second result does contain timings, but sentence mode gives no word timings to trust, so
  // neither segments nor the assessment built on them are returned.
  EXPECT_FALSE(out->segments);
  EXPECT_FALSE(out->first_pass_assessment);
  EXPECT_EQ(out->stage_timings.size(), 8u);
  ASSERT_EQ(decoder_->calls.size(), 2u);
  EXPECT_EQ(decoder_->calls[1].mode, tdt::TimestampMode::Sentences);
}

TEST_F(StagedRequest, BothDecodesFailingIsAnErrorWithTheEngineBack) {
  auto& manager = start({{std::nullopt, "first"}, {std::nullopt, "no frames"}});
  // Pretends that two panics came before. Even a failed request proves that the engine answers, so
  // the count must go back to 0.
  manager.state().consecutive_panics.store(2);
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_err());
  // The message names the error of the second decode, the last one tried.
  EXPECT_EQ(out.error(), "Parakeet V3 transcription failed: no frames");
  EXPECT_TRUE(manager.is_engine_loaded());
  EXPECT_EQ(manager.state().consecutive_panics.load(), 0u);
}

TEST(PanicBackoff, DoublesUpToSixtySeconds) {
  // The wait is 2 to the power of the count in seconds: 5 gives 32, and 6 would give 64 but is
  // capped at 60. The row for 20 makes sure that large counts stay at the cap.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> table{{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                                                   {5, 32}, {6, 60}, {7, 60}, {20, 60}};
  for (const auto& [n, seconds] : table) EXPECT_EQ(panic_backoff_seconds(n), seconds) << n;
}

TEST_F(StagedRequest, PanicUnloadsTheModelAndBacksOff) {
  auto& manager = start({{std::nullopt, "", true}});
  // With two panics counted already, the one below is the third and has to block for 2^3 = 8
  // seconds.
  manager.state().consecutive_panics.store(2);
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_err());
  EXPECT_EQ(out.error(),
            "Transcription engine panicked: decoder exploded. The model has been unloaded and will reload on next "
            "attempt.");
  EXPECT_FALSE(manager.is_engine_loaded());
  // The model's id is cleared together with the engine, so the next load does not take the model
  // for resident.
  EXPECT_FALSE(manager.get_current_model());
  EXPECT_EQ(manager.state().consecutive_panics.load(), 3u);
  EXPECT_EQ(manager.state().panic_blocked_until_ms.load(), manager.now_ms() + 8'000);
  EXPECT_EQ(event_texts().back(),
            R"({"event_type":"unloaded","model_id":null,"model_name":null,"error":"Engine panicked: decoder exploded"})");
  {
    std::lock_guard lock(manager.state().is_inferring_mutex);
    // An exception must not leave the flag set, or every later request would wait for this decode.
    EXPECT_FALSE(manager.state().is_inferring);
  }

  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  // 3.2 of the 8 seconds have passed and 4.8 remain, which the message rounds up to 5. Loading the
  // model again did not lift the block.
  clock_->advance(3'200ms);
  auto blocked = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(blocked.is_err());
  EXPECT_EQ(blocked.error(),
            "Transcription temporarily unavailable after repeated engine errors. Please wait 5s before retrying.");
  // Still the one call from the panic: the blocked request was refused before it reached the
  // engine.
  EXPECT_EQ(decoder_->calls.size(), 1u);

  // Past the back-off a clean decode resets the count, so the next panic
  // backs off 2 s again.
  clock_->advance(5'000ms);
  // 8.2 seconds have passed since the panic, so requests are served again. The first step succeeds
  // and clears the count, the second throws.
  decoder_->script = {{words_result("hello")}, {std::nullopt, "", true}};
  ASSERT_TRUE(manager.transcribe_detailed_request(speech(), std::nullopt).is_ok());
  EXPECT_EQ(manager.state().consecutive_panics.load(), 0u);
  ASSERT_TRUE(manager.transcribe_detailed_request(speech(), std::nullopt).is_err());
  // The count restarted at 0, so this panic is the first again and blocks for 2 seconds, not for
  // 16.
  EXPECT_EQ(manager.state().panic_blocked_until_ms.load(), manager.now_ms() + 2'000);
}

TEST_F(StagedRequest, SecondRequestWaitsForTheFirstToReturnTheEngine) {
  auto& manager = start({{words_result("hello")}, {words_result("world")}});
  // Only the manager is built for the race detector; the settings library's
  // guarded static, first read by both requests' unload policy at once,
  // would look like a race without this earlier read.
  (void)json::display_name(settings::ModelUnloadTimeout::Min30);
  std::promise<void> entered;
  std::promise<void> release;
  auto release_future = release.get_future().share();
  std::atomic<int> decodes{0};
  decoder_->during = [&] {
    // Only the first decode stops here. It reports that it has the engine and holds it until it is
    // released; the second runs straight through.
    if (decodes.fetch_add(1) == 0) {
      entered.set_value();
      release_future.wait();
    }
  };
  auto first = std::async(std::launch::async, [&] { return manager.transcribe_detailed_request(speech(), std::nullopt); });
  entered.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return manager.transcribe_detailed_request(speech(), std::nullopt); });
  // Gives the second request real time to slip through if it could. It must still be waiting, and
  // the decode count must still be 1.
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(decodes.load(), 1);
  release.set_value();
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  EXPECT_EQ(a->text, "Hello");
  EXPECT_EQ(b->text, "World");
  EXPECT_EQ(decodes.load(), 2);
}

// The next dictation may start while the last one still decodes: its model
// is out of the slot but resident, and asking for it again (the start's
// background load, an import's load) must not build it a second time.
TEST_F(StagedRequest, AModelOutForADecodeIsNotLoadedAgain) {
  auto& manager = start({{words_result("hello")}, {words_result("world")}});
  // The single build comes from start(). The count must stay at 1 through everything below.
  ASSERT_EQ(loads_->load(), 1);
  std::promise<void> entered;
  std::promise<void> release;
  auto release_future = release.get_future().share();
  std::atomic<int> decodes{0};
  decoder_->during = [&] {
    if (decodes.fetch_add(1) == 0) {
      // From here the engine is out of its slot and in use, the state in which an empty slot must
      // not be read as a missing model.
      entered.set_value();
      release_future.wait();
    }
  };
  auto decoding = std::async(std::launch::async, [&] { return manager.transcribe_detailed_request(speech(), std::nullopt); });
  entered.get_future().wait();
  set_operation(12, TranscriptionLifecycleState::PreparingMicrophone);
  manager.initiate_model_load();
  ASSERT_TRUE(eventually([&] { return !manager.is_loading(); }));
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  // Both the background load and the direct one recognised the model as resident, though the
  // decode still had it.
  EXPECT_EQ(loads_->load(), 1);
  release.set_value();
  auto first = decoding.get();
  ASSERT_TRUE(first.is_ok()) << first.error();
  // The decode's engine went back and serves the next request.
  EXPECT_TRUE(manager.is_engine_loaded());
  EXPECT_EQ(manager.get_current_model(), std::optional<std::string>(MODEL_A));
  auto next = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(next.is_ok()) << next.error();
  EXPECT_EQ(next->text, "World");
  EXPECT_EQ(loads_->load(), 1);
  // The callback refers to variables of this test, so it is removed before they go out of scope.
  decoder_->during = nullptr;
}

// A load or a decode that never ends must not hold a dictation for good:
// the wait gives up once its limit has passed on the manager's clock.
TEST_F(StagedRequest, AnEngineThatNeverBecomesFreeFailsTheRequestAfterTheWaitLimit) {
  auto& manager = start({{words_result("hello")}});
  constexpr auto LIMIT = 120s;
  struct Case {
    const char* name;
    // References into the manager's own state, so that one loop can stage both a stuck load and a
    // stuck decode.
    std::mutex& mutex;
    bool& flag;
    std::condition_variable& changed;
    std::string error;
  };
  auto& st = manager.state();
  const Case cases[] = {
      {"a load that never ends", st.is_loading_mutex, st.is_loading, st.loading_changed,
       "Timed out after 120s waiting for the speech model to load."},
      {"a decode that never gives the engine back", st.is_inferring_mutex, st.is_inferring, st.inferring_released,
       "Timed out after 120s waiting for the speech engine to finish another transcription."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(c.mutex);
      // Raises the flag without any load or decode behind it, so nobody will ever clear it or
      // signal the condition.
      c.flag = true;
    }
    brindlow::testing::LogCapture logs;
    auto request = std::async(std::launch::async, [&] { return manager.transcribe_detailed_request(speech(), std::nullopt); });
    // The limit runs from the moment the request starts to wait: move the
    // clock only once it has.
    ASSERT_TRUE(eventually([&] { return logs.contains("Waiting up to 120s for the speech"); }, 60s));
    EXPECT_EQ(request.wait_for(50ms), std::future_status::timeout);
    clock_->advance(LIMIT - 1s);
    // Wakes the waiter one second before the limit. It has to see that the flag is still set and
    // go on waiting, not take the wake-up for the end of the load or decode.
    c.changed.notify_all();
    EXPECT_EQ(request.wait_for(50ms), std::future_status::timeout) << "gave up before the limit";
    // Now exactly 120 s have passed. There is no notification this time, so the waiter has to
    // notice by itself that its limit is reached.
    clock_->advance(1s);
    ASSERT_EQ(request.wait_for(60s), std::future_status::ready);
    auto out = request.get();
    ASSERT_TRUE(out.is_err());
    EXPECT_EQ(out.error(), c.error);
    std::lock_guard lock(c.mutex);
    // Clears the flag under its mutex, so the next case, or the request after the loop, is not
    // held up by this one.
    c.flag = false;
  }
  EXPECT_TRUE(decoder_->calls.empty());
  // Once free again the engine serves the next request.
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();
  EXPECT_EQ(out->text, "Hello");
}

// What lands while a decode holds the engine decides what the slot holds
// afterwards: the request's engine goes back only when nothing did.
TEST_F(StagedRequest, ALoadUnloadOrDeleteDuringADecodeWinsOverTheEngineTheDecodeReturns) {
  struct Case {
    const char* name;
    // Runs inside the first decode, while the engine is out of its slot.
    std::function<void(TranscriptionManager&)> landing;
    std::optional<std::string> model_after;
  };
  const std::vector<Case> cases{
      {"load of another model", [](TranscriptionManager& m) { ASSERT_TRUE(m.load_model(MODEL_B).is_ok()); }, MODEL_B},
      {"unload", [](TranscriptionManager& m) { m.unload_model(); }, std::nullopt},
      {"delete of the model",
       [this](TranscriptionManager& m) {
         // What the delete command does for the selected model.
         m.unload_model();
         ASSERT_TRUE(model_manager_->delete_model(MODEL_A).is_ok());
       },
       std::nullopt},
      {"nothing", [](TranscriptionManager&) {}, MODEL_A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The delete case removes the folder of A, and the row after it needs the folder again. The
    // download status is then refreshed, so the model manager knows of the restored files.
    if (!fs::exists(models_dir() / MODEL_A)) standin_folder(models_dir() / MODEL_A);
    model_manager_->update_download_status();
    auto& manager = start({{words_result("hello")}, {words_result("again")}});
    bool landed = false;
    decoder_->during = [&] {
      // The callback runs in every decode, but the change may land only once. The second request
      // below would otherwise load or unload again.
      if (std::exchange(landed, true)) return;
      c.landing(manager);
    };
    auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
    ASSERT_TRUE(out.is_ok()) << out.error();
    // The running decode finishes with the engine it took, whatever landed meanwhile, and its text
    // is still returned.
    EXPECT_EQ(out->stage_timings[2].detail, std::optional<std::string>(MODEL_A));  // decoded with A
    EXPECT_EQ(manager.get_current_model(), c.model_after);
    EXPECT_EQ(manager.is_engine_loaded(), c.model_after.has_value());
    if (!c.model_after) continue;

    // The next request decodes with the model the slot names, and asking
    // for that model again finds it loaded.
    shell_->clear_emitted();
    // No event may follow from this load. It shows that the id and the engine in the slot belong
    // together, and were not mixed from the old model and the new one.
    ASSERT_TRUE(manager.load_model(*c.model_after).is_ok());
    EXPECT_TRUE(event_texts().empty());
    auto next = manager.transcribe_detailed_request(speech(), std::nullopt);
    ASSERT_TRUE(next.is_ok()) << next.error();
    EXPECT_EQ(next->stage_timings[2].detail, c.model_after);
  }
  decoder_->during = nullptr;
}

TEST_F(StagedRequest, FrenchBlankRetryIsPromotedOnlyForAddedFunctionWords) {
  set_language("fr");
  // 4 words over 2 s: 2.0 words per second with a narrow margin.
  const speech::parakeet::decoder_tdt::DecoderStats narrow{4, 0.8f, 0.4f, 0.5f, 0.1f};
  const speech::parakeet::decoder_tdt::DecoderStats settled{5, 0.9f, 0.9f, 0.9f, 0.9f};
  auto& manager = start({{words_result("je pense il faut", 0.4f, narrow)},
                         {words_result("je pense que il faut", 0.4f, settled)}});
  brindlow::testing::LogCapture logs;
  auto out = manager.transcribe_detailed_request(speech(32'000, 0.01f), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();
  EXPECT_EQ(out->text, "Je pense que il faut");
  ASSERT_EQ(decoder_->calls.size(), 2u);
  // The second decode runs with the blank margin on, which tells this retry from the one that pads
  // the audio.
  EXPECT_TRUE(decoder_->calls[1].blank_margin);
  // Quiet French speech is boosted before the decode: rms 0.01, peak 0.01 gives the cap 4.5.
  EXPECT_FLOAT_EQ(decoder_->calls[0].first_sample, 0.045f);
  EXPECT_TRUE(logs.contains("Parakeet V3 audio preprocessing selected: path=fr_rms_boost_gain_4.50 language=fr"));
  EXPECT_TRUE(logs.contains("Parakeet French blank/nonblank retry promoted: '[redacted]' -> '[redacted]'"));

  // The same baseline again, but "qu" is not an addition that is accepted. The retry is longer, 5
  // words against 4, and is still dropped for the first text.
  decoder_->script = {{words_result("je pense il faut", 0.4f, narrow)},
                      {words_result("je pense qu il faut", 0.4f, settled)}};
  auto rejected = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(rejected.is_ok());
  EXPECT_EQ(rejected->text, "Je pense il faut");
  EXPECT_TRUE(logs.contains(
      "Parakeet French blank/nonblank retry rejected: reason=non_function_addition baseline_words=4 retry_words=5"));
}

TEST_F(StagedRequest, FrenchLeadingPadRetryDecodesSilenceFirst) {
  set_language("fr");
  const speech::parakeet::decoder_tdt::DecoderStats lost_start{4, 0.8f, 0.45f, 0.5f, 0.3f};
  auto& manager = start({{words_result("pense que il faut", 0.4f, lost_start)},
                         {words_result("je pense que il faut", 0.4f, lost_start)}});
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();
  ASSERT_EQ(decoder_->calls.size(), 2u);
  EXPECT_FALSE(decoder_->calls[1].blank_margin);
  // The retry hears 3,200 zero samples first, 0.2 s at 16 kHz, and then the whole original audio.
  // The first sample is therefore 0 and no longer 0.2.
  EXPECT_EQ(decoder_->calls[1].n_samples, 32'000u + 3'200u);
  EXPECT_EQ(decoder_->calls[1].first_sample, 0.0f);
  EXPECT_EQ(out->text, "Je pense que il faut");
}

// The recogniser writes what was spoken: a Portuguese dictation under the
// setting "en" meets the Portuguese rules, and keeps its article "um".
TEST_F(StagedRequest, FinalisationTakesTheLanguageOfTheText) {
  // The setting and the words disagree on purpose. Under English rules "um" would count as a
  // filler sound and be removed.
  set_language("en");
  auto& manager = start({{words_result("ele comprou um livro para a filha")}});
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();
  EXPECT_EQ(out->text, "Ele comprou um livro para a filha");
}

TEST_F(StagedRequest, FailedRetryDecodeKeepsTheFirstResult) {
  set_language("fr");
  const speech::parakeet::decoder_tdt::DecoderStats narrow{4, 0.8f, 0.4f, 0.5f, 0.1f};
  auto& manager = start({{words_result("je pense il faut", 0.4f, narrow)}, {std::nullopt, "retry failed"}});
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_ok());
  // A retry only tries to improve a good result, so its failure is not reported and the first text
  // stands.
  EXPECT_EQ(out->text, "Je pense il faut");
}

// Answers "en" and remembers what it was asked.
struct CountingLanguage final : text::language::LanguageIdentifier {
  // Both members are mutable because detect_code is const, and the mutex is there because the
  // interface does not say which thread asks.
  mutable std::mutex mutex;
  mutable std::vector<std::string> asked;
  std::string detect_code(std::string_view text) const override {
    std::lock_guard lock(mutex);
    asked.emplace_back(text);
    return "en";
  }
};

TEST_F(StagedRequest, EachTextOfARequestIsIdentifiedOnce) {
  set_language("fr");
  const std::string heard = "we shipped the build to every customer last night and again today";
  auto counting = std::make_shared<CountingLanguage>();
  // Built by hand and not through start(), which would install the identifier with the fixed
  // answer.
  decoder_->script = {{words_result(heard)}};
  auto d = deps();
  d.decode = decoder_->decoder();
  d.log_dir = root_ / "logs";
  d.language_identifier = counting;
  auto& manager = make(std::move(d));
  ASSERT_TRUE(manager.load_model(MODEL_A).is_ok());
  auto out = manager.transcribe_detailed_request(speech(), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();
  // Drifted (French selected, English heard): the warning, the drift record
  // and five stage records all asked, about two texts (as heard, and
  // finished).
  ASSERT_TRUE(fs::exists(root_ / "logs" / "parakeet-language-drift.jsonl"));
  // A sorted copy without repeats. If it is as long as the original list, no text was passed to
  // the identifier twice.
  std::vector<std::string> distinct = counting->asked;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(counting->asked.size(), distinct.size());
  EXPECT_LE(counting->asked.size(), 2u);
}

// Reads every line of a trace with the system's Python, the way the
// diagnostics tooling does.
std::string python_check(const fs::path& file, const std::string& expression) {
  const fs::path script = file.parent_path() / "check_trace.py";
  // The script parses each line, fails if the keys are not in sorted order, and prints the given
  // expression. The caller thus gets one output line per record.
  brindlow::testing::write_file(script, "import json, sys\nfor line in open(sys.argv[1]):\n    r = json.loads(line)\n"
                                        "    assert list(r) == sorted(r), list(r)\n    print(" + expression + ")\n");
  // Error output is merged into the result, so a failing assert or a broken line shows up as a
  // difference in the caller's comparison. The paths stand in single quotes and must not contain
  // one.
  const std::string command = "python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

TEST_F(StagedRequest, TracesAreJsonLinesWithSortedKeysAndNoText) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  set_language("fr");
  auto& manager = start({{words_result("we shipped the build to every customer last night")}});
  auto out = manager.transcribe_detailed_request(speech(17'600), std::nullopt);
  ASSERT_TRUE(out.is_ok()) << out.error();

  const fs::path brain = root_ / "logs" / "parakeet-brain-trace.jsonl";
  // One record per stage, in the order the text passes through them. The drift stays True
  // throughout, since no stage changes the language of the text.
  EXPECT_EQ(python_check(brain, "r['stage'], r['text'], r['has_language_drift'], r['model_id']"),
            "raw_result [redacted] True standin-a\n"
            "after_adaptive_vocabulary [redacted] True standin-a\n"
            "after_custom_words [redacted] True standin-a\n"
            "after_finalize_parakeet_text [redacted] True standin-a\n"
            "after_context_filter [redacted] True standin-a\n");
  const fs::path drift = root_ / "logs" / "parakeet-language-drift.jsonl";
  // 17,600 samples at 16 kHz are 1.1 s. The long fraction is the nearest float to 1.1 written out
  // as a double, so the expected text depends on the value being computed as a float.
  EXPECT_EQ(python_check(drift, "r['event'], r['audio_samples'], repr(r['audio_seconds']), r['detected_language'], "
                                "r['token_count'], r['function_word_count'], r['preview'], r['text_redacted']"),
            "parakeet_language_drift 17600 1.100000023841858 en 9 0 [redacted] True\n");
}

// The POSIX regex names must stay the C library's, which other libraries
// (ALSA) call: a regex library that also defines them and is linked ahead
// of the C library would take them over.
TEST(TranscriptionLink, PosixRegexNamesStayWithTheCLibrary) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's interceptor stands in for regcomp here";
#endif
  Dl_info info{};
  // Looks up which loaded library holds the address that regcomp was bound to in this program. A
  // result of 0 means that no library was found, and the name would then be unset.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&regcomp), &info), 0);
  EXPECT_NE(std::string(info.dli_fname).find("libc.so"), std::string::npos) << info.dli_fname;
}

}  // namespace
}  // namespace brindlow::speech
