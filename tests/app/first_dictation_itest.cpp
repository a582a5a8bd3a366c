// The first dictation of the built program, the way a user meets it: a
// downloaded model folder (the pilot-tone stand-in) and a saved settings
// record that selects it, a text field focused on the display, SIGUSR2 to
// start, the stand-in's sentence spoken into the microphone, SIGUSR2 to
// stop. The cleaned sentence must land in the focused field and in the
// history with its recording.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/wav.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/desktop_program.h"
#include "support/first_dictation_standin.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/window_manager.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the program's clean-up makes of the stand-in's raw sentence
// ("uh the brendlow dictation works."): the filler goes, the product name is
// repaired, the sentence gets its capital.
constexpr const char* FIRST_DICTATION_CLEANED = "The Brindlow dictation works.";
constexpr const char* FIRST_DICTATION_TARGET_TITLE = "first-dictation-target";

using testing::BackgroundProgram;

// Every file and folder below `root`, links included, as full paths.
std::set<fs::path> files_under(const fs::path& root) {
  std::set<fs::path> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec) || it->is_symlink(ec)) found.insert(it->path());
  }
  return found;
}

class FirstDictationInTheProgram : public testing::DesktopProgramTest {
 protected:
  void SetUp() override {
    require_desktop({"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/paplay", "/usr/bin/sqlite3", "/usr/bin/xdotool"});
    if (IsSkipped()) return;
    if (const auto why = testing::gtk_target_unavailable(); !why.empty()) GTEST_SKIP() << why;
  }

  // The record a user who chose the local model has saved.
  void save_local_model_settings() {
    settings::AppSettings s = settings::get_default_settings();
    s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
    s.selected_model = "parakeet-tdt-0.6b-v3-multilingual";
    s.save_audio_recordings = true;
    save_settings(s);
  }

  // The pilot with a voice over it: the voice-activity model keeps speech
  // only, and the pilot's 45 Hz alone is not speech to it.
  fs::path spoken_pilot() {
    const fs::path voice = dir / "voice.wav";
    const fs::path voice16 = dir / "voice16.wav";
    const fs::path mixed = dir / "spoken.wav";
    auto spoken = testing::run_process(
        {"/usr/bin/espeak-ng", "-w", voice.string(),
         "this is a short test of the dictation, spoken over the pilot tone so that the voice detector keeps every "
         "frame of it until the end"});
    EXPECT_EQ(spoken.exit_code, 0) << spoken.err;
    const double pilot_seconds = static_cast<double>(testing::first_dictation_pilot_samples().size()) / 16000.0;
    auto resampled = testing::run_process({"/usr/bin/sox", "-V1", voice.string(), "-r", "16000", "-c", "1", "-b",
                                           "16", voice16.string(), "trim", "0", std::to_string(pilot_seconds)});
    EXPECT_EQ(resampled.exit_code, 0) << resampled.err;
    auto length = testing::run_process({"/usr/bin/soxi", "-D", voice16.string()});
    // A shorter voice would leave the sentence's end to the detector's mercy.
    EXPECT_GE(std::stod(length.out.empty() ? "0" : length.out), pilot_seconds - 0.01) << length.out;
    auto mix = testing::run_process({"/usr/bin/sox", "-V1", "-m", "-v", "1", testing::first_dictation_pilot_wav().string(),
                                     "-v", "0.5", voice16.string(), mixed.string()});
    EXPECT_EQ(mix.exit_code, 0) << mix.err;
    return mixed;
  }

  // SIGUSR2, the speech played into the microphone, SIGUSR2 again.
  void dictate_by_signal(pid_t pid, const fs::path& speech) {
    ::kill(pid, SIGUSR2);
    ASSERT_TRUE(testing::wait_for([&] { return log_has("Recording started in"); }, 20s)) << diagnostics();
    // No event tells when the recording starts to hear the sink, nor when the
    // end of the speech has come through the sound server's capture latency:
    // a moment is left before the speech and before the stop.
    std::this_thread::sleep_for(300ms);
    auto played = testing::run_process({"/usr/bin/paplay", "-d", "vsink", speech.string()});
    ASSERT_EQ(played.exit_code, 0) << played.err;
    std::this_thread::sleep_for(300ms);
    ::kill(pid, SIGUSR2);
  }

};

