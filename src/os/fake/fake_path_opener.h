#pragma once
// FakePathOpener: records every path it is asked to open and fails with a
// given text when told to.
//
// Thread-safety: all members may be called from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/path_opener.h"

namespace brindlow::os {

class FakePathOpener final : public PathOpener {
 public:
  Result<void> open_path(const std::string& path) override;

  // Every later open_path answers this error (after recording the path);
  // nothing: they succeed again.
  void fail_with(std::optional<std::string> error);
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> error_;
  std::vector<std::string> opened_;
};

}  // namespace brindlow::os
