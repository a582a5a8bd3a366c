#include "app/run.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "common/log_filter.h"
#include "common/log.h"
#include "common/log_sinks.h"
#include "common/runtime.h"
#include "common/private_folders.h"
#include "app/startup_crash.h"

namespace brindlow::app {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib");

constexpr const char* ORT_LIBRARY_NAME = "libonnxruntime.so.1";

struct EvaluationMode {
  const char* runtime_name;
  const char* success_prefix;  // nullptr: the report text is printed on its own
  const char* failure_prefix;
  const std::function<Result<std::string>(const app::cli::CliArgs&, AsyncRuntime&)>* body;
};

std::optional<EvaluationMode> evaluation_mode(const app::cli::CliArgs& cli, const EntryPoints& entry) {
  if (cli.postprocess_benchmark) {
    return EvaluationMode{"post-process benchmark", "Post-process benchmark report written to ",
                          "Post-process benchmark failed: ", &entry.run_benchmark};
  }
  if (cli.postprocess_cloud_sanity) {
    return EvaluationMode{"post-process cloud sanity", nullptr, "Post-process cloud sanity failed: ",
                          &entry.run_cloud_sanity};
  }
  if (cli.postprocess_probe_history_id) {
    return EvaluationMode{"post-process probe", "Post-process probe report written to ",
                          "Post-process probe failed: ", &entry.run_probe};
  }
  return std::nullopt;
}

// The console output under the filter of the environment; the filter's own
// warning, if any, is logged once the output is installed.
std::shared_ptr<logging::Sink> console_sink(std::FILE* out, std::string& filter_warning) {
  const char* filter_env = std::getenv(logging::LOG_FILTER_ENV);
  logging::ConsoleFilter console = logging::console_filter_from_env(
      filter_env ? std::optional<std::string>(filter_env) : std::nullopt, &filter_warning);
  return std::make_shared<logging::ConsoleSink>(std::move(console), out);
}

int run_evaluation(const app::cli::CliArgs& cli, const EvaluationMode& mode) {
  // The modes' warnings (an account address refused, a failed refresh) must
  // reach the person running them; standard output carries the report.
  std::string filter_warning;
  logging::install_sinks({console_sink(stderr, filter_warning)});
  if (!filter_warning.empty()) LOG.warn("{}", filter_warning);
  std::unique_ptr<AsyncRuntime> runtime;
  try {
    runtime = std::make_unique<AsyncRuntime>();
  } catch (const std::exception& e) {
    panic(std::string("Failed to create async runtime for ") + mode.runtime_name + ": " + e.what());
  }
  Result<std::string> outcome = (*mode.body)(cli, *runtime);
  if (outcome.is_err()) {
    std::fprintf(stderr, "%s%s\n", mode.failure_prefix, outcome.error().c_str());
    std::fflush(stderr);
    return 1;
  }
  if (mode.success_prefix) {
    std::printf("%s%s\n", mode.success_prefix, outcome.value().c_str());
  } else {
    std::printf("%s\n", outcome.value().c_str());
  }
  std::fflush(stdout);
  runtime->shutdown();
  return 0;
}

}  // namespace

std::optional<fs::path> find_bundled_ort_library(const fs::path& executable) {
  fs::path folder = executable.parent_path();
  if (folder.empty()) return std::nullopt;
  std::vector<fs::path> candidates;
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    candidates.push_back(folder.parent_path() / "lib" / ORT_LIBRARY_NAME);
  }
  candidates.push_back(folder / ORT_LIBRARY_NAME);
  for (const auto& candidate : candidates) {
    std::error_code ec;
    fs::file_status status = fs::status(candidate, ec);
    if (!ec && fs::exists(status)) return candidate;
  }
  return std::nullopt;
}

void resolve_ort_dylib_path(const fs::path& executable) {
  if (executable.empty()) return;
  if (auto library = find_bundled_ort_library(executable)) {
    ::setenv("ORT_DYLIB_PATH", library->c_str(), 1);
    LOG.info("[startup] ORT_DYLIB_PATH resolved to bundled runtime at {}", library->string());
  }
}

int run(const app::cli::CliArgs& cli, const EntryPoints& entry, const AppPaths& paths) {
  if (auto mode = evaluation_mode(cli, entry)) return run_evaluation(cli, *mode);

  // The outputs are installed before anything logs, so the warnings of the
  // next two steps are not lost.
  std::string filter_warning;
  std::vector<std::shared_ptr<logging::Sink>> sinks{console_sink(stdout, filter_warning)};
  logging::install_sinks(sinks);
  if (!filter_warning.empty()) LOG.warn("{}", filter_warning);

  // The name is claimed before anything heavy is built, and before the log
  // file is opened: a launch that only forwards its arguments must neither
  // pay for the whole program nor write into the running one's log.
  if (entry.hand_to_running_instance) {
    Result<bool> forwarded = entry.hand_to_running_instance();
    if (forwarded.is_err()) {
      LOG.error("[single-instance] not starting a second instance: {}", forwarded.error());
      logging::flush_all();
      return 1;
    }
    if (forwarded.value()) {
      LOG.info("[single-instance] handed this launch to the running instance");
      logging::flush_all();
      return 0;
    }
  }
  // Everything the program and its libraries write from here on is the
  // person's own (dictated words, recordings, models): owner-only, whatever
  // the session's default; folders and the log of older runs are taken to
  // the same modes before the log is opened.
  ::umask(077);
  for (const auto& problem : make_private_folders(paths)) {
    LOG.warn("[startup] could not make a data folder private: {}", problem);
  }
  if (!paths.log_dir.empty()) {
    sinks.push_back(std::make_shared<logging::FileSink>(paths.log_dir / logging::LOG_FILE_NAME));
    logging::install_sinks(sinks);
  }

  resolve_ort_dylib_path(current_executable_path());
  // Set while the program has one thread, so the runtime's loader finds it
  // and changes no environment later: the speech runtime otherwise keeps a
  // device identifier and a usage database in the home's cache folder.
  ::setenv("ORT_DISABLE_TELEMETRY", "1", 1);

  // Nothing reads the catalogue after this; it is built here, once, so that
  // the description of every command and type exists for the whole run.
  CommandCatalogue catalogue;
  if (entry.build_catalogue) catalogue = entry.build_catalogue();
  LOG.debug("[startup] command catalogue: {} commands, {} types", catalogue.commands.size(), catalogue.types.size());

  Result<int> loop = entry.build_and_run_shell(cli, paths);
  if (loop.is_err()) {
    std::string message = std::string("Error while building ") + PRODUCT_NAME + " application: " + loop.error();
    append_startup_crash_record(message);
    LOG.error("{}", message);
    logging::flush_all();
    // A program that could not open its window has failed, whatever the
    // shell's own convention: callers and service managers must see it.
    return 1;
  }
  logging::flush_all();
  return loop.value();
}

}  // namespace brindlow::app
