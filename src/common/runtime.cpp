/*
 * Runs handed-over tasks on two thread pools and counts each one under a mutex from hand-over to
 * end, which is what waiting for idle looks at. Ordered tasks go through a queue of their own that
 * a single drain job empties on the blocking pool. Shutdown joins both pools, and the destructor
 * calls it too.
 */
#include "common/runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace brindlow {

struct AsyncRuntime::Pools {
  Pools(unsigned workers, unsigned blocking) : worker(workers), blocking_pool(blocking) {}

  // Counted from the hand-over to the end of the task, so a quit can wait for
  // a dictation's last save that is queued but not yet running.
  template <class Pool>
  void post(Pool& pool, std::function<void()> task) {
    {
      // Counted before the post, since a task could otherwise finish and lower the count before it
      // was raised.
      std::lock_guard lock(mutex);
      ++in_flight;
    }
    asio::post(pool, [this, task = std::move(task)] {
      run_catching_panic(task);
      std::lock_guard lock(mutex);
      if (--in_flight == 0) idle.notify_all();
    });
  }

  // One drain at a time runs the ordered queue on the blocking pool; it ends
  // when it finds the queue empty, and the next hand-over starts another.
  void post_ordered(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      ++in_flight;
    }
    {
      std::lock_guard lock(ordered_mutex);
      ordered.push_back(std::move(task));
      // The running drain will reach this task: it clears the flag only under this lock and with
      // the queue empty, so nothing pushed is left behind.
      if (ordered_draining) return;
      ordered_draining = true;
    }
    asio::post(blocking_pool, [this] { drain_ordered(); });
  }

  void drain_ordered() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(ordered_mutex);
        if (ordered.empty()) {
          ordered_draining = false;
          return;
        }
        task = std::move(ordered.front());
        ordered.pop_front();
      }
      // Runs with no lock held, so a task may itself hand over more ordered work.
      run_catching_panic(task);
      std::lock_guard lock(mutex);
      if (--in_flight == 0) idle.notify_all();
    }
  }

  mutable std::mutex mutex;
  mutable std::condition_variable idle;
  std::size_t in_flight = 0;
  std::mutex ordered_mutex;  // never held with `mutex`
  std::deque<std::function<void()>> ordered;
  bool ordered_draining = false;
  // The pools are declared last so that they are destroyed first, while the mutexes and the queue
  // their threads use still exist.
  asio::thread_pool worker;
  asio::thread_pool blocking_pool;
};

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options) {
  unsigned workers = options.worker_threads;
  // hardware_concurrency() may return 0 when it cannot tell; the floor of 2 covers that and a
  // single core.
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  pools_ = std::make_unique<Pools>(workers, std::max(1u, options.blocking_threads));
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

void AsyncRuntime::spawn(std::function<void()> task) { pools_->post(pools_->worker, std::move(task)); }

void AsyncRuntime::spawn_blocking(std::function<void()> task) {
  pools_->post(pools_->blocking_pool, std::move(task));
}

void AsyncRuntime::spawn_ordered(std::function<void()> task) { pools_->post_ordered(std::move(task)); }

std::size_t AsyncRuntime::tasks_in_flight() const {
  std::lock_guard lock(pools_->mutex);
  return pools_->in_flight;
}

bool AsyncRuntime::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(pools_->mutex);
  return pools_->idle.wait_for(lock, timeout, [this] { return pools_->in_flight == 0; });
}

void AsyncRuntime::shutdown() {
  // The worker pool goes first, so blocking work that its last tasks hand over still finds a
  // running pool.
  pools_->worker.join();
  pools_->blocking_pool.join();
}

void spawn_or_detach(AsyncRuntime* runtime, RuntimeLane lane, std::function<void()> task) {
  if (!runtime) {
    std::thread([task = std::move(task)] { run_catching_panic(task); }).detach();
    return;
  }
  switch (lane) {
    case RuntimeLane::Short: return runtime->spawn(std::move(task));
    case RuntimeLane::Blocking: return runtime->spawn_blocking(std::move(task));
    case RuntimeLane::Ordered: return runtime->spawn_ordered(std::move(task));
  }
}

}  // namespace brindlow
