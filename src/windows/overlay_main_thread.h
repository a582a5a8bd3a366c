#pragma once
// Window work for the overlay and the agent window from any thread: the
// desktop shell runs window operations and monitor queries on its main
// thread only.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace brindlow::windows {

// Runs `body` on the main thread and answers its result; from another thread
// waits up to `limit`, answering `fallback` when the main thread does not
// get to it in time (the body still runs later and its result is dropped).
template <class T>
T call_on_main_thread(const shell::AppHandle& app, std::function<T()> body, T fallback,
                      std::chrono::milliseconds limit = std::chrono::seconds(1)) {
  if (app->is_main_thread()) return body();
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  if (app.run_on_main_thread([promise, body] { promise->set_value(body()); }).is_err()) return fallback;
  if (future.wait_for(limit) != std::future_status::ready) return fallback;
  try {
    return future.get();
  } catch (const std::future_error&) {
    return fallback;  // the loop dropped the task unrun
  }
}

// Runs `operation` on the window `label` on the main thread. On the main
// thread the answer is the operation's; elsewhere it is whether the
// operation could be handed over.
inline Result<void> on_main_thread(const shell::AppHandle& app, std::function<Result<void>(shell::Window&)> operation,
                                   const std::string& label) {
  auto run = [app, operation, label]() -> Result<void> {
    auto window = app.get_window(label);
    if (!window) return err("window not found");
    return operation(*window);
  };
  if (app->is_main_thread()) return run();
  return app.run_on_main_thread([run] { (void)run(); });
}

}  // namespace brindlow::windows
