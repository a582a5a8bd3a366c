/*
 * Fills the table of program entry points: the desktop shell gets its real starter, while the
 * three evaluation entries share one function that returns an error.
 */
#include "lib/entry_points.h"

#include "lib/shell_assembly.h"

namespace brindlow::lib {

EntryPoints default_entry_points() {
  EntryPoints entry;
  auto missing_eval = [](const cli::CliArgs&, AsyncRuntime&) -> Result<std::string> {
    return err("the evaluation tool is not part of this build");
  };
  entry.run_benchmark = missing_eval;
  entry.run_cloud_sanity = missing_eval;
  entry.run_probe = missing_eval;
  entry.build_and_run_shell = build_and_run_desktop_shell;
  return entry;
}

}  // namespace brindlow::lib
