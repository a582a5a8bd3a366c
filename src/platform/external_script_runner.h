#pragma once
// Runs the authorised external paste script from the descriptor its check
// opened (so the file that runs is the file that was checked), with one
// bound on its run time and one on the output kept. Both output pipes are
// read while the script runs, so a chatty script cannot block on a full
// pipe; what exceeds the cap is read and dropped.
//
// The time limit is real time: it bounds a child process, it is not a wait
// of the application's own.
//
// Thread-safety: no shared state; any thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "security/external_script.h"

namespace brindlow::platform {

struct ScriptRun {
  std::optional<int> exit_code;  // nullopt when ended by a signal
  std::string out;  // at most the cap, then the truncation mark
  std::string err;
  bool timed_out = false;  // killed at the time limit
};

inline constexpr const char* OUTPUT_TRUNCATED_MARK = " [output truncated]";

// Starts the script with `args` after argv[0] (its canonical path), empty
// standard input, the environment and working directory inherited. A script
// still running at `time_limit` is killed (SIGKILL) and reaped.
// Error: "Failed to execute external script '<path>': <why>".
Result<ScriptRun> run_external_script_bounded(const security::ExternalScript& script,
                                              const std::vector<std::string>& args,
                                              std::chrono::milliseconds time_limit, std::size_t output_cap_bytes);

}  // namespace brindlow::platform
