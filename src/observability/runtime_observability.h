#pragma once
// What stage the current dictation has reached, which user-visible failure
// just happened and how the last pipeline runs went: the records, the shared
// `RuntimeObservabilityState` with its bounded rings, and the two operations
// that record a change and push it to every window.
//
// Times: `timestamp_ms` / `created_at_ms` are wall-clock milliseconds since
// the Unix epoch (0 for a clock before the epoch); durations are whole
// milliseconds of the monotonic clock.
//
// Thread-safety: the state's four values each have their own lock; only
// `copy_all` (the diagnostics snapshot) holds more than one, taking all four
// in the order lifecycle state, last lifecycle event, error ring, profile
// ring. Event emission happens after every lock here is
// released. The emit operations may be called from any thread and never fail
// towards their caller.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::observability {

using Json = shell::Json;

// Declaration order is fixed: callers compare stages by index.
enum class TranscriptionLifecycleState : std::uint8_t {
  Idle,
  PreparingMicrophone,
  Recording,
  Paused,
  Stopping,
  Transcribing,
  Processing,
  Pasting,
  Completed,
  Cancelled,
  Error,
};

enum class RuntimeErrorStage : std::uint8_t {
  Capture,
  Vad,
  Transcription,
  PostProcess,
  Paste,
  Shortcut,
  Model,
  System,
  Unknown,
};

// The snake_case name written in JSON ("preparing_microphone").
std::string_view lifecycle_state_json_name(TranscriptionLifecycleState state);
// The CamelCase name log messages print ("PreparingMicrophone").
std::string_view lifecycle_state_text(TranscriptionLifecycleState state);
std::string_view runtime_error_stage_json_name(RuntimeErrorStage stage);

// Milliseconds since the Unix epoch, truncated; 0 before the epoch.
std::uint64_t unix_millis(Clock::SystemTime time);
// Whole milliseconds from `from` to `to`, truncated; 0 when negative.
std::uint64_t steady_millis_between(Clock::SteadyTime from, Clock::SteadyTime to);

// Payload of "transcription-lifecycle"; fields in JSON key order.
struct LifecycleStateEvent {
  TranscriptionLifecycleState state = TranscriptionLifecycleState::Idle;
  std::optional<std::uint64_t> operation_id;
  std::optional<std::string> binding_id;
  // A kebab-case reason, or the runtime error code for an error it caused.
  std::optional<std::string> detail;
  // False only when the coordinator fails an operation.
  bool recoverable = true;
  std::uint64_t timestamp_ms = 0;
  bool operator==(const LifecycleStateEvent&) const = default;
};

// Payload of "runtime-error"; fields in JSON key order.
struct RuntimeErrorEvent {
  std::string code;  // upper-case, e.g. "PASTE_FAILED"
  RuntimeErrorStage stage = RuntimeErrorStage::Unknown;
  std::string message;
  bool recoverable = true;
  std::optional<std::uint64_t> operation_id;
  std::optional<std::string> device_name;
  std::optional<std::string> model_id;
  std::uint64_t timestamp_ms = 0;
  bool operator==(const RuntimeErrorEvent&) const = default;
};

// One timed step of a pipeline run; times in ms after the profiler started.
// The JSON key order differs from the field order: step, duration_ms,
// started_at_ms, finished_at_ms, detail.
struct PipelineStepTiming {
  std::string step;
  std::optional<std::string> detail;
  std::uint64_t duration_ms = 0;
  std::uint64_t started_at_ms = 0;
  std::uint64_t finished_at_ms = 0;
  bool operator==(const PipelineStepTiming&) const = default;
};

// Payload of "pipeline-profile"; fields in JSON key order.
struct PipelineProfileEvent {
  std::string binding_id;
  std::uint64_t created_at_ms = 0;
  std::string path;  // "chunked" or "single-shot"
  std::optional<std::string> model_id;
  std::optional<std::string> model_name;
  std::optional<std::uint64_t> audio_duration_ms;
  std::uint64_t transcription_chars = 0;
  std::uint64_t total_duration_ms = 0;
  bool completed = false;
  std::optional<std::string> error_code;
  std::vector<PipelineStepTiming> steps;
  bool operator==(const PipelineProfileEvent&) const = default;
};

// JSON forms with the keys in their documented order and absent values as
// null; `dump()` of these is the compact event payload.
Json to_json(const LifecycleStateEvent& event);
Json to_json(const RuntimeErrorEvent& event);
Json to_json(const PipelineStepTiming& step);
Json to_json(const PipelineProfileEvent& event);

