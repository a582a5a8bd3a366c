#pragma once
// Levelled logging by target. Every source file logs under its module path
// ("brindlow_app_lib::settings::persistence"); the outputs (console, file, a
// test's capture) are sinks that decide for themselves what they keep.
//
//   namespace { const brindlow::logging::Logger LOG("brindlow_app_lib::settings::persistence"); }
//   LOG.info("[settings] loaded {} bindings", n);
//
// Never log a secret or dictated text.
// Thread-safety: loggers and sinks may be used from any thread; sinks are
// swapped atomically by install_sinks.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace spdlog { class logger; }

namespace brindlow::logging {

enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Most verbose level the log file accepts, 1 error .. 5 trace; above 5 counts
// as 5. Set from the settings at start-up and by the front end at run time.
extern std::atomic<std::uint8_t> FILE_LOG_LEVEL;

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

struct Record {
  std::string_view target;
  Level level;
  std::string_view message;
  std::chrono::system_clock::time_point time;
};

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message", time in UTC, no newline.
std::string format_line(const Record& record);

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
  // Whether write would keep a record of this target and level; asked
  // before a costly message is built. Must neither allocate nor lock.
  virtual bool accepts(std::string_view target, Level level) const {
    (void)target;
    (void)level;
    return true;
  }
  virtual void flush() {}
};

// Replaces every output at once. With no sink installed records go nowhere.
void install_sinks(std::vector<std::shared_ptr<Sink>> sinks);
std::vector<std::shared_ptr<Sink>> installed_sinks();
void flush_all();

class Logger {
 public:
  explicit Logger(std::string_view target);

  const std::string& target() const { return target_; }
  void log(Level level, std::string_view message) const;
  // True when some installed output keeps this target's records at `level`:
  // a message that costs work to build is built only then.
  bool enabled(Level level) const;

  template <class... Args>
  void error(fmt::format_string<Args...> f, Args&&... args) const { emit(Level::Error, f, std::forward<Args>(args)...); }
  template <class... Args>
  void warn(fmt::format_string<Args...> f, Args&&... args) const { emit(Level::Warn, f, std::forward<Args>(args)...); }
  template <class... Args>
  void info(fmt::format_string<Args...> f, Args&&... args) const { emit(Level::Info, f, std::forward<Args>(args)...); }
  template <class... Args>
  void debug(fmt::format_string<Args...> f, Args&&... args) const { emit(Level::Debug, f, std::forward<Args>(args)...); }
  template <class... Args>
  void trace(fmt::format_string<Args...> f, Args&&... args) const { emit(Level::Trace, f, std::forward<Args>(args)...); }

 private:
  template <class... Args>
  void emit(Level level, fmt::format_string<Args...> f, Args&&... args) const {
    log(level, fmt::vformat(f, fmt::make_format_args(args...)));
  }

  std::string target_;
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace brindlow::logging
