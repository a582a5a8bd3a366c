#pragma once
// A setup environment over a temporary folder: the real resource folder, a
// fake audio host with one default microphone, settings in memory, no
// signal handlers (tests share one process) and no start-up threads.
#include <memory>

#include "app/setup.h"
#include "os/fake/fake_audio_host.h"
#include "settings/defaults.h"
#include "shell/shell.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace brindlow::app {

// Ends what setup started on `shell`, after the test's own runtime has shut
// down. The shell owns the managers and they hold the shell, so nothing else
// ends them: their workers (the idle watcher, the glossary's clipboard
// watcher, the stream watcher) would run on through the rest of the program
// and meet its exit handlers.
inline void end_app(shell::Shell& shell) { shell.state().clear(); }

// Ends the app on `shell` when it goes out of scope.
struct EndsApp {
  shell::Shell& shell;
  ~EndsApp() { end_app(shell); }
};

inline SetupEnvironment test_setup_environment(const std::filesystem::path& root,
                                               settings::AppSettings initial = settings::get_default_settings()) {
  SetupEnvironment env;
  env.paths = AppPaths::under_root(root, BRINDLOW_RESOURCE_DIR);
  env.settings = settings::in_memory_settings_access(std::move(initial));
  auto host = std::make_shared<os::FakeAudioHost>();
  host->set_default_input(host->add_device(os::FakeDevice{"Built-in Microphone"}));
  env.audio_host = host;
  env.lid_closed = [] { return false; };
  env.listen_for_signals = false;
  // The launch's timers and its standby would outlive the test; the launch
  // tests drive them on a fake clock instead.
  env.spawn_startup_thread = [](std::function<void()>) {};
  return env;
}

}  // namespace brindlow::app
