// The built program on the test display, crashed by a real fault: a null
// write from a preloaded injector, once early in the start (before the web
// engine exists) and once in the running program (after the web engine has
// installed fault handlers of its own). Each time the process must end by
// SIGSEGV, leaving exactly one record in "startup-crash.log". A fault
// during a recording that muted the output must not leave it muted, nor
// must a stack overflow, whose handler has only its own stack to run on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "os/secret_store.h"
#include "security/secret_store.h"
#include "security/settings_digest.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/pulse_module.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::app {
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
    // Where it happened: the thread that wrote through the null pointer,
    // and its frames, down through the function of the injector's that
    // faulted.
    EXPECT_NE(log.find("\"fault-injector\", address 0x0, instruction 0x"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("libbrindlow_fault_injector.so("), std::string::npos) << log.substr(0, 4000);
  }
}


// `kind`: "" for a null write on a thread of the injector's, "overflow" for
// a stack overflow on the main thread, which leaves the fault handler no
// stack but its own, "abort" and "trap" for those signals on the injector's
// thread; `signo` the signal the program must end by. With `page_loaded`
// the window is shown and the fault waits for its page, by when the web
// engine has installed fault handlers of its own.
void fault_during_a_muted_recording(const std::string& kind, int signo = SIGSEGV, bool page_loaded = false) {
  using namespace std::chrono_literals;
  namespace fs = std::filesystem;
  const std::string injector = std::string(BRINDLOW_BINARY_DIR) + "/tests/libbrindlow_fault_injector.so";
  ASSERT_TRUE(fs::exists(injector)) << injector;
  testing::OutputUnmutedAtEnd unmuted_at_end;
  ASSERT_EQ(testing::default_output_muted(), "no");

  // A saved settings record that mutes the output while recording, with its
  // digest in the keyring as the store keeps it.
  testing::TempDir dir;
  const AppPaths paths = AppPaths::under_root(dir.path());
  auto secure = std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE),
                                                        Clock::real());
  struct DigestRemoved {
    std::shared_ptr<security::SecureStore> secure;
    ~DigestRemoved() {
      (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT);
      (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
    }
  } digest_removed{secure};
  settings::AppSettings chosen = settings::get_default_settings();
  chosen.mute_while_recording = true;
  const nlohmann::json value = json::to_value(chosen);
  fs::create_directories(paths.data_dir);
  fs::create_directories(paths.home_dir);
  testing::write_file(paths.data_dir / settings::SETTINGS_STORE_FILE,
                      json::pretty_text(nlohmann::json{{settings::SETTINGS_STORE_KEY, value}}) + "\n");
  auto digest = security::settings_payload_digest(value);
  ASSERT_TRUE(digest.is_ok()) << digest.error();
  ASSERT_TRUE(secure->set_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT, *digest).is_ok());
  (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);

  const fs::path fault_now = dir / "fault-now";
  const fs::path log = paths.log_dir / "brindlow.log";
  auto log_has = [&](const std::string& line) { return testing::read_file(log).find(line) != std::string::npos; };
  const std::map<std::string, std::optional<std::string>> env{
      {"HOME", paths.home_dir.string()},
      {"XDG_DATA_HOME", (dir.path() / "data").string()},
      {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
      {"BRINDLOW_FAULT_WHEN_FILE", fault_now.string()},
      {"BRINDLOW_FAULT_KIND", kind},
  };
  testing::BackgroundProgram program(
      {"/bin/sh", "-c",
       std::string("ulimit -c 0; LD_PRELOAD=\"$1\" exec \"$0\" ") + (page_loaded ? "" : "--start-hidden ") + "--debug",
       BRINDLOW_EXECUTABLE, injector},
      env, dir / "program.out");
  auto diagnostics = [&] {
    return "\n--- program output ---\n" + testing::read_file(dir / "program.out") + "\n--- log ---\n" +
           testing::read_file(log);
  };
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Signal handlers registered (SIGUSR1, SIGUSR2)"); }, 60s))
      << diagnostics();
  if (page_loaded) {
    ASSERT_TRUE(testing::wait_for([&] { return log_has("Main webview page load Finished"); }, 60s)) << diagnostics();
  }
  ::kill(program.pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Mute applied"); }, 30s)) << diagnostics();
  ASSERT_EQ(testing::default_output_muted(), "yes") << "the recording did not mute the output" << diagnostics();

  testing::write_file(fault_now, "");
  auto status = program.stop(0, std::chrono::milliseconds(30000));
  ASSERT_TRUE(status.has_value()) << "the program did not end after the fault" << diagnostics();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signo) << "status " << *status << diagnostics();
  EXPECT_EQ(testing::default_output_muted(), "no") << "the crash left the output muted" << diagnostics();
  const std::string crash_log = testing::read_file(paths.log_dir / "startup-crash.log");
  EXPECT_EQ(crash_records_in(crash_log, "[SystemTime { tv_sec: "), 1u) << crash_log;
  EXPECT_EQ(crash_records_in(crash_log, " }] fatal signal " + std::to_string(signo) + " (" + sigabbrev_np(signo) + ")\n"),
            1u)
      << crash_log;
  // The next start's repair stays in place behind it.
  EXPECT_NE(testing::read_file(paths.data_dir / "output_mute_state.json").find("muted_output"), std::string::npos);
}

bool needs_desktop() {
  return !std::getenv("BRINDLOW_TEST_DISPLAY") || !std::getenv("BRINDLOW_TEST_PULSE") ||
         !std::getenv("BRINDLOW_TEST_KEYRING");
}

TEST(ProgramCrash, AFaultDuringAMutedRecordingUnmutesTheOutputOnTheWayOut) {
  if (needs_desktop()) GTEST_SKIP() << "needs the display, sound server and Secret Service of scripts/test-env";
  fault_during_a_muted_recording("");
}

TEST(ProgramCrash, AStackOverflowDuringAMutedRecordingLeavesItsRecordAndUnmutes) {
  if (needs_desktop()) GTEST_SKIP() << "needs the display, sound server and Secret Service of scripts/test-env";
  fault_during_a_muted_recording("overflow");
}

// Once the page has loaded, the web engine's own fault handlers stand over
// the program's; each of these must still leave its record and the output
// unmuted.
TEST(ProgramCrash, FatalSignalsAfterThePageLoadedLeaveTheirRecordAndUnmute) {
  if (needs_desktop()) GTEST_SKIP() << "needs the display, sound server and Secret Service of scripts/test-env";
  const std::pair<const char*, int> cases[] = {{"overflow", SIGSEGV}, {"", SIGSEGV}, {"abort", SIGABRT}, {"trap", SIGTRAP}};
  for (const auto& [kind, signo] : cases) {
    SCOPED_TRACE(std::string("fault kind '") + kind + "'");
    fault_during_a_muted_recording(kind, signo, true);
  }
}

}  // namespace
}  // namespace brindlow::app
