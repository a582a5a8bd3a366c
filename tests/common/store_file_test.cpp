#include "common/store_file.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> store_folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StoreFileWrite, ReplacesWholeOrLeavesTheOldFileAndNoTemporary) {
  testing::TempDir dir;
  const fs::path file = dir / "store.json";
  ASSERT_TRUE(write_store_file(file, "first").is_ok());
  ASSERT_TRUE(write_store_file(file, "second").is_ok());
  EXPECT_EQ(testing::read_file(file), "second");
  EXPECT_EQ(store_folder_names(dir.path()), std::vector<std::string>{"store.json"});

  // A rename that cannot happen (a non-empty folder in the way) fails after
  // the temporary file was written: the folder stays, the temporary goes.
  const fs::path blocked = dir / "blocked.json";
  fs::create_directories(blocked / "inside");
  auto failed = write_store_file(blocked, "never");
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().rfind("Failed to replace '" + blocked.string() + "': ", 0), 0u) << failed.error();
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(store_folder_names(dir.path()), (std::vector<std::string>{"blocked.json", "store.json"}));
}

TEST(StoreFileRead, TellsAMissingFileFromOneThatCannotBeRead) {
  testing::TempDir dir;
  auto missing = read_store_file(dir / "none.json");
  ASSERT_TRUE(missing.is_ok());
  EXPECT_FALSE(*missing);
  fs::create_directories(dir / "folder.json");
  auto folder = read_store_file(dir / "folder.json");
  ASSERT_TRUE(folder.is_err());
  EXPECT_EQ(folder.error(), "Failed to read '" + (dir / "folder.json").string() + "': not a regular file");
}

TEST(StoreFileAside, NeverReplacesAnEarlierCopy) {
  testing::TempDir dir;
  testing::FakeClock clock;
  const fs::path file = dir / "store.json";
  testing::write_file(file, "one");
  fs::path first;
  ASSERT_EQ(move_store_file_aside(file, clock, first), 0);
  testing::write_file(file, "two");
  fs::path second;
  ASSERT_EQ(move_store_file_aside(file, clock, second), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(testing::read_file(first), "one");
  EXPECT_EQ(testing::read_file(second), "two");
  EXPECT_EQ(second.string(), first.string() + "-1");
  fs::path none;
  EXPECT_EQ(move_store_file_aside(file, clock, none), ENOENT);
}

}  // namespace
}  // namespace brindlow
