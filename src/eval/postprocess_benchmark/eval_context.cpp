/*
 * Supplies the evaluation tool's access to the process and handles the report file from first
 * check to final rename. The secret helpers turn the store's status codes into a value, nothing or
 * an error text. A report goes through open, which claims a temporary file, and then commit, which
 * fills it and renames it; the done_ flag decides whether the destructor still has to clean up.
 */
#include "eval/postprocess_benchmark/eval_context.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "common/unicode.h"
#include "common/os_error.h"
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
    // getenv needs a terminated string, which a string_view does not promise, so the name is
    // copied first.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  context.data_dir = paths.data_dir;
  context.print = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed per call, so progress shows during the long pauses even when output goes to a pipe.
    std::fflush(stdout);
  };
  return context;
}

fs::path EvalContext::resolve(const fs::path& path) const {
  if (working_dir.empty()) return path;
  // The path operator lets an absolute right side replace the left, so absolute report paths stay
  // as given.
  return working_dir / path;
}

Result<std::optional<std::string>> read_secret(const EvalContext& context, std::string_view account) {
  os::SecretReadOutcome outcome = context.secrets->read(account);
  switch (outcome.status.kind) {
    case os::SecretStatusKind::Ok:
      // Undecodable data counts as no item, not as a failure, so callers move on to their next
      // source.
      if (!outcome.data || !unicode::is_valid_utf8(*outcome.data)) return std::optional<std::string>();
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

Error ReportFile::write_failure(const std::string& why) const {
  return err(std::string(messages_.write_failure) + path_ + "': " + why);
}

Result<ReportFile> ReportFile::open(const EvalContext& context, const std::string& path, Messages messages) {
  ReportFile file;
  file.path_ = path;
  file.messages_ = messages;
  file.target_ = context.resolve(path);
  // A path ending in a slash has no file name and is refused too. Nothing has been recorded yet,
  // so the destructor finds nothing to remove.
  if (path.empty() || !file.target_.has_filename()) return file.write_failure(os_error_message(ENOENT));
  std::error_code ec;
  if (fs::is_directory(file.target_, ec)) return file.write_failure(os_error_message(EISDIR));
  // The folders this report makes, so that a run that fails leaves none.
  for (fs::path folder = file.target_.parent_path(); !folder.empty() && !fs::exists(folder, ec);
       folder = folder.parent_path()) {
    // Recorded before creation, so a half-finished create_directories can be undone. For
    // evals/postprocess/r.json with neither folder present, the list is evals/postprocess, then
    // evals.
    file.created_folders_.push_back(folder);
    // The root is its own parent; without this stop the loop would not end if the root were
    // reported missing.
    if (folder == folder.parent_path()) break;
  }
  if (!file.target_.parent_path().empty()) {
    fs::create_directories(file.target_.parent_path(), ec);
    if (ec) {
      file.discard();
      return err(std::string(messages.folder_failure) + fs::path(path).parent_path().string() + "': " + ec.message());
    }
  }
  file.partial_ = file.target_;
  // Appends to the name itself, giving r.json.partial in the same folder, so the later rename
  // stays within one file system.
  file.partial_ += ".partial";
  std::FILE* partial = std::fopen(file.partial_.c_str(), "wb");
  if (!partial) {
    // Saved at once, because the clean-up below makes system calls that can change errno.
    const int code = errno;
    // The file was not opened here, so its path is cleared to keep discard from deleting something
    // already there under that name.
    file.partial_.clear();
    file.discard();
    return file.write_failure(os_error_message(code));
  }
  std::fclose(partial);
  return file;
}

ReportFile::ReportFile(ReportFile&& other) noexcept
    : path_(std::move(other.path_)),
      messages_(other.messages_),
      target_(std::move(other.target_)),
      partial_(std::move(other.partial_)),
      created_folders_(std::move(other.created_folders_)),
      done_(other.done_) {
  // Keeps the moved-from object's destructor from deleting the file and folders that now belong to
  // this one.
  other.done_ = true;
}

ReportFile::~ReportFile() {
  if (!done_) discard();
}

void ReportFile::discard() {
  done_ = true;
  std::error_code ec;
  // The temporary file goes first, as its folder could not be removed while holding it.
  if (!partial_.empty()) fs::remove(partial_, ec);
  // Only folders left empty go: remove refuses one that holds anything.
  for (const auto& folder : created_folders_) fs::remove(folder, ec);
}

Result<void> ReportFile::commit(std::string_view text) {
  std::FILE* file = std::fopen(partial_.c_str(), "wb");
  if (!file) return write_failure(os_error_message(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose may overwrite errno, so the write's code is kept. fclose is checked as well, since
  // buffered text may reach the disk only then.
  const int saved = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) return write_failure(os_error_message(saved));
  if (!closed) return write_failure(os_error_message(errno));
  // From here the report exists on disk: it is kept whatever happens next.
  done_ = true;
  std::error_code ec;
  fs::rename(partial_, target_, ec);
  if (ec) return write_failure(ec.message() + "; the report is kept in '" + partial_.string() + "'");
  return ok();
}

Result<void> ReportFile::commit(std::string_view text, const EvalContext& context, const std::string& final_path) {
  path_ = final_path;
  // Only the target changes; partial_ keeps the name made from the path given to open.
  target_ = context.resolve(final_path);
  return commit(text);
}

std::string report_timestamp(const Clock& clock) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock.system_now());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[32];
  // The result has 8 digits, a dash and 6 digits: 15 characters, well within the buffer.
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &utc);
  return std::string(buffer, n);
}

}  // namespace brindlow::eval::postprocess_benchmark
