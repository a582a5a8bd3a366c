// The model commands through the dispatcher, over a real manager whose
// assets come from a loopback server.
#include "commands/models/commands.h"
#include "command_kit/command_declaration.h"
#include "app/command_registry.h"
#include "speech/model_engine_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "settings/settings_access.h"
#include "speech/model_settings_access.h"
#include "common/runtime.h"
#include "speech/model_download.h"
#include "speech/model_fixture.h"
#include "speech/transcription.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/archive_builder.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using speech::ModelManager;
using speech::ModelSettings;
using speech::model_fixtures::file_entry;
using speech::model_fixtures::MemorySettings;
using nlohmann::ordered_json;
using testing::LoopbackHttpServer;
using testing::ScriptedAsset;

// The current id in the catalogue. Older ids such as parakeet-tdt-0.6b-v3-int8 are mapped to it,
// which the download and delete tests rely on.
constexpr const char* PARAKEET = "parakeet-tdt-0.6b-v3-multilingual";

// Stands in for the engine that holds a loaded model. Commands reach it from runtime threads while
// the test thread sets and reads it, so the mutex guards the model and the unload count together.
class FakeEngine final : public speech::ModelEngineControl {
 public:
  std::optional<std::string> current_model() const override {
    std::lock_guard lock(mutex_);
    return model_;
  }
  // Derived from the held model, so the two answers cannot disagree. current_model takes the
  // mutex, which is not recursive, so this must not be called with the lock held.
  bool engine_loaded() const override { return current_model().has_value(); }
  bool is_loading() const override { return loading_; }
  // Counts each call, even when nothing is held, so a needless unload shows up in the count.
  void unload_model() override {
    std::lock_guard lock(mutex_);
    model_.reset();
    ++unloads_;
  }
  void hold(std::string id) {
    std::lock_guard lock(mutex_);
    model_ = std::move(id);
  }
  int unloads() const {
    std::lock_guard lock(mutex_);
    return unloads_;
  }
  std::atomic<bool> loading_{false};

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> model_;
  int unloads_ = 0;
};

// Any value in active means that a dictation is running. Tests change it between commands, after
// the previous answer has come back.
class FakeDictation final : public speech::ActiveDictationProbe {
 public:
  std::optional<std::uint64_t> active_operation_id() const override { return active; }
  std::optional<std::uint64_t> active;
};

// The hasher works on files, so the bytes pass through a temporary one. Catalogue entries need
// this hash for a served body to be accepted.
std::string sha_of(const std::string& bytes) {
  testing::TempDir dir;
  testing::write_file(dir / "f", bytes);
  return speech::sha256_file_hex(dir / "f").value();
}

// The body sits behind a shared pointer, so copying the asset into the server does not copy the
// bytes.
ScriptedAsset asset_of(std::string body) {
  ScriptedAsset asset;
  asset.body = std::make_shared<std::string>(std::move(body));
  return asset;
}

// A xorshift generator with a fixed seed: the same length always gives the same bytes, and they
// hardly compress. It fills whole 8-byte words and leaves a remainder as zeros, so 12 bytes would
// be one word and four zeros.
std::string pseudo_random(std::size_t n) {
  std::string out(n, '\0');
  // The state must not be zero, because xorshift would then yield zeros for ever.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&out[i], &x, 8);
  }
  return out;
}

