#pragma once
// A folder and the folders directly in it, watched with GIO's file monitors:
// a model folder put in place by hand is a folder that appears, then files
// that appear inside it, and both must be seen.
//
// Threads: made on the main thread (the monitors report through the main
// loop), and `on_settled` runs there, once a burst of changes has been
// quiet for `settle`. The watch ends when the last reference goes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/result.h"

namespace brindlow::shell::gtk {

class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
};

// Errors: the folder cannot be watched (GIO's message).
Result<std::shared_ptr<FolderWatch>> watch_folder_and_children(const std::filesystem::path& root,
                                                               std::chrono::milliseconds settle,
                                                               std::function<void()> on_settled);

}  // namespace brindlow::shell::gtk
