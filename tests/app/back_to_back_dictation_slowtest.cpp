// A press right after a stop starts the next dictation through the built
// program: the stand-in model, the test display's text field and the sound
// server's microphone. Each try dictates one sentence, stops, presses again
// a moment later (50 ms after a short dictation, 250 ms after a minute-long
// one, counted from when the program took the stop, while the first stop's
// pipeline still runs) and dictates another.
// Both must land whole, the first before the second, in the field and in
// the history, in every try (twenty of each by hand: see tries()).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// Twenty tries of each take some 25 minutes, the minute-long one most of
// them: every run of the suite makes a few, and
// BRINDLOW_BACK_TO_BACK_TRIES=20 makes the full series by hand.
int tries(int in_the_suite) {
  const char* asked = std::getenv("BRINDLOW_BACK_TO_BACK_TRIES");
  const int n = asked ? std::atoi(asked) : 0;
  return n > 0 ? n : in_the_suite;
}
constexpr const char* TARGET_TITLE = "back-to-back-target";

class BackToBackDictations : public testing::DesktopProgramTest {
 protected:
  void SetUp() override {
    require_desktop({"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/paplay", "/usr/bin/sqlite3", "/usr/bin/xdotool"});
    if (IsSkipped()) return;
    if (const auto why = testing::gtk_target_unavailable(); !why.empty()) GTEST_SKIP() << why;
  }

  // Counted in what the program printed, never in its log file: the file
  // starts again at 500 kB, which twenty tries pass, and a count taken
  // across that would fall and read as a press the program never took.
  std::size_t count_in_log(const std::string& line) const {
    const std::string text = testing::read_file(program_output());
    std::size_t n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
  }

  std::vector<std::string> texts() const {
    const fs::path db = paths.data_dir / "history.db";
    std::error_code ec;
    if (!fs::exists(db, ec)) return {};
    const std::string out =
        testing::sqlite_cli(db, "SELECT transcription_text FROM transcription_history ORDER BY id").out;
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < out.size();) {
      const auto end = out.find('\n', at);
      rows.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return rows;
  }

  // Each press waits until the program took it: two signals pending at
  // once are one signal, and a loaded machine may wake the listener late.
  void press() {
    const std::size_t taken = count_in_log("Received SIGUSR2 (12)");
    ::kill(pid_, SIGUSR2);
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (count_in_log("Received SIGUSR2 (12)") <= taken && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(2ms);
    }
  }

  // Starts a dictation, plays `speech` into it and stops it; returns as the
  // stop press is sent.
  void dictate(const fs::path& speech, std::size_t recordings_before) {
    press();
    ASSERT_TRUE(testing::wait_for([&] { return count_in_log("Recording started in") > recordings_before; }, 20s))
        << "the press did not start a dictation" << diagnostics();
    // No event tells when the recording starts to hear the sink, nor when the
    // end of the speech has come through the sound server's capture latency:
    // a moment is left before the speech and before the stop.
    std::this_thread::sleep_for(300ms);
    testing::ProcessOptions minutes;
    minutes.timeout_seconds = 180;
    auto played = testing::run_process({"/usr/bin/paplay", "-d", "vsink", speech.string()}, minutes);
    ASSERT_EQ(played.exit_code, 0) << played.err;
    std::this_thread::sleep_for(300ms);
    press();
  }

  void run_tries(double first_lead_seconds, std::chrono::milliseconds gap, int n_tries) {
    testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
    settings::AppSettings s = settings::get_default_settings();
    s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
    s.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
    s.save_audio_recordings = true;
    save_settings(s);
    const fs::path first = testing::spoken_pilot(dir.path(), "first", testing::PILOT_SENTENCE_LEVELS,
                                                 first_lead_seconds);
    const fs::path second = testing::spoken_pilot(dir.path(), "second", {4, 1, 3, 0, 2, 5});

    const fs::path typed = dir / "typed.txt";
    testing::BackgroundProgram target(
        {"/usr/bin/python3", "-c", testing::GTK_ENTRY_TARGET_SCRIPT, typed.string(), TARGET_TITLE}, {},
        dir / "target.out");
    auto found = testing::run_process({"/usr/bin/xdotool", "search", "--sync", "--name", TARGET_TITLE});
    ASSERT_EQ(found.exit_code, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    auto env = program_env();
    env["BRINDLOW_LOG"] = "info,brindlow_app_lib::actions::transcribe=debug";
    testing::BackgroundProgram program({BRINDLOW_EXECUTABLE, "--start-hidden", "--debug"}, env, program_output());
    pid_ = program.pid();
    ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
        << diagnostics();
    ASSERT_EQ(testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", window}).exit_code, 0);

    std::string first_text, second_text, one_try_typed;
    for (int i = 0; i < n_tries; ++i) {
      SCOPED_TRACE("try " + std::to_string(i + 1));
      const std::size_t started = count_in_log("Recording started in");
      dictate(first, started);
      if (HasFatalFailure()) return;
      std::this_thread::sleep_for(gap);
      dictate(second, started + 1);
      if (HasFatalFailure()) return;
      const std::size_t rows = 2 * static_cast<std::size_t>(i + 1);
      ASSERT_TRUE(testing::wait_for([&] { return texts().size() >= rows; }, 120s))
          << "rows: " << texts().size() << diagnostics();
      const std::vector<std::string> kept = texts();
      ASSERT_EQ(kept.size(), rows) << diagnostics();
      if (i == 0) {
        first_text = kept[0];
        second_text = kept[1];
        EXPECT_EQ(first_text, "The Brindlow dictation works.");
        ASSERT_FALSE(second_text.empty());
        ASSERT_NE(second_text, first_text);
      }
      EXPECT_EQ(kept[rows - 2], first_text) << diagnostics();
      EXPECT_EQ(kept[rows - 1], second_text) << diagnostics();
      // Both typed, in order, and nothing else: the field grows by what one
      // try typed each time, after the space that follows a finished
      // sentence in the same field.
      ASSERT_TRUE(testing::wait_for([&] { return count_in_log("detail=pasted") >= rows; }, 30s)) << diagnostics();
      // "pasted" means the keys were sent; the field takes them, and the
      // stand-in writes it out, after that.
      std::string now;
      if (i == 0) {
        const auto both_in_order = [&] {
          now = testing::read_file(typed);
          const auto a = now.find(first_text);
          const auto b = now.find(second_text);
          return a != std::string::npos && b != std::string::npos && a < b;
        };
        EXPECT_TRUE(testing::wait_for(both_in_order, 10s)) << "typed: '" << now << "'";
        one_try_typed = now;
      } else {
        std::string expected;
        for (int k = 0; k <= i; ++k) expected += (k ? " " : "") + one_try_typed;
        (void)testing::wait_for([&] { return (now = testing::read_file(typed)) == expected; }, 10s);
        EXPECT_EQ(now, expected);
      }
      // The next try starts from a quiet program.
      std::this_thread::sleep_for(500ms);
    }
    EXPECT_EQ(count_in_log("refused"), 0u) << diagnostics();
    (void)program.stop(SIGTERM, 20s);
    (void)target.stop(SIGTERM, 5s);
  }

  pid_t pid_ = 0;
};

TEST_F(BackToBackDictations, APress50msAfterAShortDictationsStopStartsTheNextAndBothLandInOrder) {
  run_tries(0, 50ms, tries(5));
}

TEST_F(BackToBackDictations, APress250msAfterAMinuteLongDictationsStopStartsTheNextAndBothLandInOrder) {
  run_tries(54, 250ms, tries(1));
}

}  // namespace
}  // namespace brindlow::app