TEST_F(FirstDictationInTheProgram, ASignalledDictationIsTypedIntoTheFocusedFieldAndKeptInTheHistory) {
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  save_local_model_settings();
  const fs::path speech = spoken_pilot();
  auto env = program_env();
  // Unset, so that a library's cache would land in the fresh home where the
  // listing at the end sees it.
  env["XDG_CACHE_HOME"] = std::nullopt;
  // An older run's modes, readable by everyone: the start takes them back.
  fs::create_directories(paths.log_dir);
  fs::permissions(paths.data_dir, fs::perms(0755), fs::perm_options::replace);
  fs::permissions(paths.data_dir / "models", fs::perms(0755), fs::perm_options::replace);
  fs::permissions(paths.log_dir, fs::perms(0755), fs::perm_options::replace);
  testing::write_file(paths.log_dir / "brindlow.log", "");
  fs::permissions(paths.log_dir / "brindlow.log", fs::perms(0644), fs::perm_options::replace);
  const std::set<fs::path> before = files_under(dir.path());

  const fs::path typed = dir / "typed.txt";
  BackgroundProgram target({"/usr/bin/python3", "-c", testing::GTK_ENTRY_TARGET_SCRIPT, typed.string(),
                              FIRST_DICTATION_TARGET_TITLE},
                             {}, dir / "target.out");
  auto found = testing::run_process({"/usr/bin/xdotool", "search", "--sync", "--name", FIRST_DICTATION_TARGET_TITLE});
  ASSERT_EQ(found.exit_code, 0) << found.err << testing::read_file(dir / "target.out");
  const std::string window = found.out.substr(0, found.out.find('\n'));

  // Hidden, as it starts at login: an opened main window would take the focus.
  BackgroundProgram program({BRINDLOW_EXECUTABLE, "--start-hidden", "--debug"}, env, program_output());
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
      << diagnostics();
  auto focused = testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", window});
  ASSERT_EQ(focused.exit_code, 0) << focused.err;

  dictate_by_signal(program.pid(), speech);
  if (HasFatalFailure()) return;

  // The model loads while the user speaks; a slow machine may still be at it.
  const fs::path db = paths.data_dir / "history.db";
  auto rows = [&] {
    std::error_code ec;
    if (!fs::exists(db, ec)) return std::string();
    return testing::sqlite_cli(db, "SELECT file_name, transcription_text, post_processed_text IS NULL, model_name "
                                   "FROM transcription_history")
        .out;
  };
  ASSERT_TRUE(testing::wait_for([&] { return !rows().empty(); }, 90s)) << diagnostics();
  const std::string row = rows();
  const std::string file_name = row.substr(0, row.find('|'));
  EXPECT_EQ(row, file_name + "|" + FIRST_DICTATION_CLEANED + "|1|Brindlow Native\n") << diagnostics();
  EXPECT_EQ(file_name.rfind("brindlow-", 0), 0u) << row;

  // The recording holds at least what was played, at the store's format.
  auto wav = wav::read_pcm16_file(paths.data_dir / "recordings" / file_name);
  ASSERT_TRUE(wav.is_ok()) << wav.error();
  EXPECT_EQ(wav->format.sample_rate_hz, 16000u);
  EXPECT_EQ(wav->format.channels, 1u);
  EXPECT_GE(wav->samples.size(), testing::first_dictation_pilot_samples().size());

  EXPECT_TRUE(testing::wait_for([&] { return testing::read_file(typed) == FIRST_DICTATION_CLEANED; }, 30s))
      << "typed: '" << testing::read_file(typed) << "'" << diagnostics();
  EXPECT_TRUE(testing::wait_for([&] { return log_has("detail=pasted"); }, 30s)) << diagnostics();

  const auto status = program.stop(SIGTERM, 20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM" << diagnostics();
  // Nothing ended it before (a crash after the paste would show here).
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
  (void)target.stop(SIGTERM, 5s);

  // What the dictation wrote stays with its owner: the folders 0700, the
  // log and the recording 0600.
  const std::pair<fs::path, unsigned> modes[] = {
      {paths.data_dir, 0700u},           {paths.log_dir, 0700u},
      {paths.data_dir / "models", 0700u}, {paths.data_dir / "recordings", 0700u},
      {paths.log_dir / "brindlow.log", 0600u}, {paths.data_dir / "recordings" / file_name, 0600u},
  };
  for (const auto& [path, mode] : modes) {
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()) & 07777u, mode) << path;
  }

  // Nothing of the program or its libraries lands outside the data folder
  // (the log folder is inside it) and the login item.
  std::vector<std::string> stray;
  for (const fs::path& file : files_under(dir.path())) {
    if (before.count(file)) continue;
    const std::string name = file.lexically_relative(dir.path()).string();
    const bool ours = name.rfind("data/com.brindlow.desktop/", 0) == 0 || name.rfind("config/autostart/", 0) == 0;
    // The sound server's client cookie belongs to the session (every
    // program that plays or records reads it); program.out is this test's
    // capture of the program's output.
    const bool session_or_test = name == "typed.txt" || name == "typed.txt.part" || name == "target.out" ||
                                 name == "program.out" || name == "config/pulse/cookie";
    const bool test_files = session_or_test;
    if (!ours && !test_files) stray.push_back(name);
  }
  EXPECT_TRUE(stray.empty()) << "written outside the data folder: " << ::testing::PrintToString(stray);
}

