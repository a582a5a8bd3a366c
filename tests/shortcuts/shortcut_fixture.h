#pragma once
// A fake shell with the shortcut facilities over in-memory settings, the
// fake global-shortcut facility and a fake clock; the recorder is two flags.
// Tasks the subsystem hands on run at once on the caller's thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dictation/dictation_seams.h"
#include "dictation/shortcut_handler.h"
#include "dictation/transcription_coordinator.h"
#include "os/fake/fake_global_shortcuts.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "shortcuts/facilities.h"
#include "support/fake_clock.h"

namespace brindlow::shortcuts::testing_support {

class ShortcutFixture {
 public:
  explicit ShortcutFixture(settings::AppSettings initial = settings::get_default_settings())
      : settings_(std::move(initial)) {
    facilities->read_settings = [this] {
      ++reads;
      return settings();
    };
    facilities->write_settings = [this](const settings::AppSettings& s) {
      std::lock_guard lock(mutex_);
      settings_ = s;
      ++writes_;
    };
    facilities->global_shortcuts = hotkeys;
    facilities->clock = clock;
    facilities->is_recording = [this] { return recording.load(); };
    facilities->on_event = dictation::shortcut_handler::handle_shortcut_event;
    facilities->forget_cancel_press = dictation::shortcut_handler::reset_cancel_confirmation;
    facilities->toggle_pause = [this] {
      paused = !paused.load();
      ++pause_toggles;
      return paused.load();
    };
    facilities->show_main_window = [this](const shell::AppHandle&) { ++main_window_shows; };
    facilities->spawn_task = [](std::function<void()> task) { task(); };
    app.manage(facilities);
  }

  settings::AppSettings settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
  }
  void change_settings(const std::function<void(settings::AppSettings&)>& change) {
    std::lock_guard lock(mutex_);
    change(settings_);
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  // The shortcut text of each start the coordinator routed, in order.
  std::vector<std::string> started_with() const {
    std::lock_guard lock(mutex_);
    return started_with_;
  }

  // A coordinator whose start and stop only move the stage, so presses can
  // be followed without a microphone.
  std::shared_ptr<dictation::TranscriptionCoordinator> add_coordinator() {
    dictation::CoordinatorRouting routing;
    routing.start = [this](const shell::AppHandle& a, const std::string& binding, const std::string& shortcut) {
      {
        std::lock_guard lock(mutex_);
        started_with_.push_back(shortcut);
      }
      auto c = a.try_state<dictation::TranscriptionCoordinator>();
      auto op = c->begin_preparing(a, binding);
      if (op.is_ok()) c->transition_active(a, op.value(), dictation::TranscriptionLifecycleState::Recording, "test");
      ++starts;
    };
    routing.stop = [this](const shell::AppHandle& a, const std::string&, const std::string&) {
      auto c = a.try_state<dictation::TranscriptionCoordinator>();
      if (auto op = c->active_operation_id()) c->complete_operation(a, *op, "test");
      ++stops;
    };
    coordinator = dictation::TranscriptionCoordinator::create(app, clock, routing);
    app.manage(coordinator);
    return coordinator;
  }

  // Polls, in real time, until `done` holds or 5 s passed.
  static bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  // Threads that hold the application (the coordinator's, a cancel's) use
  // the fixture's counters and the log: wait for them to let go first.
  ~ShortcutFixture() {
    if (coordinator) coordinator->close();
    eventually([&] { return shell.use_count() <= 2; });
  }

  std::shared_ptr<shell::fake::FakeShell> shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{shell};
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<os::FakeGlobalShortcuts> hotkeys = std::make_shared<os::FakeGlobalShortcuts>();
  std::shared_ptr<ShortcutFacilities> facilities = std::make_shared<ShortcutFacilities>();
  std::shared_ptr<dictation::TranscriptionCoordinator> coordinator;
  std::atomic<bool> recording{false};
  std::atomic<bool> paused{false};
  std::atomic<int> pause_toggles{0};
  std::atomic<int> main_window_shows{0};
  std::atomic<int> reads{0};
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};

 private:
  mutable std::mutex mutex_;
  settings::AppSettings settings_;
  int writes_ = 0;
  std::vector<std::string> started_with_;
};

}  // namespace brindlow::shortcuts::testing_support
