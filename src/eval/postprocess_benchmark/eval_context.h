#pragma once
// What the three command-line modes of the evaluation tool (the benchmark,
// the cloud sanity check and the history probe) take from the process: the
// clock their pauses sleep on, the secret store, the environment, the folder
// relative paths start from, the data folder holding "history.db", where
// progress lines go, and the request time-outs. The entry builds one from the
// running process; tests build one over a fake clock, an in-memory secret
// store and a scripted environment.
//
// Thread-safety: a context is read, never changed, by the operations it is
// handed to; its members must be safe to call from the calling thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/result.h"

namespace brindlow::os {
class SecretStore;
}

namespace brindlow::eval::postprocess_benchmark {

// Pacing of the chat requests: after every success, and before every retry
// of a rate-limited request.
inline constexpr std::chrono::seconds SUCCESS_PAUSE{4};
inline constexpr std::chrono::seconds RATE_LIMIT_PAUSE{8};
inline constexpr int MAX_RATE_LIMIT_RETRIES = 5;

inline constexpr std::chrono::seconds AUTH_REFRESH_TIMEOUT{15};
inline constexpr std::chrono::seconds CLOUD_SANITY_TIMEOUT{30};

struct EvalContext {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<os::SecretStore> secrets;
  // The raw bytes of an environment variable, or nothing when it is unset.
  std::function<std::optional<std::string>(std::string_view name)> env;
  // Where relative report paths and "../.env" start from; empty: the
  // process's current folder.
  std::filesystem::path working_dir;
  // The application's data folder, which holds "history.db".
  std::filesystem::path data_dir;
  // Progress lines ("[n/total] ...", "=== Benchmark model: ..."), each
  // ending in a line feed; standard output in the program.
  std::function<void(std::string_view)> print;
  std::chrono::milliseconds auth_refresh_timeout{AUTH_REFRESH_TIMEOUT};
  std::chrono::milliseconds cloud_sanity_timeout{CLOUD_SANITY_TIMEOUT};

  // The real clock, the platform secret store of the application's service,
  // the process environment, the current folder, the data folder of
  // `paths` and standard output.
  static EvalContext from_process(const AppPaths& paths);

  // `path` as the process should open it: relative paths below working_dir.
  std::filesystem::path resolve(const std::filesystem::path& path) const;
};

// The secret store as the evaluation tool reads it: a value, nothing when
// the account has no item (or data that is not UTF-8), or the store's
// failure as "Failed to access secure store: <why>".
Result<std::optional<std::string>> read_secret(const EvalContext& context, std::string_view account);
// Error: "Failed to write secure value '<account>': <why>".
Result<void> write_secret(const EvalContext& context, std::string_view account, std::string_view value);

// A report's file, opened before the first request so that a path that
// cannot be written costs no paid run: the missing folders are created and
// a temporary sibling "<name>.partial" is made at once; `commit` writes the
// report there and renames it onto the target. Until then, a report that
// is not committed takes its temporary file and the folders it created
// with it when the object goes. When the final rename fails the report
// stays in the temporary file, which the error names.
class ReportFile {
 public:
  // The beginnings of the two failures, each followed by the path as given
  // and "': " and the system's text.
  struct Messages {
    const char* folder_failure;  // + the parent folder
    const char* write_failure;   // + the report's path
  };
  // Errors: a parent folder that cannot be made; an empty name ("No such
  // file or directory"), a folder where the file should be ("Is a
  // directory") or a folder that cannot be written.
  static Result<ReportFile> open(const EvalContext& context, const std::string& path, Messages messages);
  ReportFile(ReportFile&& other) noexcept;
  ReportFile& operator=(ReportFile&&) = delete;
  ~ReportFile();

  // The write failure; when only the rename fails, the system's text is
  // followed by "; the report is kept in '<temporary path>'".
  Result<void> commit(std::string_view text);
  // The same, under `final_path` (a name in the folder `open` was given):
  // for a default name that holds the time the report was written.
  Result<void> commit(std::string_view text, const EvalContext& context, const std::string& final_path);

 private:
  ReportFile() = default;
  void discard();
  Error write_failure(const std::string& why) const;

  std::string path_;
  Messages messages_{};
  std::filesystem::path target_;
  std::filesystem::path partial_;
  std::vector<std::filesystem::path> created_folders_;  // deepest first
  bool done_ = false;
};

// "%Y%m%d-%H%M%S" of the clock's current UTC time.
std::string report_timestamp(const Clock& clock);

// Folder of the default report names, relative to the working folder.
inline constexpr const char* REPORT_FOLDER = "evals/postprocess";

}  // namespace brindlow::eval::postprocess_benchmark
