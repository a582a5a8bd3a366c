#pragma once
// The long runs of the local-server commands that wait on a child process
// (a model pull, the server set-up): each runs on a thread of its own, so a
// hung child never holds a thread of the shared blocking pool that history
// saves and dictations need, and each can be cancelled, one by one or all
// at once when the application quits.
//
// A run's child is registered with its `ChildRun` while it lives; a cancel
// sets the run's stop signal (which wakes its waits) and kills the child's
// process group at once, so the run's reads end and the process may exit
// without leaving a child behind.
//
// Ownership: `ChildRuns` holds its runs weakly; a run lives as long as its
// thread holds it. Lock order: ChildRuns' mutex, then a run's mutex.
// Thread-safety: every member may be called from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/clock.h"
#include "llm/child_process.h"

namespace brindlow::llm {

class ChildRun {
 public:
  // Stops the run: its stop signal is set and its child's group killed.
  void cancel();
  bool cancelled() const { return stop_.stop_requested(); }
  // Woken by `cancel`, for sleeps through Clock::sleep_unless_stopped.
  StopSignal& stop_signal() { return stop_; }

  // The child the run waits on, killed by a cancel; a cancel that came
  // first kills it at once.
  void adopt(const ChildProcess& child);
  void release();

 private:
  StopSignal stop_;
  std::mutex mutex_;
  std::optional<ChildProcess> child_;
};

class ChildRuns {
 public:
  // A new run, known until its last holder lets it go.
  std::shared_ptr<ChildRun> begin();
  // Runs `body` with a new run on a thread of its own (detached: it owns
  // what it touches).
  void start(std::function<void(ChildRun&)> body);
  // Cancels every live run; later runs are cancelled as they begin.
  void cancel_all();

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::weak_ptr<ChildRun>> runs_;
};

}  // namespace brindlow::llm
