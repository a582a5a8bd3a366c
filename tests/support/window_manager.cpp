/*
 * Runs openbox as a child process with a configuration written into a scratch folder, and ends it
 * with the object that started it. The constructor spawns the child, then polls the root window
 * until a window manager shows there, the child exits or ten seconds pass. The pid and the running
 * flag are kept apart: a child that never took over the screen is still killed and reaped by the
 * destructor, while reconfigure() does nothing for it.
 */
#include "support/window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/subprocess.h"

extern char** environ;

namespace brindlow::testing {

namespace {

constexpr const char* OPENBOX = "/usr/bin/openbox";

// Written out rather than taken from /etc/xdg, so what the window manager
// holds does not depend on the machine's own copy.
constexpr const char* WINDOW_MENU_RC = R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind>
  </keyboard>
</openbox_config>
)";
constexpr const char* EMPTY_RC = R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"/>
)";

// A window manager announces itself through _NET_SUPPORTING_WM_CHECK on the
// root window once it manages the screen.
bool manages_screen() {
  auto r = run_process({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {.env = {}, .timeout_seconds = 5});
  // xprop also exits with 0 when the property is not set, so its output has to name a window too.
  return r.exit_code == 0 && r.out.find("window id") != std::string::npos;
}

}  // namespace

bool WindowManager::installed() { return ::access(OPENBOX, X_OK) == 0 && ::access("/usr/bin/xprop", X_OK) == 0; }

WindowManager::WindowManager(Config config, const std::filesystem::path& scratch_dir) {
  if (!installed()) return;
  const std::string rc = (scratch_dir / "openbox-rc.xml").string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openbox reads it.
  std::ofstream(rc) << (config == Config::Empty ? EMPTY_RC : WINDOW_MENU_RC);
  std::vector<std::string> args{OPENBOX, "--config-file", rc};
  std::vector<char*> argv;
  // These pointers borrow the strings in `args`, which must stay unchanged until the spawn has
  // returned.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&pid_, OPENBOX, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (manages_screen()) {
      running_ = true;
      return;
    }
    // This call has reaped the child, so its pid may be reused and the destructor must not signal
    // it.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void WindowManager::reconfigure() const {
  if (!running_) return;
  ProcessOptions options;
  if (const char* display = std::getenv("DISPLAY")) options.env["DISPLAY"] = display;
  options.timeout_seconds = 5;
  (void)run_process({OPENBOX, "--reconfigure"}, options);
}

WindowManager::~WindowManager() {
  // kill() with -1 would signal every process it may reach, and with 0 the whole process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace brindlow::testing