// A shell with a dispatcher of the model commands, a runtime registered as
// shared state, an engine and a dictation probe.
class ModelCommandsTest : public ::testing::Test {
 protected:
  // Keeps the in-memory settings in settings_ so that a test can read and write the selection
  // directly.
  void start(std::vector<ordered_json> catalogue, ModelSettings initial = {}) {
    settings_ = std::make_shared<MemorySettings>(std::move(initial));
    start_over(std::move(catalogue), settings_);
  }
  // Builds the whole stack over a given store. The catalogue file has to be written before the
  // manager is created, and the services registered before a command looks for them. settings_ is
  // not touched, so a test that calls this directly must keep its own store.
  void start_over(std::vector<ordered_json> catalogue, std::shared_ptr<speech::ModelSettingsStore> store) {
    ordered_json doc{{"version", 1}, {"language_sets", ordered_json::object()}, {"models", catalogue}};
    testing::write_file(root_ / "res" / "model_catalog.json", doc.dump(2));
    paths_ = AppPaths::under_root(root_.path(), root_ / "res");
    fs::create_directories(paths_.data_dir);
    speech::ModelManagerContext context;
    context.paths = paths_;
    context.settings = std::move(store);
    // A catalogue asset_path is joined to this base: m.bin is requested as /models/m.bin, the path
    // under which tests serve it.
    context.model_asset_base_url = server_.url("/models");
    context.emit = [this, emit = speech::model_event_emitter(app_)](const std::string& name, const std::string& payload) {
      // The hook runs before the event goes out and on the thread that emits it, so a hook that
      // blocks also stops the manager at that step.
      if (hold_event_) hold_event_(name);
      emit(name, payload);
    };
    auto made = ModelManager::create(std::move(context));
    ASSERT_TRUE(made.is_ok()) << made.error();
    manager_ = *made;
    app_.manage(manager_);
    // Registered under the interface type, because that is the type the commands ask for; under
    // the fake's own type they would not find it.
    app_.manage<speech::ModelEngineControl>(engine_);
    app_.manage<speech::ActiveDictationProbe>(dictation_);
    // The fixture's unique_ptr owns the runtime. The shared pointer has an empty deleter, so the
    // registered state can go away without destroying it.
    app_.manage(std::shared_ptr<AsyncRuntime>(runtime_.get(), [](AsyncRuntime*) {}));
    dispatcher_ = std::make_unique<command_kit::CommandDispatcher>(app_, runtime_.get(),
                                                    command_kit::entries_of(commands::models::declarations(), AppPaths{}));
    shell_->set_command_handler([this](shell::CommandCall&& call) { return dispatcher_->invoke_handler(std::move(call)); });
  }

  void TearDown() override {
    // The handler goes first so that no new call reaches the dispatcher. The runtime is then shut
    // down while the members its tasks may still use are alive.
    shell_->set_command_handler(nullptr);
    runtime_->shutdown();
  }

  // The answer: JSON text on success, the error message otherwise.
  std::pair<bool, std::string> call(const std::string& name, nlohmann::json args = nlohmann::json::object(),
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto answer = shell_->call_command(name, std::move(args), "main", timeout);
    // A timeout becomes an ordinary failure with a marker text, so a test that compares answers
    // reports it instead of reading an empty optional.
    if (!answer) return {false, "<no answer>"};
    if (answer->ok) return {true, answer->json_text};
    return {false, answer->error};
  }
  // The id is passed on exactly as written, spaces included, so tests can check that the command
  // trims it.
  std::pair<bool, std::string> call_id(const std::string& name, const std::string& id) {
    return call(name, {{"modelId", id}});
  }

  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& e : shell_->emitted()) out.push_back(e.name);
    return out;
  }
  fs::path models_dir() const { return paths_.data_dir / "models"; }

  testing::TempDir root_;
  AppPaths paths_;
  LoopbackHttpServer server_;
  std::shared_ptr<shell::fake::FakeShell> shell_ = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app_{shell_};
  // One worker thread only. The large download test depends on this: if a download kept the
  // worker, no other command could be answered.
  std::unique_ptr<AsyncRuntime> runtime_ = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 2});
  std::shared_ptr<MemorySettings> settings_;
  std::shared_ptr<ModelManager> manager_;
  std::shared_ptr<FakeEngine> engine_ = std::make_shared<FakeEngine>();
  std::shared_ptr<FakeDictation> dictation_ = std::make_shared<FakeDictation>();
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher_;
  // Run on the emitting thread before each event goes out; a test holds the
  // manager at a step with it.
  std::function<void(const std::string&)> hold_event_;
};

// The Parakeet id as a single-file model, so its legacy ids apply without
// a 100 MB folder.
ordered_json parakeet_file_entry(const std::string& body) {
  auto e = file_entry(PARAKEET);
  e["filename"] = "parakeet.bin";
  e["asset_path"] = "parakeet.bin";
  e["expected_sha256"] = sha_of(body);
  return e;
}

