/*
 * Wires the history manager to a clock set to a known time, to the app's settings and to the
 * shell's event log, so a test can run a command and then check rows, files and announcements
 * separately. Rows are written and read through the sqlite3 tool instead of the manager, which
 * keeps the checks independent of it and adds no events. The transcription manager exists only
 * after a test calls make_transcription; the model its settings name sits in a locked object
 * shared by the test and the manager's callback.
 */
#pragma once
// A real history database and recordings folder in a temp dir, a real
// settings store, the fake shell (events), the language-model stand-ins
// and, on request, the real TranscriptionManager over two stand-in models
// ("standin-a", "standin-b") and a "broken" one that fails to load.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dictation/post_processing_fixture.h"
#include "stores/history.h"
#include "speech/model.h"
#include "speech/transcription.h"
#include "settings/persistence.h"
#include "support/sqlite_cli.h"
#include "speech/parakeet/standin_folder.h"

namespace brindlow::commands::history::testing_support {

namespace fs = std::filesystem;

inline constexpr std::int64_t FIXTURE_NOW = 1'750'000'000;

// Keeps the settings in memory only. Reads return a copy taken under the lock, and a write
// replaces the whole value, so a reader on another thread never sees half of an update.
class MemoryModelSettings final : public speech::ModelSettingsStore {
 public:
  speech::ModelSettings read() const override {
    std::lock_guard lock(mutex_);
    return current_;
  }
  void write(const speech::ModelSettings& settings) override {
    std::lock_guard lock(mutex_);
    current_ = settings;
  }

 private:
  mutable std::mutex mutex_;
  speech::ModelSettings current_;
};

class HistoryCommandsFixture : public ::testing::Test, protected dictation::post_processing_tests::PostProcessingFixture {
 protected:
  HistoryCommandsFixture() {
    clock->set_system_time(Clock::SystemTime{} + std::chrono::seconds(FIXTURE_NOW));
    stores::HistoryManagerOptions options;
    options.data_dir = paths.data_dir;
    options.clock = clock;
    // Runs again on each call, so a retention period changed in the settings applies without
    // rebuilding the manager.
    options.read_settings = [a = app] {
      const auto s = settings::get_settings(a);
      return stores::HistorySettings{s.save_audio_recordings, s.recording_retention_period};
    };
    options.emit_history_updated = [a = app] { return a.emit("history-updated", nullptr); };
    auto made = stores::HistoryManager::create(std::move(options));
    // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and cannot
    // be used in a constructor.
    EXPECT_TRUE(made.is_ok()) << made.error();
    history = *made;
  }

  // Lets go of the transcription manager while history, selected_model and the base fixture's
  // shell and clock still exist.
  ~HistoryCommandsFixture() override { transcription.reset(); }

  fs::path db() const { return history->db_path(); }
  fs::path recordings() const { return history->recordings_dir(); }
  // A running total since the test began, so compare against an earlier value when only one step
  // matters.
  std::size_t updates() const { return fake_shell->events_named("history-updated").size(); }

  // Inserts a row with the sqlite3 tool; returns its id.
  std::int64_t insert_row(const std::string& file_name, std::int64_t timestamp = FIXTURE_NOW, bool saved = false,
                          const std::string& text = "some text") {
    // The values are spliced into the SQL as they are, so file_name and text must not contain a
    // single quote. The INSERT and the SELECT share one run of the tool because
    // last_insert_rowid() belongs to the connection.
    const auto out = testing::sqlite_cli_out(
        db(), "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, model_name, "
              "confidence_payload_json) VALUES ('" + file_name + "', " + std::to_string(timestamp) + ", " +
                  (saved ? "1" : "0") + ", 't', '" + text + "', 'Old model', '{}'); SELECT last_insert_rowid();");
    // stoll stops at the newline after the id and throws if the output does not start with a
    // number.
    return std::stoll(out);
  }
  std::string sql(const std::string& query) const { return testing::sqlite_cli_out(db(), query); }

