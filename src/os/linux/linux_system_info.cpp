/*
 * Answers hardware questions afresh on each call, by scanning the cpuinfo text and asking sysconf,
 * with nothing cached between calls.
 */
#include "os/linux/linux_system_info.h"

#include <unistd.h>

#include <fstream>

namespace brindlow::os {

std::vector<std::string> LinuxSystemInfo::processor_brands() const {
  std::vector<std::string> brands;
  std::ifstream in(cpuinfo_);
  std::string line;
  while (std::getline(in, line)) {
    // "model name\t: AMD Ryzen 7 4800H with Radeon Graphics"
    if (line.rfind("model name", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // Only the one space after the colon goes: "model name\t: AMD" yields " AMD" and then "AMD".
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    brands.push_back(std::move(value));
  }
  return brands;
}

std::uint64_t LinuxSystemInfo::total_memory_bytes() const {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 when a value is unavailable; 0 then stands for unknown. The product is
  // taken in 64 bits, so a 32-bit long cannot overflow.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::optional<std::int64_t> LinuxSystemInfo::processors_online() const {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 0) return std::nullopt;
  return n;
}

std::shared_ptr<SystemInfo> make_system_info() { return std::make_shared<LinuxSystemInfo>(); }

}  // namespace brindlow::os
