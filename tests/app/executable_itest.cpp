// The built program on a real display: it opens its main window once the
// embedded page has asked the core for its state and reported ready, keeps
// running its loop, and ends on SIGTERM.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/artifact.h"
#include "support/program_run.h"

namespace brindlow {
namespace {

using testing::ProgramRun;

TEST(ExecutableOnDisplay, ShowsTheMainWindowWhenItsPageIsReady) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  ProgramRun program;
  testing::Artifact shot("main-window.png");
  // The window is mapped after "desktop-ui-ready", or by the fallback once
  // the page has loaded but is slow to report; the log's ready line means
  // the page ran, called its commands and reported back. On a loaded
  // two-core machine the page's engine alone can take half a minute to load
  // it.
  const std::string script = R"SH(
"$exe" & pid=$!
if timeout 90 xdotool search --sync --onlyvisible --name '^Brindlow$' >/dev/null; then found=yes; else found=no; fi
ready=yes; wait_line "Frontend reported ready" $pid || ready=no
sleep 0.5
import -window root "$2" || echo "screenshot failed"
alive=no; kill -0 $pid 2>/dev/null && alive=yes
kill -TERM $pid; wait $pid; status=$?
echo "found=$found ready=$ready alive=$alive status=$status"
)SH";
  auto result = program.run(script, 210, {shot.string()});
  EXPECT_NE(result.out.find("found=yes ready=yes alive=yes status=143"), std::string::npos)
      << program.diagnostics(result);
  EXPECT_TRUE(shot.publish()) << "screenshot artefact";
}

}  // namespace
}  // namespace brindlow
