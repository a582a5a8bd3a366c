#include <gtest/gtest.h>

#include "os/linux/linux_system_info.h"
#include "support/temp_dir.h"

namespace brindlow::os {
namespace {

TEST(LinuxSystemInfo, ReadsOneBrandPerProcessor) {
  testing::TempDir dir;
  testing::write_file(dir / "cpuinfo",
                      "processor\t: 0\nmodel name\t: AMD Ryzen 7 4800H with Radeon Graphics\ncpu MHz\t\t: 1400\n\n"
                      "processor\t: 1\nmodel name\t: AMD Ryzen 7 4800H with Radeon Graphics\n\n");
  LinuxSystemInfo info(dir / "cpuinfo");
  EXPECT_EQ(info.processor_brands(), (std::vector<std::string>(2, "AMD Ryzen 7 4800H with Radeon Graphics")));
  EXPECT_TRUE(LinuxSystemInfo(dir / "missing").processor_brands().empty());
}

TEST(LinuxSystemInfo, ThisMachineHasMemoryAndProcessors) {
  LinuxSystemInfo info;
  EXPECT_GT(info.total_memory_bytes(), std::uint64_t{1} << 28);
  ASSERT_TRUE(info.processors_online().has_value());
  EXPECT_GE(*info.processors_online(), 1);
}

}  // namespace
}  // namespace brindlow::os
