#include "llm/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "common/child_signals.h"
#include "common/os_error.h"

extern char** environ;

namespace brindlow::llm {

namespace {

ExitStatus status_of(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
  }
  return status;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string ExitStatus::text() const {
  if (code) return "exit status: " + std::to_string(*code);
  const char* name = ::sigabbrev_np(signal);
  return "signal: " + std::to_string(signal) + (name ? " (SIG" + std::string(name) + ")" : std::string());
}


Result<SpawnedChild> spawn_child(const std::string& program, const std::vector<std::string>& args,
                                 const SpawnOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  auto cleanup = [&] {
    for (int* fd : {&out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]}) close_fd(*fd);
  };
  // O_CLOEXEC keeps our ends out of the child (and out of any other child
  // spawned meanwhile on another thread); dup2 clears the flag on the copy.
  if (options.out == ChildStdio::Pipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    int code = errno;
    cleanup();
    return err(os_error_text(code));
  }
  if (options.err == ChildStdio::Pipe && ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    int code = errno;
    cleanup();
    return err(os_error_text(code));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  auto route = [&](ChildStdio mode, int target, int pipe_write_end, int open_flags) {
    switch (mode) {
      case ChildStdio::Null:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", open_flags, 0);
        break;
      case ChildStdio::Pipe:
        posix_spawn_file_actions_adddup2(&actions, pipe_write_end, target);
        break;
      case ChildStdio::Inherit:
        break;
    }
  };
  route(options.in, STDIN_FILENO, -1, O_RDONLY);
  route(options.out, STDOUT_FILENO, out_pipe[1], O_WRONLY);
  route(options.err, STDERR_FILENO, err_pipe[1], O_WRONLY);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // A group of its own: a stop or the quit ends the child and anything it
  // started, even a grandchild that still holds its output.
  const UnblockedSpawnAttributes attributes(ProcessGroup::Own);
  const int spawned = options.search_path
                          ? ::posix_spawnp(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ)
                          : ::posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  if (spawned != 0) {
    cleanup();
    return err(os_error_text(spawned));
  }
  SpawnedChild result;
  result.child.pid = pid;
  result.out_fd = out_pipe[0];
  result.err_fd = err_pipe[0];
  return result;
}

Result<std::optional<ExitStatus>> try_wait(ChildProcess& child) {
  if (child.exit) return child.exit;
  int raw = 0;
  const pid_t got = ::waitpid(child.pid, &raw, WNOHANG);
  if (got < 0) return err(os_error_text(errno));
  if (got == 0) return std::optional<ExitStatus>();
  child.exit = status_of(raw);
  return child.exit;
}

Result<ExitStatus> wait_for(ChildProcess& child) {
  if (child.exit) return *child.exit;
  int raw = 0;
  for (;;) {
    const pid_t got = ::waitpid(child.pid, &raw, 0);
    if (got >= 0) break;
    if (errno != EINTR) return err(os_error_text(errno));
  }
  child.exit = status_of(raw);
  return *child.exit;
}

void kill_process_group(const ChildProcess& child) {
  if (child.pid > 0) (void)::kill(-child.pid, SIGKILL);
}

void kill_and_reap(ChildProcess& child) {
  if (child.exit || child.pid <= 0) return;
  kill_process_group(child);
  // The child itself, should it have left its group.
  (void)::kill(child.pid, SIGKILL);
  (void)wait_for(child);
}

}  // namespace brindlow::llm
