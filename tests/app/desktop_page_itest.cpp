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

#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/desktop_program.h"
#include "support/first_dictation_standin.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::BackgroundProgram;

class DesktopPageInTheProgram : public testing::DesktopProgramTest {
 protected:
  void SetUp() override { require_desktop({"/usr/bin/xdotool", "/usr/bin/import"}); }

  // The record of a user who dictated through the cloud service.
  void save_cloud_user_settings() {
    settings::AppSettings s = settings::get_default_settings();
    s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
    save_settings(s);
  }

  static testing::ProcessResult xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return testing::run_process(args);
  }
};

TEST_F(DesktopPageInTheProgram, TheFirstRunChoosesTheOnDeviceEngineAndAMicrophoneThroughThePage) {
  save_cloud_user_settings();
  BackgroundProgram program({BRINDLOW_EXECUTABLE, "--debug"}, program_env(), program_output());
  // The window is mapped once the page reported "desktop-ui-ready", or by
  // the fallback when a loaded machine makes the page slower than that; the
  // keys go in only once the page itself reported.
  auto found = testing::run_process(
      {"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Brindlow$"});
  ASSERT_EQ(found.exit_code, 0) << found.err << diagnostics();
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_TRUE(testing::wait_for([&] { return log_text().find("Frontend reported ready") != std::string::npos; }, 180s))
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
  BackgroundProgram program({BRINDLOW_EXECUTABLE, "--debug"}, program_env(), program_output());
  auto found = testing::run_process(
      {"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Brindlow$"});
  ASSERT_EQ(found.exit_code, 0) << found.err << diagnostics();
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_TRUE(testing::wait_for([&] { return log_text().find("Frontend reported ready") != std::string::npos; }, 180s))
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
}  // namespace brindlow::app
