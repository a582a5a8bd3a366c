/*
 * Starts programs with posix_spawn, collects their exit status with waitpid, kills their process
 * groups and finds out from /proc who listens on a TCP port. spawn_child yields a pid and the read
 * ends of the pipes asked for; the waiting and killing functions then work on that ChildProcess.
 * Its exit field is the state they share: once it is filled, waitpid is not called again, because
 * a reaped pid is gone and the system may give its number to another process. port_listener stands
 * apart: it matches the socket inodes of listeners against the descriptors of one process.
 */
#include "llm/child_process.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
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

// Decodes the word filled by waitpid: on Linux 768 (3 << 8) becomes code 3, and 9 becomes signal
// 9. The waits here ask for neither stopped nor continued children, so an exit or a fatal signal
// is what arrives.
ExitStatus status_of(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
  }
  return status;
}

// Takes the descriptor by reference and leaves -1, so a second call does nothing. spawn_child
// relies on this when cleanup runs over ends it has already closed.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string ExitStatus::text() const {
  if (code) return "exit status: " + std::to_string(*code);
  // sigabbrev_np gives "KILL" without the "SIG", and null for a number it does not know; the text
  // then carries the number alone.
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
    // Saved first, since the closes in cleanup may overwrite errno.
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
  // Records what the child does between fork and exec. Inherit records nothing, so the
  // application's own descriptor stays in place.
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

  // argv borrows the characters of program and args, which outlive the spawn call. It starts with
  // the program's own name and must end in a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // A group of its own: a stop or the quit ends the child and anything it
  // started, even a grandchild that still holds its output.
  const UnblockedSpawnAttributes attributes(ProcessGroup::Own);
  // Both calls return the error number instead of setting errno, so the failure text below is made
  // from `spawned`.
  const int spawned = options.search_path
                          ? ::posix_spawnp(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ)
                          : ::posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends: while it held one, a reader of the pipe would never see
  // the end of the output.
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
  // child.exit stays empty on an error, so a later call asks the system again.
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
  // A negative pid addresses the group with that id, which equals the child's pid because the
  // child leads its group. The test matters: the default -1 would become 1, another process
  // altogether, and 0 would signal the application's own group.
  if (child.pid > 0) (void)::kill(-child.pid, SIGKILL);
}

void kill_and_reap(ChildProcess& child) {
  // After collection the number may belong to a stranger, so nothing is signalled.
  if (child.exit || child.pid <= 0) return;
  kill_process_group(child);
  // The child itself, should it have left its group.
  (void)::kill(child.pid, SIGKILL);
  (void)wait_for(child);
}

namespace {

// The socket inodes of the listeners on `port` in one of the kernel's
// tables: "sl local_address rem_address st ... inode", addresses as hex
// "ADDR:PORT", state 0A for a listener.
void add_listeners(const char* table, std::uint16_t port, std::set<std::string>& inodes) {
  // A table that cannot be opened, for example without IPv6, makes the reads fail and adds
  // nothing.
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    const auto colon = local.rfind(':');
    // Inode 0 names no socket that a descriptor could point to.
    if (colon == std::string::npos || state != "0A" || inode == "0") continue;
    unsigned value = 0;
    const char* first = local.data() + colon + 1;
    const char* last = local.data() + local.size();
    // The port is hexadecimal: "0100007F:1F90" gives 0x1F90, which is 8080. Requiring end == last
    // rejects a field with trailing characters.
    auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec == std::errc() && end == last && value == port) inodes.insert(inode);
  }
}

}  // namespace

// Collects the listeners of both tables before looking at the process. A socket held by a
// descendant of `pid`, but not by `pid` itself, counts as Other.
PortListener port_listener(std::uint16_t port, pid_t pid) {
  std::set<std::string> inodes;
  add_listeners("/proc/net/tcp", port, inodes);
  add_listeners("/proc/net/tcp6", port, inodes);
  if (inodes.empty()) return PortListener::None;
  if (pid <= 0) return PortListener::Other;
  std::error_code ec;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  // If the folder cannot be read, because the process is gone or belongs to another user, ec is
  // set, the loop is skipped and the answer is Other.
  std::filesystem::directory_iterator it(fds, ec);
  for (const auto end = std::filesystem::directory_iterator(); !ec && it != end; it.increment(ec)) {
    // A separate error code: a descriptor closed during the scan is passed over without ending the
    // loop.
    std::error_code link_ec;
    const std::string target = std::filesystem::read_symlink(it->path(), link_ec).string();
    if (link_ec || !target.starts_with("socket:[") || target.back() != ']') continue;
    // "socket:[12345]" has 14 characters: 8 of prefix and one bracket leave substr(8, 5), "12345".
    if (inodes.count(target.substr(8, target.size() - 9))) return PortListener::Process;
  }
  return PortListener::Other;
}

}  // namespace brindlow::llm
