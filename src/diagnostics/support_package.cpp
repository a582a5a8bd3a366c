/*
 * Builds a zip archive for support from texts the caller supplies and the newest log files.
 * write_support_package creates the archive, sends three texts through write_entry, has the log
 * folder listed, streams the files found through add_file_to_zip and finishes the zip last. Steps
 * report through Result, and the first error ends the export with a message naming the entry or
 * path concerned; a log name that is not UTF-8 is skipped instead. No archive state outlives a
 * call.
 */
#include "diagnostics/support_package.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "common/log.h"
#include "common/os_error.h"
#include "common/read_all.h"
#include "common/unicode.h"

namespace brindlow::diagnostics {
namespace {

namespace fs = std::filesystem;

// The package is the support page's command; its lines belong with the
// other command lines.
const logging::Logger LOG("brindlow_app_lib::commands");



struct LogCandidate {
  fs::path path;
  std::optional<struct timespec> modified;
};

// A strict ordering, as the sort requires: a dated file precedes an undated one, and two undated
// files are equal. Example: 100 s + 5 ns comes before 100 s + 2 ns, and both come before 99 s.
bool newer(const LogCandidate& a, const LogCandidate& b) {
  if (!a.modified || !b.modified) return a.modified.has_value() && !b.modified.has_value();
  if (a.modified->tv_sec != b.modified->tv_sec) return a.modified->tv_sec > b.modified->tv_sec;
  return a.modified->tv_nsec > b.modified->tv_nsec;
}

// Owns one open descriptor, so each way out of add_file_to_zip closes it. Copying is deleted
// because a second owner would close the same number again, perhaps after it had been reused for
// another file.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

// `name` is the path inside the archive, `what` the wording for errors: "settings" gives "Failed
// to write settings entry: ..." with the writer's reason after it.
Result<void> write_entry(ZipWriter& zip, const char* name, std::string_view content, const char* what) {
  if (auto begun = zip.begin_entry(name); begun.is_err()) {
    return err(std::string("Failed to create ") + what + " entry: " + begun.error());
  }
  if (auto written = zip.write(content); written.is_err()) {
    return err(std::string("Failed to write ") + what + " entry: " + written.error());
  }
  return ok();
}

}  // namespace

Result<std::vector<fs::path>> collect_recent_log_files(const AppPaths& paths) {
  if (paths.log_dir.empty()) return err(std::string("Failed to get log directory: no home folder is known"));
  const fs::path& folder = paths.log_dir;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) {
    return err("Failed to read log directory '" + folder.string() + "': " + os_error_text(errno));
  }
  std::vector<LogCandidate> candidates;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) break;  // the end, or an entry the listing could not return
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // The name is copied here, since the view points into storage that a later readdir may
    // overwrite.
    fs::path path = folder / std::string(name);
    struct stat info {};
    // lstat describes a link itself, so a link to a regular file is left out. A file removed since
    // it was listed fails the call and is skipped as well.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    candidates.push_back({std::move(path), info.st_mtim});
  }
  ::closedir(listing);
  // The whole list is sorted before it is cut, because readdir promises no order and the first
  // five entries need not be the newest.
  std::stable_sort(candidates.begin(), candidates.end(), newer);
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < candidates.size() && i < MAX_SUPPORT_LOG_FILES; ++i) {
    out.push_back(std::move(candidates[i].path));
  }
  return out;
}

Result<void> add_file_to_zip(ZipWriter& zip, std::string_view entry_name, const fs::path& source) {
  if (auto begun = zip.begin_entry(entry_name); begun.is_err()) {
    return err("Failed to create zip entry '" + std::string(entry_name) + "': " + begun.error());
  }
  // Non-blocking and without following a link: the listing kept regular
  // files only, and what is opened must be what it saw.
  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return err("Failed to open '" + source.string() + "' for zip export: " + os_error_text(errno));
  // Built only after the check above, so it never holds a negative descriptor.
  FileCloser closer(fd);
  // The callback can return only a bool, so the archive's error text is kept here. A failed read
  // is reported by number and is checked first.
  std::string zip_failure;
  const int failed = read_chunks(fd, [&](std::string_view chunk) {
    auto written = zip.write(chunk);
    if (written.is_err()) zip_failure = written.error();
    return written.is_ok();
  });
  if (failed != 0) return err("Failed to add '" + source.string() + "' to zip: " + os_error_text(failed));
  if (!zip_failure.empty()) return err("Failed to add '" + source.string() + "' to zip: " + zip_failure);
  return ok();
}

Result<void> write_support_package(const fs::path& target, const AppPaths& paths, const SupportPackageParts& parts) {
  auto created = ZipWriter::create(target);
  if (created.is_err()) {
    return err("Failed to create support package '" + target.string() + "': " + created.error());
  }
  ZipWriter zip = std::move(created).value();
  BRINDLOW_TRY(write_entry(zip, "diagnostics/runtime-diagnostics.json", parts.diagnostics_json, "diagnostics"));
  BRINDLOW_TRY(write_entry(zip, "support/support-report.txt", parts.support_report, "support report"));
  // An unset function gives an empty settings entry; calling it would throw.
  auto settings_json = parts.public_settings_json ? parts.public_settings_json() : Result<std::string>(std::string());
  if (settings_json.is_err()) return err("Failed to serialize public settings: " + settings_json.error());
  BRINDLOW_TRY(write_entry(zip, "diagnostics/public-settings.json", *settings_json, "settings"));

  auto logs = collect_recent_log_files(paths);
  // A log folder that cannot be listed ends the export, while an empty one gives an archive
  // without logs.
  if (logs.is_err()) return err(logs.error());
  for (const fs::path& log : *logs) {
    const std::string name = log.filename().string();
    // The five files were chosen before this check, so a skipped one is not replaced by the sixth
    // newest.
    if (name.empty() || !unicode::is_valid_utf8(name)) {
      LOG.warn("[export] Skipping log file with non-UTF-8 name: {}", log.string());
      continue;
    }
    // File names are unique within one folder, so the prefix and the name give each log its own
    // entry.
    BRINDLOW_TRY(add_file_to_zip(zip, "logs/" + name, log));
  }
  // A zip keeps its directory of entries at the end, so this has to follow the last entry. The
  // early returns above leave without this step.
  if (auto finished = zip.finish(); finished.is_err()) {
    return err("Failed to finalize support package: " + finished.error());
  }
  return ok();
}

}  // namespace brindlow::diagnostics
