#pragma once
// The two outputs of the application's log: standard output through the
// console filter, and "brindlow.log" through the file level.

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "common/log_filter.h"
#include "common/log.h"

namespace brindlow::logging {

inline constexpr const char* LOG_FILE_NAME = "brindlow.log";
inline constexpr std::uintmax_t LOG_FILE_MAX_BYTES = 500'000;
// The longest line an output writes, newline included; the rest of a longer
// one is replaced by CUT_LINE_MARKER and the count of bytes left out. A
// message that holds a whole reply body is a fault of its caller, but it
// must neither flood the console nor push the log file's history out.
inline constexpr std::size_t LOG_LINE_MAX_BYTES = 16 * 1024;
inline constexpr const char* CUT_LINE_MARKER = "\xE2\x80\xA6 [cut: ";

// `line` (no newline) with a newline, at most `max_bytes` long: cut at a
// character boundary and marked "… [cut: N bytes]" when longer.
std::string bounded_line(std::string line, std::size_t max_bytes);

class ConsoleSink final : public Sink {
 public:
  explicit ConsoleSink(ConsoleFilter filter, std::FILE* out = stdout);
  void write(const Record& record) override;
  bool accepts(std::string_view target, Level level) const override { return filter_.accepts(target, level); }
  void flush() override;

 private:
  ConsoleFilter filter_;
  std::FILE* out_;
  std::mutex mutex_;
};

// One file, never more: when a line would take a non-empty file past
// max_bytes, the file is deleted and begun anew with that line. A line is
// first cut to the smaller of max_line_bytes and max_bytes, so one long line
// is never a reason to lose the file. Each line is written through at once,
// so a crash loses nothing already logged.
class FileSink final : public Sink {
 public:
  explicit FileSink(std::filesystem::path path, std::uintmax_t max_bytes = LOG_FILE_MAX_BYTES,
                    std::size_t max_line_bytes = LOG_LINE_MAX_BYTES);
  ~FileSink() override;
  void write(const Record& record) override;
  bool accepts(std::string_view, Level level) const override { return file_accepts(level); }

  const std::filesystem::path& path() const { return path_; }

 private:
  void open_locked(bool truncate);

  std::filesystem::path path_;
  std::uintmax_t max_bytes_;
  std::size_t max_line_bytes_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::uintmax_t size_ = 0;
};

}  // namespace brindlow::logging
