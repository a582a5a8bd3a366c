#pragma once
// SystemInfo: the few machine facts the application scores the computer by.
//
// Thread-safety: implementations are safe to call from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::os {

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // The brand text of each logical processor, in processor order; empty when
  // the platform does not say.
  virtual std::vector<std::string> processor_brands() const = 0;
  // Installed physical memory in bytes; 0 when unknown.
  virtual std::uint64_t total_memory_bytes() const = 0;
  // Logical processors online; nullopt when unknown.
  virtual std::optional<std::int64_t> processors_online() const = 0;
};

// This platform's facts (/proc/cpuinfo and sysconf on Linux).
std::shared_ptr<SystemInfo> make_system_info();

}  // namespace brindlow::os
