#include "common/log.h"

#include <ctime>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "common/debug_text.h"

namespace brindlow::logging {

std::atomic<std::uint8_t> FILE_LOG_LEVEL{3};

namespace {

Level from_spdlog(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return Level::Trace;
    case spdlog::level::debug: return Level::Debug;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::warn: return Level::Warn;
    default: return Level::Error;
  }
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: break;
  }
  return spdlog::level::off;
}

// The one spdlog sink every logger shares; it hands records to our sinks, so
// replacing the outputs never has to visit each logger.
class DispatchSink final : public spdlog::sinks::sink {
 public:
  void log(const spdlog::details::log_msg& msg) override {
    std::shared_ptr<const std::vector<std::shared_ptr<Sink>>> sinks = std::atomic_load(&sinks_);
    if (!sinks || sinks->empty()) return;
    // A message may carry a value from the page or a file: escaped here,
    // none can forge a line in any output.
    const std::string message = escape_control_characters(std::string_view(msg.payload.data(), msg.payload.size()));
    Record record{std::string_view(msg.logger_name.data(), msg.logger_name.size()), from_spdlog(msg.level), message,
                  msg.time};
    for (const auto& sink : *sinks) sink->write(record);
  }
  void flush() override {
    auto sinks = std::atomic_load(&sinks_);
    if (sinks) for (const auto& sink : *sinks) sink->flush();
  }
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

  void replace(std::vector<std::shared_ptr<Sink>> sinks) {
    std::atomic_store(&sinks_, std::make_shared<const std::vector<std::shared_ptr<Sink>>>(std::move(sinks)));
  }
  bool any_accepts(std::string_view target, Level level) const {
    auto sinks = std::atomic_load(&sinks_);
    if (!sinks) return false;
    for (const auto& sink : *sinks) {
      if (sink->accepts(target, level)) return true;
    }
    return false;
  }
  std::vector<std::shared_ptr<Sink>> current() const {
    auto sinks = std::atomic_load(&sinks_);
    return sinks ? *sinks : std::vector<std::shared_ptr<Sink>>{};
  }

 private:
  std::shared_ptr<const std::vector<std::shared_ptr<Sink>>> sinks_;
};

std::shared_ptr<DispatchSink> dispatch_sink() {
  // Never destroyed, for the same reason as the loggers.
  static const auto* const sink = new std::shared_ptr<DispatchSink>(std::make_shared<DispatchSink>());
  return *sink;
}

std::shared_ptr<spdlog::logger> logger_for(const std::string& target) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(target)) return existing;
  auto logger = std::make_shared<spdlog::logger>(target, dispatch_sink());
  // Every record reaches the sinks; each output applies its own filter.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  spdlog::register_logger(logger);
  // Loggers live until the process is gone: a detached worker may still log
  // while static destructors run at exit, after the registry has let go.
  static auto* const kept = new std::vector<std::shared_ptr<spdlog::logger>>();
  kept->push_back(logger);
  return logger;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    case Level::Off: break;
  }
  return "OFF";
}

std::string format_line(const Record& record) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(record.time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, record.target, level_name(record.level),
                     record.message);
}

void install_sinks(std::vector<std::shared_ptr<Sink>> sinks) { dispatch_sink()->replace(std::move(sinks)); }

std::vector<std::shared_ptr<Sink>> installed_sinks() { return dispatch_sink()->current(); }

void flush_all() { dispatch_sink()->flush(); }

Logger::Logger(std::string_view target) : target_(target), logger_(logger_for(target_)) {}

bool Logger::enabled(Level level) const {
  return level != Level::Off && dispatch_sink()->any_accepts(target_, level);
}

void Logger::log(Level level, std::string_view message) const {
  if (level == Level::Off) return;
  logger_->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

}  // namespace brindlow::logging
