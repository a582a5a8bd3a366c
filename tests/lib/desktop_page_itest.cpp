// The desktop page in the built program's own WebKitGTK window, driven as a
// user drives it: keys into the window. A user of the cloud service without
// a model on the machine starts the program; the first run opens on the
// onboarding, whose engine choice has the keyboard focus; Space takes the
// on-device engine, Tab and Down the next microphone, and the stored
// settings say so. A screenshot of each section is left in
// build/test-artifacts/ to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "os/secret_store.h"
#include "security/secret_store.h"
#include "security/settings_digest.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::lib {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::BackgroundProgram;

class DesktopPageInTheProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    if (!std::getenv("BRINDLOW_TEST_KEYRING")) GTEST_SKIP() << "needs the Secret Service of scripts/test-env";
    for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/import"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    secure = std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE),
                                                     Clock::real());
  }
  void TearDown() override {
    // The keyring outlives the test: leave no digest for the next program.
    if (!secure) return;
    (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT);
    (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
  }

  // The record of a user who dictated through the cloud service, saved as
  // the store saves it, with its digest in the keyring.
  void save_cloud_user_settings() {
    settings::AppSettings s = settings::get_default_settings();
    s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
    const nlohmann::json value = json::to_value(s);
    fs::create_directories(paths.data_dir);
    const fs::path file = paths.data_dir / settings::SETTINGS_STORE_FILE;
    testing::write_file(file, json::pretty_text(nlohmann::json{{settings::SETTINGS_STORE_KEY, value}}) + "\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    auto digest = security::settings_payload_digest(value);
    ASSERT_TRUE(digest.is_ok()) << digest.error();
    auto stored = secure->set_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT, *digest);
    ASSERT_TRUE(stored.is_ok()) << stored.error();
    (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
  }

  // The stored record as the file holds it now; null while it is being
  // replaced or unreadable.
  nlohmann::json stored() const {
    auto parsed = nlohmann::json::parse(testing::read_file(paths.data_dir / settings::SETTINGS_STORE_FILE), nullptr,
                                        false);
    if (parsed.is_discarded() || !parsed.contains(settings::SETTINGS_STORE_KEY)) return nullptr;
    return parsed[settings::SETTINGS_STORE_KEY];
  }
  std::string stored_text(const char* key) const {
    const nlohmann::json record = stored();
    if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return "";
    return record[key].get<std::string>();
  }

  static testing::ProcessResult xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return testing::run_process(args);
  }

  std::string log_text() const {
    std::error_code ec;
    if (!fs::exists(paths.log_dir / "brindlow.log", ec)) return "";
    return testing::read_file(paths.log_dir / "brindlow.log");
  }
  std::string diagnostics() const {
    return "\n--- program output ---\n" + testing::read_file(dir / "program.out") + "\n--- log ---\n" + log_text();
  }

  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<security::SecureStore> secure;
};

