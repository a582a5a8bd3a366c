/*
 * Records the steps of one pipeline run as millisecond offsets from a common start and turns them
 * into a profile event. The push methods append to `steps`, the other fields are filled in along
 * the way, and `snapshot` copies them into the event that `emit` stores, logs and sends. The
 * profiler takes no lock of its own, so threads that share one must go through the locking
 * wrapper.
 */
#include "observability/pipeline_profiler.h"

#include <limits>

#include "common/log.h"

namespace brindlow::observability {
namespace {

// The summary line belongs to the observability module's log target.
const logging::Logger LOG("brindlow_app_lib::runtime::runtime_observability");

constexpr std::uint64_t PROFILER_SAMPLE_RATE_HZ = 16'000;

}  // namespace

// Members are initialised in declaration order, and `started_at` is declared before `clock_`, so
// the clock is read before the pointer is moved away. The clock must not be null.
PipelineProfiler::PipelineProfiler(std::shared_ptr<Clock> clock, std::string binding_id_, std::string path_,
                                   std::optional<std::string> model_id_, std::optional<std::string> model_name_)
    : binding_id(std::move(binding_id_)),
      path(std::move(path_)),
      model_id(std::move(model_id_)),
      model_name(std::move(model_name_)),
      started_at(clock->now()),
      clock_(std::move(clock)) {}

std::uint64_t PipelineProfiler::push_step_since(std::string_view step, Clock::SteadyTime since,
                                                std::optional<std::string> detail) {
  // A single reading serves both differences, so the end and the duration refer to the same
  // instant.
  auto now = clock_->now();
  std::uint64_t finished = steady_millis_between(started_at, now);
  std::uint64_t duration = steady_millis_between(since, now);
  // Subtracting the truncated values keeps start plus duration equal to the end, except when
  // clamped: 500 ms into the run, a step begun 200 ms before it has duration 700 and start 0.
  std::uint64_t started = finished > duration ? finished - duration : 0;
  steps.push_back(PipelineStepTiming{std::string(step), std::move(detail), duration, started, finished});
  return finished;
}

// The three figures are truncated separately, so they can differ by one: from 0.6 ms to 2.4 ms
// gives start 0, end 2, duration 1.
void PipelineProfiler::push_step_between(std::string_view step, Clock::SteadyTime since, Clock::SteadyTime until,
                                         std::optional<std::string> detail) {
  steps.push_back(PipelineStepTiming{std::string(step), std::move(detail), steady_millis_between(since, until),
                                     steady_millis_between(started_at, since), steady_millis_between(started_at, until)});
}

void PipelineProfiler::push_step(std::string_view step, std::optional<std::string> detail) {
  std::uint64_t at = steady_millis_between(started_at, clock_->now());
  steps.push_back(PipelineStepTiming{std::string(step), std::move(detail), 0, at, at});
}

void PipelineProfiler::set_model(std::optional<std::string> id, std::optional<std::string> name) {
  model_id = std::move(id);
  model_name = std::move(name);
}

void PipelineProfiler::mark_error(std::string_view code) {
  completed = false;
  error_code = std::string(code);
}

PipelineProfileEvent PipelineProfiler::snapshot() const {
  PipelineProfileEvent event;
  event.binding_id = binding_id;
  // Wall-clock time only dates the profile; the total below uses the steady clock, so a system
  // time change cannot distort it.
  event.created_at_ms = unix_millis(clock_->system_now());
  event.path = path;
  event.model_id = model_id;
  event.model_name = model_name;
  event.audio_duration_ms = audio_duration_ms;
  event.transcription_chars = transcription_chars;
  event.total_duration_ms = steady_millis_between(started_at, text_arrived_at ? *text_arrived_at : clock_->now());
  event.completed = completed;
  event.error_code = error_code;
  event.steps = steps;
  return event;
}

void PipelineProfiler::emit(const shell::AppHandle& app) const {
  // One snapshot feeds the ring, the log line and the event, so all three show the same figures.
  PipelineProfileEvent event = snapshot();
  if (auto observability = app ? app.try_state<RuntimeObservabilityState>() : nullptr) {
    observability->push_pipeline_profile(event);
  }
  // The summary walks every step; with info logging off nobody reads it.
  if (LOG.enabled(logging::Level::Info)) LOG.info("{}", pipeline_profile_summary(event));
  emit_quietly(app, "pipeline-profile", to_json(event));
}

std::uint64_t audio_duration_ms_for_samples(std::uint64_t sample_count) {
  // Integer arithmetic keeps every count exact; half a millisecond is 8 samples.
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  // Whole seconds are converted apart from the remainder. For 16,008 samples, `whole` is 1 and
  // `rest` is 8, which rounds up to 1 ms, giving 1001; a rest of 7 would round down to 0.
  std::uint64_t whole = sample_count / PROFILER_SAMPLE_RATE_HZ;
  std::uint64_t rest = sample_count % PROFILER_SAMPLE_RATE_HZ;
  std::uint64_t ms = 0;
  if (__builtin_mul_overflow(whole, std::uint64_t{1000}, &ms)) return MAX;
  if (__builtin_add_overflow(ms, (rest * 1000 + PROFILER_SAMPLE_RATE_HZ / 2) / PROFILER_SAMPLE_RATE_HZ, &ms)) return MAX;
  return ms;
}

void emit_paste_failed_event(const shell::AppHandle& app, std::string reason, bool copied_to_clipboard,
                             bool expected) {
  Json payload = Json::object();
  payload["reason"] = std::move(reason);
  payload["copied_to_clipboard"] = copied_to_clipboard;
  payload["expected"] = expected;
  emit_quietly(app, "paste-failed", payload);
}

}  // namespace brindlow::observability
