// The built program on the test display, crashed by a real fault: a null
// write from a preloaded injector, once early in the start (before the web
// engine exists) and once in the running program (after the web engine has
// installed fault handlers of its own). Each time the process must end by
// SIGSEGV, leaving exactly one record in "startup-crash.log".
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::lib {
namespace {

std::size_t crash_records_in(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(ProgramCrash, ARealFaultEndsTheProgramBySigsegvWithOneRecord) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY")) GTEST_SKIP() << "needs the X display of scripts/test-env";
  const std::string injector = std::string(BRINDLOW_BINARY_DIR) + "/tests/libbrindlow_fault_injector.so";
  ASSERT_TRUE(std::filesystem::exists(injector)) << injector;
  for (const char* after_ms : {"1000", "15000"}) {
    testing::TempDir home;
    testing::ProcessOptions options;
    options.env["HOME"] = home.path().string();
    options.env["XDG_DATA_HOME"] = std::nullopt;
    options.env["XDG_CONFIG_HOME"] = std::nullopt;
    options.env["BRINDLOW_FAULT_AFTER_MS"] = after_ms;
    options.timeout_seconds = 90;
    // No core file lands anywhere; the injector is preloaded into the program
    // only (the shell's own copy is replaced by the exec).
    auto crashed = testing::run_process(
        {"/bin/sh", "-c", "ulimit -c 0; LD_PRELOAD=\"$1\" exec \"$0\"", BRINDLOW_EXECUTABLE, injector}, options);
    EXPECT_EQ(crashed.term_signal, SIGSEGV) << "fault after " << after_ms << " ms; exit " << crashed.exit_code
                                            << "\n" << crashed.err.substr(0, 4000);
    const std::string log =
        testing::read_file(home.path() / ".local/share/com.brindlow.desktop/logs/startup-crash.log");
    EXPECT_EQ(crash_records_in(log, "[SystemTime { tv_sec: "), 1u) << "fault after " << after_ms << " ms:\n"
                                                                    << log.substr(0, 2000);
    EXPECT_EQ(crash_records_in(log, " }] fatal signal 11 (SEGV)\n"), 1u) << log.substr(0, 2000);
  }
}

}  // namespace
}  // namespace brindlow::lib