  // The real manager over stand-in model folders; `selected` is loaded.
  void make_transcription(const std::optional<std::string>& selected = std::string("standin-a")) {
    speech::parakeet::testing::use_test_runtime();
    // A visible main window: without one the manager counts the app as in
    // the background and waits out a lean-unload delay after each request.
    fake_shell->set_run_main_tasks_immediately(true);
    shell::WindowOptions main;
    main.label = "main";
    // A failed ASSERT leaves only this function; the calling test carries on, with transcription
    // still null.
    ASSERT_TRUE(fake_shell->create_window(main).is_ok());
    const AppPaths model_paths = AppPaths::under_root(dir.path(), dir.path() / "res");
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (const char* id : {"standin-a", "standin-b", "broken"}) {
      models.push_back({{"id", id}, {"name", std::string("Name ") + id}, {"description", "d"}, {"filename", id},
                        {"asset_path", std::string(id) + ".tar.gz"}, {"size_mb", 1}, {"is_directory", true},
                        {"engine_type", "Parakeet"}, {"accuracy_score", 0.5}, {"speed_score", 0.5},
                        {"supports_translation", false}, {"is_recommended", true},
                        {"supported_languages", {"en"}}});
      const fs::path folder = model_paths.data_dir / "models" / id;
      fs::create_directories(folder);
      for (const char* name : {"encoder-model.onnx", "decoder_joint-model.onnx", "nemo128.onnx"}) {
        // "broken" is listed in the catalog and has a folder, but without its encoder it cannot be
        // loaded.
        if (std::string(id) == "broken" && std::string(name) == "encoder-model.onnx") continue;
        // Overwriting lets a test call this function twice in the same directory; copy_file would
        // otherwise throw on the second call.
        fs::copy_file(speech::parakeet::testing::standin(name), folder / name, fs::copy_options::overwrite_existing);
      }
      testing::write_file(folder / "vocab.txt", speech::parakeet::testing::standin_vocab_text());
    }
    nlohmann::ordered_json doc{{"version", 1}, {"language_sets", nlohmann::ordered_json::object()}, {"models", models}};
    testing::write_file(dir.path() / "res" / "model_catalog.json", doc.dump(2));
    auto model_manager =
        speech::ModelManager::create({model_paths, std::make_shared<MemoryModelSettings>(), "https://assets.test/m"});
    ASSERT_TRUE(model_manager.is_ok()) << model_manager.error();
    speech::TranscriptionManagerDeps deps;
    deps.app = app;
    deps.model_manager = *model_manager;
    // Inside this lambda `selected` is the shared SelectedModel, not the function's parameter.
    // Passing "standin-b" therefore loads that model while the settings still name "standin-a"
    // until a test calls set().
    deps.read_settings = [selected = selected_model] {
      speech::TranscriptionSettings s;
      s.local_engine = true;
      s.selected_model = selected->get();
      return s;
    };
    deps.data_dir = model_paths.data_dir;
    deps.clock = clock;
    deps.is_recording = [] { return false; };
    deps.logical_processors = [] { return 1u; };
    auto made = speech::TranscriptionManager::create(std::move(deps));
    ASSERT_TRUE(made.is_ok()) << made.error();
    transcription = *made;
    // Passing nullopt gives a manager on which no load has been requested.
    if (selected) {
      ASSERT_TRUE(transcription->load_model(*selected).is_ok());
    }
  }

  // The model the settings name; read from the request's worker.
  struct SelectedModel {
    std::string get() const {
      std::lock_guard lock(mutex);
      return id;
    }
    void set(std::string value) {
      std::lock_guard lock(mutex);
      id = std::move(value);
    }
    mutable std::mutex mutex;
    std::string id = "standin-a";
  };

  std::shared_ptr<SelectedModel> selected_model = std::make_shared<SelectedModel>();
  std::shared_ptr<stores::HistoryManager> history;
  std::shared_ptr<speech::TranscriptionManager> transcription;
};

}  // namespace brindlow::commands::history::testing_support
