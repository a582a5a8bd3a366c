#include "startup/launch_state.h"

#include <system_error>
#include <thread>

#include "common/panic.h"

namespace brindlow::startup {

void LaunchState::start_thread(std::function<void()> body) {
  if (spawn) {
    spawn(std::move(body));
    return;
  }
  try {
    std::thread([body = std::move(body)] { run_catching_panic(body); }).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
}

LaunchState& launch_state(const shell::AppHandle& app) {
  if (auto state = app.try_state<LaunchState>()) return *state;
  // Of two first callers only one registration is kept; both get that one.
  app.manage(std::make_shared<LaunchState>());
  return *app.try_state<LaunchState>();
}

}  // namespace brindlow::startup
