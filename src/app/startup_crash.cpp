#include "app/startup_crash.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <ucontext.h>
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
#include "process/fatal_signal_stack.h"
#include "common/panic.h"
#include "common/private_folders.h"
#include "common/write_all.h"
#include "os/crash_cleanup.h"

namespace brindlow::app {
namespace fs = std::filesystem;

namespace {

// Resolved when the hook is installed, because a signal handler may not
// allocate to find it again.
char g_signal_record_path[4096];
// The executable's own path, which the loader's list leaves unnamed.
char g_executable_path[4096];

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

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// How long the way out waits for the clean-up program: with the frames
// after it, less than the five seconds a second faulting thread gives the
// first.
constexpr int CRASH_CLEANUP_LIMIT_MS = 1500;

// The first fatal signal of the process, 0 before. Whoever claims it writes
// the record; every later entry (another thread's fault, a handler installed
// after ours calling us again, our own re-raise) only ends the process.
std::atomic<int> g_fatal_signal{0};
// The thread that claimed it.
std::atomic<long> g_recording_thread{0};

void fatal_signal_handler(int signo, siginfo_t* info, void* context);

long current_thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

// The actions in place before ours, to chain to.
struct sigaction g_previous_actions[NSIG];

// The actions a library installed over ours after the start (the web
// engine's, which it uses for faults it provokes and mends itself), given
// the fault first once ours is back in front; and the fault last handed to
// one, so that one it did not mend, faulting again at once, is recorded
// rather than handed over for ever.
struct sigaction g_later_actions[NSIG];
// The thread inside such a handler now, and the fault last handed over
// (thread, address, when).
std::atomic<long> g_handing_thread{0};
std::atomic<long> g_handed_thread{0};
std::atomic<unsigned long long> g_handed_address{0};
std::atomic<long long> g_handed_at_ns{0};

// A mended fault that comes back at once from the same thread and address
// was not mended: the handler returned to let it happen again.
constexpr long long REPEATED_FAULT_NS = 10'000'000;

long long monotonic_ns() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == fatal_signal_handler;
}

bool has_handler(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && action.sa_handler != nullptr;
}

void call_action(const struct sigaction& action, int signo, siginfo_t* info, void* context) {
  if (action.sa_flags & SA_SIGINFO) {
    if (action.sa_sigaction) action.sa_sigaction(signo, info, context);
  } else if (has_handler(action)) {
    action.sa_handler(signo);
  }
}

// A fault at the faulting thread's own stack pointer is its stack running
// out: no library mends that, and its handler (installed without a stack of
// its own) could not run anyway.
bool is_stack_overflow(const siginfo_t* info, const void* context) {
#if defined(__x86_64__)
  if (!info || !context) return false;
  const auto sp = static_cast<unsigned long long>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
  const auto address = reinterpret_cast<unsigned long long>(info->si_addr);
  constexpr unsigned long long NEAR = 64 * 1024;
  return address + NEAR >= sp && address <= sp + NEAR;
#else
  (void)info;
  (void)context;
  return false;
#endif
}

// True when the fault was given to the later library's handler and that
// returned: the library mended it, and the program goes on. A handler that
// finds the fault is not its own calls the action it replaced (ours), which
// then records it.
bool handed_to_later_handler(int signo, siginfo_t* info, void* context) {
  if (signo != SIGSEGV && signo != SIGBUS) return false;
  const struct sigaction& later = g_later_actions[signo];
  if (!has_handler(later) || is_stack_overflow(info, context)) return false;
  const long thread = current_thread_id();
  // Called back by that handler: the fault is not the library's.
  if (g_handing_thread.load() == thread) return false;
  const auto address = info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ULL;
  const long long now = monotonic_ns();
  if (g_handed_thread.load() == thread && g_handed_address.load() == address &&
      now - g_handed_at_ns.load() < REPEATED_FAULT_NS) {
    return false;
  }
  g_handed_thread.store(thread);
  g_handed_address.store(address);
  g_handed_at_ns.store(now);
  g_handing_thread.store(thread);
  call_action(later, signo, info, context);
  g_handing_thread.store(0);
  return true;
}

// Async-signal-safe hexadecimal, "0x" and at least one digit.
std::size_t format_hex(unsigned long long value, char* out) {
  char tmp[16];
  std::size_t n = 0;
  do {
    tmp[n++] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value > 0);
  out[0] = '0';
  out[1] = 'x';
  for (std::size_t i = 0; i < n; ++i) out[2 + i] = tmp[n - 1 - i];
  return n + 2;
}

int open_signal_record() {
  if (g_signal_record_path[0] == '\0') return -1;
  return ::open(g_signal_record_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}


// The record's first line, then where the fault happened: a fault seen once
// in many runs can only be found from what its record says.
void write_signal_record(int signo, const siginfo_t* info, const void* context) {
  int fd = open_signal_record();
  if (fd < 0) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  char buf[512];
  std::size_t n = 0;
  auto put = [&](const char* s) {
    std::size_t len = std::strlen(s);
    if (len > sizeof buf - n) len = sizeof buf - n;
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
  char thread_name[17] = {};
  (void)::prctl(PR_GET_NAME, thread_name, 0, 0, 0);
  put("  thread ");
  n += format_u64(static_cast<unsigned long long>(current_thread_id()), buf + n);
  put(" \"");
  put(thread_name);
  put("\"");
  if (info) {
    put(", address ");
    n += format_hex(reinterpret_cast<unsigned long long>(info->si_addr), buf + n);
  }
#if defined(__x86_64__)
  if (context) {
    put(", instruction ");
    const auto* machine = static_cast<const ucontext_t*>(context);
    n += format_hex(static_cast<unsigned long long>(machine->uc_mcontext.gregs[REG_RIP]), buf + n);
  }
#endif
  put("\n");
  write_all(fd, std::string_view(buf, n));
  ::close(fd);
}

// How long the way out waits for the faulting thread's frames: a copy that
// sleeps (on a lock the fault interrupted) is given up after the first
// figure; one that is only waiting for a processor, as on a loaded machine,
// is waited for up to the second, since the time it needs is not its own.
constexpr int BACKTRACE_LIMIT_MS = 500;
constexpr int BACKTRACE_RUNNABLE_LIMIT_MS = 2500;

// Whether the process is running or waiting for a processor (or on the
// disk), read from its status line with async-signal-safe calls only.
bool is_making_progress(pid_t pid) {
  char path[40] = "/proc/";
  std::size_t n = 6;
  n += format_u64(static_cast<unsigned long long>(pid), path + n);
  std::memcpy(path + n, "/stat", 6);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  const ssize_t got = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (got <= 0) return false;
  buf[got] = '\0';
  // "pid (name) S ...": the name may hold anything, so the state is the
  // field after its last ')'.
  const char* close_paren = std::strrchr(buf, ')');
  if (!close_paren || close_paren[1] != ' ') return false;
  const char state = close_paren[2];
  return state == 'R' || state == 'D';
}

// Each frame as "object(+offset) [address]", the object found through the
// loader's lock-free lookup. Naming symbols (backtrace_symbols_fd) takes the
// loader's lock, which a thread loading a library holds for as long as the
// load takes: a fault early in the start, while libraries load, lost all
// its frames that way.
void write_frames(int fd, void* const* frames, int count) {
  for (int i = 0; i < count; ++i) {
    char buf[sizeof g_executable_path + 64];
    std::size_t n = 0;
    const auto put = [&](const char* text) {
      const std::size_t len = std::strlen(text);
      if (n + len < sizeof buf) {
        std::memcpy(buf + n, text, len);
        n += len;
      }
    };
    const auto address = reinterpret_cast<unsigned long long>(frames[i]);
    struct dl_find_object found {};
    if (::_dl_find_object(frames[i], &found) == 0 && found.dlfo_link_map) {
      const char* name = found.dlfo_link_map->l_name;
      put(name && *name ? name : g_executable_path);
      put("(+");
      n += format_hex(address - found.dlfo_link_map->l_addr, buf + n);
      put(") ");
    }
    put("[");
    n += format_hex(address, buf + n);
    put("]\n");
    write_all(fd, std::string_view(buf, n));
  }
}

// The faulting thread's frames, appended to the record. The unwinder is not
// async-signal-safe (it takes the loader's lock, which the fault may have
// interrupted), so it runs in a forked copy of this thread, which the
// process waits for only so long and then kills: the process itself never
// waits on a lock. Its library was loaded when the hook was installed.
void append_backtrace() {
  const pid_t child = ::_Fork();
  if (child == 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signo : FATAL_SIGNALS) ::sigaction(signo, &fallback, nullptr);
    int fd = open_signal_record();
    if (fd >= 0) {
      void* frames[48];
      const int count = ::backtrace(frames, 48);
      write_frames(fd, frames, count);
      ::close(fd);
    }
    ::_exit(0);
  }
  if (child < 0) return;
  const struct timespec step {0, 5'000'000};
  int asleep_ms = 0;
  for (int waited = 0; waited < BACKTRACE_RUNNABLE_LIMIT_MS && asleep_ms < BACKTRACE_LIMIT_MS; waited += 5) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    if (!is_making_progress(child)) asleep_ms += 5;
    ::nanosleep(&step, nullptr);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  (void)::waitpid(child, &status, 0);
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

void fatal_signal_handler(int signo, siginfo_t* info, void* context) {
  if (g_fatal_signal.load() == 0 && handed_to_later_handler(signo, info, context)) return;
  int expected = 0;
  if (!g_fatal_signal.compare_exchange_strong(expected, signo)) {
    // Another thread faulting while the first writes the record waits for
    // that thread to end the process (for five seconds at most), so the one
    // record is never lost to the race; a re-entry on the recording thread
    // itself ends at once.
    if (g_recording_thread.load() != current_thread_id()) {
      const struct timespec step {0, 10'000'000};
      for (int i = 0; i < 500; ++i) ::nanosleep(&step, nullptr);
    }
    end_by_default_action(signo);
  }
  g_recording_thread.store(current_thread_id());
  const int saved_errno = errno;
  write_signal_record(signo, info, context);
  // What a clean exit would have undone (the output muted for a recording)
  // is undone now, before any other handler can end the process; within the
  // five seconds another faulting thread waits for us (the frames after it).
  os::run_crash_cleanup(CRASH_CLEANUP_LIMIT_MS);
  append_backtrace();
  errno = saved_errno;
  // A handler that was there before ours gets its turn, once.
  call_action(g_previous_actions[signo], signo, info, context);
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
  const ssize_t exe = ::readlink("/proc/self/exe", g_executable_path, sizeof g_executable_path - 1);
  g_executable_path[exe > 0 ? exe : 0] = '\0';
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
  (void)process::ensure_fatal_signal_stack();
  // The first call loads the unwinder's library, which a fault handler
  // could not do.
  void* warm[1];
  (void)::backtrace(warm, 1);
  struct sigaction action {};
  action.sa_sigaction = fatal_signal_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : FATAL_SIGNALS) {
    struct sigaction previous {};
    if (::sigaction(signo, &action, &previous) == 0 && !is_ours(previous)) {
      g_previous_actions[signo] = previous;
    }
  }
}

void reassert_fatal_signal_handlers() {
  if (g_signal_record_path[0] == '\0') return;  // the hook was never installed
  (void)process::ensure_fatal_signal_stack();
  struct sigaction action {};
  action.sa_sigaction = fatal_signal_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : FATAL_SIGNALS) {
    struct sigaction current {};
    if (::sigaction(signo, nullptr, &current) != 0 || is_ours(current)) continue;
    // Kept before ours goes back, so that no fault finds ours in place
    // without the handler it must give the library's faults to.
    g_later_actions[signo] = current;
    (void)::sigaction(signo, &action, nullptr);
  }
}

}  // namespace brindlow::app
