/*
 * Checks how the application folders follow from HOME, the XDG variables and the user-dirs file,
 * with each test setting the process environment through a guard that puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/app_paths.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

// Sets a variable, or unsets it for a null value, until the end of the scope. Nested guards on one
// name unwind in reverse order.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppPaths, MapsBundleFoldersToXdgFolders) {
  testing::TempDir dir;
  const std::string home = dir.path().string();
  // Only downloads has an entry, so documents falls back to its default name.
  testing::write_file(dir / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  ScopedEnv h("HOME", home.c_str()), d("XDG_DATA_HOME", nullptr), c("XDG_CONFIG_HOME", nullptr);
  AppPaths paths = AppPaths::from_environment();
  EXPECT_EQ(paths.data_dir, dir.path() / ".local/share/com.brindlow.desktop");
  EXPECT_EQ(paths.log_dir, dir.path() / ".local/share/com.brindlow.desktop/logs");
  EXPECT_EQ(paths.config_dir, dir.path() / ".config/com.brindlow.desktop");
  EXPECT_EQ(paths.downloads_dir, dir.path() / "Fetched");
  EXPECT_EQ(paths.documents_dir, dir.path() / "Documents");

  ScopedEnv d2("XDG_DATA_HOME", (home + "/xdg-data").c_str());
  EXPECT_EQ(AppPaths::from_environment().log_dir, dir.path() / "xdg-data/com.brindlow.desktop/logs");
}

TEST(AppPaths, NoHomeResolvesNothingUnderIt) {
  ScopedEnv h("HOME", nullptr), d("XDG_DATA_HOME", nullptr), c("XDG_CONFIG_HOME", nullptr);
  AppPaths paths = AppPaths::from_environment();
  EXPECT_TRUE(paths.log_dir.empty());
  EXPECT_TRUE(paths.data_dir.empty());
}

}  // namespace
}  // namespace brindlow