TEST_F(ModelCommandsTest, QueriesAnswerRecordsInDeclarationOrder) {
  auto custom = file_entry("custom");
  // Without an asset_path there is nowhere to download from, so the record's url comes out as
  // null.
  custom.erase("asset_path");
  custom["is_custom"] = true;
  start({file_entry("m", 0.5), custom});
  testing::write_file(models_dir() / "custom.bin", "x");
  // The file was written after the manager had looked at the folder, so the status has to be read
  // again before the model counts as present.
  manager_->update_download_status();

  auto list = call("get_available_models");
  ASSERT_TRUE(list.first) << list.second;
  // rfind with position 0 is a test for a prefix. Comparing the raw text also pins the order of
  // the keys, which a parsed JSON comparison would ignore.
  EXPECT_EQ(list.second.rfind(R"([{"id":"custom","name":"Name custom","description":"d","filename":"custom.bin","url":null,)", 0), 0u)
      << list.second;
  EXPECT_NE(list.second.find(R"("accuracy_score":0.5,"speed_score":0.5,)"), std::string::npos);

  struct Case {
    std::string name;
    nlohmann::json args;
    std::string answer;
  } cases[] = {
      {"get_model_info", {{"modelId", "nope"}}, "null"},
      {"has_any_models_available", nlohmann::json::object(), "true"},
      {"has_any_models_or_downloads", nlohmann::json::object(), "true"},
      {"is_model_loading", nlohmann::json::object(), "false"},
      {"get_transcription_model_status", nlohmann::json::object(), "null"},
      {"get_current_model", nlohmann::json::object(), R"("")"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.args);
    EXPECT_TRUE(answer.first) << c.name << ": " << answer.second;
    EXPECT_EQ(answer.second, c.answer) << c.name;
  }
  auto info = call_id("get_model_info", " m ");
  EXPECT_EQ(info.second.rfind(R"({"id":"m",)", 0), 0u) << info.second;
  engine_->hold("m");
  engine_->loading_ = true;
  EXPECT_EQ(call("get_transcription_model_status").second, R"("m")");
  EXPECT_EQ(call("is_model_loading").second, "true");

  // The call without modelId is refused while its arguments are read, and the message names both
  // the key and the command.
  auto missing = call("get_model_info");
  EXPECT_FALSE(missing.first);
  EXPECT_EQ(missing.second, "invalid args `modelId` for command `get_model_info`: command get_model_info missing required key modelId");
}

