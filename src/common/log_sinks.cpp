/*
 * Writes log records as lines of bounded length to a console stream and to a file of bounded size.
 * Both sinks filter first, build the line through format_line and bounded_line, and take their
 * mutex only for the output itself, so threads can format in parallel without mixing lines. The
 * file sink tracks the file's length in size_ and starts the file afresh when the next line would
 * not fit.
 */
#include "common/log_sinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "common/private_folders.h"
#include "common/unicode.h"
#include "common/utf8_prefix.h"

namespace brindlow::logging {
namespace fs = std::filesystem;

std::string bounded_line(std::string line, std::size_t max_bytes) {
  if (line.size() + 1 <= max_bytes) {
    line.push_back('\n');
    return line;
  }
  // The count left out is below the line's length, so that many digits of
  // room keep the result within the bound whatever the count turns out to be.
  const std::size_t marker_bytes = std::string_view(CUT_LINE_MARKER).size() + std::to_string(line.size()).size() +
                                   std::string_view(" bytes]\n").size();
  if (max_bytes <= marker_bytes) {
    std::string kept(unicode::utf8_prefix(line, max_bytes > 0 ? max_bytes - 1 : 0));
    kept.push_back('\n');
    return kept;
  }
  std::string kept(unicode::utf8_prefix(line, max_bytes - marker_bytes));
  // Counted from what was really kept, since the prefix may be shorter than the room it was given.
  const std::size_t cut = line.size() - kept.size();
  kept.append(CUT_LINE_MARKER).append(std::to_string(cut)).append(" bytes]\n");
  return kept;
}

ConsoleSink::ConsoleSink(ConsoleFilter filter, std::FILE* out) : filter_(std::move(filter)), out_(out) {}

void ConsoleSink::write(const Record& record) {
  if (!filter_.accepts(record.target, record.level)) return;
  const std::string line = bounded_line(format_line(record), LOG_LINE_MAX_BYTES);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void ConsoleSink::flush() {
  std::lock_guard lock(mutex_);
  std::fflush(out_);
}

FileSink::FileSink(fs::path path, std::uintmax_t max_bytes, std::size_t max_line_bytes)
    : path_(std::move(path)),
      max_bytes_(max_bytes),
      max_line_bytes_(static_cast<std::size_t>(std::min<std::uintmax_t>(max_line_bytes, max_bytes))) {
  if (path_.has_parent_path()) (void)create_private_folder(path_.parent_path());
  std::lock_guard lock(mutex_);
  open_locked(false);
}

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

// Call with mutex_ held. On failure file_ stays null, which write takes as the sign to try opening
// again.
void FileSink::open_locked(bool truncate) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // The log holds what the person dictated: only its owner may read it,
  // also when an older run left it readable by others.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0600);
  if (fd >= 0) {
    struct stat st {};
    // The mode given to open counts only when the file is created, so an existing file is
    // corrected here.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
    file_ = ::fdopen(fd, truncate ? "wb" : "ab");
    if (!file_) ::close(fd);
  }
  size_ = 0;
  // Appending goes on from the bytes already there, so the size limit carries over from earlier
  // runs.
  if (file_ && !truncate) {
    std::error_code ec;
    auto existing = fs::file_size(path_, ec);
    if (!ec) size_ = existing;
  }
}

void FileSink::write(const Record& record) {
  if (!file_accepts(record.level)) return;
  const std::string line = bounded_line(format_line(record), max_line_bytes_);
  std::lock_guard lock(mutex_);
  // With a limit of 100 and 90 bytes written, a 10-byte line still fits, while an 11-byte one
  // first deletes the file, old lines included. An empty file has nothing to gain from that and is
  // left alone.
  if (size_ > 0 && size_ + line.size() > max_bytes_) {
    std::error_code ec;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    fs::remove(path_, ec);
    open_locked(true);
  }
  if (!file_) {
    open_locked(false);
    if (!file_) return;
  }
  if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) size_ += line.size();
  std::fflush(file_);
}

}  // namespace brindlow::logging
