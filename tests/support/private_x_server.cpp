#include "support/private_x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <vector>

#include "support/subprocess.h"

extern char** environ;

namespace brindlow::testing {

namespace {
constexpr const char* XVFB = "/usr/bin/Xvfb";
}

PrivateXServer::PrivateXServer(const std::string& screen) {
  if (::access(XVFB, X_OK) != 0) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  // Xvfb writes the display number it chose to this descriptor once it
  // accepts connections, so no free number has to be guessed.
  const std::string fd_text = std::to_string(fds[1]);
  // -noreset: by default the server regenerates when its last client
  // leaves and resets the connections that arrive meanwhile, so a test
  // whose first client (a capability probe) disconnects would lose the next
  // one. A desktop's server always has clients and never does this.
  std::vector<std::string> args{XVFB, "-displayfd", fd_text, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&pid_, XVFB, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(fds[0]);
    return;
  }
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  display_.reset();
}

OwnDisplay::OwnDisplay(const std::string& screen) : server_(screen) {
  if (!server_.display()) return;
  if (const char* old = std::getenv("DISPLAY")) previous_ = old;
  ::setenv("DISPLAY", server_.display()->c_str(), 1);
}

OwnDisplay::~OwnDisplay() {
  if (previous_) ::setenv("DISPLAY", previous_->c_str(), 1);
}

void type_keys_on_display(const std::string& keys) {
  ProcessOptions options;
  options.env["DISPLAY"] = std::getenv("DISPLAY");
  auto result = run_process({"/usr/bin/xdotool", "key", keys}, options);
  ASSERT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace brindlow::testing
