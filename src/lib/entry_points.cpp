#include "lib/entry_points.h"

namespace brindlow::lib {

EntryPoints default_entry_points() {
  EntryPoints entry;
  auto missing_eval = [](const cli::CliArgs&, AsyncRuntime&) -> Result<std::string> {
    return err("the evaluation tool is not part of this build");
  };
  entry.run_benchmark = missing_eval;
  entry.run_cloud_sanity = missing_eval;
  entry.run_probe = missing_eval;
  entry.build_and_run_shell = [](const cli::CliArgs&, const AppPaths&) -> Result<int> {
    return err("no window shell is part of this build");
  };
  return entry;
}

}  // namespace brindlow::lib
