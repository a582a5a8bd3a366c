#pragma once
// The built program as a user runs it, for benchmarks of the whole
// application: started in a scratch home of its own with its output in a
// file there, and the CPU its process tree (its web processes included) has
// used. Needs the display, sound server and bus of scripts/test-env.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/background_program.h"

namespace brindlow::bench {

// User plus system CPU ticks of a process so far, from /proc/<pid>/stat;
// -1 when it is gone.
inline long long cpu_ticks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  const auto after_name = line.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(line.substr(after_name + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Fields after the name start at the state (3rd); utime is the 14th.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// `root` and every process descended from it, now.
inline std::vector<pid_t> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const auto after_name = line.rfind(')');
    if (after_name == std::string::npos) continue;
    std::istringstream fields(line.substr(after_name + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    children.emplace(parent, static_cast<pid_t>(std::stol(name)));
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  return tree;
}

// Per process of the tree, its ticks so far: a process that starts or ends
// between two readings counts only for what both readings saw.
inline std::map<pid_t, long long> tree_ticks(pid_t root) {
  std::map<pid_t, long long> ticks;
  for (pid_t pid : process_tree(root)) {
    const long long used = cpu_ticks(std::to_string(pid));
    if (used >= 0) ticks[pid] = used;
  }
  return ticks;
}

inline long long ticks_between(const std::map<pid_t, long long>& before, const std::map<pid_t, long long>& after) {
  long long used = 0;
  for (const auto& [pid, ticks] : after) {
    auto earlier = before.find(pid);
    used += earlier == before.end() ? ticks : ticks - earlier->second;
  }
  return used;
}

// Runs `argv` to its end with HOME set to `home`; answers its wall time in
// seconds, or a negative value when it could not start or failed.
inline double run_to_end_seconds(const std::vector<std::string>& argv, const std::filesystem::path& home) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0)
      continue;
    env_text.push_back(entry);
  }
  env_text.push_back("HOME=" + home.string());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> args_p;
  for (auto& a : args) args_p.push_back(a.data());
  args_p.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, args_p[0], &actions, nullptr, args_p.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// parecord capturing the test server's null sink, its output discarded;
// -1 when it cannot start.
inline pid_t spawn_parecord() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char arg0[] = "/usr/bin/parecord", arg1[] = "--raw", arg2[] = "-d", arg3[] = "vsink.monitor";
  char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
  pid_t parecord = 0;
  const bool spawned = posix_spawn(&parecord, arg0, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return spawned ? parecord : -1;
}

// The program started in `home` with its standard output and error in
// "program.log" there; ended with SIGTERM (then killed, 10 s on) when this
// goes.
class LaunchedProgram {
 public:
  LaunchedProgram(const std::string& executable, const std::filesystem::path& home)
      : log_(home / "program.log"),
        program_({executable},
                 {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}}, log_) {}
  LaunchedProgram(const LaunchedProgram&) = delete;
  LaunchedProgram& operator=(const LaunchedProgram&) = delete;
  ~LaunchedProgram() { (void)program_.stop(SIGTERM, std::chrono::seconds(10)); }

  pid_t pid() const { return program_.pid(); }

  // Whether the program's output shows `text` within `limit`.
  bool wait_for_output(const std::string& text, std::chrono::seconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(log_);
      std::stringstream content;
      content << in.rdbuf();
      if (content.str().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::filesystem::path log_;
  brindlow::testing::BackgroundProgram program_;
};

}  // namespace brindlow::bench
