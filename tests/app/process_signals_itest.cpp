// The dictation signals of the built program against what else in the
// process uses signals: one sent while the program is still starting waits
// for its listener instead of ending the process, and WebKit's JavaScript
// engine, collecting without pause, neither feeds the listener phantom
// toggles nor freezes the main thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/build_paths.h"
#include "support/program_run.h"

namespace brindlow {
namespace {

using testing::ProgramRun;

bool needs_desktop() {
  return !std::getenv("BRINDLOW_TEST_DISPLAY") || !std::getenv("BRINDLOW_TEST_PULSE");
}

// A launcher shortcut pressed during autostart: SIGUSR2 once the program
// runs threads, long before it listens.
TEST(ProcessSignals, ASignalDuringStartUpWaitsForTheListener) {
  if (needs_desktop()) GTEST_SKIP() << "needs the X display and sound server of scripts/test-env";
  ProgramRun program;
  const std::string script = R"SH(
"$exe" --start-hidden --debug >/dev/null 2>&1 & pid=$!
for _ in $(seq 1 2000); do
  [ "$(ls /proc/$pid/task 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.005
done
early=yes; grep -qF "Signal handlers registered" "$log" 2>/dev/null && early=no
kill -USR2 $pid
ok=yes
wait_line "Signal handlers registered (SIGUSR1, SIGUSR2)" || ok=no
wait_line "Received SIGUSR2 (12)" || ok=no
wait_line "[coordinator] begin_preparing op=1 binding=transcribe" || ok=no
kill -TERM $pid; wait $pid; status=$?
echo "early=$early ok=$ok status=$status"
)SH";
  auto result = program.run(script, 90);
  EXPECT_NE(result.out.find("early=yes ok=yes status=143"), std::string::npos) << program.diagnostics(result);
}

// Earlier still: the signal reaches the process while its libraries load,
// when one of them has already started a thread of its own. Unheld, it
// ended the process before `main`.
TEST(ProcessSignals, ASignalWhileTheLibrariesLoadWaitsForTheListener) {
  if (needs_desktop()) GTEST_SKIP() << "needs the X display and sound server of scripts/test-env";
  const std::string injector = std::string(BRINDLOW_BINARY_DIR) + "/tests/libbrindlow_fault_injector.so";
  ProgramRun program;
  const std::string script = R"SH(
LD_PRELOAD="$2" BRINDLOW_SIGNAL_AT_LOAD=12 "$exe" --start-hidden --debug >/dev/null 2>&1 & pid=$!
ok=yes
wait_line "Received SIGUSR2 (12)" $pid || ok=no
wait_line "[coordinator] begin_preparing op=1 binding=transcribe" $pid || ok=no
kill -TERM $pid 2>/dev/null; wait $pid; status=$?
echo "ok=$ok status=$status"
)SH";
  auto result = program.run(script, 150, {injector});
  EXPECT_NE(result.out.find("ok=yes status=143"), std::string::npos) << program.diagnostics(result);
}

// An autostarted program whose shortcut daemon signals at once: twenty
// launches, each signalled at another moment from exec to a second after
// it. The moment counts from when the launcher holds the signals, its first
// instructions after exec (before, the shell's own forked copy would take
// the signal). Each launch survives, takes the signal as one toggle once its
// listener runs, and is the process `pidof brindlow` finds.
TEST(ProcessSignals, EveryLaunchSignalledInItsFirstSecondSurvivesAndTogglesOnce) {
  if (needs_desktop()) GTEST_SKIP() << "needs the X display and sound server of scripts/test-env";
  const std::string script = R"SH(
"$exe" --start-hidden --debug >"$HOME/program.out" 2>&1 & pid=$!
held=no
for _ in $(seq 1 5000); do
  blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$pid/status 2>/dev/null)
  if [ -n "$blocked" ] && [ $(( 0x$blocked & 0xa00 )) -eq 2560 ]; then held=yes; break; fi
done
[ "$2" = "0.000" ] || sleep "$2"
early=yes; grep -qF "Signal handlers registered" "$log" 2>/dev/null && early=no
kill -USR2 $pid
ok=yes
wait_line "Signal handlers registered (SIGUSR1, SIGUSR2)" $pid || ok=no
wait_line "[coordinator] begin_preparing op=1 binding=transcribe" $pid || ok=no
usr2=$(count_lines "Received SIGUSR2 (12)")
found=no; for p in $(pidof brindlow); do [ "$p" = "$pid" ] && found=yes; done
name=$(cat /proc/$pid/comm 2>/dev/null)
kill -TERM $pid 2>/dev/null; wait $pid; status=$?
echo "held=$held early=$early ok=$ok usr2=$usr2 pidof=$found name=$name status=$status"
)SH";
  int early = 0;
  for (int i = 0; i < 20; ++i) {
    const int delay_ms = i * 1000 / 19;
    char delay[16];
    std::snprintf(delay, sizeof delay, "%d.%03d", delay_ms / 1000, delay_ms % 1000);
    ProgramRun program;
    auto result = program.run(script, 120, {delay});
    EXPECT_NE(result.out.find("held=yes "), std::string::npos) << delay << " s\n" << program.diagnostics(result);
    EXPECT_NE(result.out.find(" ok=yes usr2=1 pidof=yes name=brindlow status=143"), std::string::npos)
        << "signalled " << delay << " s after exec\n" << program.diagnostics(result);
    if (result.out.find("early=yes") != std::string::npos) ++early;
  }
  // The window that mattered: signals that came before the listener.
  EXPECT_GE(early, 1);
}

