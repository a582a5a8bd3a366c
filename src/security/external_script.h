#pragma once
// The external paste script: where it may live, its authorisation, and
// running exactly the file that was checked.
//
// A script must be an executable regular file inside the data folder's
// "external-scripts" (created 0700 when missing), and runs only while the
// authorisation kept in the secure store (the canonical path and the SHA-256
// of the contents, as a compact JSON array) matches it. Before a run the file
// is opened once, without following a link in its last component, checked
// through that descriptor (still the file that the path check saw, still a
// regular executable file), hashed from it, and finally executed from it, so
// it cannot be swapped between the check and the run.
//
// Paths in results and messages are text: bytes that are not UTF-8 become
// U+FFFD. Log target: "brindlow_app_lib::settings".
// Thread-safety: no state of its own; any thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/result.h"
#include "common/unique_fd.h"
#include "security/secret_store.h"

namespace brindlow::security {

inline constexpr const char* EXTERNAL_SCRIPTS_DIR_NAME = "external-scripts";

// A script that passed the path check and its authorisation, held open.
// Move-only; closes its descriptor when destroyed.
class ExternalScript {
 public:
  ExternalScript(int fd, std::string canonical_path);
  ExternalScript(ExternalScript&& other) noexcept = default;
  ExternalScript& operator=(ExternalScript&& other) noexcept = default;

  const std::string& canonical_path() const { return canonical_path_; }
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  std::string canonical_path_;
};

// The canonical path of a script the user may select, or the reason not.
Result<std::string> validate_external_script_path(const AppPaths& paths, std::string_view path);

// The authorisation text for the file at a canonical path:
// ["<path>","<sha256 hex>"].
Result<std::string> external_script_authorization(const std::string& canonical_path);

// Checks the path and its stored authorisation and keeps the file open for
// run_external_script. Errors: the path check's, the read's,
// "External script must be selected again before it can run" (no stored
// authorisation, or the secure store cannot be read), "External script path
// or contents changed after authorization".
Result<ExternalScript> open_authorized_external_script(const AppPaths& paths, SecureStore& store,
                                                       std::string_view path);

// As open_authorized_external_script, answering the canonical path only.
Result<std::string> validate_authorized_external_script(const AppPaths& paths, SecureStore& store,
                                                        std::string_view path);

// Settings normaliser for `external_script_path`: drops a blank path or one
// that no longer passes (with a warning), replaces a passing one by its
// canonical form. True when the field changed.
bool sanitize_external_script_path(const AppPaths& paths, SecureStore& store,
                                   std::optional<std::string>& external_script_path);

struct ExternalScriptExit {
  std::optional<int> exit_code;  // nullopt when ended by a signal
  std::string out;
  std::string err;
};

// Runs the authorised script from the descriptor its check opened (so the
// file that runs is the file that was checked), with one bound on its run
// time and one on the output kept. Both output pipes are read while it runs,
// so a chatty script cannot block on a full pipe; what exceeds the cap is
// read and dropped. The time limit is real time: it bounds a child process.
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
Result<ScriptRun> run_external_script_bounded(const ExternalScript& script,
                                              const std::vector<std::string>& args,
                                              std::chrono::milliseconds time_limit, std::size_t output_cap_bytes);

// The same without a bound: the whole output, as long as the script runs. Error: "Failed to execute external script '<path>': <why>".
Result<ExternalScriptExit> run_external_script(const ExternalScript& script, const std::vector<std::string>& args);

}  // namespace brindlow::security
