/*
 * Holds the state that pastes share across threads, each class behind its own mutex. The two
 * read-ahead classes pass a result from a reader to a paste: `begin`, then `finish`, then a take
 * that empties the slot and refuses a stale result. The restore tracker numbers restores, so that
 * only the newest can be claimed. The lane queues jobs for a single drain loop.
 */
#include "insertion/facilities.h"

#include <thread>
#include <utility>

#include "common/panic.h"

namespace brindlow::insertion {

std::string_view saved_kind_name(const SavedClipboardContent& saved) {
  switch (saved.kind) {
    case SavedClipboardContent::Kind::Text: return "text";
    case SavedClipboardContent::Kind::Image: return "image";
    case SavedClipboardContent::Kind::Unavailable: return "unavailable";
  }
  // Reached only by a value outside the enumerators.
  return "unavailable";
}

// A true return must be followed by `finish`, also when the read fails: until then `reading_`
// turns every later `begin` away.
bool ClipboardReadAhead::begin() {
  std::lock_guard lock(mutex_);
  if (reading_) return false;
  reading_ = true;
  content_.reset();
  return true;
}

void ClipboardReadAhead::finish(std::uint64_t generation, std::optional<SavedClipboardContent> content) {
  {
    std::lock_guard lock(mutex_);
    reading_ = false;
    generation_ = generation;
    content_ = std::move(content);
  }
  finished_.notify_all();
}

std::optional<SavedClipboardContent> ClipboardReadAhead::take_current(os::Clipboard& clipboard,
                                                                      std::chrono::milliseconds limit) {
  std::optional<SavedClipboardContent> taken;
  std::uint64_t generation = 0;
  {
    std::unique_lock lock(mutex_);
    finished_.wait_for(lock, limit, [&] { return !reading_; });
    // The wait timed out. The read goes on, and its `finish` still fills the slot for a later
    // call.
    if (reading_) return std::nullopt;
    taken.swap(content_);
    generation = generation_;
  }
  if (!taken) return std::nullopt;
  // Asked after the read has ended: a change the read may have missed has
  // moved the count by now, as far as the display has told this process.
  const auto now = clipboard.content_generation();
  // A clipboard that cannot tell its generation counts as changed, so the caller has to read
  // afresh.
  if (!now || *now != generation) return std::nullopt;
  return taken;
}

bool CaretReadAhead::begin() {
  std::lock_guard lock(mutex_);
  if (reading_) return false;
  reading_ = true;
  window_.reset();
  before_caret_.reset();
  return true;
}

void CaretReadAhead::finish(std::optional<os::FocusedWindow> window, std::optional<std::string> before_caret,
                            Clock::SteadyTime read_at) {
  {
    std::lock_guard lock(mutex_);
    reading_ = false;
    window_ = std::move(window);
    before_caret_ = std::move(before_caret);
    read_at_ = read_at;
  }
  finished_.notify_all();
}

std::optional<std::optional<std::string>> CaretReadAhead::take_for(const std::optional<os::FocusedWindow>& window,
                                                                   Clock::SteadyTime now,
                                                                   std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (window) finished_.wait_for(lock, limit, [&] { return !reading_; });
  // Emptied before the checks, so a result refused for its window or age is gone as well.
  std::optional<os::FocusedWindow> read_for = std::exchange(window_, std::nullopt);
  std::optional<std::string> before_caret = std::exchange(before_caret_, std::nullopt);
  if (reading_ || !window || !read_for || !(*read_for == *window)) return std::nullopt;
  // A read at 100 s is still taken at 130 s, but not later; one stamped after `now` is refused
  // too.
  if (now < read_at_ || now - read_at_ > FRESH_FOR) return std::nullopt;
  // The outer value says a read was taken; the inner one may still be empty, when the field told
  // nothing.
  return std::optional<std::optional<std::string>>(std::move(before_caret));
}

SavedClipboardContent ClipboardRestoreTracker::take_over(const SavedClipboardContent& read_now) {
  std::lock_guard lock(mutex_);
  SavedClipboardContent kept = read_now;
  // With "A" saved and "one" pasted, a second paste reads "one" and keeps "A" for its own restore.
  if (pending_ticket_ && read_now.kind == SavedClipboardContent::Kind::Text && read_now.text == pending_expected_) {
    kept = pending_saved_;
  }
  return kept;
}

std::uint64_t ClipboardRestoreTracker::begin(SavedClipboardContent saved, std::string expected) {
  std::lock_guard lock(mutex_);
  // Replacing the ticket makes the earlier restore's `claim` fail: after ticket 2 begins, ticket 1
  // gets false.
  pending_ticket_ = next_ticket_++;
  pending_saved_ = std::move(saved);
  pending_expected_ = std::move(expected);
  return *pending_ticket_;
}

void ClipboardRestoreTracker::cancel_pending() {
  std::lock_guard lock(mutex_);
  pending_ticket_.reset();
}

bool ClipboardRestoreTracker::claim(std::uint64_t ticket) {
  std::lock_guard lock(mutex_);
  // An empty `pending_ticket_` differs from every number, so a cancelled or already claimed
  // restore gets false as well.
  if (pending_ticket_ != ticket) return false;
  pending_ticket_.reset();
  return true;
}

void PasteLane::run(std::function<void()> job, std::shared_ptr<void> keep,
                    const std::function<void(std::function<void()>)>& spawn) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
    // The running drain will reach this job, since it clears `busy_` only under this mutex and
    // with the queue empty.
    if (busy_) return;
    busy_ = true;
  }
  auto task = [this, keep = std::move(keep)] { drain(); };
  if (spawn) {
    spawn(std::move(task));
    return;
  }
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the jobs run here rather than not at all.
    drain();
  }
}

void PasteLane::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        busy_ = false;
        return;
      }
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Run without the lock, so that other threads, or the job itself, can queue more meanwhile.
    run_catching_panic(job);
  }
}

Result<std::shared_ptr<InsertionFacilities>> insertion_facilities(const shell::AppHandle& app) {
  auto facilities = app.try_state<InsertionFacilities>();
  if (!facilities) return err("Text insertion is not set up (no clipboard or keyboard facilities registered)");
  return facilities;
}

}  // namespace brindlow::insertion
