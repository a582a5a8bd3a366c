/*
 * Checks processor and memory figures on Linux, first from a small file written by the test, then
 * against what /proc reports on the running machine.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "os/linux/linux_system_info.h"
#include "support/temp_dir.h"

namespace brindlow::os {
namespace {

// Two processor blocks give two equal entries, so repeated names are not merged. A file that
// cannot be opened gives an empty list.
TEST(LinuxSystemInfo, ReadsOneBrandPerProcessor) {
  testing::TempDir dir;
  testing::write_file(dir / "cpuinfo",
                      "processor\t: 0\nmodel name\t: AMD Ryzen 7 4800H with Radeon Graphics\ncpu MHz\t\t: 1400\n\n"
                      "processor\t: 1\nmodel name\t: AMD Ryzen 7 4800H with Radeon Graphics\n\n");
  LinuxSystemInfo info(dir / "cpuinfo");
  EXPECT_EQ(info.processor_brands(), (std::vector<std::string>(2, "AMD Ryzen 7 4800H with Radeon Graphics")));
  EXPECT_TRUE(LinuxSystemInfo(dir / "missing").processor_brands().empty());
}

// The figures the diagnostics show are this machine's own: the memory the
// kernel reports, and as many processors as it lists.
TEST(LinuxSystemInfo, ThisMachinesMemoryAndProcessorsAreTheKernelsFigures) {
  std::ifstream meminfo("/proc/meminfo");
  std::ifstream cpuinfo("/proc/cpuinfo");
  if (!meminfo || !cpuinfo) GTEST_SKIP() << "needs /proc";
  std::uint64_t mem_total_kib = 0;
  for (std::string line; std::getline(meminfo, line);) {
    // Nine characters are the length of "MemTotal:"; stoull then skips the padding and stops at
    // the unit.
    if (line.rfind("MemTotal:", 0) == 0) mem_total_kib = std::stoull(line.substr(9));
  }
  std::int64_t listed = 0;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("processor", 0) == 0 && line.find(':') != std::string::npos) ++listed;
  }
  ASSERT_GT(mem_total_kib, 0u);
  LinuxSystemInfo info;
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t reported = mem_total_kib * 1024;
  // The two figures may differ by rounding to whole pages, so the result may fall short of the
  // kernel's by less than one page but may not exceed it.
  EXPECT_LE(info.total_memory_bytes(), reported);
  EXPECT_GT(info.total_memory_bytes() + page, reported);
  ASSERT_TRUE(info.processors_online().has_value());
  EXPECT_EQ(*info.processors_online(), listed);
}

}  // namespace
}  // namespace brindlow::os
