/*
 * Ties each long run to a detached thread and to the child it waits on, so that a cancel from
 * another thread can end both.
 */
#include "llm/child_runs.h"

#include <thread>

namespace brindlow::llm {

void ChildRun::cancel() {
  // Set before the lock is taken: an adopt that stores its child too late for the kill below then
  // sees the signal and kills it itself.
  stop_.request_stop();
  std::lock_guard lock(mutex_);
  if (child_) kill_process_group(*child_);
}

void ChildRun::adopt(const ChildProcess& child) {
  std::lock_guard lock(mutex_);
  child_ = child;
  if (stop_.stop_requested()) kill_process_group(child);
}

void ChildRun::release() {
  std::lock_guard lock(mutex_);
  child_.reset();
}

std::shared_ptr<ChildRun> ChildRuns::begin() {
  auto run = std::make_shared<ChildRun>();
  std::lock_guard lock(mutex_);
  std::erase_if(runs_, [](const std::weak_ptr<ChildRun>& held) { return held.expired(); });
  runs_.push_back(run);
  if (closed_) run->cancel();
  return run;
}

void ChildRuns::start(std::function<void(ChildRun&)> body) {
  std::thread([run = begin(), body = std::move(body)] { body(*run); }).detach();
}

void ChildRuns::cancel_all() {
  std::vector<std::shared_ptr<ChildRun>> live;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock that guards the list, so a run is either collected here or cancelled in
    // begin.
    closed_ = true;
    for (const auto& held : runs_)
      if (auto run = held.lock()) live.push_back(std::move(run));
  }
  for (const auto& run : live) run->cancel();
}

}  // namespace brindlow::llm
