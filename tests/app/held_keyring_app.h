#pragma once
// The application set up over a settings store whose keyring can be held:
// a settings write on another thread then waits at the keyring, as it does
// behind an unlock prompt or a stopped service, until let go. With the
// runtime whose ordered lane the settings changes take, the coordinator
// that dictations go through, the dispatcher the page's calls reach and the
// fake global-shortcut facility the bindings register with.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "dictation/transcription_coordinator.h"
#include "command_kit/invoke_handler.h"
#include "common/runtime.h"
#include "app/command_registry.h"
#include "app/setup.h"
#include "setup_env.h"
#include "os/fake/fake_global_shortcuts.h"
#include "os/fake/memory_secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/noise_only_detector.h"
#include "support/settings_store_rig.h"
#include "support/temp_dir.h"

namespace brindlow::app {

struct HeldKeyringApp {
  using Op = os::MemorySecretStore::Op;

  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::MemorySecretStore> keyring = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<settings::SettingsStore> store;
  std::shared_ptr<os::FakeGlobalShortcuts> hotkeys = std::make_shared<os::FakeGlobalShortcuts>();
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{2, 2});
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher;
  AppPaths paths;
  std::thread writer;
  // Empty when the set-up went through, else why not.
  std::string setup_error;

  // Over `backend` when one is given (the desktop's own Secret Service, say),
  // else over `keyring`, which can be held.
  explicit HeldKeyringApp(std::shared_ptr<os::SecretStore> backend = nullptr) {
    SetupEnvironment env = test_setup_environment(dir.path());
    paths = env.paths;
    if (!backend) backend = keyring;
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(env.paths, backend, env.clock));
    store->load_or_create_app_settings();
    env.settings_store = store;
    env.settings = settings::store_settings_access(store);
    env.global_shortcuts = hotkeys;
    // The level test's start opens the microphone with a voice detector.
    env.create_detector = testing::noise_only_detector();
    if (auto done = setup_app(app, {}, env); done.is_err()) setup_error = done.error();
    app.manage(std::shared_ptr<AsyncRuntime>(runtime.get(), [](AsyncRuntime*) {}));
    dispatcher = std::make_unique<command_kit::CommandDispatcher>(app, runtime.get(), registered_commands(env.paths));
  }
  ~HeldKeyringApp() {
    let_the_write_go();
    runtime->shutdown();
    if (auto coordinator = this->coordinator()) coordinator->close();
    end_app(*fake);
  }
  HeldKeyringApp(const HeldKeyringApp&) = delete;
  HeldKeyringApp& operator=(const HeldKeyringApp&) = delete;

  std::shared_ptr<dictation::TranscriptionCoordinator> coordinator() const {
    return app.try_state<dictation::TranscriptionCoordinator>();
  }

  // Starts `change` on another thread and waits until it waits at the
  // keyring; false when it never got there.
  bool hold_a_write(std::function<void(settings::AppSettings&)> change,
                    std::chrono::seconds hold = std::chrono::seconds(60)) {
    keyring->hold(Op::Write, hold);
    writer = std::thread([this, change = std::move(change)] { store->update_settings(change); });
    return keyring->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(30));
  }
  void let_the_write_go() {
    keyring->release(Op::Write);
    if (writer.joinable()) writer.join();
  }

  // The page's call of `name`: the dispatcher's part runs on the calling
  // thread, as on the main thread; the answer arrives through the future,
  // from wherever the command answers.
  std::future<shell::CommandAnswer> call(const std::string& name, nlohmann::json payload,
                                         std::string window = "main") {
    auto answer = std::make_shared<std::promise<shell::CommandAnswer>>();
    std::future<shell::CommandAnswer> out = answer->get_future();
    shell::CommandCall c;
    c.name = name;
    c.payload = std::move(payload);
    c.window_label = std::move(window);
    c.reply = shell::CommandReply([answer](shell::CommandAnswer a) { answer->set_value(std::move(a)); });
    if (!dispatcher->invoke_handler(std::move(c))) c.reply.reject("<not registered>");
    return out;
  }
};

}  // namespace brindlow::app
