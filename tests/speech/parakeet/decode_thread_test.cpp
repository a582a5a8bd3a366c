// Recognitions asked for from any thread run on one thread of their own,
// one after another, with what they throw handed back to the caller.
#include "speech/parakeet/decode_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brindlow::speech::parakeet {
namespace {

TEST(DecodeThread, CallsFromManyThreadsRunOneAtATimeOnOneThreadThatIsNoneOfTheirs) {
  std::mutex seen_mutex;
  std::set<std::thread::id> ran_on;
  std::set<std::thread::id> callers;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        run_on_decode_thread([&] {
          const int now = ++inside;
          int seen = most_inside.load();
          // Raises the recorded maximum. A failed exchange reloads seen, so the loop ends once the
          // stored value is at least now.
          while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
          }
          std::lock_guard lock(seen_mutex);
          ran_on.insert(std::this_thread::get_id());
          // The count drops at the end of the work, so any overlapping call would have raised it
          // to 2.
          --inside;
        });
      }
      // Taken only after the calls: holding it during one would deadlock, since the work locks the
      // same mutex on the decode thread.
      std::lock_guard lock(seen_mutex);
      callers.insert(std::this_thread::get_id());
    });
  }
  for (auto& thread : threads) thread.join();
  // Must stop the test on failure, because the next line dereferences the first element.
  ASSERT_EQ(ran_on.size(), 1u);
  EXPECT_EQ(callers.count(*ran_on.begin()), 0u);
  EXPECT_EQ(most_inside.load(), 1);
}

TEST(DecodeThread, WhatTheWorkThrowsReachesTheCallerAndTheThreadServesTheNextCall) {
  EXPECT_THROW(run_on_decode_thread([] { throw std::runtime_error("model gone"); }), std::runtime_error);
  bool ran = false;
  // Reading the plain bool afterwards relies on the call returning only when the work is done.
  run_on_decode_thread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(DecodeThread, ACallFromTheDecodeThreadRunsAtOnceRatherThanWaitingOnItself) {
  std::thread::id outer;
  std::thread::id inner;
  run_on_decode_thread([&] {
    outer = std::this_thread::get_id();
    // Queued and waited for, this inner call would never end, as its thread is still busy with the
    // outer one.
    run_on_decode_thread([&] { inner = std::this_thread::get_id(); });
  });
  EXPECT_EQ(inner, outer);
}

}  // namespace
}  // namespace brindlow::speech::parakeet
