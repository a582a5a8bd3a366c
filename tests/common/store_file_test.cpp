/*
 * Checks how a store file is written, read, set aside and guarded against loss, using real files
 * and a fake clock. write_store_file swaps in whole contents, read_store_file keeps a missing file
 * apart from an unreadable one, and move_store_file_aside renames a file to a free name built from
 * the reason and the time. StoreFile joins these: load hands the text to the owner's parser and
 * sets aside what cannot be used, and its outcome decides whether replace may write. The order
 * matters, since writing before the old content is kept would destroy it.
 */
#include "common/store_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

namespace fs = std::filesystem;

// A folder with one store file, holding `text` when given, and the clock
// the aside copies are named by.
struct StoreFolder {
  // With no text given, the file is not created and only its path is set.
  explicit StoreFolder(const char* name = "store.json", const char* text = nullptr) : file(dir / name) {
    if (text) testing::write_file(file, text);
  }
  // The copy the file was moved to; the move must succeed.
  fs::path move_aside(AsideReason reason = AsideReason::Corrupt) {
    // The chosen name comes back through aside; the return value is 0 or an errno code, such as
    // ENOENT when there is no file to move.
    fs::path aside;
    EXPECT_EQ(move_store_file_aside(file, clock, aside, reason), 0) << file;
    return aside;
  }

  // dir has to be declared before file: members are built in this order, and file takes its path
  // from dir.
  testing::TempDir dir;
  testing::FakeClock clock;
  fs::path file;
};

// Sorted because directory_iterator promises no order, and the tests compare whole lists.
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
  // rfind with position 0 finds the text only at the very start, so this checks the prefix and
  // leaves the system's own reason after it open.
  EXPECT_EQ(failed.error().rfind("Failed to replace '" + blocked.string() + "': ", 0), 0u) << failed.error();
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(store_folder_names(dir.path()), (std::vector<std::string>{"blocked.json", "store.json"}));
}

TEST(StoreFileRead, TellsAMissingFileFromOneThatCannotBeRead) {
  testing::TempDir dir;
  // A missing file is a success with nothing in it, so a first start need not be treated as a
  // failure. The folder below is an error because something is there that cannot be read.
  auto missing = read_store_file(dir / "none.json");
  ASSERT_TRUE(missing.is_ok());
  EXPECT_FALSE(*missing);
  fs::create_directories(dir / "folder.json");
  auto folder = read_store_file(dir / "folder.json");
  ASSERT_TRUE(folder.is_err());
  EXPECT_EQ(folder.error(), "Failed to read '" + (dir / "folder.json").string() + "': not a regular file");
}

TEST(StoreFileAside, NeverReplacesAnEarlierCopy) {
  StoreFolder folder("store.json", "one");
  const fs::path first = folder.move_aside();
  testing::write_file(folder.file, "two");
  const fs::path second = folder.move_aside();
  EXPECT_NE(first, second);
  EXPECT_EQ(testing::read_file(first), "one");
  EXPECT_EQ(testing::read_file(second), "two");
  // The clock is not moved between the two calls, so both want the same name and the second gets
  // "-1" added.
  EXPECT_EQ(second.string(), first.string() + "-1");
  fs::path none;
  EXPECT_EQ(move_store_file_aside(folder.file, folder.clock, none), ENOENT);
}

TEST(StoreFileLoad, EveryOwnerCleansUpSetsAsideAndRefusesToWriteOverWhatItCouldNotKeep) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;  // before the load
    bool parse_fails;
    bool parsed;         // the load's answer
    bool aside;          // a ".corrupt-" copy holds what was there
    bool writable;
  };
  const Case cases[] = {
      {"no file", [](const fs::path&) {}, false, false, false, true},
      {"a good file", [](const fs::path& f) { testing::write_file(f, "good"); }, false, true, false, true},
      {"a file the owner cannot parse", [](const fs::path& f) { testing::write_file(f, "bad"); }, true, false, true,
       true},
      {"a folder in its place", [](const fs::path& f) { fs::create_directories(f / "inside"); }, false, false, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::FakeClock clock;
    const fs::path file = dir / "store.json";
    c.plant(file);
    // Stands for a save that was cut off; load is expected to remove it in each of these cases,
    // even when there is no store file.
    testing::write_file(dir / "store.json.tmp-AbC123", "half a save");
    StoreFile store(file);
    std::optional<std::string> seen;
    // An error from this callback makes load return false and move the file aside, just as for a
    // folder in the file's place.
    const bool parsed = store.load(clock, [&](std::string_view text) -> Result<void> {
      seen = std::string(text);
      if (c.parse_fails) return err("not mine");
      return ok();
    });
    EXPECT_EQ(parsed, c.parsed);
    EXPECT_FALSE(fs::exists(dir / "store.json.tmp-AbC123"));
    EXPECT_EQ(testing::set_aside_copies(file).size(), c.aside ? 1u : 0u);
    EXPECT_EQ(store.writable(), c.writable);
    // Writing is allowed in each row, since the old content was absent, parsed or already set
    // aside.
    ASSERT_TRUE(store.replace("new").is_ok());
    EXPECT_EQ(testing::read_file(file), "new");
  }

  // When the copy cannot be made, nothing is ever written over the file.
  StoreFolder folder("store.json", "bad");
  // Takes the names for the clock's current millisecond in advance, so load finds no free one and
  // cannot move the file aside.
  testing::occupy_aside_names(
      folder.file,
      std::chrono::duration_cast<std::chrono::milliseconds>(folder.clock.system_now().time_since_epoch()).count());
  StoreFile store(folder.file);
  // The bad text could be neither used nor kept elsewhere, so the store stays closed to writing:
  // replace returns an error and the file still holds "bad".
  EXPECT_FALSE(store.load(folder.clock, [](std::string_view) -> Result<void> { return err("not mine"); }));
  EXPECT_FALSE(store.writable());
  auto refused = store.replace("new");
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), "'" + folder.file.string() + "' could not be read or moved aside; it is kept as it is");
  EXPECT_EQ(testing::read_file(folder.file), "bad");
}

TEST(StoreFileAside, TheNameSaysWhyAndPrivateFoldersAreTheUsersAlone) {
  StoreFolder folder("settings.json", "edited");
  const fs::path aside = folder.move_aside(AsideReason::Untrusted);
  EXPECT_EQ(aside.filename().string().rfind("settings.json.untrusted-", 0), 0u) << aside;
  // Writes the given text as a copy instead of moving a file; folder.file is already gone here.
  // The clock stands still, so the name gets "-1" after the one just used.
  auto copy = write_store_aside_copy(folder.file, folder.clock, "memory", AsideReason::Untrusted);
  ASSERT_TRUE(copy.is_ok());
  EXPECT_EQ(copy->string(), aside.string() + "-1");
  const testing::TempDir& dir = folder.dir;

  // A false result means success. Both levels are new, and each must end up with owner-only
  // permissions, not just the last one.
  ASSERT_FALSE(create_private_folders(dir / "a" / "b"));
  for (const fs::path& made : {dir / "a", dir / "a" / "b"}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  // Widens the folder to 0750 so that the second call would show if it reset the mode to 0700.
  fs::permissions(dir / "a", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_FALSE(create_private_folders(dir / "a"));
  EXPECT_EQ(fs::status(dir / "a").permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec)
      << "a folder that exists keeps its mode";
}

}  // namespace
}  // namespace brindlow
