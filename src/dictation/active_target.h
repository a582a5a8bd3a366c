#pragma once
// The note or meeting that dictation on "note_key" / "meeting_key" writes
// into: an optional row id behind its own mutex. It lives in memory only
// (empty at start-up) and is never compared with the database; a handler
// holds the lock for its whole run, so two dictations into the same kind, or
// a dictation and a command that moves the target, never interleave.
//
// One instance of each kind is registered in the application state by
// start-up (ActiveNoteId is ACTIVE_NOTE_ID, ActiveMeetingId is
// ACTIVE_MEETING_ID); a test makes its own.

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace brindlow::dictation {

class ActiveTarget {
 public:
  // Runs `step` with the id locked; `step` gets std::optional<int64_t>&.
  template <class Step>
  decltype(auto) with(Step&& step) {
    std::lock_guard lock(mutex_);
    return std::forward<Step>(step)(id_);
  }
  std::optional<std::int64_t> get() {
    return with([](std::optional<std::int64_t>& id) { return id; });
  }
  void set(std::optional<std::int64_t> value) {
    with([&](std::optional<std::int64_t>& id) { id = value; });
  }

 private:
  std::mutex mutex_;
  std::optional<std::int64_t> id_;
};

// ACTIVE_NOTE_ID.
class ActiveNoteId final : public ActiveTarget {};
// ACTIVE_MEETING_ID.
class ActiveMeetingId final : public ActiveTarget {};

}  // namespace brindlow::dictation
