#pragma once
// Runs a program to its end with a chosen environment and captures both
// streams: for tests of the built executable as a user would start it.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::testing {

struct ProcessResult {
  int exit_code = -1;      // -1 when killed by a signal
  int term_signal = 0;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Variables set (or, with nullopt, removed) on top of this process's environment.
  std::map<std::string, std::optional<std::string>> env;
  int timeout_seconds = 60;
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace brindlow::testing
