#include "support/background_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/wait.h"

namespace brindlow::testing {

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::optional<std::string>>& env,
                                     const std::filesystem::path& output) {
  pid_ = ::fork();
  if (pid_ != 0) return;
  for (const auto& [name, value] : env) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  if (!std::freopen(output.c_str(), "w", stdout)) ::_exit(126);
  ::dup2(::fileno(stdout), 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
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