// With the collector running all the time the engine suspends its threads
// without pause; were that SIGUSR1, each suspension would reach the
// listener as a toggle and the collector would wait for good.
TEST(ProcessSignals, TheJavaScriptCollectorNeitherTogglesDictationsNorFreezesTheMainThread) {
  if (needs_desktop()) GTEST_SKIP() << "needs the X display and sound server of scripts/test-env";
  ProgramRun program;
  // A second launch is answered on the main thread of the running one:
  // each that ends is a command the main thread took and answered.
  const std::string script = R"SH(
JSC_collectContinuously=true "$exe" --debug >"$HOME/out.txt" 2>&1 & pid=$!
ok=yes
wait_line "Signal handlers registered (SIGUSR1, SIGUSR2)" || ok=no
kill -USR2 $pid
wait_line "Recording started in" || ok=no
answered=0; asked=0; started=$(date +%s)
while [ $(( $(date +%s) - started )) -lt 30 ]; do
  asked=$((asked + 1))
  if timeout 20 "$exe" --start-hidden >/dev/null 2>&1; then answered=$((answered + 1)); fi
  sleep 1
done
usr1=$(count_lines "Received SIGUSR1 (10)")
usr2=$(count_lines "Received SIGUSR2 (12)")
operations=$(count_lines "[coordinator] begin_preparing op=")
# Only this process's engine is moved: the web processes get no variable,
# which their engines would refuse with an error line at every start.
gc=$(for c in $(pgrep -P $pid); do tr '\0' '\n' < /proc/$c/environ; done | grep -c '^JSC_SIGNAL_FOR_GC=')
kill -TERM $pid; wait $pid; status=$?
refused=$(grep -c "invalid option" "$HOME/out.txt")
echo "ok=$ok answered=$answered/$asked usr1=$usr1 usr2=$usr2 operations=$operations gc=$gc refused=$refused status=$status"
)SH";
  auto result = program.run(script, 150);
  const std::string out = result.out;
  const auto answered_at = out.find("answered=");
  ASSERT_NE(answered_at, std::string::npos) << program.diagnostics(result);
  const std::string answered = out.substr(answered_at + 9, out.find(' ', answered_at) - answered_at - 9);
  const std::string yes = answered.substr(0, answered.find('/'));
  const std::string asked = answered.substr(answered.find('/') + 1);
  EXPECT_EQ(yes, asked) << "second launches left unanswered\n" << program.diagnostics(result);
  // A second launch takes seconds on a loaded machine; a few over the 30 s
  // are enough, since a frozen loop answers none after it froze.
  EXPECT_GE(std::atoi(asked.c_str()), 2) << program.diagnostics(result);
  EXPECT_NE(out.find("ok=yes"), std::string::npos) << program.diagnostics(result);
  EXPECT_NE(out.find("usr1=0 usr2=1 operations=1 gc=0 refused=0 status=143"), std::string::npos)
      << program.diagnostics(result);
}

}  // namespace
}  // namespace brindlow
