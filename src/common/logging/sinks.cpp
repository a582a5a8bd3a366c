/*
 * Writes formatted log records to a stdio stream and to one size-limited file. Both writers filter
 * and format a record before taking their own mutex, so only the output itself is serialised. The
 * file writer keeps a running length in size_ and starts the file anew when a line would pass the
 * limit.
 */
#include "common/logging/sinks.h"

#include <system_error>

namespace brindlow::logging {
namespace fs = std::filesystem;

ConsoleSink::ConsoleSink(ConsoleFilter filter, std::FILE* out) : filter_(std::move(filter)), out_(out) {}

void ConsoleSink::write(const Record& record) {
  if (!filter_.accepts(record.target, record.level)) return;
  std::string line = format_line(record);
  line.push_back('\n');
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void ConsoleSink::flush() {
  std::lock_guard lock(mutex_);
  std::fflush(out_);
}

FileSink::FileSink(fs::path path, std::uintmax_t max_bytes) : path_(std::move(path)), max_bytes_(max_bytes) {
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);
  std::lock_guard lock(mutex_);
  open_locked(false);
}

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

void FileSink::open_locked(bool truncate) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path_.c_str(), truncate ? "wb" : "ab");
  size_ = 0;
  if (file_ && !truncate) {
    std::error_code ec;
    auto existing = fs::file_size(path_, ec);
    if (!ec) size_ = existing;
  }
}

void FileSink::write(const Record& record) {
  if (!file_accepts(record.level)) return;
  std::string line = format_line(record);
  line.push_back('\n');
  std::lock_guard lock(mutex_);
  // With max_bytes_ at 100 and size_ at 90, a 10-byte line still fits, while an 11-byte line
  // replaces the file.
  if (size_ > 0 && size_ + line.size() > max_bytes_) {
    std::error_code ec;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    fs::remove(path_, ec);
    open_locked(true);
  }
  // An earlier open may have failed, so each accepted record tries again and is dropped if that
  // fails too.
  if (!file_) {
    open_locked(false);
    if (!file_) return;
  }
  if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) size_ += line.size();
  std::fflush(file_);
}

}  // namespace brindlow::logging
