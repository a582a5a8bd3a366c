#pragma once
// Assembles the desktop shell: embedded pages, plug-ins in order, the shared
// copy of the command line, the setup step, the window handlers and the
// command dispatcher; then runs the event loop.

#include <functional>
#include <memory>

#include "common/app_paths.h"
#include "common/result.h"
#include "app/cli.h"
#include "app/setup.h"
#include "shell/builder.h"

namespace brindlow::app {

// Follows whether a status-bar host runs to draw the tray icon: tells
// `on_change` the answer of now before it returns, then each coming and
// going for as long as the handle it returns lives. Main thread.
using StatusBarHostWatch = std::function<std::shared_ptr<void>(std::function<void(bool present)> on_change)>;

// The shell configuration without the command handler (which needs the
// running shell's handle): what `build_and_run_desktop_shell` builds from.
// Its setup step runs `setup_app` over `env`, then prepares the main window.
// The status-bar hosts are followed by `watch_host`; when empty, by asking
// the session bus.
shell::ShellConfig desktop_shell_config(const app::cli::CliArgs& cli, SetupEnvironment env,
                                        StatusBarHostWatch watch_host = {});

// Builds the application context (the shell configuration with its embedded
// pages) on a thread with an 8 MiB stack and waits for it. A thread that
// cannot be made is fatal; a build that throws ends the process with 101.
shell::ShellConfig build_app_context_on_large_stack(std::function<shell::ShellConfig()> make);

// The product's facilities: the real paths, the sound server host (empty when
// it cannot start, with `audio_host_error` saying why) and the settings.
SetupEnvironment desktop_setup_environment(const AppPaths& paths);

// The single-instance name this process claimed before its shell existed;
// the shell's single-instance plug-in adopts it.
struct DesktopInstance;
std::shared_ptr<DesktopInstance> make_desktop_instance();

// Main thread. Claims the application's name on the session bus into
// `instance`: true when a running instance took this launch (the caller
// ends), false when this process is the primary or runs alone without a
// bus. Error: the running instance does not answer (or the bus refused).
Result<bool> hand_to_running_instance(DesktopInstance& instance);

// An error is a failed build (the loop never started); otherwise the loop's
// exit code. A failed setup step ends the process ("Failed to setup app: ").
// With a claimed `instance` the shell serves second launches on that claim;
// without one the shell claims the name itself.
Result<int> build_and_run_desktop_shell(const app::cli::CliArgs& cli, const AppPaths& paths,
                                        std::shared_ptr<DesktopInstance> instance = nullptr);

}  // namespace brindlow::app
