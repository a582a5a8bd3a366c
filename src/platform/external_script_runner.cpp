#include "platform/external_script_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace brindlow::platform {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string errno_text(int e) { return std::strerror(e); }

void append_capped(std::string& sink, bool& truncated, const char* data, std::size_t n, std::size_t cap) {
  const std::size_t room = sink.size() < cap ? cap - sink.size() : 0;
  sink.append(data, std::min(n, room));
  if (n > room) truncated = true;
}

}  // namespace

Result<ScriptRun> run_external_script_bounded(const security::ExternalScript& script,
                                              const std::vector<std::string>& args,
                                              std::chrono::milliseconds time_limit, std::size_t output_cap_bytes) {
  auto fail = [&](int e) {
    return err("Failed to execute external script '" + script.canonical_path() + "': " + errno_text(e));
  };
  if (script.fd() < 0) return fail(EBADF);

  std::vector<std::string> argv_storage{script.canonical_path()};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  Fd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_in.get() < 0) return fail(errno);
  int out_pipe[2], err_pipe[2], exec_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(errno);
  Fd out_r(out_pipe[0]), out_w(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(errno);
  Fd err_r(err_pipe[0]), err_w(err_pipe[1]);
  // Closed by a successful exec; carries errno back when the exec fails.
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return fail(errno);
  Fd exec_r(exec_pipe[0]), exec_w(exec_pipe[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return fail(errno);
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec: the parent has
    // other threads.
    ::dup2(null_in.get(), 0);
    ::dup2(out_w.get(), 1);
    ::dup2(err_w.get(), 2);
    // An interpreter named by "#!" opens the script through /dev/fd, so the
    // descriptor has to survive the exec.
    ::fcntl(script.fd(), F_SETFD, 0);
    ::fexecve(script.fd(), argv.data(), environ);
    const int e = errno;
    (void)!::write(exec_w.get(), &e, sizeof e);
    ::_exit(127);
  }
  out_w.reset();
  err_w.reset();
  exec_w.reset();

  int exec_errno = 0;
  ssize_t got;
  do got = ::read(exec_r.get(), &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  if (got > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fail(exec_errno);
  }

  ScriptRun run;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  pollfd fds[2] = {{out_r.get(), POLLIN, 0}, {err_r.get(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  bool truncated[2] = {false, false};
  int open_streams = 2;
  char buffer[16 * 1024];
  bool exited = false;
  int status = 0;
  // A script may leave a background child holding the pipes open; the run
  // ends when the script itself has exited and the pipes are drained, or at
  // the deadline.
  while (!run.timed_out) {
    if (!exited) {
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) exited = true;
    }
    if (open_streams == 0 && exited) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (exited) break;  // only a leftover grandchild holds the pipes
      run.timed_out = true;
      break;
    }
    // While the script runs, wake now and then to notice its exit even
    // when it has handed its pipes to a child.
    int wait_ms = static_cast<int>(std::min<long long>(left.count(), open_streams == 0 || exited ? 10 : 50));
    int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        append_capped(*sinks[i], truncated[i], buffer, static_cast<std::size_t>(n), output_cap_bytes);
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_streams;
      }
    }
    if (exited && ready == 0) break;  // exited and nothing more to read now
  }
  if (run.timed_out) ::kill(pid, SIGKILL);
  if (!exited) {
    pid_t waited;
    do waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited < 0) return fail(errno);
  }
  for (int i = 0; i < 2; ++i) {
    if (truncated[i]) sinks[i]->append(OUTPUT_TRUNCATED_MARK);
  }
  if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace brindlow::platform
