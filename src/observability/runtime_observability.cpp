/*
 * Keeps the latest lifecycle state, the last lifecycle event and bounded lists of recent errors
 * and pipeline profiles, and announces changes to the front end. The emit functions build a
 * timestamped event, store it in the registered state if there is one, and then send its JSON
 * form. Each stored item has its own mutex, and readers get copies. The tables at the top tie
 * enumerators to their texts for writing and, for error stages, for reading as well.
 */
#include "observability/runtime_observability.h"

#include "common/json/reader.h"

#include <array>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "common/debug_text.h"
#include "common/enum_table.h"
#include "common/log.h"

namespace brindlow::observability {
namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::runtime_observability");

struct LifecycleRow {
  TranscriptionLifecycleState value;
  std::string_view json_name;
  std::string_view text;
};
using L = TranscriptionLifecycleState;
constexpr auto LIFECYCLE = std::to_array<LifecycleRow>({
    {L::Idle, "idle", "Idle"},
    {L::PreparingMicrophone, "preparing_microphone", "PreparingMicrophone"},
    {L::Recording, "recording", "Recording"},
    {L::Paused, "paused", "Paused"},
    {L::Stopping, "stopping", "Stopping"},
    {L::Transcribing, "transcribing", "Transcribing"},
    {L::Processing, "processing", "Processing"},
    {L::Pasting, "pasting", "Pasting"},
    {L::Completed, "completed", "Completed"},
    {L::Cancelled, "cancelled", "Cancelled"},
    {L::Error, "error", "Error"},
});
static_assert(is_complete_table(LIFECYCLE, L::Error));

struct StageRow {
  RuntimeErrorStage value;
  std::string_view json_name;
};
using S = RuntimeErrorStage;
// Row order must match the enumerator order, because the reader casts a row's index straight to
// the enumerator.
constexpr auto STAGES = std::to_array<StageRow>({
    {S::Capture, "capture"},
    {S::Vad, "vad"},
    {S::Transcription, "transcription"},
    {S::PostProcess, "post_process"},
    {S::Paste, "paste"},
    {S::Shortcut, "shortcut"},
    {S::Model, "model"},
    {S::System, "system"},
    {S::Unknown, "unknown"},
});
static_assert(is_complete_table(STAGES, S::Unknown));

// An empty optional becomes an explicit null, so the key stays in the object rather than
// disappearing.
Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
Json optional_json(const std::optional<std::uint64_t>& value) { return value ? Json(*value) : Json(nullptr); }

// Copies the text, so an event kept in the state does not depend on the caller's buffer.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Appends first and then trims the front, so the newest `bound` entries remain, oldest first: with
// a bound of 3, pushing 4 onto 1, 2, 3 leaves 2, 3, 4. It does no locking; the callers hold the
// ring's mutex.
template <class T>
void push_bounded(std::deque<T>& ring, T value, std::size_t bound) {
  ring.push_back(std::move(value));
  while (ring.size() > bound) ring.pop_front();
}

// --- Readers ---------------------------------------------------------------

std::string describe(const Json& value) { return json::describe_value(value); }

Error invalid_type(const Json& value, std::string_view expected) {
  return err(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

// Returns the index of the row whose JSON name matches. Two spellings are accepted: a plain string
// such as "paste", or an object with that single key and a null value, {"paste": null}. Any other
// shape is an invalid type, while a right shape with an unlisted name is an unknown variant.
template <class Row, std::size_t N>
Result<std::size_t> read_variant(const Json& value, const std::array<Row, N>& rows, std::string_view enum_name) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return invalid_type(value, fmt::format("enum {}", enum_name));
  }
  // The match is exact, including case, so "Paste" is not found.
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].json_name == name) return i;
  }
  // Built only on failure; it lists every accepted name in table order, each in backquotes and
  // separated by commas.
  std::string expected;
  for (std::size_t i = 0; i < N; ++i) expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", rows[i].json_name);
  return err(fmt::format("unknown variant `{}`, expected one of {}", name, expected));
}


}  // namespace

std::string_view lifecycle_state_json_name(TranscriptionLifecycleState state) {
  return row_of(LIFECYCLE, state).json_name;
}

std::string_view lifecycle_state_text(TranscriptionLifecycleState state) {
  return row_of(LIFECYCLE, state).text;
}

std::string_view runtime_error_stage_json_name(RuntimeErrorStage stage) {
  return row_of(STAGES, stage).json_name;
}

