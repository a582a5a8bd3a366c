#include "support/background_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/wait.h"

namespace brindlow::testing {

// Started with posix_spawn, its environment and arguments made here: a
// test or benchmark runs threads of its own (a bus client's, a runtime's),
// and a child that set its environment or reopened its output between fork
// and exec could wait forever on an allocator lock one of them held at the
// fork, so the program never started.
BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::optional<std::string>>& env,
                                     const std::filesystem::path& output) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (!env.count(text.substr(0, text.find('=')))) environment.push_back(text);
  }
  for (const auto& [name, value] : env) {
    if (value) environment.push_back(name + "=" + *value);
  }
  std::vector<char*> environment_pointers;
  for (auto& entry : environment) environment_pointers.push_back(entry.data());
  environment_pointers.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int failed = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environment_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    // As a child that could not run would have ended.
    pid_ = -1;
    status_ = 127 << 8;
  }
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool BackgroundProgram::running() {
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return !status_;
}

std::optional<int> BackgroundProgram::stop(int signal, std::chrono::milliseconds limit) {
  if (running()) ::kill(pid_, signal);
  wait_for([&] { return !running(); }, limit);
  return status_;
}

}  // namespace brindlow::testing
