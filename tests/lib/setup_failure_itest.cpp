// The built program when a manager cannot be made: the setup step's error
// ends the process before any window opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow {
namespace {

TEST(ExecutableSetupFailure, ABrokenHistoryDatabaseEndsTheStartWithTheSetupError) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  testing::TempDir home;
  // A folder where the database file belongs: the history store cannot open it.
  std::filesystem::create_directories(home.path() / ".local/share/com.brindlow.desktop/history.db");
  testing::ProcessOptions options;
  options.env["HOME"] = home.path().string();
  options.env["XDG_DATA_HOME"] = std::nullopt;
  options.env["XDG_CONFIG_HOME"] = std::nullopt;
  options.timeout_seconds = 30;
  auto result = testing::run_process({BRINDLOW_EXECUTABLE}, options);
  const std::string output = result.out + result.err;
  EXPECT_NE(output.find("Failed to setup app: Failed to initialize history manager: "), std::string::npos) << output;
  EXPECT_EQ(output.find("[startup] initialize_core_logic — TOTAL"), std::string::npos) << output;
  EXPECT_NE(result.exit_code, 0) << output;
}

}  // namespace
}  // namespace brindlow
