#pragma once
// The library entry: runs an evaluation mode, or sets up logging and the
// runtime library path and hands over to the window shell.

#include <filesystem>
#include <optional>

#include "common/product.h"
#include "common/app_paths.h"
#include "app/cli.h"
#include "app/entry_points.h"

namespace brindlow::app {

// The exit status of the process.
int run(const app::cli::CliArgs& cli, const EntryPoints& entry, const AppPaths& paths);

// The runtime library to use for an executable at `executable`: the
// installation's lib/ folder beside the executable's bin/ first
// (<prefix>/lib for <prefix>/bin/brindlow), then the executable's own
// folder; nullopt when neither file exists.
std::optional<std::filesystem::path> find_bundled_ort_library(const std::filesystem::path& executable);

// Points "ORT_DYLIB_PATH" at the bundled runtime when there is one.
void resolve_ort_dylib_path(const std::filesystem::path& executable);

}  // namespace brindlow::app
