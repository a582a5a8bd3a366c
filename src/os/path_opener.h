#pragma once
// PathOpener: hands a file or folder to the desktop's default handler for
// it (the file browser for a folder), as a double click in the desktop's
// file manager would. Nothing is opened by this process itself.
//
// The Linux implementation asks GIO for the default application of the
// path's content type and launches it; tests use FakePathOpener
// (os/fake/fake_path_opener.h).
//
// Thread-safety: open_path may be called from any thread.

#include <memory>
#include <string>

#include "common/result.h"

namespace brindlow::os {

class PathOpener {
 public:
  virtual ~PathOpener() = default;
  // Starts the handler and returns without waiting for it. Error: the
  // platform's text (no handler for the type, the launch failed, ...).
  virtual Result<void> open_path(const std::string& path) = 0;
};

std::shared_ptr<PathOpener> make_gio_path_opener();

}  // namespace brindlow::os
