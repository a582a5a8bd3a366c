#pragma once
// Text insertion over fakes: a fake shell whose main thread is the test's,
// an in-memory clipboard, a recording keyboard, a fake clock, settings the
// test edits, and clipboard restores kept until the test runs them.

#include <fcntl.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "os/fake/fake_key_synth.h"
#include "os/fake/memory_clipboard.h"
#include "insertion/app_context.h"
#include "insertion/facilities.h"
#include "context/app_context.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"

namespace brindlow::testing {

struct InsertionFixture {
  std::shared_ptr<shell::fake::FakeShell> shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{shell};
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<os::MemoryClipboard> clipboard = std::make_shared<os::MemoryClipboard>();
  std::shared_ptr<os::FakeKeyboard> keyboard = std::make_shared<os::FakeKeyboard>(clock);
  std::shared_ptr<insertion::InsertionFacilities> facilities = std::make_shared<insertion::InsertionFacilities>();

  std::mutex mutex;
  settings::AppSettings settings;
  std::deque<std::function<void()>> restores;

  InsertionFixture() {
    settings.paste_delay_ms = 0;
    facilities->clipboard = clipboard;
    facilities->key_synth_factory = keyboard->factory();
    facilities->clock = clock;
    facilities->read_settings = [this] {
      std::lock_guard lock(mutex);
      return settings;
    };
    // The paste lane runs in place, so a dispatch's paste is done when the
    // main task that started it returns.
    facilities->spawn_paste = [](std::function<void()> task) { task(); };
    facilities->spawn_restore = [this](std::function<void()> task) {
      std::lock_guard lock(mutex);
      restores.push_back(std::move(task));
    };
    // A script "opened" by its path, as the authorisation would open it.
    facilities->open_external_script = [](std::string_view path) -> Result<security::ExternalScript> {
      int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return err("External script must be selected again before it can run");
      return security::ExternalScript(fd, std::string(path));
    };
    app.manage(facilities);
  }

  // The last transcription's context carries `category`; none: no context.
  void set_category(std::optional<insertion::AppContextCategory> category) {
    auto state = app.try_state<context::ActiveAppContextState>();
    if (!state) {
      state = std::make_shared<context::ActiveAppContextState>();
      app.manage(state);
    }
    state->with([&](context::ActiveAppContextSnapshot& snapshot) {
      snapshot.last_transcription_context.reset();
      if (!category) return;
      context::AppTranscriptionContext context;
      context.category = *category;
      snapshot.set_last_transcription_context(context);
    });
  }

  std::size_t pending_restores() {
    std::lock_guard lock(mutex);
    return restores.size();
  }
  // Runs the oldest pending restore on this thread.
  void run_restore() {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex);
      task = std::move(restores.front());
      restores.pop_front();
    }
    task();
  }
};

}  // namespace brindlow::testing
