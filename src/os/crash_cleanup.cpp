/*
 * Copies an argument list into static storage while the process is healthy, so that a fault
 * handler can later fork and exec it without building anything. Arming and disarming run under
 * g_arming; the handler takes no lock and learns what is ready only from g_published, which holds
 * the index of a filled slot or -1. Arming fills a slot first and publishes its index last.
 */
#include "os/crash_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace brindlow::os {

namespace {

constexpr std::size_t MAX_TEXT = 4096;
constexpr std::size_t MAX_ARGS = 32;  // the last one stays null

struct Prepared {
  char text[MAX_TEXT];
  char* argv[MAX_ARGS];
};

// Two slots: arming fills the one not published, so a fault handler reading
// the published one never sees it half written.
Prepared g_slots[2];
std::atomic<int> g_published{-1};
std::mutex g_arming;
int g_last_filled = -1;  // under g_arming
static_assert(std::atomic<int>::is_always_lock_free, "the fault handler needs a lock-free flag");

}  // namespace

bool arm_crash_cleanup(const std::vector<std::string>& argv) {
  std::lock_guard lock(g_arming);
  std::size_t total = 0;
  for (const auto& arg : argv) total += arg.size() + 1;
  if (argv.empty() || argv.size() >= MAX_ARGS || total > MAX_TEXT || argv[0].empty() || argv[0][0] != '/') {
    g_published.store(-1);
    return false;
  }
  for (const auto& arg : argv) {
    // execve reads C strings, so an embedded null would cut the argument short.
    if (arg.find('\0') != std::string::npos) {
      g_published.store(-1);
      return false;
    }
  }
  // The first arming takes slot 0, the next slot 1, then 0 again; a disarm in between does not
  // change the turn.
  const int slot = g_last_filled == 0 ? 1 : 0;
  g_last_filled = slot;
  Prepared& p = g_slots[slot];
  std::size_t at = 0;
  std::size_t i = 0;
  for (const auto& arg : argv) {
    std::memcpy(p.text + at, arg.c_str(), arg.size() + 1);
    p.argv[i++] = p.text + at;
    at += arg.size() + 1;
  }
  for (; i < MAX_ARGS; ++i) p.argv[i] = nullptr;
  g_published.store(slot);
  return true;
}

void disarm_crash_cleanup() {
  std::lock_guard lock(g_arming);
  g_published.store(-1);
}

bool crash_cleanup_armed() { return g_published.load() >= 0; }

void run_crash_cleanup(int limit_ms) {
  const int slot = g_published.exchange(-1);
  if (slot < 0) return;
  char* const* argv = g_slots[slot].argv;
  const int saved_errno = errno;
  // _Fork skips the pthread_atfork handlers that fork would run, which need not be
  // async-signal-safe.
  const pid_t child = ::_Fork();
  if (child == 0) {
    // The signal mask survives execve, so the program would otherwise start with the handler's.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    ::execve(argv[0], argv, environ);
    ::_exit(127);
  }
  if (child > 0) {
    const struct timespec step {0, 5'000'000};
    for (int waited = 0; waited < limit_ms; waited += 5) {
      int status = 0;
      const pid_t ended = ::waitpid(child, &status, WNOHANG);
      // Stops once the child is reaped or cannot be waited for (ECHILD); EINTR only means another
      // try.
      if (ended == child || (ended < 0 && errno != EINTR)) break;
      ::nanosleep(&step, nullptr);
    }
  }
  errno = saved_errno;
}

}  // namespace brindlow::os
