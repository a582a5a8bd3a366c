// The built program, started as a user starts it, with a home of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

using testing::ProcessOptions;
using testing::read_file;
using testing::run_process;
using testing::TempDir;

ProcessOptions isolated(const TempDir& home) {
  ProcessOptions options;
  options.env["HOME"] = home.path().string();
  options.env["XDG_DATA_HOME"] = std::nullopt;
  options.env["XDG_CONFIG_HOME"] = std::nullopt;
  options.env["BRINDLOW_LOG"] = std::nullopt;
  // Without a display the shell cannot be built, so the program ends at once
  // instead of running its loop (the window itself is tested under Xvfb).
  options.env["DISPLAY"] = std::nullopt;
  options.env["WAYLAND_DISPLAY"] = std::nullopt;
  return options;
}

// A start on a session bus of its own. On the bus of the run another test's
// program, or a second run's, may hold the application's name at that
// moment: the start would hand itself to that program, or fail on its
// missing reply, instead of reaching the steps this test looks at.
constexpr const char* PRIVATE_BUS = "/usr/bin/dbus-run-session";

std::vector<std::string> on_own_bus(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {PRIVATE_BUS, "--"});
  return argv;
}

TEST(Executable, HelpPrintsTheOptionsAndExitsZero) {
  TempDir home;
  auto result = run_process({BRINDLOW_EXECUTABLE, "--help"}, isolated(home));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out.rfind("brindlow - Speech to Text\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("--toggle-post-process"), std::string::npos);
  EXPECT_EQ(result.out.find("postprocess-benchmark"), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST(Executable, ConsoleFilterAndLogFileFollowTheirOwnRules) {
  if (::access(PRIVATE_BUS, X_OK) != 0) GTEST_SKIP() << "needs " << PRIVATE_BUS << " for a session bus of its own";
  TempDir home;
  const auto logs = home / ".local/share/com.brindlow.desktop/logs";

  auto plain = run_process(on_own_bus({BRINDLOW_EXECUTABLE}), isolated(home));
  EXPECT_EQ(plain.exit_code, 1) << "a shell that could not be built is a failure";
  EXPECT_NE(plain.out.find("][brindlow_app_lib][INFO] [startup] ORT_DYLIB_PATH resolved to bundled runtime at "),
            std::string::npos) << plain.out;

  ProcessOptions quiet = isolated(home);
  quiet.env["BRINDLOW_LOG"] = "warn";
  auto warned = run_process(on_own_bus({BRINDLOW_EXECUTABLE}), quiet);
  EXPECT_EQ(warned.out.find("[INFO]"), std::string::npos) << warned.out;
  EXPECT_NE(warned.out.find("[ERROR]"), std::string::npos) << warned.out;

  ProcessOptions invalid = isolated(home);
  invalid.env["BRINDLOW_LOG"] = "brindlow_app_lib=shouty";
  auto fallback = run_process(on_own_bus({BRINDLOW_EXECUTABLE}), invalid);
  EXPECT_NE(fallback.out.find("[WARN] Ignoring invalid BRINDLOW_LOG value 'brindlow_app_lib=shouty': "),
            std::string::npos) << fallback.out;
  EXPECT_NE(fallback.out.find("[INFO]"), std::string::npos);

  // The file keeps info and above whatever the console shows.
  const std::string file = read_file(logs / "brindlow.log");
  EXPECT_NE(file.find("[INFO] [startup] ORT_DYLIB_PATH resolved"), std::string::npos) << file;
  // Without a display the build fails: one crash record per start.
  const std::string crashes = read_file(logs / "startup-crash.log");
  std::size_t records = 0;
  for (std::size_t at = 0; (at = crashes.find("Error while building Brindlow application: ", at)) != std::string::npos; ++at)
    ++records;
  EXPECT_EQ(records, 3u) << crashes;
}

}  // namespace
}  // namespace brindlow
