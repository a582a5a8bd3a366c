#pragma once
// Processor brands from the "model name" lines of a cpuinfo file (one per
// logical processor), memory and online processors from sysconf.

#include <filesystem>

#include "os/system_info.h"

namespace brindlow::os {

class LinuxSystemInfo final : public SystemInfo {
 public:
  explicit LinuxSystemInfo(std::filesystem::path cpuinfo = "/proc/cpuinfo") : cpuinfo_(std::move(cpuinfo)) {}
  std::vector<std::string> processor_brands() const override;
  std::uint64_t total_memory_bytes() const override;
  std::optional<std::int64_t> processors_online() const override;

 private:
  std::filesystem::path cpuinfo_;
};

}  // namespace brindlow::os
