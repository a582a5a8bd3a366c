#pragma once
// Timing of one stop-of-dictation pipeline run and the "paste-failed" event.
//
// A `PipelineProfiler` is a plain value: the pipeline task and the
// main-thread paste share it through `SharedPipelineProfiler`, whose lock
// every use holds across its step appends, field updates and `emit`, so the
// steps stay in push order. `emit` takes the profile-ring lock of
// `RuntimeObservabilityState` while the profiler lock is held; nothing takes
// them the other way round.
//
// Units: every `*_ms` is whole milliseconds of the monotonic clock,
// truncated, a negative difference counting as 0; step times are relative
// to the profiler's start. A dictation's profile starts at the press that
// stopped it and its total ends when the text went to the target (what
// the paste does after that, the modifier's hold, is not in it).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "observability/runtime_observability.h"

namespace brindlow::observability {

class PipelineProfiler {
 public:
  // Starts timing now. `path` is "chunked" when a chunked session runs for
  // the operation, else "single-shot".
  PipelineProfiler(std::shared_ptr<Clock> clock, std::string binding_id, std::string path,
                   std::optional<std::string> model_id = std::nullopt,
                   std::optional<std::string> model_name = std::nullopt);

  // A step that began at `since` and ends now; its start saturates at 0 when
  // `since` is before the profiler started. Returns the step's end.
  std::uint64_t push_step_since(std::string_view step, Clock::SteadyTime since,
                                std::optional<std::string> detail = std::nullopt);
  // A step from `since` to `until` (measured elsewhere).
  void push_step_between(std::string_view step, Clock::SteadyTime since, Clock::SteadyTime until,
                         std::optional<std::string> detail = std::nullopt);
  // An instantaneous step at the current time.
  void push_step(std::string_view step, std::optional<std::string> detail = std::nullopt);
  void set_model(std::optional<std::string> model_id, std::optional<std::string> model_name);
  // Marks the run failed with `code`, replacing an earlier code.
  void mark_error(std::string_view code);

  // The finished profile: kept in the profile ring of the registered
  // `RuntimeObservabilityState`, logged in one summary line (built only when
  // an output keeps info records) and emitted as "pipeline-profile". The
  // profiler stays usable. Never fails.
  void emit(const shell::AppHandle& app) const;
  // What `emit` would publish at this moment.
  PipelineProfileEvent snapshot() const;

  // Updated directly by the pipeline.
  std::optional<std::uint64_t> audio_duration_ms;
  std::string binding_id;
  std::string path;
  std::vector<PipelineStepTiming> steps;
  std::optional<std::string> model_id;
  std::optional<std::string> model_name;
  std::optional<std::string> error_code;
  Clock::SteadyTime started_at;
  // When the text went to the target; unset: the total runs until the
  // profile is taken.
  std::optional<Clock::SteadyTime> text_arrived_at;
  std::uint64_t transcription_chars = 0;
  bool completed = false;

 private:
  std::shared_ptr<Clock> clock_;
};

// The profiler as the pipeline task and the main-thread paste share it.
class SharedPipelineProfiler {
 public:
  explicit SharedPipelineProfiler(PipelineProfiler profiler) : profiler_(std::move(profiler)) {}

  // Runs `use` with the lock held and returns what it returns.
  template <class F>
  decltype(auto) with(F&& use) {
    std::lock_guard lock(mutex_);
    return use(profiler_);
  }

 private:
  std::mutex mutex_;
  PipelineProfiler profiler_;
};

// Milliseconds of `sample_count` samples at 16 kHz, rounded half away from
// zero, saturating at the top of the u64 range.
std::uint64_t audio_duration_ms_for_samples(std::uint64_t sample_count);

// Emits "paste-failed" {"reason", "copied_to_clipboard", "expected"} to
// every window; `expected`: the session lets no program paste into another,
// so the text left on the clipboard is the usual outcome, not a fault.
// Callers raise the runtime error with the same text first. Never fails.
void emit_paste_failed_event(const shell::AppHandle& app, std::string reason, bool copied_to_clipboard,
                             bool expected = false);

}  // namespace brindlow::observability
