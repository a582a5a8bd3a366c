/*
 * Carries one paste from the calling thread over the main thread to the paste lane, with
 * everything it needs packed in a PasteJob. The operation is checked twice, when it is marked as
 * pasting and again on the main thread, because it can end while the job is queued. A paste that
 * was tried, or that could not be posted, closes the operation, then resets the feedback, then
 * runs the caller's after_attempt work. Paths that stop earlier skip the first two, and AttemptEnd
 * still runs that work.
 */
#include "insertion/insertion_dispatch.h"

#include <utility>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/panic.h"
#include "insertion/clipboard.h"
#include "insertion/facilities.h"

namespace brindlow::insertion {

namespace {

const logging::Logger LOG("brindlow_app_lib::platform::insertion_dispatch");

using observability::PipelineProfiler;
using observability::RuntimeErrorStage;
using observability::TranscriptionLifecycleState;

// Dispatch reads this once and hands the same clock to the job, so the start time and the logged
// paste duration can be subtracted from each other.
std::shared_ptr<Clock> clock_of(const shell::AppHandle& app) {
  if (auto f = app.try_state<InsertionFacilities>()) return f->clock;
  return Clock::real();
}

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. For "é",
// bytes C3 A9, C3 is counted and A9 is not, giving 1. The input is not validated.
std::uint64_t scalar_count(std::string_view text) {
  std::uint64_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// If operation 7 ends while 8 is active, overlay and tray belong to 8 and stay as they are. With
// no active operation, or no coordinator at all, they are reset.
void finish_after_attempt(const shell::AppHandle& app, std::uint64_t operation_id) {
  if (auto coordinator = app.try_state<InsertionCoordinator>(); coordinator && !coordinator->owns_feedback(operation_id)) {
    return;
  }
  if (auto feedback = app.try_state<InsertionFeedback>()) {
    feedback->hide_recording_overlay();
    feedback->set_tray_idle();
  }
}

// Runs its work once: when the paste attempt ends, or when the last copy of
// the job that holds it is dropped without an attempt (a main loop that
// stopped before it ran the job).
class AttemptEnd {
 public:
  explicit AttemptEnd(std::function<void()> work) : work_(std::move(work)) {}
  ~AttemptEnd() { run(); }
  // A copy would hold the work a second time and run it twice; holders share one object through a
  // shared_ptr instead.
  AttemptEnd(const AttemptEnd&) = delete;
  AttemptEnd& operator=(const AttemptEnd&) = delete;
  void run() {
    // The member is emptied before the work starts, so a later run() or the destructor finds
    // nothing to do. An empty function is accepted and does nothing. No lock is taken, so two
    // threads must not call run() at once.
    if (auto work = std::exchange(work_, nullptr)) run_catching_panic(work);
  }

 private:
  std::function<void()> work_;
};

// Owns its text and shares the rest, because dispatch_text_insertion usually returns before the
// job has run.
struct PasteJob {
  shell::AppHandle app;
  std::uint64_t operation_id = 0;
  std::string text;
  // Start of the "paste_dispatch_wait" step and of the duration logged after a successful paste.
  Clock::SteadyTime dispatch_started;
  std::shared_ptr<observability::SharedPipelineProfiler> profiler;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<AttemptEnd> after_attempt;
};

void execute_paste(const PasteJob& job) {
  const auto paste_started = job.clock->now();
  // Filled in by clipboard::paste. Its marks are optional, and a profile step is recorded only
  // when the marks it needs are set.
  clipboard::PasteTiming timing;
  auto pasted = clipboard::paste(job.text, job.app, &timing);
  auto coordinator = job.app.try_state<InsertionCoordinator>();
  if (pasted.is_ok()) {
    LOG.debug("Text pasted in {}", debug_duration(job.clock->now() - job.dispatch_started));
    if (job.profiler) {
      job.profiler->with([&](PipelineProfiler& p) {
        // Each part of the paste by itself, so the profile says where the
        // time beyond the configured delay goes.
        if (timing.target_known) p.push_step_between("paste_target", paste_started, *timing.target_known);
        // Without a target mark the save step starts at the paste's own start: with start 0,
        // target 5 ms and saved 12 ms it covers 5 to 12, otherwise 0 to 12.
        if (timing.clipboard_saved) {
          p.push_step_between("paste_clipboard_save", timing.target_known.value_or(paste_started),
                              *timing.clipboard_saved);
        }
        if (timing.clipboard_saved && timing.clipboard_written) {
          p.push_step_between("paste_clipboard_write", *timing.clipboard_saved, *timing.clipboard_written);
        }
        if (timing.delay_started && timing.delay_ended) {
          p.push_step_between("paste_delay", *timing.delay_started, *timing.delay_ended);
        }
        if (timing.text_arrived) {
          // The keys follow the delay, or the clipboard write when no delay was recorded. With
          // neither mark the step is left out, though "paste_to_text" below is still recorded.
          const auto keys_from = timing.delay_ended ? timing.delay_ended : timing.clipboard_written;
          if (keys_from) p.push_step_between("paste_keys", *keys_from, *timing.text_arrived);
        }
        if (timing.text_arrived) {
          // Spans the smaller steps above, so adding it to them would count the same time twice.
          p.push_step_between("paste_to_text", paste_started, *timing.text_arrived);
          p.text_arrived_at = timing.text_arrived;
        }
        p.push_step_since("paste_execute", paste_started, "ok");
        // Emitted last, so the profile sent out contains the steps pushed above.
        p.emit(job.app);
      });
    }
    if (coordinator) coordinator->complete_operation(job.app, job.operation_id, "pasted");
  } else {
    std::string m = "Failed to paste transcription: " + pasted.error();
    LOG.error("{}", m);
    // Done before the events are sent, since both the paste-failed event and the profile report
    // whether the copy worked.
    const bool copied = copy_paste_failure_fallback_to_clipboard(job.app, job.text);
    observability::emit_runtime_error_with_context(job.app, "PASTE_FAILED", RuntimeErrorStage::Paste, m);
    auto f = job.app.try_state<InsertionFacilities>();
    observability::emit_paste_failed_event(job.app, m, copied, f && f->wayland_session);
    if (job.profiler) {
      job.profiler->with([&](PipelineProfiler& p) {
        p.push_step_since("paste_execute", paste_started,
                          std::string("fallback_clipboard=") + (copied ? "true" : "false"));
        p.completed = false;
        p.mark_error("PASTE_FAILED");
        p.emit(job.app);
      });
    }
    if (coordinator) coordinator->fail_operation(job.app, job.operation_id, "paste-failed");
  }
  finish_after_attempt(job.app, job.operation_id);
  // Comes after the operation is closed and the feedback reset, so slow follow-on work delays
  // neither.
  if (job.after_attempt) job.after_attempt->run();
}

// Takes the job by value so that it can be moved on to the paste lane.
void run_on_main(PasteJob job) {
  LOG.info("[PASTE] on_main_thread: checking op={} still active", job.operation_id);
  if (auto coordinator = job.app.try_state<InsertionCoordinator>()) {
    // The operation may have been cancelled while the job was queued. In that case nothing is
    // pasted or copied and the operation is not failed again; only the after_attempt work runs.
    if (!coordinator->is_operation_live(job.operation_id)) {
      LOG.info("[PASTE] operation {} no longer active on main thread \u2014 paste aborted", job.operation_id);
      if (job.after_attempt) job.after_attempt->run();
      return;
    }
  }
  if (job.profiler) {
    job.profiler->with([&](PipelineProfiler& p) { p.push_step_since("paste_dispatch_wait", job.dispatch_started); });
  }
  // The paste waits and presses keys for as long as its settings say; the
  // main loop meanwhile answers the target's request for the clipboard.
  auto f = job.app.try_state<InsertionFacilities>();
  // Without the facilities there is no lane, so the paste runs right here and holds up the main
  // thread until it ends.
  if (!f) {
    execute_paste(job);
    return;
  }
  // The job moves into the task, so a task destroyed without running still releases its hold on
  // AttemptEnd, which then runs the work.
  f->pastes.run([job = std::move(job)] { execute_paste(job); }, f, f->spawn_paste);
}

}  // namespace

bool copy_paste_failure_fallback_to_clipboard(const shell::AppHandle& app, std::string_view text) {
  auto f = app.try_state<InsertionFacilities>();
  // A missing facility becomes an error result and is logged and answered like a failed write.
  Result<void> written = f && f->clipboard ? f->clipboard->write_text(text)
                                            : Result<void>(err("no clipboard facility is registered"));
  if (written.is_err()) {
    LOG.error("Fallback clipboard write failed after paste error: {}", written.error());
    return false;
  }
  LOG.info("Paste failed, copied transcription to clipboard as fallback");
  return true;
}

void dispatch_text_insertion(const shell::AppHandle& app, std::uint64_t operation_id, std::string text,
                             std::shared_ptr<observability::SharedPipelineProfiler> profiler,
                             std::function<void()> follow_up, std::function<void()> after_attempt) {
  // Created before anything can return, so each exit below ends in after_attempt running.
  auto ends = std::make_shared<AttemptEnd>(std::move(after_attempt));
  auto clock = clock_of(app);
  const auto dispatch_started = clock->now();
  LOG.info("[PASTE] dispatch_text_insertion called: op={} text_len={}", operation_id, text.size());
  if (profiler) profiler->with([&](PipelineProfiler& p) { p.transcription_chars = scalar_count(text); });

  auto coordinator = app.try_state<InsertionCoordinator>();
  if (coordinator) {
    // On false neither follow_up nor the paste happens; after_attempt runs as `ends` goes out of
    // scope.
    if (!coordinator->transition_active(app, operation_id, TranscriptionLifecycleState::Pasting, "pasting")) {
      LOG.info("[PASTE] mark_pasting returned false \u2014 operation {} already cancelled or superseded, skipping paste",
               operation_id);
      return;
    }
    LOG.info("[PASTE] mark_pasting OK for op={}", operation_id);
  } else {
    // With no coordinator to make the transition, the pasting state is announced directly.
    observability::emit_lifecycle_state_with_context(app, TranscriptionLifecycleState::Pasting, std::nullopt, std::nullopt,
                                               "paste-dispatch", true);
  }

  // Runs on the calling thread before the job is posted, so whatever time it takes delays the
  // paste.
  if (follow_up) follow_up();

  // The text is copied, not moved, because the fallback below needs it if posting fails.
  PasteJob job{app, operation_id, text, dispatch_started, profiler, clock, ends};
  auto posted = app.run_on_main_thread([job = std::move(job)]() mutable { run_on_main(std::move(job)); });
  // Success only means the job was posted; the outcome of the paste is reported by the job itself.
  if (posted.is_ok()) return;

  std::string m = "Failed to run paste on main thread: " + debug_quoted(posted.error());
  LOG.error("{}", m);
  const bool copied = copy_paste_failure_fallback_to_clipboard(app, text);
  observability::emit_runtime_error_with_context(app, "PASTE_MAIN_THREAD_DISPATCH_FAILED", RuntimeErrorStage::Paste, m);
  observability::emit_paste_failed_event(app, m, copied);
  if (profiler) {
    profiler->with([&](PipelineProfiler& p) {
      p.push_step_since("paste_dispatch_wait", dispatch_started, "dispatch-failed");
      p.completed = false;
      p.mark_error("PASTE_MAIN_THREAD_DISPATCH_FAILED");
      p.emit(app);
    });
  }
  if (coordinator) coordinator->fail_operation(app, operation_id, "paste-dispatch-failed");
  finish_after_attempt(app, operation_id);
  // Runs the work now; dropping the last reference afterwards does not repeat it.
  ends->run();
}

}  // namespace brindlow::insertion