// The stage of a stored error record: its name ("capture") or that name as
// the key of a one-key object with a null value. Errors: "invalid type: ...,
// expected enum RuntimeErrorStage", "unknown variant `Capture`, expected one
// of `capture`, ...".
Result<RuntimeErrorStage> runtime_error_stage_from_json(const Json& value);

// "Pipeline profile [chunked] model=Some(\"m\") total=2310ms steps=a=12ms, b=3ms"
std::string pipeline_profile_summary(const PipelineProfileEvent& event);

// Where the active dictation operation is looked up when a raiser gives no
// operation id. The transcription coordinator registers itself under this
// type; with nothing registered the active operation is unknown.
class ActiveOperationSource {
 public:
  virtual ~ActiveOperationSource() = default;
  virtual std::optional<std::uint64_t> active_operation_id() const = 0;
};

// The four values read together, as one moment (the diagnostics snapshot).
struct ObservabilityCopy {
  TranscriptionLifecycleState lifecycle_state = TranscriptionLifecycleState::Idle;
  LifecycleStateEvent last_lifecycle_event;
  std::vector<RuntimeErrorEvent> recent_errors;                // oldest first
  std::vector<PipelineProfileEvent> recent_pipeline_profiles;  // oldest first
};

// Created once at start-up, registered as shared state, never reset. Its
// clock stamps every lifecycle and error event (also those emitted while it
// is registered but about other operations).
class RuntimeObservabilityState {
 public:
  static constexpr std::size_t MAX_RECENT_ERRORS = 100;
  static constexpr std::size_t MAX_RECENT_PIPELINE_PROFILES = 50;

  explicit RuntimeObservabilityState(std::shared_ptr<Clock> clock = Clock::real());

  const std::shared_ptr<Clock>& clock() const { return clock_; }

  TranscriptionLifecycleState lifecycle_state() const;
  void set_lifecycle_state(TranscriptionLifecycleState state);
  LifecycleStateEvent last_lifecycle_event() const;
  void set_last_lifecycle_event(LifecycleStateEvent event);

  // Append at the back, then drop the oldest beyond the ring's bound.
  void push_error(RuntimeErrorEvent event);
  void push_pipeline_profile(PipelineProfileEvent event);
  // Copies, oldest first.
  std::vector<RuntimeErrorEvent> recent_errors() const;
  std::vector<PipelineProfileEvent> recent_pipeline_profiles() const;
  // All four under their locks, taken in the documented order.
  ObservabilityCopy copy_all() const;

 private:
  std::shared_ptr<Clock> clock_;
  mutable std::mutex lifecycle_state_mutex_;
  TranscriptionLifecycleState lifecycle_state_ = TranscriptionLifecycleState::Idle;
  mutable std::mutex last_lifecycle_event_mutex_;
  LifecycleStateEvent last_lifecycle_event_;
  mutable std::mutex recent_errors_mutex_;
  std::deque<RuntimeErrorEvent> recent_errors_;
  mutable std::mutex recent_pipeline_profiles_mutex_;
  std::deque<PipelineProfileEvent> recent_pipeline_profiles_;
};

// Records the stage in the registered state (when there is one) and emits
// "transcription-lifecycle" to every window. Never fails.
void emit_lifecycle_state_with_context(const shell::AppHandle& app, TranscriptionLifecycleState state,
                                       std::optional<std::uint64_t> operation_id,
                                       std::optional<std::string_view> binding_id,
                                       std::optional<std::string_view> detail, bool recoverable);

// Records the error in the ring, moves the lifecycle to error when an
// operation is known (given, or the registered coordinator's active one) and
// emits "runtime-error", the lifecycle change first. Never fails.
void emit_runtime_error_with_context(const shell::AppHandle& app, std::string_view code, RuntimeErrorStage stage,
                                     std::string message, std::optional<std::uint64_t> operation_id = std::nullopt,
                                     std::optional<std::string_view> device_name = std::nullopt,
                                     std::optional<std::string_view> model_id = std::nullopt);

// Tells the page that a "runtime-error" of one code no longer holds (the
// condition it reported has ended), payload {"code": ...}: its message goes.
inline constexpr std::string_view RUNTIME_ERROR_WITHDRAWN_EVENT = "runtime-error-withdrawn";

// Emits `payload` under `event` to every window; a failure (refused name,
// unserialisable payload, unreachable window) is dropped without a message.
void emit_quietly(const shell::AppHandle& app, const std::string& event, const Json& payload);

// "settings-changed" {"setting", "value"}, as the page's own setters send
// it: for a change the core makes by itself, so the page shows it.
void emit_settings_changed(const shell::AppHandle& app, const std::string& setting, const Json& value);

}  // namespace brindlow::observability
