// The built program on a real display: it opens its main window once the
// embedded page has asked the core for its state and reported ready, keeps
// running its loop, and ends on SIGTERM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/artifact.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

using testing::ProcessOptions;
using testing::run_process;
using testing::TempDir;

TEST(ExecutableOnDisplay, ShowsTheMainWindowWhenItsPageIsReady) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  TempDir home;
  testing::Artifact shot("main-window.png");
  ProcessOptions options;
  options.env["HOME"] = home.path().string();
  options.env["XDG_DATA_HOME"] = std::nullopt;
  options.env["XDG_CONFIG_HOME"] = std::nullopt;
  options.timeout_seconds = 210;
  // The window is mapped after "desktop-ui-ready", or by the fallback once
  // the page has loaded but is slow to report; the log's ready line means
  // the page ran, called its commands and reported back. On a loaded
  // two-core machine the page's engine alone can take half a minute to load
  // it.
  const std::string script = R"(
    "$0" & pid=$!
    if timeout 90 xdotool search --sync --onlyvisible --name '^Brindlow$' >/dev/null; then found=yes; else found=no; fi
    log="$HOME/.local/share/com.brindlow.desktop/logs/brindlow.log"
    ready=no
    for i in $(seq 1 300); do
      if grep -q "Frontend reported ready" "$log" 2>/dev/null; then ready=yes; break; fi
      sleep 0.2
    done
    sleep 0.5
    import -window root "$1" || echo "screenshot failed"
    alive=no; kill -0 $pid 2>/dev/null && alive=yes
    kill -TERM $pid; wait $pid; status=$?
    echo "found=$found ready=$ready alive=$alive status=$status"
  )";
  auto result = run_process({"/bin/sh", "-c", script, BRINDLOW_EXECUTABLE, shot.string()}, options);
  EXPECT_NE(result.out.find("found=yes ready=yes alive=yes status=143"), std::string::npos) << result.out << result.err;
  EXPECT_TRUE(shot.publish()) << "screenshot artefact";
}

}  // namespace
}  // namespace brindlow
