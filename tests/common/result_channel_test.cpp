/*
 * Exercises the pieces that carry results and work between threads: Result with its early-return
 * macro, Channel, oneshot replies and AsyncRuntime. Work handed to run or run_blocking answers
 * through a receiver, and a task that throws shows up there as nullopt. The threaded tests fix the
 * order of events with joins, promises and shared futures.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/channel.h"
#include "common/result.h"
#include "common/runtime.h"

namespace brindlow {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return err("odd: " + std::to_string(n));
  return n / 2;
}

Result<int> quarter(int n) {
  auto h = half(n);
  BRINDLOW_TRY(h);
  return half(h.value());
}

// 8 halves to 4 and then to 2. 6 halves to 3, which the second call to half refuses, so the
// message names 3 and not 6.
TEST(Result, CarriesValueOrExactMessageThroughTry) {
  EXPECT_EQ(quarter(8).value(), 2);
  auto bad = quarter(6);
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error(), "odd: 3");
  Result<void> none = ok();
  EXPECT_TRUE(none.is_ok());
}

TEST(Channel, ClosedChannelRefusesSendersAndDrainsToReceivers) {
  Channel<int> ch;
  ASSERT_TRUE(ch.send(1));
  ASSERT_TRUE(ch.send(2));
  ch.close();
  EXPECT_FALSE(ch.send(3));
  EXPECT_EQ(ch.recv(), 1);
  EXPECT_EQ(ch.recv(), 2);
  EXPECT_EQ(ch.recv(), std::nullopt);  // closed and empty: no blocking
}

TEST(Channel, ManyProducersLoseNothing) {
  Channel<int> ch;
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ch.send(t * kEach + i);
    });
  }
  long long sum = 0;
  int count = 0;
  std::thread consumer([&] {
    while (auto v = ch.recv()) { sum += *v; ++count; }
  });
  // Producers must finish before close, or late sends would be refused and their numbers lost.
  // Without close the consumer would wait in recv for good. Its join also makes sum and count
  // ready to read here.
  for (auto& p : producers) p.join();
  ch.close();
  consumer.join();
  // The values run from 0 to 7999 without repeats, so the sum is 8000 * 7999 / 2 = 31996000.
  const long long n = kThreads * kEach;
  EXPECT_EQ(count, n);
  EXPECT_EQ(sum, n * (n - 1) / 2);
}

TEST(Oneshot, DroppedSenderReadsAsNoReply) {
  auto [tx, rx] = oneshot<std::string>();
  { auto gone = std::move(tx); }
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(AsyncRuntime, RunsBothPoolsAndSurvivesAPanickingTask) {
  AsyncRuntime runtime({2, 2});
  auto answer = runtime.run([] { return 41 + 1; });
  auto blocking = runtime.run_blocking([] { return std::string("io"); });
  auto failed = runtime.run([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(answer.recv(), 42);
  EXPECT_EQ(blocking.recv(), "io");
  EXPECT_EQ(failed.recv(), std::nullopt);  // the panic is reported, the reply never comes
  auto after = runtime.run([] { return 7; });
  EXPECT_EQ(after.recv(), 7);
}

TEST(AsyncRuntime, CountsQueuedAndRunningTasksUntilTheyEnd) {
  AsyncRuntime runtime({1, 1});
  EXPECT_EQ(runtime.tasks_in_flight(), 0u);
  EXPECT_TRUE(runtime.wait_idle(std::chrono::milliseconds(0)));

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  runtime.spawn([&started, released] {
    started.set_value();
    released.wait();
  });
  // Once started is set, this task holds the only worker of its pool, so the next spawn has to
  // queue.
  started.get_future().wait();
  // Queued behind the running one on the single worker, and one on the other pool.
  runtime.spawn([released] { released.wait(); });
  runtime.spawn_blocking([]() { throw std::runtime_error("a panicking task still ends"); });
  // Two tasks wait for release; the throwing one may or may not have ended yet, hence a lower
  // bound.
  EXPECT_GE(runtime.tasks_in_flight(), 2u);
  EXPECT_FALSE(runtime.wait_idle(std::chrono::milliseconds(20)));

  release.set_value();
  EXPECT_TRUE(runtime.wait_idle(std::chrono::seconds(30)));
  EXPECT_EQ(runtime.tasks_in_flight(), 0u);
}

}  // namespace
}  // namespace brindlow
