// The laptop question over power-supply folders laid out as sysfs lays
// them out: one folder per supply with its "type" and, for peripherals,
// "scope" attribute (each with sysfs's trailing newline).
#include <gtest/gtest.h>


#include <filesystem>
#include <map>

#include "os/linux/sysfs_power_supplies.h"
#include "support/temp_dir.h"

namespace brindlow::os {
namespace {

namespace fs = std::filesystem;

struct SupplyTree {
  const char* label;
  // Supply folder name -> {type, scope}; an empty text leaves the file out.
  std::map<std::string, std::pair<std::string, std::string>> supplies;
  bool expected;
};

TEST(SysfsPowerSupplies, ABatteryCountsUnlessItBelongsToAPeripheral) {
  // The rows set the rule's limits: type "Battery" counts with scope "System" or with no scope
  // file, and does not count with scope "Device". The last row shows that the type is compared
  // with its case, as "battery" gives false.
  const SupplyTree cases[] = {
      {"no supplies at all (a desktop)", {}, false},
      {"mains only", {{"AC", {"Mains", ""}}}, false},
      {"laptop battery without a scope", {{"AC", {"Mains", ""}}, {"BAT0", {"Battery", ""}}}, true},
      {"battery of system scope", {{"BAT1", {"Battery", "System"}}}, true},
      {"only a wireless mouse's battery", {{"hidpp_battery_0", {"Battery", "Device"}}}, false},
      {"mouse battery beside the laptop's", {{"hidpp_battery_0", {"Battery", "Device"}}, {"BAT0", {"Battery", ""}}},
       true},
      {"USB supply and a type in other case", {{"ucsi-source-psy", {"USB", ""}}, {"odd", {"battery", ""}}}, false},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh folder, so the supplies of one row cannot change the answer of the
    // next.
    testing::TempDir dir;
    for (const auto& [name, attributes] : c.supplies) {
      fs::create_directories(dir / name);
      if (!attributes.first.empty()) testing::write_file(dir / name / "type", attributes.first + "\n");
      if (!attributes.second.empty()) testing::write_file(dir / name / "scope", attributes.second + "\n");
    }
    auto answer = SysfsPowerSupplies(dir.path()).has_system_battery();
    ASSERT_TRUE(answer.is_ok()) << c.label << ": " << answer.error();
    EXPECT_EQ(*answer, c.expected) << c.label;
  }
}

TEST(SysfsPowerSupplies, SuppliesAreSymbolicLinksAndADanglingOneIsSkipped) {
  testing::TempDir dir;
  fs::create_directories(dir / "devices" / "BAT0");
  testing::write_file(dir / "devices" / "BAT0" / "type", "Battery\n");
  fs::create_directories(dir / "class");
  // Creating a link does not need its target to exist, and "gone" is never created. With only this
  // entry the answer must be a plain false, not an error.
  fs::create_directory_symlink(dir / "devices" / "gone", dir / "class" / "AC");
  EXPECT_FALSE(*SysfsPowerSupplies(dir / "class").has_system_battery());
  // With both links in the folder the answer turns to true, so the dangling one neither fails the
  // scan nor hides the battery.
  fs::create_directory_symlink(dir / "devices" / "BAT0", dir / "class" / "BAT0");
  EXPECT_TRUE(*SysfsPowerSupplies(dir / "class").has_system_battery());
}

TEST(SysfsPowerSupplies, AMissingFolderIsNoBatteryButAnUnreadableOneIsAnError) {
  testing::TempDir dir;
  EXPECT_FALSE(*SysfsPowerSupplies(dir / "absent").has_system_battery());

  // Listing a regular file as a folder fails for every user. Taking away the folder's permissions
  // would not stop a test run as root.
  testing::write_file(dir / "not-a-folder", "");
  auto refused = SysfsPowerSupplies(dir / "not-a-folder").has_system_battery();
  ASSERT_TRUE(refused.is_err());
  // Only the beginning is compared, because the system's own error text follows it.
  EXPECT_EQ(refused.error().rfind("Failed to read " + (dir / "not-a-folder").string() + ": ", 0), 0u)
      << refused.error();
}

}  // namespace
}  // namespace brindlow::os
