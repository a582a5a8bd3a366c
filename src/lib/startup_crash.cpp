#include "lib/startup_crash.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "common/app_paths.h"
#include "common/fatal_signal_stack.h"
#include "common/panic.h"
#include "common/private_folders.h"
#include "common/write_all.h"
#include "os/crash_cleanup.h"

namespace brindlow::lib {
namespace fs = std::filesystem;

namespace {

// Resolved when the hook is installed, because a signal handler may not
// allocate to find it again.
char g_signal_record_path[4096];

// Async-signal-safe decimal.
std::size_t format_u64(unsigned long long value, char* out) {
  char tmp[24];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// How long the way out waits for the clean-up program: less than the two
// seconds a second faulting thread gives the first.
constexpr int CRASH_CLEANUP_LIMIT_MS = 1500;

// The first fatal signal of the process, 0 before. Whoever claims it writes
// the record; every later entry (another thread's fault, a handler installed
// after ours calling us again, our own re-raise) only ends the process.
std::atomic<int> g_fatal_signal{0};
// The thread that claimed it.
std::atomic<long> g_recording_thread{0};

// The actions in place before ours, to chain to.
struct sigaction g_previous_actions[NSIG];

void write_signal_record(int signo) {
  if (g_signal_record_path[0] == '\0') return;
  int fd = ::open(g_signal_record_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  char buf[256];
  std::size_t n = 0;
  auto put = [&](const char* s) {
    std::size_t len = std::strlen(s);
    std::memcpy(buf + n, s, len);
    n += len;
  };
  put("[SystemTime { tv_sec: ");
  n += format_u64(static_cast<unsigned long long>(ts.tv_sec), buf + n);
  put(", tv_nsec: ");
  n += format_u64(static_cast<unsigned long long>(ts.tv_nsec), buf + n);
  put(" }] fatal signal ");
  n += format_u64(static_cast<unsigned long long>(signo), buf + n);
  put(" (");
  const char* name = sigabbrev_np(signo);
  put(name ? name : "?");
  put(")\n");
  write_all(fd, std::string_view(buf, n));
  ::close(fd);
}

// The default action, whoever called us: a handler installed after ours may
// call us as a plain function, so the kernel's reset-on-entry never happened
// and the signal may be blocked in this thread. Setting the default and
// unblocking before the re-raise makes it final.
[[noreturn]] void end_by_default_action(int signo) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signo);
  // Not reached for these signals; the process must not run on regardless.
  ::_exit(128 + signo);
}

long current_thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

void fatal_signal_handler(int signo, siginfo_t* info, void* context) {
  int expected = 0;
  if (!g_fatal_signal.compare_exchange_strong(expected, signo)) {
    // Another thread faulting while the first writes the record waits for
    // that thread to end the process (for two seconds at most), so the one
    // record is never lost to the race; a re-entry on the recording thread
    // itself ends at once.
    if (g_recording_thread.load() != current_thread_id()) {
      const struct timespec step {0, 10'000'000};
      for (int i = 0; i < 200; ++i) ::nanosleep(&step, nullptr);
    }
    end_by_default_action(signo);
  }
  g_recording_thread.store(current_thread_id());
  write_signal_record(signo);
  // What a clean exit would have undone (the output muted for a recording)
  // is undone now, before any other handler can end the process; within the
  // two seconds another faulting thread waits for us.
  os::run_crash_cleanup(CRASH_CLEANUP_LIMIT_MS);
  // A handler that was there before ours gets its turn, once.
  const struct sigaction& previous = g_previous_actions[signo];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(signo, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
    previous.sa_handler(signo);
  }
  end_by_default_action(signo);
}

[[noreturn]] void on_terminate() {
  if (std::current_exception()) {
    report_panic(describe_current_exception());
  } else {
    report_panic("panicked at unknown location:\nterminate called without an active exception");
  }
  os::run_crash_cleanup(CRASH_CLEANUP_LIMIT_MS);
  std::_Exit(101);
}

}  // namespace

std::string startup_crash_record(std::chrono::system_clock::time_point now, const std::string& message) {
  auto since_epoch = now.time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return "[SystemTime { tv_sec: " + std::to_string(seconds.count()) + ", tv_nsec: " + std::to_string(nanos.count()) +
         " }] " + message + "\n";
}

void append_startup_crash_record(const std::string& message) {
  try {
    AppPaths paths = AppPaths::from_environment();
    if (paths.log_dir.empty()) return;
    (void)create_private_folder(paths.log_dir);  // a failure still lets the open try
    fs::path file = paths.log_dir / STARTUP_CRASH_LOG;
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string record = startup_crash_record(std::chrono::system_clock::now(), message);
    write_all(fd, record);
    ::close(fd);
  } catch (...) {
    // Nothing may escape from here: the process is already failing.
  }
}

void install_startup_panic_hook() {
  PanicHook previous = set_panic_hook(nullptr);
  set_panic_hook([previous](const std::string& description) {
    append_startup_crash_record(description);
    if (previous) previous(description);
  });
  std::set_terminate(on_terminate);

  g_signal_record_path[0] = '\0';
  AppPaths paths = AppPaths::from_environment();
  if (!paths.log_dir.empty()) {
    (void)create_private_folder(paths.log_dir);
    std::string path = (paths.log_dir / STARTUP_CRASH_LOG).string();
    if (path.size() < sizeof g_signal_record_path) {
      std::memcpy(g_signal_record_path, path.c_str(), path.size() + 1);
    }
  }
  // A stack overflow leaves the faulting thread no stack to run the
  // handler on: without one of its own the record and the clean-up are lost.
  (void)ensure_fatal_signal_stack();
  struct sigaction action {};
  action.sa_sigaction = fatal_signal_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : FATAL_SIGNALS) {
    struct sigaction previous {};
    if (::sigaction(signo, &action, &previous) == 0 && previous.sa_sigaction != fatal_signal_handler) {
      g_previous_actions[signo] = previous;
    }
  }
}

}  // namespace brindlow::lib
