/*
 * Replaces the installed log sinks with one that stores records in memory, and puts the earlier
 * sinks back on destruction; queries work on copies taken under the sink's lock.
 */
#include "support/log_capture.h"

namespace brindlow::testing {

class LogCapture::CaptureSink final : public logging::Sink {
 public:
  void write(const logging::Record& r) override {
    std::lock_guard l(mutex);
    // Target and message are copied into strings the capture owns, so they outlast this call.
    records.push_back({std::string(r.target), r.level, std::string(r.message)});
  }
  mutable std::mutex mutex;
  std::vector<CapturedRecord> records;
};

// The earlier sinks are read before the body replaces them, so nested captures must end in reverse
// order.
LogCapture::LogCapture() : sink_(std::make_shared<CaptureSink>()), previous_(logging::installed_sinks()) {
  logging::install_sinks({sink_});
}

LogCapture::~LogCapture() { logging::install_sinks(previous_); }

std::vector<CapturedRecord> LogCapture::records() const {
  std::lock_guard l(sink_->mutex);
  return sink_->records;
}

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (const auto& r : records()) out.push_back(r.message);
  return out;
}

bool LogCapture::contains(const std::string& fragment) const {
  for (const auto& m : messages()) {
    if (m.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace brindlow::testing
