#pragma once
// The launch flags and the waits of the start-up threads, kept in one object
// registered with the shell (so a test starts from fresh flags).
//
// The flags are the process's one-shot launch decisions and hand-overs
// between the setup step, the run events, the page-load handler, the
// front end's readiness report and the start-up threads. "Take" means one
// exchange with false, so of two takers only one acts on one setting.
//
// Thread-safety: the flags are atomics; the pending sign-in token has its
// own mutex; `clock`, `spawn` and the hooks are set before the setup step
// ends and only read afterwards.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::startup {

struct LaunchState {
  std::atomic<bool> TRAY_ICON_READY{false};
  std::atomic<bool> TRAY_ICON_ENABLED{true};
  // --no-tray: the icon stays hidden whatever the setting says.
  std::atomic<bool> NO_TRAY_OPTION{false};
  std::atomic<bool> BACKGROUND_LEAN_LAUNCH{false};
  std::atomic<bool> INTERACTIVE_LAUNCH_PENDING{false};
  std::atomic<bool> SHOULD_SHOW_MAIN_WINDOW_ON_READY{false};
  std::atomic<bool> MAIN_WEBVIEW_PAGE_FINISHED{false};
  std::atomic<bool> FRONTEND_UI_READY{false};

  // A sign-in token kept until the front end is ready.
  std::mutex pending_token_mutex;
  std::optional<std::string> PENDING_DEEP_LINK_TOKEN;

  // Every start-up wait sleeps on this clock, stoppable by `stop` (raised
  // only when the loop exits), so a test drives the waits on a fake clock.
  std::shared_ptr<Clock> clock = Clock::real();
  StopSignal stop;
  // Starts a detached thread; a thread that cannot be made ends the process.
  std::function<void(std::function<void()>)> spawn;
  // This platform asks no permission for the microphone: authorised unless
  // a test says otherwise.
  std::function<bool()> microphone_authorized = [] { return true; };
  // Hands the heap's free pages back to the system (glibc's malloc_trim);
  // a test counts the calls instead.
  std::function<void()> give_back_free_heap;
  // The keyboard-shortcut start-up; empty until that subsystem registers it.
  std::function<Result<void>(const shell::AppHandle&)> initialize_shortcuts;

  // Sleeps `duration` on `clock`; false when the loop exited meanwhile.
  bool sleep(std::chrono::milliseconds duration) { return clock->sleep_unless_stopped(duration, stop); }
  void start_thread(std::function<void()> body);
};

// The registered state, registered fresh when missing.
LaunchState& launch_state(const shell::AppHandle& app);

}  // namespace brindlow::startup
