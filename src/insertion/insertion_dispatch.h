#pragma once
// The last step of a dictation: mark the operation pasting, start the
// caller's follow-up, and hand the paste to the main thread without waiting
// for it. The main-thread job checks the operation is still current, runs
// `paste`, and finishes the operation: completed ("pasted"), or failed with
// the text copied to the clipboard as a fallback, "paste-failed" and a
// runtime error ("PASTE_FAILED" / "PASTE_MAIN_THREAD_DISPATCH_FAILED", stage
// paste). Both sides record "paste_dispatch_wait" and "paste_execute" in the
// dictation's pipeline profile.
//
// Once the job has checked the operation, the paste itself runs on the
// paste lane (a thread of its own, pastes one after another): its waits,
// typing and scripts must not hold up the main loop, which answers the
// target's request for the pasted text meanwhile.
//
// Log target: "brindlow_app_lib::platform::insertion_dispatch".
// Thread-safety: `dispatch_text_insertion` from any thread; the profiler is
// only touched under its lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "observability/pipeline_profiler.h"
#include "observability/runtime_observability.h"
#include "shell/shell.h"

namespace brindlow::insertion {

// What the dispatch needs of the transcription coordinator, which registers
// an implementation as shared state. Without one the paste still runs; only
// the lifecycle handling differs.
class InsertionCoordinator {
 public:
  virtual ~InsertionCoordinator() = default;
  virtual std::optional<std::uint64_t> active_operation_id() const = 0;
  // Still being carried out: the active operation, or one set aside while
  // the next dictation records.
  virtual bool is_operation_live(std::uint64_t operation_id) const { return active_operation_id() == operation_id; }
  // Whether the overlay and the status-bar icon still speak of this
  // operation: not once a newer dictation is under way.
  bool owns_feedback(std::uint64_t operation_id) const {
    const auto active = active_operation_id();
    return !active || *active == operation_id;
  }
  // False when `operation_id` is not the active operation (nothing changes).
  virtual bool transition_active(const shell::AppHandle& app, std::uint64_t operation_id,
                                 observability::TranscriptionLifecycleState state, std::string_view detail) = 0;
  virtual void complete_operation(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view detail) = 0;
  virtual void fail_operation(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view detail) = 0;
};

// The overlay and the status-bar icon after every paste attempt, registered
// by their modules; without one nothing is shown to change.
class InsertionFeedback {
 public:
  virtual ~InsertionFeedback() = default;
  virtual void hide_recording_overlay() = 0;
  virtual void set_tray_idle() = 0;
};

// `after_attempt` runs once the paste attempt has ended, whatever became of
// it (pasted, failed, dropped for an ended operation, never dispatched):
// for work that must wait until the text is in and must not hold it up.
// It runs on the paste lane, or on the thread that learnt the paste will
// not happen.
void dispatch_text_insertion(const shell::AppHandle& app, std::uint64_t operation_id, std::string text,
                             std::shared_ptr<observability::SharedPipelineProfiler> profiler,
                             std::function<void()> follow_up = nullptr, std::function<void()> after_attempt = nullptr);

// Writes `text` unchanged as plain text; whether that worked.
bool copy_paste_failure_fallback_to_clipboard(const shell::AppHandle& app, std::string_view text);

}  // namespace brindlow::insertion
