#pragma once
// AsyncRuntime: the shared multi-threaded runtime on which asynchronous
// commands and the stop-of-dictation pipeline run. Two pools: `spawn` for
// short work, `spawn_blocking` for work that waits on I/O, a model or a child
// process, so that such waits never starve the short tasks. `spawn_ordered`
// runs its tasks on the blocking pool one at a time, in the order given: for
// changes where a later one must never be overtaken by an earlier one.
//
// A task that throws is reported as a panic (common/panic.h) and its reply,
// if any, reads as nullopt. Destruction waits for running tasks to finish.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "common/channel.h"
#include "common/panic.h"

namespace brindlow {

class AsyncRuntime {
 public:
  struct Options {
    unsigned worker_threads = 0;    // 0: one per core, at least 2
    unsigned blocking_threads = 8;
  };

  AsyncRuntime();
  explicit AsyncRuntime(Options options);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);
  // After every task handed to spawn_ordered before it has ended, and
  // before any handed after it starts; counted in tasks_in_flight from the
  // hand-over.
  void spawn_ordered(std::function<void()> task);

  // Runs fn on the worker pool and hands its value back through a oneshot.
  template <class F, class R = std::invoke_result_t<F>>
  OneshotReceiver<R> run(F fn) {
    return run_on<F, R>(false, std::move(fn));
  }
  template <class F, class R = std::invoke_result_t<F>>
  OneshotReceiver<R> run_blocking(F fn) {
    return run_on<F, R>(true, std::move(fn));
  }

  // Tasks handed to either pool that have not finished yet.
  std::size_t tasks_in_flight() const;
  // Waits until no task is in flight, at most `timeout`; true when none is.
  // Never call it from a task of this runtime: that task counts itself.
  bool wait_idle(std::chrono::milliseconds timeout) const;

  // Stops accepting work and waits for the running tasks.
  void shutdown();

 private:
  template <class F, class R>
  OneshotReceiver<R> run_on(bool blocking, F fn) {
    auto [tx, rx] = oneshot<R>();
    auto sender = std::make_shared<OneshotSender<R>>(std::move(tx));
    auto task = [sender, fn = std::move(fn)]() mutable { sender->send(fn()); };
    if (blocking) spawn_blocking(std::move(task)); else spawn(std::move(task));
    return std::move(rx);
  }

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

// Where a task handed to the runtime runs: `spawn`, `spawn_blocking` or
// `spawn_ordered`.
enum class RuntimeLane : std::uint8_t { Short, Blocking, Ordered };

// Hands `task` to `runtime` on `lane` and returns at once. Without a runtime
// (a set-up that registered none) the task gets a detached thread of its own,
// where a panic is reported as on the runtime; no order is kept then.
void spawn_or_detach(AsyncRuntime* runtime, RuntimeLane lane, std::function<void()> task);

}  // namespace brindlow
