// A burst of presses through the built program: sixty toggle signals in a
// second while the person speaks start and stop a dozen dictations, each of
// whose stops runs on the blocking pool and then waits for the ones before
// it to be pasted and saved. None of those waits may hold back the work it
// waits for: the next press still starts a dictation at once, and a
// log-out's SIGTERM ends the program within the seconds a session manager
// gives, with every dictation that held words in the history.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dictation/transcription_coordinator.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/desktop_program.h"
#include "support/first_dictation_standin.h"
#include "support/spoken_pilot.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PressBurst : public testing::DesktopProgramTest {
 protected:
  // Counted in what the program printed: the log file starts again at
  // 500 kB, and a count across that would fall.
  std::size_t count_in_output(const std::string& text) const {
    const std::string out = testing::read_file(program_output());
    std::size_t n = 0;
    for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
    return n;
  }

  // Recognitions whose text was not empty: "Transcription in …: '[redacted]'
  // (N chars)" with N > 0.
  std::size_t texts_recognised() const {
    const std::string out = testing::read_file(program_output());
    const std::string mark = "'[redacted]' (";
    std::size_t n = 0;
    for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
      n += std::atoi(out.c_str() + at + mark.size()) > 0;
    }
    return n;
  }

  std::size_t history_rows() const {
    const fs::path db = paths.data_dir / "history.db";
    std::error_code ec;
    if (!fs::exists(db, ec)) return 0;
    return static_cast<std::size_t>(
        std::atoi(testing::sqlite_cli(db, "SELECT count(*) FROM transcription_history").out.c_str()));
  }
};

TEST_F(PressBurst, SixtyTogglesInASecondLeaveThePressesAnsweredAndTheQuitBoundedWithEveryTextKept) {
  require_desktop({"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/paplay", "/usr/bin/sqlite3"});
  if (IsSkipped()) return;
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
  // Only the dictations that held words make a row.
  s.save_audio_recordings = false;
  save_settings(s);
  const fs::path speech = testing::spoken_pilot(dir.path(), "speech", testing::PILOT_SENTENCE_LEVELS);

  auto env = program_env();
  env["BRINDLOW_LOG"] = "info,brindlow_app_lib::actions::transcribe=debug";
  testing::BackgroundProgram program({BRINDLOW_EXECUTABLE, "--start-hidden", "--debug"}, env, program_output());
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
      << diagnostics();
  // A dictation with words first; the burst's first signal stops it, so
  // that every dictation of the burst comes while its paste and its save
  // are still to do, as they are for a person who goes on pressing.
  ::kill(program.pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return count_in_output("Recording started in") == 1; }, 20s)) << diagnostics();
  // The person goes on speaking through the burst and after it.
  testing::BackgroundProgram voice(
      {"/bin/sh", "-c", "while :; do paplay -d vsink \"$0\" || exit 1; done", speech.string()}, {},
      dir / "voice.out");
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Loaded Parakeet V3"); }, 60s)) << diagnostics();
  std::this_thread::sleep_for(4s);
  const auto burst_start = std::chrono::steady_clock::now();
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_until(burst_start + i * 1000ms / 60);
    ::kill(program.pid(), SIGUSR2);
  }
  // What the burst left: a press that came within the debounce of the one
  // before is dropped, so a recording may still run; it is stopped first.
  // Signals pending at once merge into one, so no count tells when the
  // last of the burst has been taken: the listener is given a moment.
  std::this_thread::sleep_for(500ms);
  if (count_in_output("Recording started in") > count_in_output("stop_transcription_action called")) {
    ::kill(program.pid(), SIGUSR2);
    ASSERT_TRUE(testing::wait_for([&] {
      return count_in_output("stop_transcription_action called") >= count_in_output("Recording started in");
    }, 20s)) << "the press after the burst did not stop its recording" << diagnostics();
  }
  // The next press must come after the debounce of the one that stopped,
  // counted from when the program took it (its line is in the output), or
  // it is dropped as a bounce.
  std::this_thread::sleep_for(10 * dictation::PRESS_DEBOUNCE);
  const std::size_t before = count_in_output("Recording started in");
  ASSERT_GT(before, 5u) << "the burst started too few dictations to tell" << diagnostics();

  // The next press, while a dozen stops are finishing.
  const auto pressed = std::chrono::steady_clock::now();
  ::kill(program.pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return count_in_output("Recording started in") > before; }, 30s))
      << "the press after the burst never started a dictation" << diagnostics();
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 2s) << diagnostics();
  std::this_thread::sleep_for(1500ms);

  const auto quit_at = std::chrono::steady_clock::now();
  const auto status = program.stop(SIGTERM, 60s);
  const auto took = std::chrono::steady_clock::now() - quit_at;
  (void)voice.stop(SIGTERM, 5s);
  ASSERT_TRUE(status.has_value()) << "the program did not end" << diagnostics();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
  EXPECT_LT(took, 5s) << diagnostics();
  // The dictation before the burst and the one after it held speech; a
  // dictation of the burst itself lasts a few milliseconds and holds words
  // only when the machine happened to be quick, so it is not counted on.
  const std::size_t recognised = texts_recognised();
  EXPECT_GE(recognised, 2u) << diagnostics();
  EXPECT_EQ(history_rows(), recognised) << diagnostics();
  EXPECT_FALSE(log_has("without the one before it finished")) << diagnostics();
}

}  // namespace
}  // namespace brindlow::app
