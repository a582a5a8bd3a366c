// A quit while a dictation records, through the built program: a log-out's
// SIGTERM, a hang-up, Ctrl+C in the terminal and Ctrl+Q in the window each
// stop the recording as its shortcut would and keep it (the recording, the
// text, the history row) before the process ends, with the output unmuted
// and nothing typed anywhere; the signals still end it by themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/pulse_module.h"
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


struct QuitWay {
  const char* name;
  int signal;          // 0: Ctrl+Q in the main window
  int ends_by;         // the signal the process ends by, 0 for a plain exit
  std::chrono::milliseconds within;
};

class QuitDuringARecording : public testing::DesktopProgramTest, public ::testing::WithParamInterface<QuitWay> {};

TEST_P(QuitDuringARecording, KeepsTheRecordingItsTextAndItsRowAndUnmutes) {
  const QuitWay way = GetParam();
  require_desktop({"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/paplay", "/usr/bin/sqlite3", "/usr/bin/xdotool",
                   "/usr/bin/pactl"});
  if (IsSkipped()) return;
  // The output that the recording mutes is not the sink whose monitor is
  // the microphone: muted, that one would hear nothing.
  testing::PulseModule speakers({"module-null-sink", "sink_name=speakers"});
  struct DefaultsBack {
    ~DefaultsBack() { (void)testing::run_process({"/usr/bin/pactl", "set-default-sink", "vsink"}); }
  } defaults_back;
  ASSERT_EQ(testing::run_process({"/usr/bin/pactl", "set-default-sink", "speakers"}).exit_code, 0);
  ASSERT_EQ(testing::run_process({"/usr/bin/pactl", "set-default-source", "vsink.monitor"}).exit_code, 0);
  testing::OutputUnmutedAtEnd unmuted_at_end;
  ASSERT_EQ(testing::default_output_muted(), "no");
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
  s.save_audio_recordings = true;
  s.mute_while_recording = true;
  save_settings(s);
  const fs::path speech = testing::spoken_pilot(dir.path(), "speech", testing::PILOT_SENTENCE_LEVELS);

  std::vector<std::string> argv{BRINDLOW_EXECUTABLE, "--debug"};
  if (way.signal != 0) argv.push_back("--start-hidden");
  testing::BackgroundProgram program(argv, program_env(), program_output());
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
      << diagnostics();
  if (way.signal == 0) {
    ASSERT_TRUE(testing::wait_for([&] { return log_has("Frontend reported ready"); }, 180s)) << diagnostics();
  }
  ::kill(program.pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Recording started in"); }, 20s)) << diagnostics();
  ASSERT_TRUE(testing::wait_for([&] { return testing::default_output_muted() == "yes"; }, 10s)) << diagnostics();
  // No event tells when the recording starts to hear the sink, nor when the
  // end of the speech has come through the sound server's capture latency:
  // a moment is left before the speech and before the stop.
  std::this_thread::sleep_for(300ms);
  auto played = testing::run_process({"/usr/bin/paplay", "-d", "vsink", speech.string()});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  std::this_thread::sleep_for(300ms);
  // The model loads while the person speaks; a quit finds it ready, as it
  // would after any dictation of more than a few seconds.
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Loaded Parakeet V3"); }, 60s))
      << diagnostics();

  const auto quit_at = std::chrono::steady_clock::now();
  if (way.signal != 0) {
    ::kill(program.pid(), way.signal);
  } else {
    auto keyed = testing::run_process({"/bin/sh", "-c",
                                       "w=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brindlow$' | head -n 1) && "
                                       "xdotool windowfocus --sync \"$w\" && xdotool key --clearmodifiers ctrl+q"});
    ASSERT_EQ(keyed.exit_code, 0) << keyed.out << keyed.err << diagnostics();
  }
  const auto status = program.stop(0, 30s);
  const auto took = std::chrono::steady_clock::now() - quit_at;
  ASSERT_TRUE(status.has_value()) << way.name << ": the program did not end" << diagnostics();
  if (way.ends_by != 0) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == way.ends_by) << way.name << " status " << *status;
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << way.name << " status " << *status;
  }
  EXPECT_LT(took, way.within) << way.name << diagnostics();
  EXPECT_EQ(testing::default_output_muted(), "no") << way.name << ": the quit left the output muted" << diagnostics();

  const fs::path db = paths.data_dir / "history.db";
  ASSERT_TRUE(fs::exists(db)) << way.name << ": no history" << diagnostics();
  const std::string row =
      testing::sqlite_cli(db, "SELECT file_name, transcription_text FROM transcription_history").out;
  const std::string file_name = row.substr(0, row.find('|'));
  EXPECT_EQ(row, file_name + "|The Brindlow dictation works.\n") << way.name << diagnostics();
  EXPECT_TRUE(!file_name.empty() && fs::exists(paths.data_dir / "recordings" / file_name))
      << way.name << ": no recording kept" << diagnostics();
  EXPECT_TRUE(log_has("[exit] quit during a dictation")) << diagnostics();
  EXPECT_TRUE(log_has("not pasted: the application is quitting")) << diagnostics();
  EXPECT_FALSE(log_has("detail=pasted")) << diagnostics();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, QuitDuringARecording,
    ::testing::Values(QuitWay{"SIGTERM", SIGTERM, SIGTERM, 8s}, QuitWay{"SIGHUP", SIGHUP, SIGHUP, 8s},
                      QuitWay{"SIGINT", SIGINT, SIGINT, 25s}, QuitWay{"CtrlQ", 0, 0, 25s}),
    [](const ::testing::TestParamInfo<QuitWay>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brindlow::app