// A terminal is where many people dictate: with the default settings the
// sentence must reach an xterm under a window manager whole, as typed.
TEST_F(FirstDictationInTheProgram, ADictationWithDefaultSettingsLandsWholeInAnXterm) {
  if (!fs::exists("/usr/bin/xterm")) GTEST_SKIP() << "needs xterm (scripts/bootstrap installs it)";
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  save_local_model_settings();
  const fs::path speech = spoken_pilot();
  fs::create_directories(dir / "wm");
  testing::WindowManager manager(testing::WindowManager::Config::Empty, dir / "wm");
  ASSERT_TRUE(manager.running()) << "openbox did not take over the display";

  const fs::path typed = dir / "terminal.txt";
  BackgroundProgram terminal({"/usr/bin/xterm", "-title", "dictation-terminal", "-e", "/bin/sh", "-c",
                              "exec cat > \"$0\"", typed.string()},
                             {}, dir / "xterm.out");
  auto found = testing::run_process({"/usr/bin/xdotool", "search", "--sync", "--name", "dictation-terminal"});
  ASSERT_EQ(found.exit_code, 0) << found.err << testing::read_file(dir / "xterm.out");
  const std::string window = found.out.substr(0, found.out.find('\n'));

  BackgroundProgram program({BRINDLOW_EXECUTABLE, "--start-hidden", "--debug"}, program_env(), program_output());
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
      << diagnostics();
  auto focused = testing::run_process({"/usr/bin/xdotool", "windowactivate", "--sync", window});
  ASSERT_EQ(focused.exit_code, 0) << focused.err;

  dictate_by_signal(program.pid(), speech);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(testing::wait_for([&] { return log_has("detail=pasted"); }, 90s)) << diagnostics();
  EXPECT_FALSE(log_has("PASTE_FAILED")) << diagnostics();
  // cat writes the line once the terminal's line ends.
  auto entered = testing::run_process({"/usr/bin/xdotool", "key", "--window", window, "Return"});
  ASSERT_EQ(entered.exit_code, 0) << entered.err;
  EXPECT_TRUE(testing::wait_for(
      [&] { return testing::read_file(typed) == std::string(FIRST_DICTATION_CLEANED) + "\n"; }, 30s))
      << "the terminal got: '" << testing::read_file(typed) << "'" << diagnostics();

  const auto status = program.stop(SIGTERM, 20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM" << diagnostics();
  (void)terminal.stop(SIGTERM, 5s);
}

}  // namespace
}  // namespace brindlow::app
