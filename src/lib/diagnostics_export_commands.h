#pragma once
// The bodies of the support page's two exports (declared in
// commands/diagnostics/commands.cpp): the runtime diagnostics snapshot as a
// pretty JSON file ("export_runtime_diagnostics") and the support package,
// a zip of the snapshot, the support report, the public settings and the
// newest log files ("export_support_package"). Both check the user's path
// first (write mode; ".json" and ".zip"), so a refused path touches
// nothing, and collect the snapshot before anything is created.
//
// Log target: "brindlow_app_lib::commands". Thread-safety: any thread; the
// file work runs on the calling thread.

#include <string>

#include "common/app_paths.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::lib {

// Errors: the path check's message, "Failed to write diagnostics file:
// <why>".
Result<void> export_runtime_diagnostics(const shell::AppHandle& app, const AppPaths& paths, const std::string& path);

// Errors: the path check's message, SETTINGS_STORE_MISSING_MESSAGE, then
// those of runtime::write_support_package.
Result<void> export_support_package(const shell::AppHandle& app, const AppPaths& paths, const std::string& path,
                                    const std::string& support_report);

}  // namespace brindlow::lib