// A time before the epoch gives 0, since a negative count cast to unsigned would turn into a huge
// number.
std::uint64_t unix_millis(Clock::SystemTime time) {
  auto since = time.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// The early return keeps a reversed pair from wrapping to a huge unsigned value; otherwise the
// fraction is dropped, so 1.9 ms counts as 1.
std::uint64_t steady_millis_between(Clock::SteadyTime from, Clock::SteadyTime to) {
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

Json to_json(const LifecycleStateEvent& event) {
  Json out = Json::object();
  out["state"] = lifecycle_state_json_name(event.state);
  out["operation_id"] = optional_json(event.operation_id);
  out["binding_id"] = optional_json(event.binding_id);
  out["detail"] = optional_json(event.detail);
  out["recoverable"] = event.recoverable;
  out["timestamp_ms"] = event.timestamp_ms;
  return out;
}

Json to_json(const RuntimeErrorEvent& event) {
  Json out = Json::object();
  out["code"] = event.code;
  out["stage"] = runtime_error_stage_json_name(event.stage);
  out["message"] = event.message;
  out["recoverable"] = event.recoverable;
  out["operation_id"] = optional_json(event.operation_id);
  out["device_name"] = optional_json(event.device_name);
  out["model_id"] = optional_json(event.model_id);
  out["timestamp_ms"] = event.timestamp_ms;
  return out;
}

Json to_json(const PipelineStepTiming& step) {
  Json out = Json::object();
  out["step"] = step.step;
  out["duration_ms"] = step.duration_ms;
  out["started_at_ms"] = step.started_at_ms;
  out["finished_at_ms"] = step.finished_at_ms;
  out["detail"] = optional_json(step.detail);
  return out;
}

// Steps keep the order in which they were recorded, which need not be the order of their start
// times.
Json to_json(const PipelineProfileEvent& event) {
  Json steps = Json::array();
  for (const auto& step : event.steps) steps.push_back(to_json(step));
  Json out = Json::object();
  out["binding_id"] = event.binding_id;
  out["created_at_ms"] = event.created_at_ms;
  out["path"] = event.path;
  out["model_id"] = optional_json(event.model_id);
  out["model_name"] = optional_json(event.model_name);
  out["audio_duration_ms"] = optional_json(event.audio_duration_ms);
  out["transcription_chars"] = event.transcription_chars;
  out["total_duration_ms"] = event.total_duration_ms;
  out["completed"] = event.completed;
  out["error_code"] = optional_json(event.error_code);
  out["steps"] = std::move(steps);
  return out;
}

// The cast is valid because a successful index is always within the table and its rows follow the
// enumerators. A failed read passes its error on unchanged.
Result<RuntimeErrorStage> runtime_error_stage_from_json(const Json& value) {
  auto index = read_variant(value, STAGES, "RuntimeErrorStage");
  if (!index) return std::move(index).take_error();
  return static_cast<RuntimeErrorStage>(*index);
}


// Steps of 120 ms and 30 ms named a and b read "a=120ms, b=30ms". Only durations appear; start,
// end and detail are left to the JSON form. With no steps the text ends after "steps=".
std::string pipeline_profile_summary(const PipelineProfileEvent& event) {
  std::string steps;
  for (const auto& step : event.steps) {
    if (!steps.empty()) steps += ", ";
    steps += fmt::format("{}={}ms", step.step, step.duration_ms);
  }
  return fmt::format("Pipeline profile [{}] model={} total={}ms steps={}", event.path,
                     debug_option(event.model_id), event.total_duration_ms, steps);
}

// Seeds the last event with an idle "startup" entry, so a reader that comes before the first
// change still gets a dated event. The clock must not be null, as it is read here at once.
RuntimeObservabilityState::RuntimeObservabilityState(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
  last_lifecycle_event_.state = TranscriptionLifecycleState::Idle;
  last_lifecycle_event_.detail = "startup";
  last_lifecycle_event_.recoverable = true;
  last_lifecycle_event_.timestamp_ms = unix_millis(clock_->system_now());
}

TranscriptionLifecycleState RuntimeObservabilityState::lifecycle_state() const {
  std::lock_guard lock(lifecycle_state_mutex_);
  return lifecycle_state_;
}

// Changes the state alone. The last event is stored by a separate call, so a caller that wants
// both to agree has to make both, as the lifecycle emitter below does.
void RuntimeObservabilityState::set_lifecycle_state(TranscriptionLifecycleState state) {
  std::lock_guard lock(lifecycle_state_mutex_);
  lifecycle_state_ = state;
}

LifecycleStateEvent RuntimeObservabilityState::last_lifecycle_event() const {
  std::lock_guard lock(last_lifecycle_event_mutex_);
  return last_lifecycle_event_;
}

void RuntimeObservabilityState::set_last_lifecycle_event(LifecycleStateEvent event) {
  std::lock_guard lock(last_lifecycle_event_mutex_);
  last_lifecycle_event_ = std::move(event);
}

// Takes the event by value and moves it into the ring; once the ring is full, each new error
// pushes out the oldest.
void RuntimeObservabilityState::push_error(RuntimeErrorEvent event) {
  std::lock_guard lock(recent_errors_mutex_);
  push_bounded(recent_errors_, std::move(event), MAX_RECENT_ERRORS);
}

void RuntimeObservabilityState::push_pipeline_profile(PipelineProfileEvent event) {
  std::lock_guard lock(recent_pipeline_profiles_mutex_);
  push_bounded(recent_pipeline_profiles_, std::move(event), MAX_RECENT_PIPELINE_PROFILES);
}

// Copies under the lock, oldest first, so the caller can go through the result while other threads
// keep adding errors.
std::vector<RuntimeErrorEvent> RuntimeObservabilityState::recent_errors() const {
  std::lock_guard lock(recent_errors_mutex_);
  return {recent_errors_.begin(), recent_errors_.end()};
}

std::vector<PipelineProfileEvent> RuntimeObservabilityState::recent_pipeline_profiles() const {
  std::lock_guard lock(recent_pipeline_profiles_mutex_);
  return {recent_pipeline_profiles_.begin(), recent_pipeline_profiles_.end()};
}

// Holds all four locks at once so that no writer can change one part while another is being
// copied. The result is built before the guards release. The other methods take one lock each, so
// they cannot deadlock with this one; code that takes several must keep this order.
ObservabilityCopy RuntimeObservabilityState::copy_all() const {
  // The documented order; released in reverse as the guards leave scope.
  std::lock_guard stage(lifecycle_state_mutex_);
  std::lock_guard event(last_lifecycle_event_mutex_);
  std::lock_guard errors(recent_errors_mutex_);
  std::lock_guard profiles(recent_pipeline_profiles_mutex_);
  return ObservabilityCopy{lifecycle_state_,
                           last_lifecycle_event_,
                           {recent_errors_.begin(), recent_errors_.end()},
                           {recent_pipeline_profiles_.begin(), recent_pipeline_profiles_.end()}};
}

// Without an app this does nothing. The emit result is discarded and exceptions are swallowed, so
// callers cannot learn whether the event was delivered.
void emit_quietly(const shell::AppHandle& app, const std::string& event, const Json& payload) {
  if (!app) return;
  try {
    (void)app.emit(event, payload);
  } catch (...) {
    // Observability must never take its caller down: a payload the shell
    // cannot serialise (text that is not UTF-8) is simply not delivered.
  }
}

void emit_settings_changed(const shell::AppHandle& app, const std::string& setting, const Json& value) {
  emit_quietly(app, "settings-changed", Json{{"setting", setting}, {"value", value}});
}

// Builds one event, stores it and then sends it. Storing comes first, so a listener that asks for
// the state on receiving the event finds this change or a later one.
void emit_lifecycle_state_with_context(const shell::AppHandle& app, TranscriptionLifecycleState state,
                                       std::optional<std::uint64_t> operation_id,
                                       std::optional<std::string_view> binding_id,
                                       std::optional<std::string_view> detail, bool recoverable) {
  // Without an app or a registered state nothing is stored, but the event still gets a timestamp,
  // taken from the real clock.
  auto observability = app ? app.try_state<RuntimeObservabilityState>() : nullptr;
  const auto& clock = observability ? observability->clock() : Clock::real();
  LifecycleStateEvent event{state, operation_id, owned(binding_id), owned(detail), recoverable,
                            unix_millis(clock->system_now())};
  if (observability) {
    // Two separate locks, never held together: the snapshot takes them in
    // this same order, and a momentary mismatch between them is harmless.
    observability->set_lifecycle_state(state);
    observability->set_last_lifecycle_event(event);
  }
  emit_quietly(app, "transcription-lifecycle", to_json(event));
}

// Records an error, moves the lifecycle to its error state when an operation is known, and then
// sends the error itself. Every event built here is marked recoverable.
void emit_runtime_error_with_context(const shell::AppHandle& app, std::string_view code, RuntimeErrorStage stage,
                                     std::string message, std::optional<std::uint64_t> operation_id,
                                     std::optional<std::string_view> device_name,
                                     std::optional<std::string_view> model_id) {
  // An id given by the caller wins; otherwise the active operation is looked up. The id can still
  // be empty afterwards, and then the error is stored and sent without touching the lifecycle
  // state.
  if (!operation_id && app) {
    if (auto coordinator = app.try_state<ActiveOperationSource>()) operation_id = coordinator->active_operation_id();
  }
  auto observability = app ? app.try_state<RuntimeObservabilityState>() : nullptr;
  const auto& clock = observability ? observability->clock() : Clock::real();
  RuntimeErrorEvent event{std::string(code), stage,          std::move(message),
                          true,              operation_id,   owned(device_name),
                          owned(model_id),   unix_millis(clock->system_now())};
  // The ring gets a copy, because the same event is serialised at the end.
  if (observability) observability->push_error(event);
  // The front end must see the stage change before the error itself, and the
  // raiser's own final change after both.
  if (operation_id) {
    // The error code travels as the lifecycle event's detail, with no binding id. That event reads
    // the clock again, so its timestamp can be slightly later than the error's.
    emit_lifecycle_state_with_context(app, TranscriptionLifecycleState::Error, operation_id, std::nullopt, code,
                                      true);
  }
  emit_quietly(app, "runtime-error", to_json(event));
}

}  // namespace brindlow::observability
