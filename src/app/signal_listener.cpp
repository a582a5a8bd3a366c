#include "app/signal_listener.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/log.h"
#include "common/panic.h"
#include "shell/gtk/gtk_shell.h"
#include "common/os_error.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib::signal_handle");

// A signal handler can reach nothing but a global; the write end is the
// only thing it touches.
std::atomic<int> SIGNAL_PIPE_WRITE{-1};
std::atomic<bool> LISTENER_STARTED{false};

extern "C" void on_user_signal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  int fd = SIGNAL_PIPE_WRITE.load();
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

std::string system_error(const char* what) { return std::string(what) + ": " + os_error_message(errno); }

const char* signal_name(int number) {
  if (number == SIGUSR1) return "SIGUSR1";
  if (number == SIGUSR2) return "SIGUSR2";
  return "signal";
}

sigset_t dictation_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  sigaddset(&set, SIGUSR2);
  return set;
}

}  // namespace

int jsc_gc_signal() { return SIGRTMIN + 6; }

namespace {

std::atomic<int> SIGNAL_PIPE_READ{-1};
// -1 not asked (the user's environment names the signal), 0 refused, 1 moved;
// told once the log exists.
std::atomic<int> COLLECTOR_MOVED{-1};

// The pipe and the handlers, once per process. Called from `main` before
// any thread of ours exists and again by the listener's start, both on the
// main thread.
Result<void> install_signal_pipe() {
  if (SIGNAL_PIPE_READ.load() >= 0) return ok();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return err(system_error("failed to create signal pipe"));
  // A full pipe must never block the handler; a dropped toggle is harmless.
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  SIGNAL_PIPE_WRITE = fds[1];

  struct sigaction action {};
  action.sa_handler = on_user_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction previous1 {};
  if (::sigaction(SIGUSR1, &action, &previous1) != 0 || ::sigaction(SIGUSR2, &action, nullptr) != 0) {
    std::string message = system_error("failed to install signal handler");
    ::sigaction(SIGUSR1, &previous1, nullptr);
    SIGNAL_PIPE_WRITE = -1;
    ::close(fds[0]);
    ::close(fds[1]);
    return err(message);
  }
  SIGNAL_PIPE_READ = fds[0];
  return ok();
}

}  // namespace

void prepare_process_signals() {
  // Only this process's engine shares a process with the listener, so only
  // it is moved, and told directly: the environment variable would reach
  // the web processes too, whose engines read every JSC_ variable as an
  // option and print an error for this one at each start. A value the user
  // set is left to the engine, which reads it itself; an empty one names no
  // signal.
  const char* chosen = std::getenv(JSC_GC_SIGNAL_ENV);
  if (!chosen || !*chosen) {
    ::unsetenv(JSC_GC_SIGNAL_ENV);
    COLLECTOR_MOVED = shell::gtk::set_engine_collector_signal(jsc_gc_signal()) ? 1 : 0;
  }
  hold_dictation_signals();
}

void hold_dictation_signals() {
  const sigset_t blocked = dictation_signals();
  ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  // A thread that runs with an open mask all the same (one a library
  // started before this ran) hands a signal to the pipe, where it waits for
  // the listener like a blocked one. Should this fail, the listener's start
  // tries again and reports it.
  (void)install_signal_pipe();
}

Result<void> start_signal_listener(SignalHook hook) {
  if (LISTENER_STARTED.exchange(true)) return err("signal listener already running");
  if (auto installed = install_signal_pipe(); installed.is_err()) {
    LISTENER_STARTED = false;
    return installed;
  }
  LOG.debug("Signal handlers registered (SIGUSR1, SIGUSR2)");
  if (COLLECTOR_MOVED == 0) {
    LOG.warn("The web engine had chosen its collector's signal before start-up could move it off SIGUSR1; "
             "collections may reach the listener as dictation toggles");
  }
  try {
    std::thread([read_fd = SIGNAL_PIPE_READ.load(), hook = std::move(hook)] {
      // Every thread of ours keeps the two blocked (the mask start-up set
      // before it started any), so they are delivered here, where the
      // handler only writes the pipe.
      const sigset_t wanted = dictation_signals();
      ::pthread_sigmask(SIG_UNBLOCK, &wanted, nullptr);
      for (;;) {
        unsigned char byte = 0;
        ssize_t got = ::read(read_fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        const int number = byte;
        LOG.info("Received {} ({})", signal_name(number), number);
        if (hook) hook(number);
      }
    }).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
  return ok();
}

}  // namespace brindlow::app
