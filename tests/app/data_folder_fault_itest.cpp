// The data folder stops taking writes while the built program runs: it is
// made read-only by a bind mount in the program's own mount namespace (made
// by unshare for it, entered with nsenter; the log folder stays writable, so
// the test can follow the program). A settings change made on the page and a
// dictation finished meanwhile are held for the session, the page says so
// truthfully (the dictation listed as not saved yet), and once the folder
// takes writes again both reach the disk, with the recording, and the page's
// messages go by themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/desktop_program.h"
#include "support/first_dictation_standin.h"
#include "support/page_driver.h"
#include "support/spoken_pilot.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* SPOKEN = "The Brindlow dictation works.";

class ADataFolderThatStopsTakingWrites : public testing::DesktopProgramTest {
 protected:
  void SetUp() override {
    require_desktop({"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/paplay", "/usr/bin/sqlite3", "/usr/bin/unshare",
                     "/usr/bin/nsenter"});
    if (IsSkipped()) return;
    if (!testing::PageDriver::available()) GTEST_SKIP() << "the page driver library was not built";
    if (testing::run_process({"/usr/bin/unshare", "--mount", "true"}).exit_code != 0) {
      GTEST_SKIP() << "no mount namespace can be made here";
    }
  }
  void TearDown() override {
    if (program && program->running()) (void)program->stop(SIGTERM, 30s);
    program.reset();
    DesktopProgramTest::TearDown();
  }

  // The data folder (and, on its own, the log folder in it) bound onto
  // itself in a mount namespace of the program's: remounting the first
  // read-only there changes nothing for anyone else.
  bool start() {
    fs::create_directories(paths.log_dir);
    // The driver goes to the program alone: preloaded into unshare or the
    // shell, it would take the socket's name before the program does.
    std::vector<std::string> argv{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                  "mount --bind \"$1\" \"$1\" && mount --bind \"$1/logs\" \"$1/logs\" && shift && "
                                  "exec \"$@\"",
                                  "sh", paths.data_dir.string(), "/usr/bin/env"};
    for (const auto& [name, value] : driver.environment()) argv.push_back(name + "=" + value.value_or(""));
    argv.insert(argv.end(), {BRINDLOW_EXECUTABLE, "--debug"});
    program = std::make_unique<testing::BackgroundProgram>(argv, program_env(), program_output());
    return testing::wait_for([&] { return log_has("Frontend reported ready"); }, 180s);
  }
  // The data folder read-only (or writable again) for the program.
  std::string data_folder(const char* mode) {
    auto done = testing::run_process({"/usr/bin/nsenter", "-t", std::to_string(program->pid()), "-m", "mount", "-o",
                                      std::string("remount,bind,") + mode, paths.data_dir.string()});
    return done.exit_code == 0 ? "" : done.out + done.err;
  }

  std::string page(const std::string& body) {
    const testing::PageAnswer answer = driver.in_main_page(body);
    EXPECT_TRUE(answer.ok) << answer.text << diagnostics();
    return answer.ok ? answer.text : "";
  }

  std::string rows() {
    const fs::path db = paths.data_dir / "history.db";
    return testing::sqlite_cli(db, "SELECT file_name, transcription_text FROM transcription_history").out;
  }

  testing::PageDriver driver{dir / "page.sock"};
  std::unique_ptr<testing::BackgroundProgram> program;
};

TEST_F(ADataFolderThatStopsTakingWrites, HoldsTheChangeAndTheDictationAndWritesThemOnceItTakesWritesAgain) {
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
  s.save_audio_recordings = true;
  s.audio_feedback = true;
  save_settings(s);
  const fs::path speech = testing::spoken_pilot(dir.path(), "speech", testing::PILOT_SENTENCE_LEVELS);
  ASSERT_TRUE(start()) << diagnostics();
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
      << diagnostics();
  ASSERT_EQ(data_folder("ro"), "");

  // The change shows and holds; the page says it is not saved, and why.
  page("await t.section('dictation'); t.click(t.field('Play a sound when a recording starts and stops'));"
       "await t.message('cannot be written');");
  EXPECT_EQ(stored_value("audio_feedback"), true) << "the file took the change under the fault";

  // The dictation: its text pasted, its row refused, held in memory.
  ::kill(program->pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Recording started in"); }, 20s)) << diagnostics();
  // No event tells when the recording starts to hear the sink, nor when the
  // end of the speech has come through the sound server's capture latency:
  // a moment is left before the speech and before the stop.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(testing::run_process({"/usr/bin/paplay", "-d", "vsink", speech.string()}).exit_code, 0);
  std::this_thread::sleep_for(300ms);
  ::kill(program->pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return log_has("could not be written to the history"); }, 90s))
      << diagnostics();
  const std::string told = page("return (await t.message('not saved yet'));");
  EXPECT_NE(told.find("held in memory"), std::string::npos) << told;
  EXPECT_EQ(told.find("kept without the audio"), std::string::npos) << told;
  EXPECT_EQ(told.find("Brindlow dictation"), std::string::npos) << "dictated words in a message: " << told;
  page(std::string("await t.section('history');"
                   "await t.until('the held dictation', () => [...document.querySelectorAll('li.entry')].some("
                   "(e) => e.innerText.includes('Not saved yet') && e.innerText.includes(") +
       nlohmann::json(SPOKEN).dump() + ")));");
  EXPECT_EQ(rows(), "") << "a row reached the read-only database";

  // Writable again: both reach the disk within the retries, and what the
  // page said goes.
  ASSERT_EQ(data_folder("rw"), "");
  EXPECT_TRUE(testing::wait_for([&] { return stored_value("audio_feedback") == false; }, 30s))
      << stored().dump() << diagnostics();
  EXPECT_TRUE(testing::wait_for([&] { return rows().find(SPOKEN) != std::string::npos; }, 30s)) << diagnostics();
  const std::string row = rows();
  const std::string file_name = row.substr(0, row.find('|'));
  EXPECT_EQ(row, file_name + "|" + SPOKEN + "\n");
  EXPECT_TRUE(!file_name.empty() && fs::exists(paths.data_dir / "recordings" / file_name))
      << "the recording was not kept: " << row;
  page("await t.until('the messages withdrawn', () => !t.messages().some("
       "(m) => m.includes('cannot be written') || m.includes('not saved yet')));"
       "await t.until('the dictation saved', () => ![...document.querySelectorAll('li.entry')].some("
       "(e) => e.innerText.includes('Not saved yet')));");

  const auto status = program->stop(SIGTERM, 20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM" << diagnostics();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
}

}  // namespace
}  // namespace brindlow::app
