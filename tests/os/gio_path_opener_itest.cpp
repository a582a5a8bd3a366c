// The desktop opener for real: GIO finds the default handler of folders in
// a data and configuration folder of the test's own, where a handler that
// writes down what it was given stands for the file browser.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <filesystem>

#include "os/path_opener.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::os {
namespace {

namespace fs = std::filesystem;

class GioOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "data" / "applications");
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "system");
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // No handler of the machine's own may answer instead of ours.
    ::setenv("XDG_DATA_DIRS", (dir / "system").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir / "system").c_str(), 1);
    // GLib reads these once per process; a run of several tests in one
    // process would reach the first test's folders.
    if (fs::path(g_get_user_data_dir()) != dir / "data") GTEST_SKIP() << "GLib's folders were read before this test";

    const fs::path script = dir / "handler.sh";
    testing::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record().string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    testing::write_file(dir / "data" / "applications" / "brindlow-test-folders.desktop",
                        "[Desktop Entry]\nType=Application\nName=Folder recorder\nExec=" + script.string() +
                            " %f\nMimeType=inode/directory;\nNoDisplay=true\n");
    testing::write_file(dir / "config" / "mimeapps.list",
                        "[Default Applications]\ninode/directory=brindlow-test-folders.desktop\n");
  }
  fs::path record() const { return dir / "opened.txt"; }
  std::string recorded() const { return fs::exists(record()) ? testing::read_file(record()) : std::string(); }

  testing::TempDir dir;
};

TEST_F(GioOpener, HandsAFolderToTheDefaultFolderHandler) {
  const fs::path recordings = dir / "data" / "com.brindlow.desktop" / "recordings with space";
  fs::create_directories(recordings);
  auto opener = make_gio_path_opener();
  auto opened = opener->open_path(recordings.string());
  ASSERT_TRUE(opened.is_ok()) << opened.error();
  ASSERT_TRUE(testing::wait_for([&] { return !recorded().empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(recorded(), recordings.string() + "\n");
}

TEST_F(GioOpener, AFolderThatDoesNotExistIsTheOpenersError) {
  auto opener = make_gio_path_opener();
  auto opened = opener->open_path((dir / "never-made").string());
  ASSERT_TRUE(opened.is_err());
  EXPECT_FALSE(opened.error().empty());
  EXPECT_TRUE(recorded().empty());
}

}  // namespace
}  // namespace brindlow::os
