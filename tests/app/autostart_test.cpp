// The login item as an XDG autostart entry: its text and quoting, enabling
// and disabling in a temporary folder, the desktop-entry checker's verdict,
// and the start-up sync with its two log lines.
#include "os/linux/xdg_autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch.h"
#include "settings/settings_access.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/log_capture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;

// Checks the login item as text, as a file and as the result of the start-up sync. The helper
// picks the first Exec value out of an entry, or "" when there is none, so that the quoting cases
// compare just that line. The other tests work on real files: entries written into a temporary
// folder, and the desktop entry in the source tree. Where the desktop-file-validate tool is
// missing, the enabling test fails, while the source entry's test is skipped.
std::string autostart_exec_line(const std::string& entry) {
  std::istringstream lines(entry);
  std::string line;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 matches only at the start of the line, so a key such as
    // TryExec= is passed over.
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return "";
}

TEST(AutostartEntry, ExecQuotesWhatTheKeyReservesAndRefusesLineBreaks) {
  struct Case {
    const char* executable;
    const char* exec;
  };
  // Two layers of escaping meet here: quoting puts a backslash before $ or a double quote, and the
  // entry's string format doubles that backslash. So /opt/$HOME/bin has two backslashes before the
  // $ in the file, written as four in the C++ literal. A percent sign is doubled without quotes,
  // since a single one would start a field code.
  const std::vector<Case> cases{
      {"/usr/bin/brindlow", "/usr/bin/brindlow --start-hidden"},
      {"/opt/My Apps/brindlow", "\"/opt/My Apps/brindlow\" --start-hidden"},
      {"/opt/$HOME/bin", "\"/opt/\\\\$HOME/bin\" --start-hidden"},
      {"/opt/a\"b", "\"/opt/a\\\\\"b\" --start-hidden"},
      {"/opt/100%/b", "/opt/100%%/b --start-hidden"},
  };
  for (const auto& c : cases) {
    auto text = os::autostart_entry_text(c.executable, {"--start-hidden"});
    ASSERT_TRUE(text.is_ok()) << text.error();
    EXPECT_EQ(autostart_exec_line(*text), c.exec) << c.executable;
  }
  // A raw line break would end the Exec line and turn the rest of the path into a key of its own,
  // here a second Exec, so the whole text is refused.
  EXPECT_TRUE(os::autostart_entry_text("/opt/a\nExec=/bin/evil", {}).is_err());
}

TEST(AutostartEntry, EnableWritesACheckedEntryAndDisableRemovesIt) {
  testing::TempDir dir;
  os::XdgAutostart autostart(dir.path() / "autostart", "/opt/Brindlow App/brindlow", {"--start-hidden"});
  EXPECT_FALSE(autostart.is_enabled());
  auto missing = autostart.disable();
  ASSERT_TRUE(missing.is_err());
  // Removing an absent entry is an error and not a silent success; os error 2 is ENOENT, by which
  // a caller can tell this case from others.
  EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();

  // Nothing has made the autostart folder yet, so enabling must create it as well as the entry.
  ASSERT_TRUE(autostart.enable().is_ok());
  ASSERT_TRUE(autostart.is_enabled());
  EXPECT_EQ(autostart.entry_path(), dir.path() / "autostart" / "brindlow.desktop");
  ASSERT_TRUE(autostart.enable().is_ok()) << "enabling twice rewrites the entry";
  // Written beside itself and renamed over: nothing but the entry is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "autostart")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"brindlow.desktop"}));

  if (fs::exists("/usr/bin/desktop-file-validate")) {
    auto checked = testing::run_process({"/usr/bin/desktop-file-validate", autostart.entry_path().string()});
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(checked.out + checked.err, "");
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (scripts/bootstrap installs desktop-file-utils)";
  }
  ASSERT_TRUE(autostart.disable().is_ok());
  EXPECT_FALSE(autostart.is_enabled());
}

TEST(AutostartSync, FollowsTheSettingAndQuietensAnAlreadyAbsentEntry) {
  struct Case {
    const char* name;
    bool enabled;
    bool entry_before;
    // A plain file at the folder's path makes creating the entry fail for every user, root
    // included, which permissions would not.
    bool folder_is_a_file;
    // With nullptr the row expects no message containing the lower-case text "autostart".
    const char* line;
    bool entry_after;
  };
  const std::vector<Case> cases{
      {"off, nothing there", false, false, false,
       "Autostart entry already absent while syncing disabled state; skipping noisy warning.", false},
      {"off, entry there", false, true, false, nullptr, false},
      {"on", true, false, false, nullptr, true},
      {"on, folder cannot be made", true, false, true, "Failed to sync autostart setting: ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row keeps one row's messages from deciding the next.
    testing::LogCapture logs;
    testing::TempDir dir;
    auto fake = std::make_shared<shell::fake::FakeShell>();
    shell::AppHandle app(fake);
    settings::AppSettings current;
    current.autostart_enabled = c.enabled;
    settings::SettingsAccess access;
    // The reader holds a reference to this row's settings, so they must outlive the sync call.
    access.read = [&] { return current; };
    app.manage(std::make_shared<settings::SettingsAccess>(access));
    fs::path folder = dir.path() / "autostart";
    if (c.folder_is_a_file) std::ofstream(folder) << "x";
    auto autostart = std::make_shared<os::XdgAutostart>(folder, "/usr/bin/brindlow", std::vector<std::string>{"--start-hidden"});
    if (c.entry_before) {
      ASSERT_TRUE(autostart->enable().is_ok());
    }
    // The test keeps its own pointer to the managed object, so it can ask for the state of the
    // file after the sync.
    app.manage<os::Autostart>(autostart);
    sync_autostart_state(app);
    EXPECT_EQ(autostart->is_enabled(), c.entry_after);
    bool warned = false;
    for (const auto& record : logs.records()) warned = warned || record.message.find("autostart") != std::string::npos;
    if (c.line) {
      EXPECT_TRUE(logs.contains(c.line));
    } else {
      EXPECT_FALSE(warned);
    }
  }
}

TEST(AutostartEntry, TheSchemeHandlerEntryIsValidAndClaimsTheScheme) {
  const fs::path entry = fs::path(BRINDLOW_SOURCE_DIR) / "desktop" / "brindlow.desktop";
  std::ifstream in(entry);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("MimeType=x-scheme-handler/brindlow;"), std::string::npos);
  // The link reaches the program as its argument, which a second launch forwards.
  EXPECT_NE(text.str().find("Exec=brindlow %u"), std::string::npos);
  // The text checks have already run by now, so a missing validator skips only the rest.
  if (!fs::exists("/usr/bin/desktop-file-validate")) GTEST_SKIP() << "desktop-file-utils is not installed";
  auto checked = testing::run_process({"/usr/bin/desktop-file-validate", entry.string()});
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out + checked.err, "");
}

}  // namespace
}  // namespace brindlow::app
