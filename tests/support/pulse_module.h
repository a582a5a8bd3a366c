#pragma once
// A module of the test PulseAudio server (scripts/test-env) loaded for one
// test: a null sink or a pipe source appears as a device while the object
// lives, or until unload(), as a plugged-in device would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "support/subprocess.h"

namespace brindlow::testing {

class PulseModule {
 public:
  // `args` as pactl takes them after "load-module", e.g.
  // {"module-null-sink", "sink_name=x", "sink_properties=device.description=X"}.
  explicit PulseModule(std::vector<std::string> args) {
    std::vector<std::string> argv{"/usr/bin/pactl", "load-module"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto loaded = run_process(argv);
    EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
    if (loaded.exit_code == 0) index_ = loaded.out.substr(0, loaded.out.find_first_of("\r\n"));
  }
  ~PulseModule() { unload(); }
  PulseModule(const PulseModule&) = delete;
  PulseModule& operator=(const PulseModule&) = delete;

  bool loaded() const { return !index_.empty(); }

  void unload() {
    if (index_.empty()) return;
    auto unloaded = run_process({"/usr/bin/pactl", "unload-module", index_});
    EXPECT_EQ(unloaded.exit_code, 0) << unloaded.err;
    index_.clear();
  }

 private:
  std::string index_;
};

// A device name no other test run in the same server picks.
inline std::string unique_device_name(const std::string& stem) {
  return stem + "_" + std::to_string(::getpid());
}

// The default output's mute as the sound server reports it: "yes", "no" or
// what pactl said instead.
inline std::string default_output_muted() {
  auto answer = run_process({"/usr/bin/pactl", "get-sink-mute", "@DEFAULT_SINK@"});
  const std::string out = answer.out.substr(0, answer.out.find_first_of("\r\n"));
  if (out == "Mute: yes") return "yes";
  if (out == "Mute: no") return "no";
  return out + answer.err;
}

// Unmutes the default output when the test ends, whatever happened: the
// next test of the run plays into it.
struct OutputUnmutedAtEnd {
  ~OutputUnmutedAtEnd() { (void)run_process({"/usr/bin/pactl", "set-sink-mute", "@DEFAULT_SINK@", "0"}); }
};

}  // namespace brindlow::testing
