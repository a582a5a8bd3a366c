#include "eval/postprocess_benchmark/eval_context.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "common/text/unicode.h"
#include "os/secret_store.h"
#include "security/secret_store.h"

namespace brindlow::eval::postprocess_benchmark {
namespace fs = std::filesystem;

namespace {

std::string status_text(const os::SecretStatus& status) {
  return status.text.empty() ? std::string("unknown secure storage error") : status.text;
}

}  // namespace

EvalContext EvalContext::from_process(const AppPaths& paths) {
  EvalContext context;
  context.clock = Clock::real();
  context.secrets = os::make_system_secret_store(security::SECURE_STORE_SERVICE);
  context.env = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  context.data_dir = paths.data_dir;
  context.print = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  };
  return context;
}

fs::path EvalContext::resolve(const fs::path& path) const {
  if (working_dir.empty()) return path;
  return working_dir / path;
}

Result<std::optional<std::string>> read_secret(const EvalContext& context, std::string_view account) {
  os::SecretReadOutcome outcome = context.secrets->read(account);
  switch (outcome.status.kind) {
    case os::SecretStatusKind::Ok:
      if (!outcome.data || !text::is_valid_utf8(*outcome.data)) return std::optional<std::string>();
      return std::move(outcome.data);
    case os::SecretStatusKind::NotFound:
      return std::optional<std::string>();
    default:
      return err("Failed to access secure store: " + status_text(outcome.status));
  }
}

Result<void> write_secret(const EvalContext& context, std::string_view account, std::string_view value) {
  const os::SecretStatus status = context.secrets->write(account, value);
  if (status.ok()) return ok();
  if (status.kind == os::SecretStatusKind::InvalidAttribute)
    return err("Failed to access secure store: " + status_text(status));
  const std::string why = status.kind == os::SecretStatusKind::Unavailable
                              ? "Couldn't access platform secure storage: " + status_text(status)
                              : "Platform secure storage failure: " + status_text(status);
  return err("Failed to write secure value '" + std::string(account) + "': " + why);
}

Result<void> create_folder(const EvalContext& context, const fs::path& folder) {
  if (folder.empty()) return ok();
  std::error_code ec;
  fs::create_directories(context.resolve(folder), ec);
  if (ec) return err(ec.message());
  return ok();
}

Result<void> write_report_file(const EvalContext& context, const fs::path& path, std::string_view text) {
  const fs::path target = context.resolve(path);
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (!file) return err(std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int saved = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) return err(std::strerror(saved));
  if (!closed) return err(std::strerror(errno));
  return ok();
}

std::string report_timestamp(const Clock& clock) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock.system_now());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &utc);
  return std::string(buffer, n);
}

}  // namespace brindlow::eval::postprocess_benchmark
