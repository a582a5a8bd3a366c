#pragma once
// The child processes of the local language-model servers: the downloaded
// server program and the user's command-line tool. A thin layer over
// posix_spawn with the few stream set-ups those callers need; nothing here
// goes through a shell, so arguments reach the program as given.
//
// Every child leads a process group of its own, so that stopping it also
// ends what it started (a helper process that would otherwise keep its
// output pipe open, or a server's workers) and a terminal's signals meant
// for the application do not reach it.
//
// Ownership: a `ChildProcess` is a process id plus, once collected, its exit
// status; it does not kill or reap on destruction (the owner decides). Pipe
// descriptors handed out by `spawn_child` belong to the caller.
//
// Thread-safety: a ChildProcess is a value; guard it where it is shared.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "common/result.h"

namespace brindlow::llm {

// How a child ended, as collected by waitpid.
struct ExitStatus {
  std::optional<int> code;  // set when the program exited
  int signal = 0;           // set when a signal ended it
  bool success() const { return code && *code == 0; }
  // "exit status: 3", or "signal: 9 (SIGKILL)".
  std::string text() const;
};

struct ChildProcess {
  pid_t pid = -1;
  std::optional<ExitStatus> exit;  // once collected
};

enum class ChildStdio {
  Null,     // connected to the null device
  Inherit,  // the application's own
  Pipe,     // a pipe whose other end the caller reads
};

struct SpawnOptions {
  ChildStdio in = ChildStdio::Null;
  ChildStdio out = ChildStdio::Null;
  ChildStdio err = ChildStdio::Null;
  // Look the program up in PATH when it names no folder.
  bool search_path = false;
};

struct SpawnedChild {
  ChildProcess child;
  int out_fd = -1;  // the read ends, when asked for
  int err_fd = -1;
};

// The error is the system's text ("No such file or directory (os error 2)").
Result<SpawnedChild> spawn_child(const std::string& program, const std::vector<std::string>& args,
                                 const SpawnOptions& options);

// Without blocking: the status when the child has ended (collected into
// `child.exit`), nullopt while it runs. The error is the system's text.
Result<std::optional<ExitStatus>> try_wait(ChildProcess& child);

// Blocks until the child ends, retrying when a signal interrupts the wait.
Result<ExitStatus> wait_for(ChildProcess& child);

// SIGKILL to the child's process group (what the child started included)
// unless the exit is already collected, then the blocking wait.
void kill_and_reap(ChildProcess& child);

// SIGKILL to every process left in the group `child` led, also after the
// child itself has been collected; nothing when the group is empty.
void kill_process_group(const ChildProcess& child);

// Who holds the TCP socket listening on `port` of this machine (IPv4 or
// IPv6, any local address): nobody, the process `pid` itself, or another
// process (also when `pid` is -1). Read from /proc/net/tcp, /proc/net/tcp6
// and the process's open descriptors, so a program that answers on the
// port is told from the child the caller started.
enum class PortListener { None, Process, Other };
PortListener port_listener(std::uint16_t port, pid_t pid);

}  // namespace brindlow::llm
