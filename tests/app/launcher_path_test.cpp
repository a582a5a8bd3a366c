// Which executable the login item starts: the launcher that noted itself,
// but only one that lies beside this program and can run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/launcher_path.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;

TEST(UserFacingExecutable, OnlyAnExecutableLauncherBesideTheProgramIsTaken) {
  testing::TempDir dir;
  const fs::path bin = dir / "bin";
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(bin);
  fs::create_directories(elsewhere);
  const fs::path self = bin / "brindlow-app";
  auto make_file = [](const fs::path& path, bool executable) {
    testing::write_file(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), executable ? 0755 : 0644);
  };
  make_file(self, true);
  make_file(bin / "brindlow", true);
  make_file(bin / "not-executable", false);
  make_file(elsewhere / "brindlow", true);
  fs::create_directories(bin / "a-folder");

  struct Case {
    std::string noted;
    fs::path expected;
  };
  const Case cases[] = {
      {"", self},                                             // started directly
      {(bin / "brindlow").string(), bin / "brindlow"},        // through the launcher
      {(bin / "." / "brindlow").string(), bin / "." / "brindlow"},
      {(elsewhere / "brindlow").string(), self},              // a note from another install
      {"brindlow", self},                                     // relative: depends on the folder
      {(bin / "missing").string(), self},
      {(bin / "not-executable").string(), self},
      {(bin / "a-folder").string(), self},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_user_facing_executable(self, c.noted), c.expected) << "noted: " << c.noted;
  }
  EXPECT_EQ(choose_user_facing_executable(fs::path(), (bin / "brindlow").string()), fs::path());
}

}  // namespace
}  // namespace brindlow::app