TEST_F(ModelCommandsTest, DownloadNormalisesALegacyIdAndSelectsIt) {
  const std::string body = pseudo_random(100'000);
  server_.serve("/models/parakeet.bin", asset_of(body));
  start({parakeet_file_entry(body)});

  // The id is trimmed first and then mapped from the old name. The selection and the events carry
  // the current id, not the one that was asked for.
  auto answer = call_id("download_model", "  parakeet-tdt-0.6b-v3-int8 ");
  ASSERT_TRUE(answer.first) << answer.second;
  EXPECT_EQ(answer.second, "null");
  EXPECT_EQ(settings_->read().selected_model, PARAKEET);
  auto complete = shell_->events_named("model-download-complete");
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(complete[0].payload, PARAKEET);
  EXPECT_EQ(shell_->events_named("model-download-progress").front().payload["model_id"], PARAKEET);

  // Installed already: no request, no events; selects when nothing is selected.
  shell_->clear_emitted();
  settings_->write({});
  ASSERT_TRUE(call_id("download_model", PARAKEET).first);
  EXPECT_TRUE(shell_->emitted().empty());
  EXPECT_EQ(settings_->read().selected_model, PARAKEET);
  // Still the single request of the first download: the second call found the file and only set
  // the selection.
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(ModelCommandsTest, CancelStopsARunningDownloadAndSelectsNothing) {
  const std::string body = pseudo_random(200'000);
  auto asset = asset_of(body);
  // The server sends 50,000 of the 200,000 bytes and then waits, which holds the download in the
  // middle for as long as the checks need.
  asset.stall_after_bytes = 50'000;
  server_.serve("/models/m.bin", asset);
  auto entry = file_entry("m");
  entry["expected_sha256"] = sha_of(body);
  start({entry});

  // The call blocks until the command answers, so it needs its own thread while this one sends
  // further commands.
  auto download = std::async(std::launch::async, [&] { return call_id("download_model", "m"); });
  ASSERT_TRUE(server_.wait_for_stall(std::chrono::seconds(5)));
  EXPECT_TRUE(manager_->get_model_info("m")->is_downloading);
  // The only model is not installed, so this answer is true because of the running download alone.
  EXPECT_EQ(call("has_any_models_or_downloads").second, "true");
  EXPECT_EQ(call_id("download_model", "m").second, "Model is already downloading: m");

  testing::LogCapture logs;
  auto cancelled = call_id("cancel_download", "m");
  ASSERT_TRUE(cancelled.first);
  EXPECT_EQ(cancelled.second, "null");
  auto finished = download.get();
  // A cancelled download answers as a success, not as an error; the cancelled event and the empty
  // selection tell the difference.
  EXPECT_TRUE(finished.first) << finished.second;
  EXPECT_EQ(settings_->read().selected_model, "");
  EXPECT_FALSE(manager_->get_model_info("m")->is_downloading);
  EXPECT_TRUE(logs.contains("Cancellation flag set for: m"));
  EXPECT_EQ(shell_->events_named("model-download-cancelled").at(0).payload, "m");
  EXPECT_TRUE(shell_->events_named("model-download-complete").empty());
  // Released only now: the download ended while the server was still holding the body back, so a
  // cancel does not wait for more bytes.
  server_.release_stall();
}

TEST_F(ModelCommandsTest, CancelWithoutADownloadStillAnswersAndEmits) {
  start({file_entry("m")});
  testing::LogCapture logs;
  // The id is not in the catalogue at all. The cancel still succeeds and emits its event, so a
  // page can clear its own state without checking first.
  auto answer = call_id("cancel_download", "ghost");
  EXPECT_TRUE(answer.first);
  EXPECT_EQ(answer.second, "null");
  EXPECT_TRUE(logs.contains("No active download found for: ghost"));
  EXPECT_EQ(shell_->events_named("model-download-cancelled").at(0).payload, "ghost");
}

TEST_F(ModelCommandsTest, SetActiveModel) {
  start({file_entry("a"), file_entry("b"), file_entry("missing")});
  testing::write_file(models_dir() / "a.bin", "x");
  testing::write_file(models_dir() / "b.bin", "x");
  manager_->update_download_status();
  settings_->write({"a", std::nullopt});

  EXPECT_EQ(call_id("set_active_model", "zzz").second, "Model not found: zzz");
  EXPECT_EQ(call_id("set_active_model", "missing").second, "Model not downloaded: missing");
  // Both refusals came before anything was stored, so the earlier selection stands.
  EXPECT_EQ(settings_->read().selected_model, "a");

  // A dictation is running: only the choice is stored.
  engine_->hold("a");
  dictation_->active = 7;
  EXPECT_TRUE(call_id("set_active_model", "b").first);
  EXPECT_EQ(settings_->read().selected_model, "b");
  // The engine holds a while b is now selected. The running dictation keeps its model, and the two
  // differ until a later change.
  EXPECT_EQ(engine_->unloads(), 0);

  // Same model as loaded: kept; another one: unloaded.
  dictation_->active.reset();
  // The comparison is with the model the engine holds, not with the stored selection. That
  // selection is b at this point, yet choosing a needs no unload because a is still loaded.
  EXPECT_TRUE(call_id("set_active_model", "a").first);
  EXPECT_EQ(engine_->unloads(), 0);
  EXPECT_TRUE(call_id("set_active_model", " b ").first);
  EXPECT_EQ(engine_->unloads(), 1);
  EXPECT_EQ(settings_->read().selected_model, "b");
}

TEST_F(ModelCommandsTest, DeleteModel) {
  const std::string body = pseudo_random(1000);
  auto custom = file_entry("custom");
  custom.erase("asset_path");
  custom["is_custom"] = true;
  start({parakeet_file_entry(body), file_entry("other"), custom});
  testing::write_file(models_dir() / "parakeet.bin", "x");
  // Files that share the model's name with an added ending, such as an unfinished download, belong
  // to the model and have to go with it.
  testing::write_file(models_dir() / "parakeet.bin.vtenc", "x");
  testing::write_file(models_dir() / "parakeet.bin.partial", "x");
  fs::create_directories(paths_.data_dir / "model-runtime-cache");
  testing::write_file(paths_.data_dir / "model-runtime-cache" / "parakeet.bin", "x");
  // The optimised sessions built from the files go with them.
  testing::write_file(paths_.data_dir / "cache" / "parakeet" / PARAKEET / "encoder-model_cpu.opt.ort", "x");
  // The cache of another model must survive, so the delete has to remove the model's own folder
  // and not the one above it.
  testing::write_file(paths_.data_dir / "cache" / "parakeet" / "other" / "encoder-model_cpu.opt.ort", "x");
  testing::write_file(models_dir() / "other.bin", "x");
  testing::write_file(models_dir() / "custom.bin", "x");
  manager_->update_download_status();

  // A legacy id in the selection that shares the file name counts as selected.
  settings_->write({"parakeet-tdt-0.6b-v3-english", std::nullopt});
  engine_->hold(PARAKEET);
  auto deleted = call_id("delete_model", PARAKEET);
  ASSERT_TRUE(deleted.first) << deleted.second;
  for (auto name : {"parakeet.bin", "parakeet.bin.vtenc", "parakeet.bin.partial"}) {
    EXPECT_FALSE(fs::exists(models_dir() / name)) << name;
  }
  EXPECT_FALSE(fs::exists(paths_.data_dir / "model-runtime-cache" / "parakeet.bin"));
  EXPECT_FALSE(fs::exists(paths_.data_dir / "cache" / "parakeet" / PARAKEET));
  EXPECT_TRUE(fs::exists(paths_.data_dir / "cache" / "parakeet" / "other"));
  EXPECT_EQ(settings_->read().selected_model, "");
  EXPECT_EQ(engine_->unloads(), 1);
  EXPECT_EQ(shell_->events_named("model-deleted").at(0).payload, PARAKEET);
  // A catalogue model stays in the list as not downloaded and can be fetched again, unlike the
  // custom model further down.
  EXPECT_FALSE(manager_->get_model_info(PARAKEET)->is_downloaded);

  // Not selected: selection and engine left alone.
  settings_->write({"custom", std::nullopt});
  EXPECT_TRUE(call_id("delete_model", "other").first);
  EXPECT_EQ(settings_->read().selected_model, "custom");
  EXPECT_EQ(engine_->unloads(), 1);

  // A custom model leaves the list.
  EXPECT_TRUE(call_id("delete_model", "custom").first);
  EXPECT_EQ(call("get_available_models").second.find("\"custom\""), std::string::npos);
  EXPECT_EQ(call_id("delete_model", "custom").second, "Model not found: custom");
}

TEST_F(ModelCommandsTest, DeleteRefusesAnUnpackAndCancelsATransferFirst) {
  const std::string body = pseudo_random(100'000);
  auto asset = asset_of(body);
  asset.stall_after_bytes = 20'000;
  server_.serve("/models/m.bin", asset);
  auto entry = file_entry("m");
  entry["expected_sha256"] = sha_of(body);
  start({entry});

  {
    // Marks the model as being unpacked without a real archive. The lock ends with the block,
    // before the command is sent, because the command looks at the same set from another thread.
    std::lock_guard lock(manager_->extracting_models()->mutex);
    manager_->extracting_models()->ids.insert("m");
  }
  EXPECT_EQ(call_id("delete_model", "m").second, "Model is being extracted: m");
  {
    std::lock_guard lock(manager_->extracting_models()->mutex);
    manager_->extracting_models()->ids.clear();
  }

  auto download = std::async(std::launch::async, [&] { return call_id("download_model", "m"); });
  ASSERT_TRUE(server_.wait_for_stall(std::chrono::seconds(5)));
  // The transfer is held at 20,000 bytes. The delete cancels it and removes the partial file, so
  // the download call must end here although the server has not let go.
  auto deleted = call_id("delete_model", "m");
  EXPECT_TRUE(deleted.first) << deleted.second;
  EXPECT_TRUE(download.get().first);
  EXPECT_FALSE(fs::exists(models_dir() / "m.bin.partial"));
  EXPECT_FALSE(manager_->is_downloading("m"));
  server_.release_stall();
}

// The settings record in memory, with one change from elsewhere (the
// machine profile's refresh, the user's selection) that lands while a caller
// is at work: just after the caller's read has taken its copy or, for a
// caller that changes the record in one step, just before that step.
class LandingRecord {
 public:
  explicit LandingRecord(settings::AppSettings initial) : inner_(settings::in_memory_settings_access(std::move(initial))) {}

  // The access the model settings adapter goes through.
  static settings::SettingsAccess access(const std::shared_ptr<LandingRecord>& record) {
    // Starts as a copy of the inner access, so only read and update are replaced. Both lambdas
    // share ownership of the record, which lives as long as the access does.
    settings::SettingsAccess out = record->inner_;
    out.read = [record] {
      // The copy is taken before the change lands, so the caller is left with an old record.
      // Writing that copy back whole would wipe out the landed change, and the test would see it.
      settings::AppSettings copy = record->inner_.read();
      record->land();
      return copy;
    };
    out.update = [record](const std::function<void(settings::AppSettings&)>& change) {
      // Landing first means the caller's change is given the newer record, so a decision made
      // inside the change sees the newer selection.
      record->land();
      return record->inner_.update(change);
    };
    return out;
  }
  // Sets one change for the next read or update through the access. It lands once, and later calls
  // pass through untouched until the next arm.
  void arm(std::function<void(settings::AppSettings&)> change) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(change);
  }
  bool landed() const {
    std::lock_guard lock(mutex_);
    return !pending_;
  }
  // Reads the inner record directly, so looking at the result does not set off a pending change.
  settings::AppSettings current() const { return inner_.read(); }

 private:
  void land() {
    std::function<void(settings::AppSettings&)> change;
    {
      std::lock_guard lock(mutex_);
      // Taking the change out under the lock makes sure that only one of several threads applies
      // it. It is applied after the lock is released, and through inner_, since going through the
      // wrapped access would come back here.
      change = std::exchange(pending_, nullptr);
    }
    if (change) settings::update_through(inner_, change);
  }

  settings::SettingsAccess inner_;
  mutable std::mutex mutex_;
  std::function<void(settings::AppSettings&)> pending_;
};

// Puts the fields that the cases compare into one line, for example selected=b recommended=a
// active=none, so a mismatch shows them together.
std::string model_fields(const settings::AppSettings& record) {
  const auto& profile = record.adaptive_machine_profile;
  if (!profile) return "selected=" + record.selected_model + " no profile";
  return "selected=" + record.selected_model + " recommended=" + profile->recommended_model_id +
         " active=" + profile->active_runtime_model_id.value_or("none");
}

// Every caller that changes the model fields, with the profile's refresh or
// the user's choice landing in the middle of it: both changes are kept, and
// a caller whose change depends on the selection decides on the one it finds.
TEST_F(ModelCommandsTest, AChangeStoredWhileACallerWorksIsKept) {
  const std::string body = pseudo_random(1000);
  server_.serve("/models/c.bin", asset_of(body));
  auto c_entry = file_entry("c");
  c_entry["expected_sha256"] = sha_of(body);
  settings::AppSettings initial = settings::get_default_settings();
  // The refresh below writes into the profile without checking for it, so the record needs one
  // from the start.
  initial.adaptive_machine_profile = settings::AdaptiveMachineProfile{};
  auto record = std::make_shared<LandingRecord>(initial);
  auto store = speech::make_model_settings_store(LandingRecord::access(record));
  start_over({file_entry("a"), file_entry("b"), c_entry}, store);
  testing::write_file(models_dir() / "a.bin", "x");
  testing::write_file(models_dir() / "b.bin", "x");
  manager_->update_download_status();
  auto clock = std::make_shared<testing::FakeClock>();
  speech::TranscriptionManagerDeps deps;
  deps.model_manager = manager_;
  deps.read_settings = [] { return speech::TranscriptionSettings{}; };
  deps.clock = clock;
  auto transcription = speech::TranscriptionManager::create(std::move(deps));
  ASSERT_TRUE(transcription.is_ok()) << transcription.error();
  // The manual unload command needs a transcription manager, which the fixture does not register
  // by itself.
  app_.manage(*transcription);

  using speech::MachineProfileModelIds;
  const auto refresh = [](settings::AppSettings& s) { s.adaptive_machine_profile->recommended_model_id = "fresh"; };
  const auto user_picks_b = [](settings::AppSettings& s) { s.selected_model = "b"; };
  // The first id is the recommended model and the last the one resident in the engine, as the
  // first row shows by clearing it.
  const MachineProfileModelIds recommends_a{"a", std::nullopt, std::nullopt};
  struct Case {
    const char* what;
    ModelSettings before;
    std::function<void(settings::AppSettings&)> lands;
    std::function<std::pair<bool, std::string>()> run;
    std::string after;
  };
  // The rows share one manager and run in order. The auto-select of an installed model needs
  // a.bin, so the delete that removes it comes last. In that row a is selected when the delete
  // starts, b lands meanwhile, and the delete must leave b alone; clearing the selection would
  // show as an empty selected field.
  const Case cases[] = {
      {"the manual unload clears the resident model",
       {"a", MachineProfileModelIds{"a", std::nullopt, "a"}},
       refresh,
       [&] { return call("unload_model_manually"); },
       "selected=a recommended=fresh active=none"},
      {"the selection",
       {"a", recommends_a},
       refresh,
       [&] { return call_id("set_active_model", "b"); },
       "selected=b recommended=fresh active=none"},
      {"the start-up rewrite of an id",
       {" a ", recommends_a},
       refresh,
       [&]() -> std::pair<bool, std::string> {
         // A second manager over the same folder and store repeats the start-up work, which trims
         // the stored id from " a " to "a".
         auto again = ModelManager::create({paths_, store, server_.url("/models")});
         return {again.is_ok(), again.is_ok() ? "" : again.error()};
       },
       "selected=a recommended=fresh active=none"},
      {"the auto-select of a model found installed",
       {"", recommends_a},
       user_picks_b,
       [&] { return call_id("download_model", "a"); },
       "selected=b recommended=a active=none"},
      {"the auto-select at the end of a download",
       {"", recommends_a},
       user_picks_b,
       [&] { return call_id("download_model", "c"); },
       "selected=b recommended=a active=none"},
      {"the delete of the selected model",
       {"a", recommends_a},
       user_picks_b,
       [&] { return call_id("delete_model", "a"); },
       "selected=b recommended=a active=none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Write before arming: the write goes through the same access and could otherwise set off the
    // change before the caller has started.
    store->write(c.before);
    record->arm(c.lands);
    const auto answer = c.run();
    EXPECT_TRUE(answer.first) << answer.second;
    // What the engine holds is recorded on the settings' own writer, after
    // the call has answered.
    (void)testing::wait_for([&] { return record->landed() && model_fields(record->current()) == c.after; },
                            std::chrono::seconds(10));
    // The change lands only when the access is read or updated, so this fails for a caller that
    // did neither and would make the next check meaningless.
    EXPECT_TRUE(record->landed()) << "the caller never touched the settings";
    EXPECT_EQ(model_fields(record->current()), c.after);
  }
  EXPECT_TRUE(manager_->get_model_info("c")->is_downloaded);
}

TEST(ModelCommandRegistry, TheProgramServesEveryModelCommandAsynchronously) {
  // Uses the program's own registry and not the fixture's dispatcher, so a command that is
  // declared but never registered is caught here.
  auto commands = registered_commands(AppPaths{});
  for (auto name : {"get_available_models", "get_model_info", "has_any_models_available", "has_any_models_or_downloads",
                    "is_model_loading", "get_transcription_model_status", "get_current_model", "download_model",
                    "cancel_download", "set_active_model", "delete_model"}) {
    auto found = std::find_if(commands.begin(), commands.end(), [&](const command_kit::CommandEntry& e) { return e.name == name; });
    ASSERT_NE(found, commands.end()) << name;
    EXPECT_EQ(found->mode, command_kit::CommandMode::Async) << name;
  }
}

TEST_F(ModelCommandsTest, WithoutTheManagerCommandsSayWhatIsMissing) {
  // The dispatcher is built by hand because start would also register a manager, and its absence
  // is the point of this test.
  dispatcher_ = std::make_unique<command_kit::CommandDispatcher>(app_, runtime_.get(),
                                                    command_kit::entries_of(commands::models::declarations(), AppPaths{}));
  shell_->set_command_handler([this](shell::CommandCall&& call) { return dispatcher_->invoke_handler(std::move(call)); });
  auto answer = call("get_available_models");
  EXPECT_FALSE(answer.first);
  EXPECT_EQ(answer.second, command_kit::missing_state_message("model_manager", "get_available_models"));
}

// A large archive downloads and unpacks on the blocking pool while the
// runtime's only worker keeps answering short commands: held mid-body by the
// server and again as its extraction starts, the download leaves the worker
// free to answer, and once let go it completes.
TEST_F(ModelCommandsTest, LargeDownloadDoesNotStallTheRuntime) {
  const std::string archive = testing::build_tar_gz(
      {testing::file_entry_of("pkg/weights.bin", pseudo_random(32u << 20)), testing::file_entry_of("pkg/vocab.txt", "a b c")}, 1);
  // Guards the test itself: had the contents compressed well, the download would be too short to
  // show a stalled worker.
  ASSERT_GE(archive.size(), 32u << 20);
  auto entry = file_entry("big");
  entry["filename"] = "big";
  entry["asset_path"] = "big.tar.gz";
  entry["is_directory"] = true;
  // The unpacked size may be at most four times the declared one.
  entry["size_mb"] = 32;
  entry["expected_sha256"] = sha_of(archive);
  auto asset = asset_of(archive);
  // Half of the archive is sent and then held, so the first check falls in the middle of the body.
  asset.stall_after_bytes = archive.size() / 2;
  server_.serve("/models/big.tar.gz", asset);
  std::promise<void> extraction_reached;
  std::promise<void> extraction_go;
  std::shared_future<void> go = extraction_go.get_future().share();
  // Set before the download starts, so no event can slip past it. The first promise tells the test
  // that extraction has begun, and the shared future keeps the emitting thread there until the
  // test lets it go.
  hold_event_ = [&, go](const std::string& name) {
    if (name != "model-extraction-started") return;
    extraction_reached.set_value();
    go.wait();
  };
  start({entry});

  auto download = std::async(std::launch::async, [&] { return call("download_model", {{"modelId", "big"}}, std::chrono::minutes(10)); });
  // Whatever fails below, the download is let go before its end is awaited.
  struct LetGo {
    std::function<void()> go;
    // Locals are destroyed in reverse order, so this runs before the download's future. The
    // destructor of a future from std::async waits for its thread, and without the release an
    // early failure would hang there.
    ~LetGo() { go(); }
  } let_go{[&] {
    server_.release_stall();
    // On the normal path the promise is already fulfilled, and a second set_value throws. An
    // exception leaving the destructor would end the program.
    try {
      extraction_go.set_value();
    } catch (const std::future_error&) {
    }
  }};
  // Each wait is for the event alone: a worker the download kept would never
  // answer while it is held, however long the test waited.
  ASSERT_TRUE(server_.wait_for_stall(std::chrono::minutes(2)));
  auto mid_body = call("get_current_model", nlohmann::json::object(), std::chrono::minutes(2));
  EXPECT_TRUE(mid_body.first) << mid_body.second;
  // A wait of zero only asks for the state. The timeout proves that the download was still running
  // when the short command was answered.
  EXPECT_EQ(download.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  server_.release_stall();

  auto reached = extraction_reached.get_future();
  ASSERT_EQ(reached.wait_for(std::chrono::minutes(5)), std::future_status::ready);
  auto unpacking = call("get_current_model", nlohmann::json::object(), std::chrono::minutes(2));
  // Let go before the answer is checked, so the extraction goes on whatever the result was.
  extraction_go.set_value();
  EXPECT_TRUE(unpacking.first) << unpacking.second;

  auto finished = download.get();
  ASSERT_TRUE(finished.first) << finished.second;
  EXPECT_EQ(fs::file_size(models_dir() / "big" / "weights.bin"), 32u << 20);
  auto names = event_names();
  // Only the last three names are compared, as the number of progress events before them can vary.
  // The completion comes after the unpacking, not at the end of the transfer.
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"model-extraction-started", "model-extraction-completed", "model-download-complete"}));
}

}  // namespace
}  // namespace brindlow::app
