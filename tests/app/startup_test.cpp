/*
 * Exercises the start of the program: crash records and the hook that writes them, the search for
 * the ONNX Runtime library, and the choices run() makes between evaluation modes and the shell.
 * Crashes are provoked in death-test children, which install the hook before failing; the parent
 * then reads the log they left on disk. The run() tests replace members of EntryPoints with
 * lambdas that note their calls or return fixed results, so no real shell starts. Environment
 * variables belong to the whole process, so tests that change them outside a child restore or
 * clear them.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "common/app_paths.h"
#include "common/panic.h"
#include "app/run.h"
#include "app/startup_crash.h"
#include "support/command_contract.h"
#include "support/temp_dir.h"

namespace brindlow::app {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(StartupCrashRecord, TimeStampIsSystemTimeDebugForm) {
  // The two parts must come out as separate fields: 1700000000 whole seconds, and the remaining 5
  // nanoseconds without zero padding.
  auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000) + std::chrono::nanoseconds(5));
  EXPECT_EQ(startup_crash_record(t, "panicked at src/x.cpp:10:5:\nboom"),
            "[SystemTime { tv_sec: 1700000000, tv_nsec: 5 }] panicked at src/x.cpp:10:5:\nboom\n");
  EXPECT_EQ(panic_description("src/x.cpp", 10, 5, "boom"), "panicked at src/x.cpp:10:5:\nboom");
  // With an empty message the colon and the line break go too, so the description ends at the
  // column number.
  EXPECT_EQ(panic_description("src/x.cpp", 10, 5, ""), "panicked at src/x.cpp:10:5");
}

// Death tests run the statement in a child process, so the hook, HOME and the
// terminate handler changed there never leak into the other tests.
TEST(StartupCrashHookDeathTest, PanicOnAThreadAppendsARecordThenCallsThePreviousHook) {
  TempDir dir;
  const auto log = dir / ".local/share/com.brindlow.desktop/logs/startup-crash.log";
  // A line already in the log shows that the hook appends and does not truncate.
  write_file(log, "earlier record\n");
  EXPECT_EXIT(
      {
        setenv("HOME", dir.path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        install_startup_panic_hook();
        std::thread([] { panic("first"); }).join();
      },
      ::testing::ExitedWithCode(101), "panicked at .*startup_test.cpp:[0-9]+:[0-9]+:\nfirst");
  // The child's environment and handlers died with it, but its file did not, so the parent can
  // check the record here.
  const std::string content = read_file(log);
  // rfind with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(content.rfind("earlier record\n[SystemTime { tv_sec: ", 0), 0u) << content;
  EXPECT_NE(content.find(" }] panicked at "), std::string::npos);
  // The tail is 8 characters: colon, line break, the five letters of "first", line break.
  EXPECT_EQ(content.substr(content.size() - 8), ":\nfirst\n");

  // A second crash adds a second record; the first stays.
  EXPECT_EXIT(
      {
        setenv("HOME", dir.path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        install_startup_panic_hook();
        std::thread([] { throw std::runtime_error("second"); }).join();
      },
      ::testing::ExitedWithCode(101), "second");
  // This child ended by an exception that left its thread, not by panic(), so the path through the
  // terminate handler must write a record as well.
  const std::string both = read_file(log);
  EXPECT_EQ(both.rfind(content, 0), 0u);
  // The search begins where the old content ended, so only the newly appended part can satisfy it.
  EXPECT_NE(both.find("second\n", content.size()), std::string::npos);
}

// A handler installed after ours that hands every signal on by calling the
// earlier handler as a plain function, as a web engine's fault handler does.
struct sigaction g_chained_to;

void later_chaining_handler(int signo, siginfo_t* info, void* context) {
  // The flag tells which form of handler was saved; calling the wrong one would pass the wrong
  // arguments.
  if (g_chained_to.sa_flags & SA_SIGINFO) {
    // This is an ordinary call, so the kernel applies none of the earlier handler's own flags or
    // signal mask.
    g_chained_to.sa_sigaction(signo, info, context);
  } else if (g_chained_to.sa_handler != SIG_DFL && g_chained_to.sa_handler != SIG_IGN) {
    g_chained_to.sa_handler(signo);
  }
}

// Call this after the hook is installed, because sigaction saves whatever handler stands at that
// moment. There is one saved slot for all signals, so a second call in the same process would
// overwrite the first; each case below runs in its own child and calls it once.
void install_later_chaining_handler(int signo) {
  struct sigaction action {};
  action.sa_sigaction = later_chaining_handler;
  // Without SA_RESETHAND this handler stays in place after its first entry, so a signal raised
  // again by the earlier handler would come back through here.
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, &g_chained_to);
}

void fault_with_null_write() {
  // A zero core limit keeps the deliberate crash from leaving a core file; the signal that ends
  // the process is unchanged.
  struct rlimit no_core {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // Read through a volatile pointer so the compiler cannot turn the store
  // into a trap instruction of its own (that would be SIGILL).
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// Counts matches that do not overlap: "aa" in "aaaa" is found at 0 and then at 2, giving 2. The
// part must not be empty, or the search would never move on.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Each fault must end the process by the signal with one record, however it
// reaches the handler: straight from the kernel, through a handler installed
// later that calls ours (where a reset-on-entry never applies and a re-raise
// would come back to us for ever), from two threads at once, or as a signal
// sent from outside.
TEST(StartupCrashHookDeathTest, AFatalSignalWritesOneRecordAndEndsTheProcessByThatSignal) {
  // The crash function runs in the child once the hook is installed and must not return, since a
  // death test whose statement completes has failed. Its lambdas capture nothing, which lets them
  // convert to a plain function pointer.
  struct Case {
    const char* name;
    int signo;
    void (*crash)();
  };
  const Case cases[] = {
      {"null write", SIGSEGV, [] { fault_with_null_write(); }},
      {"null write under a later handler that chains to ours", SIGSEGV,
       [] {
         install_later_chaining_handler(SIGSEGV);
         fault_with_null_write();
       }},
      {"kill from outside under a later chaining handler", SIGSEGV,
       [] {
         install_later_chaining_handler(SIGSEGV);
         struct rlimit no_core {0, 0};
         setrlimit(RLIMIT_CORE, &no_core);
         ::kill(::getpid(), SIGSEGV);
         // A sent signal has no faulting instruction to run again when the handler returns.
         // Waiting here keeps the function from returning, so only the signal can end the child.
         for (;;) pause();
       }},
      {"two threads fault at once", SIGSEGV,
       [] {
         // Detached because the main thread is about to fault too and will not join it; destroying
         // a joinable thread would call std::terminate and spoil the case.
         std::thread([] { fault_with_null_write(); }).detach();
         fault_with_null_write();
       }},
      {"bus error raised under a later chaining handler", SIGBUS,
       [] {
         install_later_chaining_handler(SIGBUS);
         struct rlimit no_core {0, 0};
         setrlimit(RLIMIT_CORE, &no_core);
         ::raise(SIGBUS);
         for (;;) pause();
       }},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case keeps the counts below from including another case's record.
    TempDir dir;
    const auto log = dir / ".local/share/com.brindlow.desktop/logs/startup-crash.log";
    // KilledBySignal demands death by the signal itself; a normal exit fails, even with a code
    // such as 139 that shells use to report SIGSEGV.
    EXPECT_EXIT(
        {
          setenv("HOME", dir.path().c_str(), 1);
          unsetenv("XDG_DATA_HOME");
          install_startup_panic_hook();
          c.crash();
        },
        ::testing::KilledBySignal(c.signo), "")
        << c.name;
    const std::string content = read_file(log);
    // sigabbrev_np leaves out the "SIG" prefix, so for SIGSEGV the record ends in "fatal signal 11
    // (SEGV)".
    const std::string record = std::string(" }] fatal signal ") + std::to_string(c.signo) + " (" +
                               sigabbrev_np(c.signo) + ")\n";
    // The first count takes in records of every kind, the second only those for this signal;
    // together they rule out an extra record from another path.
    EXPECT_EQ(count_of(content, "[SystemTime { tv_sec: "), 1u) << c.name << ":\n" << content;
    EXPECT_EQ(count_of(content, record), 1u) << c.name << ":\n" << content;
  }
}

// Without a home there is no log folder: the record is dropped rather than
// written under whatever folder the process happens to run in.
TEST(StartupCrashHook, MissingHomeSwallowsTheRecord) {
  // This test runs in the test process itself, so the environment and working folder have to be
  // put back by hand.
  TempDir dir;
  const char* old_home = std::getenv("HOME");
  const char* old_data = std::getenv("XDG_DATA_HOME");
  // Copied at once, since the pointers from getenv may not survive the changes to the environment
  // below.
  const std::string saved_home = old_home ? old_home : "";
  const std::string saved_data = old_data ? old_data : "";
  const fs::path old_cwd = fs::current_path();
  // An empty working folder makes a stray relative write visible: any entry in it at the end is
  // the failure.
  fs::current_path(dir.path());
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(AppPaths::from_environment().log_dir.empty());
  append_startup_crash_record("nowhere to go");  // must not throw or crash
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
  if (old_data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  fs::current_path(old_cwd);
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a record was written relative to the working folder";
}

TEST(OrtLibraryPath, PrefixLibThenExecutableFolder) {
  TempDir dir;
  const auto exe = dir / "prefix/bin/app";
  // The library is added beside the executable first and in prefix/lib second, so the last lookup
  // shows that lib wins when both exist.
  write_file(exe, "");
  EXPECT_EQ(find_bundled_ort_library(exe), std::nullopt);
  write_file(dir / "prefix/bin/libonnxruntime.so.1", "");
  EXPECT_EQ(find_bundled_ort_library(exe), dir / "prefix/bin/libonnxruntime.so.1");
  write_file(dir / "prefix/lib/libonnxruntime.so.1", "");
  EXPECT_EQ(find_bundled_ort_library(exe), dir / "prefix/lib/libonnxruntime.so.1");

  setenv("ORT_DYLIB_PATH", "/previous", 1);
  // Nothing is found for this executable, so the value already set must survive.
  resolve_ort_dylib_path(dir / "elsewhere/bin/app");
  EXPECT_STREQ(std::getenv("ORT_DYLIB_PATH"), "/previous");
  // A library that is found replaces the value already set.
  resolve_ort_dylib_path(exe);
  EXPECT_EQ(std::string(std::getenv("ORT_DYLIB_PATH")), (dir / "prefix/lib/libonnxruntime.so.1").string());
  unsetenv("ORT_DYLIB_PATH");
}

TEST(RunEvaluationModes, FirstSelectedModeWinsAndFailureExitsWithOne) {
  EntryPoints entry = default_entry_points();
  std::vector<std::string> calls;
  entry.run_benchmark = [&](const app::cli::CliArgs&, AsyncRuntime&) -> Result<std::string> {
    calls.push_back("benchmark");
    return std::string("/tmp/report.json");
  };
  entry.run_cloud_sanity = [&](const app::cli::CliArgs&, AsyncRuntime&) -> Result<std::string> {
    calls.push_back("sanity");
    return std::string("sane");
  };
  entry.run_probe = [&](const app::cli::CliArgs& a, AsyncRuntime&) -> Result<std::string> {
    calls.push_back("probe " + std::to_string(*a.postprocess_probe_history_id));
    return err("history entry 5 not found");
  };
  entry.build_and_run_shell = [&](const app::cli::CliArgs&, const AppPaths&) -> Result<int> {
    calls.push_back("shell");
    return 0;
  };
  entry.build_catalogue = [&] {
    calls.push_back("catalogue");
    return CommandCatalogue{};
  };
  TempDir dir;
  const AppPaths paths = AppPaths::under_root(dir.path());

  app::cli::CliArgs both;
  // With two modes selected only the benchmark may run; the list of calls at the end confirms that
  // the sanity check did not run here.
  both.postprocess_benchmark = both.postprocess_cloud_sanity = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run(both, entry, paths), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Post-process benchmark report written to /tmp/report.json\n");

  app::cli::CliArgs sanity;
  sanity.postprocess_cloud_sanity = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run(sanity, entry, paths), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "sane\n");

  app::cli::CliArgs probe;
  probe.postprocess_probe_history_id = 5;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(probe, entry, paths), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Post-process probe failed: history entry 5 not found\n");

  // Three runs left three entries, so no evaluation mode went on to build the catalogue or the
  // shell.
  EXPECT_EQ(calls, (std::vector<std::string>{"benchmark", "sanity", "probe 5"}));
  EXPECT_FALSE(std::filesystem::exists(paths.log_dir)) << "evaluation modes set up no logging";
}

}  // namespace
}  // namespace brindlow::app

namespace brindlow::app {
namespace {

TEST(RunShellBuild, AFailedBuildIsRecordedAndExitsNonZeroAndTheLoopCodeIsKept) {
  TempDir dir;
  const AppPaths paths = AppPaths::under_root(dir.path());
  EntryPoints entry = default_entry_points();
  // The session bus's name is not this test's to claim.
  entry.hand_to_running_instance = nullptr;
  entry.build_and_run_shell = [](const app::cli::CliArgs&, const AppPaths&) -> Result<int> {
    return err("failed to initialize GTK: cannot open display (DISPLAY is not set)");
  };
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const std::string saved = old_data ? old_data : "";
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  // The crash record goes to the folder named by the environment, not to the paths handed to
  // run(), which is why XDG_DATA_HOME is redirected around this call.
  EXPECT_EQ(run(app::cli::CliArgs{}, entry, paths), 1);
  if (old_data) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  const std::string crashes = testing::read_file(dir.path() / "com.brindlow.desktop/logs/startup-crash.log");
  EXPECT_NE(crashes.find("] Error while building Brindlow application: failed to initialize GTK: cannot open "
                         "display (DISPLAY is not set)\n"),
            std::string::npos)
      << crashes;

  // A shell that did run has its exit code passed through unchanged, here 7.
  entry.build_and_run_shell = [](const app::cli::CliArgs&, const AppPaths&) -> Result<int> { return 7; };
  EXPECT_EQ(run(app::cli::CliArgs{}, entry, paths), 7);
}

TEST(RunShellBuild, TheCatalogueIsBuiltOnceBeforeTheShell) {
  TempDir dir;
  const AppPaths paths = AppPaths::under_root(dir.path());
  EntryPoints entry = default_entry_points();
  entry.hand_to_running_instance = nullptr;
  std::vector<std::string> calls;
  // The real builder is copied out before the member is replaced; calling it through the member
  // inside the lambda would recurse without end.
  auto real = entry.build_catalogue;
  entry.build_catalogue = [&] {
    CommandCatalogue catalogue = real();
    calls.push_back("catalogue of " + std::to_string(catalogue.commands.size()));
    return catalogue;
  };
  entry.build_and_run_shell = [&](const app::cli::CliArgs&, const AppPaths&) -> Result<int> {
    calls.push_back("shell");
    return 0;
  };
  EXPECT_EQ(run(app::cli::CliArgs{}, entry, paths), 0);
  // The expected size comes from the command contract, so the whole list also proves that the
  // catalogue was complete, built once, and built before the shell.
  const std::string built = "catalogue of " + std::to_string(testing::command_contract().rows.size());
  EXPECT_EQ(calls, (std::vector<std::string>{built, "shell"}));
}

}  // namespace
}  // namespace brindlow::app
