#pragma once
// Captures log records for the life of the object, in place of the outputs
// that were installed; restores them afterwards.

#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"

namespace brindlow::testing {

struct CapturedRecord {
  std::string target;
  logging::Level level;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<CapturedRecord> records() const;
  std::vector<std::string> messages() const;
  bool contains(const std::string& fragment) const;

 private:
  class CaptureSink;
  std::shared_ptr<CaptureSink> sink_;
  std::vector<std::shared_ptr<logging::Sink>> previous_;
};

}  // namespace brindlow::testing
