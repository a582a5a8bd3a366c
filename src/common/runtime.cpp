#include "common/runtime.h"

#include <algorithm>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace brindlow {

struct AsyncRuntime::Pools {
  Pools(unsigned workers, unsigned blocking) : worker(workers), blocking_pool(blocking) {}
  asio::thread_pool worker;
  asio::thread_pool blocking_pool;
};

AsyncRuntime::AsyncRuntime() : AsyncRuntime(Options{}) {}

AsyncRuntime::AsyncRuntime(Options options) {
  unsigned workers = options.worker_threads;
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  pools_ = std::make_unique<Pools>(workers, std::max(1u, options.blocking_threads));
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

void AsyncRuntime::spawn(std::function<void()> task) {
  asio::post(pools_->worker, [task = std::move(task)] { run_catching_panic(task); });
}

void AsyncRuntime::spawn_blocking(std::function<void()> task) {
  asio::post(pools_->blocking_pool, [task = std::move(task)] { run_catching_panic(task); });
}

void AsyncRuntime::shutdown() {
  pools_->worker.join();
  pools_->blocking_pool.join();
}

}  // namespace brindlow
