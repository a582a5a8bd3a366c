#pragma once
// Assembles the desktop shell: embedded pages, plug-ins in order, the shared
// copy of the command line, the setup step, the window handlers and the
// command dispatcher; then runs the event loop.

#include "common/app_paths.h"
#include "common/result.h"
#include "lib/cli.h"
#include "shell/builder.h"

namespace brindlow::lib {

// The shell configuration without the command handler (which needs the
// running shell's handle): what `build_and_run_desktop_shell` builds from.
shell::ShellConfig desktop_shell_config(const cli::CliArgs& cli);

// An error is a failed build (the loop never started); otherwise the loop's
// exit code. A failed setup step ends the process ("Failed to setup app: ").
Result<int> build_and_run_desktop_shell(const cli::CliArgs& cli, const AppPaths& paths);

}  // namespace brindlow::lib
