#pragma once
// A window manager (openbox) on the display named by $DISPLAY, for tests of
// placement, focus and key grabs as a desktop has them. With an empty
// configuration it binds no keys; with the window-menu one it holds
// Alt+Space, as most desktops do.

#include <sys/types.h>

#include <filesystem>

namespace brindlow::testing {

class WindowManager {
 public:
  enum class Config { Empty, WindowMenuOnAltSpace };

  // Starts openbox and waits (up to 10 s) until it manages the screen;
  // `running()` is false when it is not installed or did not take over.
  explicit WindowManager(Config config, const std::filesystem::path& scratch_dir);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool running() const { return running_; }

  // Asks it to read its configuration again, which drops and takes again
  // every key it binds: a grab it lost to another client at start-up (X
  // refuses a key someone else holds, and openbox does not try again) is
  // taken now.
  void reconfigure() const;

  static bool installed();

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace brindlow::testing
