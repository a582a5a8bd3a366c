// The built program, started as a user would start it: SIGUSR1 and SIGUSR2
// sent from outside reach its coordinator, which starts a dictation of the
// signal's binding, ignores the other signal while that one records, hands
// the repeat of the same signal to the stop, and starts anew afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/program_run.h"

namespace brindlow {
namespace {

TEST(DictationSignalsInTheProgram, TogglePressesFromOutsideDriveTheCoordinator) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
  testing::ProgramRun program;
  // Each step waits for the line that shows the previous signal was
  // handled; the pauses keep the presses outside the debounce window.
  const std::string script = R"SH(
    "$exe" --debug >/dev/null 2>&1 & pid=$!
    ok=yes
    wait_line "Signal handlers registered (SIGUSR1, SIGUSR2)" || ok=no
    kill -USR1 $pid
    wait_line "[coordinator] begin_preparing op=1 binding=transcribe_with_post_process" || ok=no
    wait_line "Recording started in" || ok=no
    sleep 0.2; kill -USR2 $pid
    wait_line "Ignoring press for 'transcribe': pipeline busy" || ok=no
    sleep 0.2; kill -USR1 $pid
    wait_line "stop_transcription_action called binding=transcribe_with_post_process" || ok=no
    # No model is installed and this build's cloud host cannot answer:
    # the dictation says so without asking the cloud, and the next signal
    # starts a new one.
    wait_line "No speech model is installed: see Get started" || ok=no
    wait_line "detail=model-not-installed" || ok=no
    sleep 0.2; kill -USR2 $pid
    wait_line "[coordinator] begin_preparing op=2 binding=transcribe" || ok=no
    kill -TERM $pid; wait $pid; status=$?
    echo "ok=$ok status=$status"
  )SH";
  auto result = program.run(script, 90);
  EXPECT_NE(result.out.find("ok=yes status=143"), std::string::npos) << program.diagnostics(result);
}

}  // namespace
}  // namespace brindlow