TEST_F(DesktopPageInTheProgram, TheFirstRunChoosesTheOnDeviceEngineAndAMicrophoneThroughThePage) {
  save_cloud_user_settings();
  fs::create_directories(paths.home_dir);
  BackgroundProgram program({BRINDLOW_EXECUTABLE, "--debug"},
                      {{"HOME", paths.home_dir.string()},
                       {"XDG_DATA_HOME", (dir.path() / "data").string()},
                       {"XDG_CONFIG_HOME", (dir.path() / "config").string()}},
                      dir / "program.out");
  // The window is mapped once the page reported "desktop-ui-ready", or by
  // the fallback when a loaded machine makes the page slower than that; the
  // keys go in only once the page itself reported.
  auto found = testing::run_process(
      {"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Brindlow$"});
  ASSERT_EQ(found.exit_code, 0) << found.err << diagnostics();
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_TRUE(testing::wait_for([&] { return log_text().find("Frontend reported ready") != std::string::npos; }, 30s))
      << diagnostics();
  ASSERT_EQ(stored_text("transcription_engine_mode"), "groq_cloud");
  ASSERT_EQ(xdotool({"windowfocus", "--sync", window}).exit_code, 0);

  // The onboarding's first choice holds the focus: Space takes it.
  ASSERT_EQ(xdotool({"key", "--clearmodifiers", "space"}).exit_code, 0);
  EXPECT_TRUE(testing::wait_for([&] { return stored_text("transcription_engine_mode") == "local"; }, 30s))
      << "stored: " << stored().dump() << diagnostics();

  // Next comes the microphone list, "Default" first: Down picks the next
  // device, the test server's microphone.
  ASSERT_EQ(stored_text("selected_microphone"), "");
  ASSERT_EQ(xdotool({"key", "--clearmodifiers", "Tab", "Down"}).exit_code, 0);
  EXPECT_TRUE(testing::wait_for([&] { return !stored_text("selected_microphone").empty(); }, 30s))
      << "stored: " << stored().dump() << diagnostics();
  const nlohmann::json record = stored();
  ASSERT_TRUE(record.is_object()) << diagnostics();
  EXPECT_EQ(record["transcription_engine_mode"], "local");
  EXPECT_NE(record["selected_microphone"], "Default");
  EXPECT_TRUE(record["selected_microphone_index"].is_string()) << record.dump();

  // A picture of each section, from the list on the left (one row per
  // section, in the page's order), to look at.
  const fs::path artifacts = fs::path(BRINDLOW_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artifacts);
  const char* sections[] = {"onboarding", "dictation", "ai", "history", "workspace", "settings"};
  for (int i = 0; i < 6; ++i) {
    const std::string y = std::to_string(76 + i * 34);
    EXPECT_EQ(xdotool({"mousemove", "--window", window, "100", y, "click", "1"}).exit_code, 0);
    // The picture is for a person to look at: a moment for the section to
    // draw is all it needs, nothing is checked on it.
    std::this_thread::sleep_for(1500ms);
    const fs::path shot = artifacts / ("desktop-" + std::string(sections[i]) + ".png");
    fs::remove(shot);
    EXPECT_EQ(testing::run_process({"/usr/bin/import", "-window", "root", shot.string()}).exit_code, 0);
    EXPECT_TRUE(fs::exists(shot)) << shot;
  }

  const auto status = program.stop(SIGTERM, 20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM" << diagnostics();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
}

// The session of scripts/test-env runs no status-bar host, like openbox and
// many tiling desktops: the program knows it has no tray. A model folder put
// in place by hand while it runs is seen without a restart, and Ctrl+Q in
// the window ends the program the ordinary way.
TEST_F(DesktopPageInTheProgram, WithoutATrayAModelPutInPlaceIsSeenAndCtrlQQuits) {
  fs::create_directories(paths.home_dir);
  BackgroundProgram program({BRINDLOW_EXECUTABLE, "--debug"},
                            {{"HOME", paths.home_dir.string()},
                             {"XDG_DATA_HOME", (dir.path() / "data").string()},
                             {"XDG_CONFIG_HOME", (dir.path() / "config").string()}},
                            dir / "program.out");
  auto found = testing::run_process(
      {"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Brindlow$"});
  ASSERT_EQ(found.exit_code, 0) << found.err << diagnostics();
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_TRUE(testing::wait_for([&] { return log_text().find("Frontend reported ready") != std::string::npos; }, 30s))
      << diagnostics();
  EXPECT_NE(log_text().find("[tray] status-bar host absent"), std::string::npos) << diagnostics();
  // The web processes' engines got no option they refuse.
  EXPECT_EQ(testing::read_file(dir / "program.out").find("invalid option"), std::string::npos) << diagnostics();

  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  EXPECT_TRUE(testing::wait_for(
      [&] {
        return log_text().find("[models-watch] model parakeet-tdt-0.6b-v3-multilingual is complete on disk") !=
               std::string::npos;
      },
      30s))
      << diagnostics();

  ASSERT_EQ(xdotool({"windowfocus", "--sync", window}).exit_code, 0);
  ASSERT_EQ(xdotool({"key", "--clearmodifiers", "ctrl+q"}).exit_code, 0);
  // Nothing is sent: the program ends by itself, with success.
  const auto status = program.stop(0, 30s);
  ASSERT_TRUE(status.has_value()) << "Ctrl+Q did not end the program" << diagnostics();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << diagnostics();
}

}  // namespace
}  // namespace brindlow::lib
