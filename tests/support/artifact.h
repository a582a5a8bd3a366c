#pragma once
// A file a test leaves in the build tree's "test-artifacts" folder for a
// person to look at, such as a screenshot. The test writes `path()`, a name
// of this process's own, and `publish()` moves it under its real name in one
// step: two test runs at once in one build tree each leave a whole file, and
// neither removes the other's file before that one is checked.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/build_paths.h"

namespace brindlow::testing {

class Artifact {
 public:
  explicit Artifact(const std::string& name)
      : final_(std::filesystem::path(BRINDLOW_BINARY_DIR) / "test-artifacts" / name) {
    // The extension stays last: the screenshot tools choose the format by it.
    own_ = final_.parent_path() /
           (final_.stem().string() + "." + std::to_string(::getpid()) + final_.extension().string());
    std::error_code ec;
    std::filesystem::create_directories(final_.parent_path(), ec);
    std::filesystem::remove(own_, ec);
  }
  ~Artifact() {
    std::error_code ec;
    std::filesystem::remove(own_, ec);
  }
  Artifact(const Artifact&) = delete;
  Artifact& operator=(const Artifact&) = delete;

  const std::filesystem::path& path() const { return own_; }
  std::string string() const { return own_.string(); }

  // True when the test wrote the file; it then stands under its name.
  bool publish() {
    std::error_code ec;
    if (!std::filesystem::exists(own_, ec)) return false;
    std::filesystem::rename(own_, final_, ec);
    return !ec;
  }

 private:
  std::filesystem::path final_;
  std::filesystem::path own_;
};

}  // namespace brindlow::testing
