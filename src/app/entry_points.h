#pragma once
// The subsystems that `run` hands control to. Each is a plain function
// object so the evaluation tool and the window shell join the program where
// they are built, and tests can stand in for them.

#include <functional>
#include <string>

#include "common/app_paths.h"
#include "common/result.h"
#include "common/runtime.h"
#include "app/cli.h"
#include "app/command_catalogue.h"

namespace brindlow::app {

struct EntryPoints {
  // Evaluation modes: each runs to completion on the runtime it is given.
  // The benchmark and the probe answer the report's path; the cloud sanity
  // check answers its report text.
  std::function<Result<std::string>(const app::cli::CliArgs&, AsyncRuntime&)> run_benchmark;
  std::function<Result<std::string>(const app::cli::CliArgs&, AsyncRuntime&)> run_cloud_sanity;
  std::function<Result<std::string>(const app::cli::CliArgs&, AsyncRuntime&)> run_probe;

  // Builds the description of the front-end protocol, once, before the
  // shell; the caller keeps it until the process ends.
  std::function<CommandCatalogue()> build_catalogue;

  // Claims the single-instance name on the main thread before anything
  // heavy exists. True: a running instance took this launch's arguments and
  // this process ends; false: this process is the one instance (or there is
  // no bus to claim on). An error: the name is held by a process that does
  // not answer; this one must not start beside it. Empty: no claim here.
  std::function<Result<bool>()> hand_to_running_instance;

  // Builds the window shell with its plug-ins and runs its event loop. An
  // error is a failed build (the loop never started); otherwise the loop's
  // exit code.
  std::function<Result<int>(const app::cli::CliArgs&, const AppPaths&)> build_and_run_shell;
};

// What this build provides: the desktop shell and the three evaluation modes
// of the post-processing evaluation tool, over the real clock, the platform
// secret store, the process environment and the current folder.
EntryPoints default_entry_points();

}  // namespace brindlow::app
