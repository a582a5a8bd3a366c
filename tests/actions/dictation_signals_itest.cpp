// The built program, started as a user would start it: SIGUSR1 and SIGUSR2
// sent from outside reach its coordinator, which starts a dictation of the
// signal's binding, ignores the other signal while that one records, hands
// the repeat of the same signal to the stop, and starts anew afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

using testing::ProcessOptions;
using testing::run_process;
using testing::TempDir;


std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DictationSignalsInTheProgram, TogglePressesFromOutsideDriveTheCoordinator) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
  TempDir home;
  const auto log = home.path() / ".local/share/com.brindlow.desktop/logs/brindlow.log";
  ProcessOptions options;
  options.env["HOME"] = home.path().string();
  options.env["XDG_DATA_HOME"] = std::nullopt;
  options.env["XDG_CONFIG_HOME"] = std::nullopt;
  options.timeout_seconds = 90;
  // Each step waits for the line that shows the previous signal was
  // handled; the pauses keep the presses outside the debounce window.
  // Each step waits for the line that shows the previous signal was
  // handled; the pauses keep the presses outside the debounce window.
  const std::string script = R"SH(
    exe="$0"; log="$1"
    "$exe" --debug >/dev/null 2>&1 & pid=$!
    wait_line() {
      for _ in $(seq 1 300); do grep -qF -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
      echo "missing: $1"; return 1
    }
    ok=yes
    wait_line "Signal handlers registered (SIGUSR1, SIGUSR2)" || ok=no
    kill -USR1 $pid
    wait_line "[coordinator] begin_preparing op=1 binding=transcribe_with_post_process" || ok=no
    wait_line "Recording started in" || ok=no
    sleep 0.2; kill -USR2 $pid
    wait_line "Ignoring press for 'transcribe': pipeline busy" || ok=no
    sleep 0.2; kill -USR1 $pid
    wait_line "stop_transcription_action called binding=transcribe_with_post_process" || ok=no
    # The cloud service cannot be reached from here (whether or not the
    # shared test keyring holds a session) and no local model is loaded:
    # the dictation fails and the next signal starts a new one.
    wait_line "Brindlow Cloud transcription failed: " || ok=no
    wait_line "detail=cloud-transcription-failed" || ok=no
    sleep 0.2; kill -USR2 $pid
    wait_line "[coordinator] begin_preparing op=2 binding=transcribe" || ok=no
    kill -TERM $pid; wait $pid; status=$?
    echo "ok=$ok status=$status"
  )SH";
  auto result = run_process({"/bin/sh", "-c", script, BRINDLOW_EXECUTABLE, log.string()}, options);
  EXPECT_NE(result.out.find("ok=yes status=143"), std::string::npos)
      << result.out << result.err << "\n--- log ---\n" << read_whole_file(log);
}

}  // namespace
}  // namespace brindlow
