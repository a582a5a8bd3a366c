#pragma once
// A program left running in the background, its output (both streams) in a
// file; killed and reaped when it goes out of scope if it has not ended by
// then.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::testing {

class BackgroundProgram {
 public:
  // `env`: variables set (or, with nullopt, removed) on top of this process's.
  BackgroundProgram(const std::vector<std::string>& argv,
                    const std::map<std::string, std::optional<std::string>>& env,
                    const std::filesystem::path& output);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The wait status once the program ended within `limit` of `signal`.
  std::optional<int> stop(int signal, std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace brindlow::testing
