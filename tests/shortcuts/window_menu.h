#pragma once
// Waits until the window manager of $DISPLAY holds Alt+Space (its window
// menu). openbox announces itself before it takes its keys, and a probe that
// holds the key at the moment openbox asks for it takes it from openbox for
// good, so the probe asks seldom and has openbox take its keys again while
// it does not hold this one.

#include <chrono>
#include <thread>

#include "os/global_shortcuts.h"
#include "support/window_manager.h"

namespace brindlow::testing {

inline bool wait_until_window_manager_holds_alt_space(const WindowManager& manager) {
  auto probe = os::make_system_global_shortcuts();
  const auto alt_space = probe->parse("alt+space").value();
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (probe->register_hotkey(alt_space, [](const os::HotKey&, os::HotKeyState) {}).is_err()) return true;
    (void)probe->unregister_hotkey(alt_space);
    if (attempt % 10 == 9) manager.reconfigure();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace brindlow::testing
