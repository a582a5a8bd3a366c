#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "os/json_file_store.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace brindlow::os {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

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
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir / "data")) { (void)e; ++entries; }
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

  JsonStoreRegistry fresh(dir / "data", clock);
  auto reopened = fresh.open("settings_store.json");
  ASSERT_TRUE(reopened.is_ok());
  EXPECT_EQ((*reopened)->get("settings"), (nlohmann::json{{"a", 0.8f}, {"b", 1}}));
}

TEST_F(JsonFileStoreTest, OneInstancePerFileKeepsValuesWhoseSaveFailed) {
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
  EXPECT_EQ(second->get(), first->get());
  EXPECT_EQ((*second)->get("settings"), (nlohmann::json{{"k", "v"}}));
}

TEST_F(JsonFileStoreTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
  fs::create_directories(dir / "data");
  for (const std::string content : {"{not json", "[1,2]"}) {
    write_file(dir / "data" / "settings_store.json", content);
    clock->advance(std::chrono::seconds(1));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch()).count();
    auto store = JsonFileStore::open(dir / "data" / "settings_store.json", *clock);
    ASSERT_TRUE(store.is_ok()) << store.error();
    EXPECT_EQ((*store)->get("settings"), std::nullopt);
    const fs::path aside = dir / "data" / ("settings_store.json.corrupt-" + std::to_string(ms));
    EXPECT_EQ(read_file(aside), content);
    EXPECT_FALSE(fs::exists(dir / "data" / "settings_store.json"));
  }
}

}  // namespace
}  // namespace brindlow::os
