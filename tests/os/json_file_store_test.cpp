/*
 * Exercises the JSON settings store against real files in a temporary folder: saving and
 * reopening, damaged or unreachable files, leftovers of a killed save, and setting a store aside.
 * Most tests go through a registry, which hands out one shared store per file name; where the
 * content must really come from disk again, a test uses a second registry or opens the store
 * directly. The fake clock supplies the milliseconds in the names of files moved aside, so those
 * names can be predicted.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "os/json_file_store.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/unprivileged_thread.h"

namespace brindlow::os {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The registry is built from the folder and the clock, so it has to be declared after both. The
// data folder is not created here; tests that put files there first make it themselves.
class JsonFileStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  JsonStoreRegistry registry{dir / "data", clock};
};

TEST_F(JsonFileStoreTest, SavesAtomicallyWithPrivatePermissionsAndReadsBack) {
  auto store = registry.open("settings_store.json");
  ASSERT_TRUE(store.is_ok()) << store.error();
  EXPECT_EQ((*store)->get("settings"), std::nullopt);
  (*store)->set("settings", {{"b", 1}, {"a", 0.8f}});
  ASSERT_TRUE((*store)->save().is_ok());

  const fs::path file = dir / "data" / "settings_store.json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Counts whatever is in the folder: the store file alone may remain once the save has finished.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir / "data")) { (void)e; ++entries; }
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

  // The first registry would return the store it already has in memory, which would prove nothing
  // about the file.
  JsonStoreRegistry fresh(dir / "data", clock);
  auto reopened = fresh.open("settings_store.json");
  ASSERT_TRUE(reopened.is_ok());
  // The order of the keys does not matter to this comparison, but the number does: it is compared
  // exactly, so it must come through the file without losing digits.
  EXPECT_EQ((*reopened)->get("settings"), (nlohmann::json{{"a", 0.8f}, {"b", 1}}));
}

TEST_F(JsonFileStoreTest, OneInstancePerFileKeepsValuesWhoseSaveFailed) {
  // Opened while no file exists yet; the obstacle is put in its place only afterwards, so it is
  // the save that meets it.
  auto first = registry.open("settings_store.json");
  ASSERT_TRUE(first.is_ok());
  // A folder where the file should be makes the rename fail.
  fs::create_directories(dir / "data" / "settings_store.json" / "x");
  (*first)->set("settings", {{"k", "v"}});
  auto saved = (*first)->save();
  ASSERT_TRUE(saved.is_err());
  EXPECT_NE(saved.error().find("settings_store.json"), std::string::npos);

  auto second = registry.open("settings_store.json");
  ASSERT_TRUE(second.is_ok());
  // Compares the addresses: both opens must give the very same object, which is why the unsaved
  // value is still there.
  EXPECT_EQ(second->get(), first->get());
  EXPECT_EQ((*second)->get("settings"), (nlohmann::json{{"k", "v"}}));
}

TEST_F(JsonFileStoreTest, UnreadableFileIsMovedAsideWithAWarningAndTheStoreStartsEmpty) {
  fs::create_directories(dir / "data");
  struct Case {
    std::string content;
    std::string why;
  };
  // Far beyond the limit, deep enough to exhaust the stack of a parser that recurses without a
  // bound.
  const std::string deep = "{\"settings\":{\"a\":" + std::string(30'000, '[') + std::string(30'000, ']') + "}}";
  const std::string at_limit = std::string(127, '[') + std::string(127, ']');  // 128 with the object
  // An empty reason marks the case that must be accepted. It sits exactly on the limit, 127 arrays
  // inside one object, and has brackets and an escaped quote inside a string.
  for (const Case& c : {Case{"{not json", "is not valid JSON"}, Case{"[1,2]", "does not hold a JSON object"},
                        Case{deep, "nests deeper than 128 levels"},
                        Case{"{\"k\":" + at_limit + ",\"s\":\"[[[\\\"{\"}", ""}}) {
    write_file(dir / "data" / "settings_store.json", c.content);
    // Gives each pass its own time and with it a name of its own for the file moved aside.
    clock->advance(std::chrono::seconds(1));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch()).count();
    testing::LogCapture logs;
    // Opened directly, because the registry would return the store of the first pass again.
    auto store = JsonFileStore::open(dir / "data" / "settings_store.json", *clock);
    ASSERT_TRUE(store.is_ok()) << store.error();
    const fs::path aside = dir / "data" / ("settings_store.json.corrupt-" + std::to_string(ms));
    if (c.why.empty()) {
      EXPECT_TRUE((*store)->get("k").has_value()) << "128 levels and brackets inside strings are fine";
      EXPECT_FALSE(fs::exists(aside));
      continue;
    }
    EXPECT_EQ((*store)->get("settings"), std::nullopt);
    // The damaged content is kept byte for byte, so nothing the user had is lost.
    EXPECT_EQ(read_file(aside), c.content);
    EXPECT_FALSE(fs::exists(dir / "data" / "settings_store.json"));
    EXPECT_TRUE(logs.contains("settings_store.json' " + c.why + "; moved it aside to '" + aside.string() + "'"))
        << c.why;
  }
}

TEST_F(JsonFileStoreTest, AFifoInThePlaceOfTheFileFailsTheOpenWithoutWaiting) {
  fs::create_directories(dir / "data");
  const fs::path file = dir / "data" / "settings_store.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the open runs on another
  // thread and the test can give up on it.
  auto opening = std::async(std::launch::async, [&] { return registry.open("settings_store.json"); });
  // The future waits for its thread when it is destroyed, so after a timeout the reader has to be
  // released before the test can return.
  if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Free the blocked reader so the test can end.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "opening a store over a FIFO blocked";
  }
  auto opened = opening.get();
  ASSERT_TRUE(opened.is_err());
  EXPECT_EQ(opened.error(), "Failed to read '" + file.string() + "': not a regular file");
  EXPECT_TRUE(fs::is_fifo(file)) << "left where it is";
}

TEST_F(JsonFileStoreTest, AFileThatCannotBeReachedIsAReadFailureNotAnEmptyStore) {
  fs::create_directories(dir / "data");
  write_file(dir / "data" / "settings_store.json", R"({"settings":{"k":1}})");
  ::chmod((dir / "data").c_str(), 0600);  // the folder cannot be searched
  // Starts as an error so that a call that never ran cannot pass for a success.
  Result<std::shared_ptr<JsonFileStore>> opened = err("not run");
  // Root may search the folder in spite of its mode, so the open runs with such overrides given
  // up. The mode is restored right afterwards, before any check can leave the test, because the
  // later open and the clean-up need it.
  const bool ran = testing::run_without_file_permission_overrides([&] { opened = registry.open("settings_store.json"); });
  ::chmod((dir / "data").c_str(), 0700);
  if (!ran) GTEST_SKIP() << "cannot give up the file permission overrides in this environment";
  ASSERT_TRUE(opened.is_err());
  EXPECT_NE(opened.error().find("Permission denied"), std::string::npos) << opened.error();

  // The same registry succeeds now, so it has not remembered the failure, and the value shows that
  // the file was left untouched.
  auto later = registry.open("settings_store.json");
  ASSERT_TRUE(later.is_ok()) << "a failed open is tried again";
  EXPECT_EQ((*later)->get("settings"), (nlohmann::json{{"k", 1}}));
}

TEST_F(JsonFileStoreTest, TemporaryFilesOfAKilledSaveAreRemovedAtOpen) {
  fs::create_directories(dir / "data");
  const std::vector<std::string> stale = {"settings_store.json.tmp-Ab3xYz"};
  // These differ from a leftover in one point each: a suffix of seven characters instead of six,
  // another store's name, or a copy that was moved aside.
  const std::vector<std::string> kept = {"settings_store.json.tmp-toolong", "other.json.tmp-Ab3xYz",
                                         "settings_store.json.corrupt-17"};
  for (const auto& name : stale) write_file(dir / "data" / name, "{");
  for (const auto& name : kept) write_file(dir / "data" / name, "{");
  // Its suffix has six characters and would match; being a folder is what keeps it.
  fs::create_directories(dir / "data" / "settings_store.json.tmp-folder");
  ASSERT_TRUE(registry.open("settings_store.json").is_ok());
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / "data" / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / "data" / name)) << name;
  EXPECT_TRUE(fs::exists(dir / "data" / "settings_store.json.tmp-folder"));
}

TEST_F(JsonFileStoreTest, SetAsideKeepsWhatTheStoreHeldUnderAFreshName) {
  const fs::path file = dir / "data" / "settings_store.json";
  fs::create_directories(file.parent_path());
  write_file(file, R"({"settings":{"k":1}})");
  auto store = *registry.open("settings_store.json");
  EXPECT_TRUE(store->holds_disk_content());

  // Occupies the very name that the current time leads to, which forces a numbered one.
  const std::string earlier = file.string() + ".corrupt-" +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch()).count());
  write_file(earlier, "an earlier copy");
  auto moved = store->set_aside(*clock);
  ASSERT_TRUE(moved.is_ok()) << moved.error();
  EXPECT_EQ(moved->string(), earlier + "-1") << "an earlier copy is never replaced";
  EXPECT_EQ(read_file(*moved), R"({"settings":{"k":1}})") << "the file itself, moved";
  EXPECT_EQ(read_file(earlier), "an earlier copy");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(store->get("settings"), std::nullopt);

  // Values not yet on disk are written out; the file on disk is left alone.
  store->set("settings", {{"k", 2}});
  ASSERT_TRUE(store->save().is_ok());
  store->set("settings", {{"k", 3}});
  EXPECT_FALSE(store->holds_disk_content());
  // The clock has not moved, so both names used before are still taken.
  auto copied = store->set_aside(*clock);
  ASSERT_TRUE(copied.is_ok()) << copied.error();
  // The copy holds the value from memory, 3, while the file keeps the last saved one, 2.
  EXPECT_EQ(nlohmann::json::parse(read_file(*copied)), (nlohmann::json{{"settings", {{"k", 3}}}}));
  EXPECT_EQ(nlohmann::json::parse(read_file(file)), (nlohmann::json{{"settings", {{"k", 2}}}}));
}

}  // namespace
}  // namespace brindlow::os
