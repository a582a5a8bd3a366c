/*
 * Converts a runtime diagnostics snapshot and its nested records to and from JSON, describes the
 * same shapes to the type catalogue, and derives microphone level and permission states. Reading
 * goes from a codec to a record table, which pairs keys with member pointers and passes nested
 * values to further codecs or enum tables. Events and pipeline steps are written through
 * observability::to_json, while sessions are written through the tables that read them. The
 * catalogue types repeat keys and enum strings by hand, so a new or renamed field has to change in
 * both places.
 */
#include "diagnostics/diagnostics_snapshot.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <limits>

#include "common/json/codec.h"
#include "common/json/enumeration.h"
#include "common/unicode.h"

namespace brindlow::diagnostics {

namespace {

// The two lower limits are compared with energy_ema and HOT_ABOVE with the peak, all strictly: an
// energy of exactly 0.003f is Weak, and a peak of exactly 0.85f is not Hot. SILENT_BELOW has to
// stay under WEAK_BELOW, because it is tested first and Weak would otherwise be unreachable.
constexpr float SILENT_BELOW = 0.003f;
constexpr float WEAK_BELOW = 0.012f;
constexpr float HOT_ABOVE = 0.85f;

// The snapshot's own measurements. The writer puts null where a value is
// not finite; reading that back as NaN (written as null again) keeps one
// bad measurement from hiding the whole snapshot, and with it a
// voice-feedback report. Any other non-number still fails as "f32".
struct MeasuredF32 {
  // Looks at the kind of the next value and then takes one of two paths: a null becomes NaN, and
  // everything else goes to the ordinary float codec, whose result, error included, is returned
  // unchanged.
  static Result<void> read(json::Reader& r, float& out) {
    auto kind = r.peek();
    // This check has to come before *kind is used, since a failed peek holds no kind to look at.
    BRINDLOW_TRY(kind);
    if (*kind != json::Kind::Null) return json::Codec<float>::read(r, out);
    // Peeking leaves the null in the input, so it has to be consumed here; otherwise the reader
    // would still stand on it when the record moves on to the next key.
    BRINDLOW_TRY(r.read_null());
    out = std::numeric_limits<float>::quiet_NaN();
    return ok();
  }
  static void write(json::Sink& s, float value) { s.float32(value); }
};

// The observability records are written by their own JSON builders (the
// event payloads); these tables only read them back, straight from text.
// A step's array form follows its declaration order, not its key order.
const json::Record<observability::LifecycleStateEvent>& lifecycle_event_record() {
  using E = observability::LifecycleStateEvent;
  // Built during the first call and kept until the program ends, so the returned reference stays
  // valid for callers. C++ runs this initialisation once even when several threads arrive
  // together. Each entry ties a JSON key to the member it fills.
  static const json::Record<E> RECORD("LifecycleStateEvent", {
      json::required("state", &E::state),
      json::optional("operation_id", &E::operation_id),
      json::optional("binding_id", &E::binding_id),
      json::optional("detail", &E::detail),
      json::required("recoverable", &E::recoverable),
      json::required("timestamp_ms", &E::timestamp_ms),
  });
  return RECORD;
}

// Serves reading only: the codec for this event writes through observability::to_json, so a key
// renamed in that builder has to be renamed here too, or the written text no longer matches this
// table.
const json::Record<observability::RuntimeErrorEvent>& runtime_error_record() {
  using E = observability::RuntimeErrorEvent;
  static const json::Record<E> RECORD("RuntimeErrorEvent", {
      json::required("code", &E::code),
      json::required("stage", &E::stage),
      json::required("message", &E::message),
      json::required("recoverable", &E::recoverable),
      json::optional("operation_id", &E::operation_id),
      json::optional("device_name", &E::device_name),
      json::optional("model_id", &E::model_id),
      json::required("timestamp_ms", &E::timestamp_ms),
  });
  return RECORD;
}

// Element codec for the steps list, with a different source for each direction: reading uses the
// table in step_record, writing uses the JSON builder.
struct StepCodec {
  static Result<void> read(json::Reader& r, observability::PipelineStepTiming& out);
  // The builder alone decides which keys are written; step_record is not consulted.
  static void write(json::Sink& s, const observability::PipelineStepTiming& step) { json::write_value(s, observability::to_json(step)); }
};

// The order of entries matters for the array form. detail stands second, right after step,
// although the catalogue type lists it last. In ["paste", null, 40, 100, 140] the null belongs to
// detail and 40 to duration_ms; moving detail to the end would shift every value after the first.
const json::Record<observability::PipelineStepTiming>& step_record() {
  using S = observability::PipelineStepTiming;
  static const json::Record<S> RECORD("PipelineStepTiming", {
      json::required("step", &S::step),
      json::optional("detail", &S::detail),
      json::required("duration_ms", &S::duration_ms),
      json::required("started_at_ms", &S::started_at_ms),
      json::required("finished_at_ms", &S::finished_at_ms),
  });
  return RECORD;
}

// Defined after step_record so that the function is already declared when this body names it.
Result<void> StepCodec::read(json::Reader& r, observability::PipelineStepTiming& out) { return step_record().read(r, out); }

using StepsCodec = json::SequenceCodec<std::vector<observability::PipelineStepTiming>, StepCodec>;

// steps names StepsCodec explicitly, which sends each list element through StepCodec and so
// through step_record. The other entries leave the choice of codec to the member's type.
const json::Record<observability::PipelineProfileEvent>& profile_record() {
  using P = observability::PipelineProfileEvent;
  static const json::Record<P> RECORD("PipelineProfileEvent", {
      json::required("binding_id", &P::binding_id),
      json::required("created_at_ms", &P::created_at_ms),
      json::required("path", &P::path),
      json::optional("model_id", &P::model_id),
      json::optional("model_name", &P::model_name),
      json::optional("audio_duration_ms", &P::audio_duration_ms),
      json::required("transcription_chars", &P::transcription_chars),
      json::required("total_duration_ms", &P::total_duration_ms),
      json::required("completed", &P::completed),
      json::optional("error_code", &P::error_code),
      json::required<StepsCodec>("steps", &P::steps),
  });
  return RECORD;
}

using Session = observability::ParakeetSessionDiagnostics;

// Used for both reading and writing, unlike the event tables above. The chunk counters are a
// nested struct in memory but sit beside the other keys in JSON: required_in takes two member
// pointers, so "total_chunks": 12 at the top level lands in counters.total_chunks and is written
// back from there. No "counters" key exists.
const json::Record<Session>& session_record() {
  // The duration, ratio and risk score use MeasuredF32, so a session whose ratio is not finite is
  // written with null there and still loads with its other fields intact.
  static const json::Record<Session> RECORD("ParakeetSessionDiagnostics", {
      json::required("session_id", &Session::session_id),
      json::optional("operation_id", &Session::operation_id),
      json::required("binding_id", &Session::binding_id),
      json::required("model_id", &Session::model_id),
      json::optional("model_name", &Session::model_name),
      json::required("provider", &Session::provider),
      json::required("selected_language", &Session::selected_language),
      json::optional("device_name", &Session::device_name),
      json::required("recording_mode", &Session::recording_mode),
      json::required("chunk_interval_samples", &Session::chunk_interval_samples),
      json::required("chunk_overlap_samples", &Session::chunk_overlap_samples),
      json::required_in("total_chunks", &Session::counters, &observability::ChunkSessionCounters::total_chunks),
      json::required_in("empty_chunks", &Session::counters, &observability::ChunkSessionCounters::empty_chunks),
      json::required_in("retry_chunks", &Session::counters, &observability::ChunkSessionCounters::retry_chunks),
      json::required_in("filtered_chunks", &Session::counters, &observability::ChunkSessionCounters::filtered_chunks),
      json::required_in("trimmed_words_total", &Session::counters, &observability::ChunkSessionCounters::trimmed_words_total),
      json::required_in("chunks_without_word_timestamps", &Session::counters, &observability::ChunkSessionCounters::chunks_without_word_timestamps),
      json::required_in("chunk_candidates_rejected", &Session::counters, &observability::ChunkSessionCounters::chunk_candidates_rejected),
      json::required_in("chunk_candidates_sent", &Session::counters, &observability::ChunkSessionCounters::chunk_candidates_sent),
      json::required_in("output_words", &Session::counters, &observability::ChunkSessionCounters::output_words),
      json::required_in("finalization_recoveries", &Session::counters, &observability::ChunkSessionCounters::finalization_recoveries),
      json::required<MeasuredF32>("duration_secs", &Session::duration_secs),
      json::required<MeasuredF32>("audio_to_word_ratio", &Session::audio_to_word_ratio),
      json::required("estimated_issue", &Session::estimated_issue),
      json::required<MeasuredF32>("quality_risk_score", &Session::quality_risk_score),
      json::required("assembled_preview", &Session::assembled_preview),
      json::required("last_updated_ms", &Session::last_updated_ms),
  });
  return RECORD;
}

using Sessions = ParakeetDiagnosticsSnapshot;

// Both entries hold whole sessions, which go through Codec<ParakeetSessionDiagnostics> and
// therefore through session_record. Only active_session may be absent.
const json::Record<Sessions>& sessions_record() {
  static const json::Record<Sessions> RECORD("ParakeetDiagnosticsSnapshot", {
      json::optional("active_session", &Sessions::active_session),
      json::required("recent_sessions", &Sessions::recent_sessions),
  });
  return RECORD;
}

}  // namespace

}  // namespace brindlow::diagnostics

namespace brindlow::observability {

// The parameter is unnamed because only its type counts: it selects this overload among the
// json_enum_table functions, and its value is ignored. The overloads sit in the enums' own
// namespace, where argument-dependent lookup can find them from generic JSON code.
const json::EnumTable<ParakeetFailureMode>& json_enum_table(ParakeetFailureMode) {
  using M = ParakeetFailureMode;
  // The same eight strings are listed again in parakeet_failure_mode_type. Nothing in the compiler
  // ties the two lists together, so a new mode has to be added to both.
  static const json::EnumTable<M> TABLE({
      {"healthy", M::Healthy},
      {"underchunking_long_utterance", M::UnderchunkingLongUtterance},
      {"overtrim_overlap", M::OvertrimOverlap},
      {"missing_word_timestamps", M::MissingWordTimestamps},
      {"retry_recovered_chunk", M::RetryRecoveredChunk},
      {"final_chunk_hallucination", M::FinalChunkHallucination},
      {"low_audio_density", M::LowAudioDensity},
      {"boundary_word_loss", M::BoundaryWordLoss},
  });
  return TABLE;
}

// These strings serve the state of a lifecycle event and also the snapshot's lifecycle_state,
// active_stage and cancelled_at_stage, so renaming one changes the JSON of all of them.
const json::EnumTable<TranscriptionLifecycleState>& json_enum_table(TranscriptionLifecycleState) {
  using S = TranscriptionLifecycleState;
  static const json::EnumTable<S> TABLE({
      {"idle", S::Idle},
      {"preparing_microphone", S::PreparingMicrophone},
      {"recording", S::Recording},
      {"paused", S::Paused},
      {"stopping", S::Stopping},
      {"transcribing", S::Transcribing},
      {"processing", S::Processing},
      {"pasting", S::Pasting},
      {"completed", S::Completed},
      {"cancelled", S::Cancelled},
      {"error", S::Error},
  });
  return TABLE;
}

// Error stages are a separate set from the lifecycle states, with similar but different strings:
// "transcription" and "paste" belong here, "transcribing" and "pasting" there.
const json::EnumTable<RuntimeErrorStage>& json_enum_table(RuntimeErrorStage) {
  using S = RuntimeErrorStage;
  static const json::EnumTable<S> TABLE({
      {"capture", S::Capture},
      {"vad", S::Vad},
      {"transcription", S::Transcription},
      {"post_process", S::PostProcess},
      {"paste", S::Paste},
      {"shortcut", S::Shortcut},
      {"model", S::Model},
      {"system", S::System},
      {"unknown", S::Unknown},
  });
  return TABLE;
}

// input_level_state_for can return each of these five values, so each needs its string, including
// "unknown" for the case where no positive peak was measured.
const json::EnumTable<AudioInputLevelState>& json_enum_table(AudioInputLevelState) {
  using L = AudioInputLevelState;
  static const json::EnumTable<L> TABLE({
      {"unknown", L::Unknown},
      {"silent", L::Silent},
      {"weak", L::Weak},
      {"healthy", L::Healthy},
      {"hot", L::Hot},
  });
  return TABLE;
}

// "unknown" is a normal outcome here, not an error: microphone_permission_state_for returns it
// when there is no sign of a refusal but no available microphone either.
const json::EnumTable<MicrophonePermissionState>& json_enum_table(MicrophonePermissionState) {
  using P = MicrophonePermissionState;
  static const json::EnumTable<P> TABLE({
      {"unknown", P::Unknown},
      {"granted", P::Granted},
      {"denied", P::Denied},
  });
  return TABLE;
}

}  // namespace brindlow::observability

namespace brindlow::diagnostics {

// Lists the keys in the same order, and with the same optional fields, as
// runtime_diagnostics_type. The two lists are kept by hand, so a new field needs an entry in each,
// with json::optional here matching catalogue::nullable there.
const json::Record<RuntimeDiagnostics>& RuntimeDiagnostics::json_record() {
  using D = RuntimeDiagnostics;
  // Only the two energy entries name a codec, MeasuredF32, so that a level that is not finite does
  // not make the snapshot unreadable. The other entries rely on the member's type, which is how
  // last_lifecycle_event and recent_errors reach the event codecs further down.
  static const json::Record<D> RECORD("RuntimeDiagnostics", {
      json::required("captured_at_ms", &D::captured_at_ms),
      json::required("app_version", &D::app_version),
      json::required("lifecycle_state", &D::lifecycle_state),
      json::required("last_lifecycle_event", &D::last_lifecycle_event),
      json::required("recent_errors", &D::recent_errors),
      json::required("selected_model", &D::selected_model),
      json::optional("loaded_model_id", &D::loaded_model_id),
      json::optional("loaded_model_name", &D::loaded_model_name),
      json::required("model_loaded", &D::model_loaded),
      json::required("paste_method", &D::paste_method),
      json::required("clipboard_handling", &D::clipboard_handling),
      json::required("selected_language", &D::selected_language),
      json::optional("selected_microphone", &D::selected_microphone),
      json::optional("selected_output_device", &D::selected_output_device),
      json::required("is_recording", &D::is_recording),
      json::required("is_paused", &D::is_paused),
      json::required("microphone_stream_open", &D::microphone_stream_open),
      json::required("microphone_backend_ready", &D::microphone_backend_ready),
      json::required("selected_microphone_available", &D::selected_microphone_available),
      json::required("microphone_permission_state", &D::microphone_permission_state),
      json::required("input_level_state", &D::input_level_state),
      json::required<MeasuredF32>("input_energy_ema", &D::input_energy_ema),
      json::required<MeasuredF32>("input_peak_energy", &D::input_peak_energy),
      json::optional("adaptive_silence_threshold_ms", &D::adaptive_silence_threshold_ms),
      json::optional("operation_id", &D::operation_id),
      json::optional("active_stage", &D::active_stage),
      json::optional("last_audio_error", &D::last_audio_error),
      json::required("partial_result", &D::partial_result),
      json::optional("device_resolution", &D::device_resolution),
      json::optional("cancelled_at_stage", &D::cancelled_at_stage),
      json::optional("current_app_context", &D::current_app_context),
      json::optional("last_transcription_app_context", &D::last_transcription_app_context),
      json::required("adaptive_voice_profile_enabled", &D::adaptive_voice_profile_enabled),
      json::optional("adaptive_voice_profile", &D::adaptive_voice_profile),
      json::optional("active_voice_profile_segment", &D::active_voice_profile_segment),
      json::optional("active_voice_runtime_adjustment", &D::active_voice_runtime_adjustment),
      json::required("recent_pipeline_profiles", &D::recent_pipeline_profiles),
      json::required("parakeet_diagnostics", &D::parakeet_diagnostics),
      json::optional("adaptive_machine_profile", &D::adaptive_machine_profile),
  });
  return RECORD;
}

observability::AudioInputLevelState input_level_state_for(float peak_energy, float energy_ema) {
  // The negated comparison also catches NaN: NaN > 0 is false, just as it is for zero and negative
  // peaks, so all three give Unknown. Rewriting it as peak_energy <= 0.0f would let NaN pass on to
  // the later tests.
  if (!(peak_energy > 0.0f)) return observability::AudioInputLevelState::Unknown;
  if (energy_ema < SILENT_BELOW) return observability::AudioInputLevelState::Silent;
  // Silent has already been taken out, so Weak covers energies from 0.003f up to but not including
  // 0.012f, however high the peak: 0.008 with a peak of 0.9 is Weak, not Hot.
  if (energy_ema < WEAK_BELOW) return observability::AudioInputLevelState::Weak;
  // A single high peak counts as Hot only once the energy has passed both lower limits, so a short
  // click on a quiet input keeps its Silent or Weak state.
  if (peak_energy > HOT_ABOVE) return observability::AudioInputLevelState::Hot;
  return observability::AudioInputLevelState::Healthy;
}

// Infers the permission from the text of the last audio error instead of asking the platform. The
// error outranks availability: "Access Denied" gives Denied even when microphone_available is
// true. Nothing is remembered between calls, so the answer stays Denied for as long as the caller
// passes that message.
observability::MicrophonePermissionState microphone_permission_state_for(const std::optional<std::string>& last_audio_error,
                                                          bool microphone_available) {
  // The optional is tested before it is dereferenced. An absent or empty message says nothing
  // about permission and leaves the decision to availability.
  if (last_audio_error && !last_audio_error->empty()) {
    // Both search strings are lowercase, so the message is lowered first to match in whatever
    // ASCII case it arrives. The match is on substrings: "Microphone Permission missing" contains
    // "permission" and counts, while "request denied" contains neither phrase and does not.
    const std::string lowered = unicode::ascii_lower(*last_audio_error);
    if (lowered.find("permission") != std::string::npos || lowered.find("access denied") != std::string::npos) {
      return observability::MicrophonePermissionState::Denied;
    }
  }
  // Errors about something else, such as an unplugged device, also end up here. An unavailable
  // microphone gives Unknown and not Denied, because its absence alone does not show that access
  // was refused.
  return microphone_available ? observability::MicrophonePermissionState::Granted : observability::MicrophonePermissionState::Unknown;
}

// A catalogue type is a static descriptor holding a name, a header path and a callback that builds
// the definition. Other descriptors pass the returned reference to describe_reference instead of
// repeating the definition.
const catalogue::NamedType& transcription_lifecycle_state_type() {
  static const catalogue::NamedType TYPE{
      "TranscriptionLifecycleState", "", {"src/observability/runtime_observability.h"}, [](catalogue::TypeRegistry& registry) {
        // An enum refers to no other type, so registry goes unused; the parameter is there because
        // the callbacks share one signature. The strings have to stay equal to those in the JSON
        // table for TranscriptionLifecycleState.
        return catalogue::enum_definition("TranscriptionLifecycleState", {{"idle"}, {"preparing_microphone"}, {"recording"}, {"paused"}, {"stopping"}, {"transcribing"}, {"processing"}, {"pasting"}, {"completed"}, {"cancelled"}, {"error"}});
      }};
  return TYPE;
}

// Repeats the strings of the RuntimeErrorStage JSON table and is used by the stage field of an
// error event.
const catalogue::NamedType& runtime_error_stage_type() {
  static const catalogue::NamedType TYPE{
      "RuntimeErrorStage", "", {"src/observability/runtime_observability.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("RuntimeErrorStage", {{"capture"}, {"vad"}, {"transcription"}, {"post_process"}, {"paste"}, {"shortcut"}, {"model"}, {"system"}, {"unknown"}});
      }};
  return TYPE;
}

// The state type is looked up inside the callback, so its descriptor is requested when the
// definition is built and not when this static is set up.
const catalogue::NamedType& lifecycle_state_event_type() {
  static const catalogue::NamedType TYPE{
      "LifecycleStateEvent", "", {"src/observability/runtime_observability.h"}, [](catalogue::TypeRegistry& registry) {
        // The nullable fields are the ones lifecycle_event_record marks optional: operation_id,
        // binding_id and detail. The compiler does not compare the lists, so a field that changes
        // between required and optional has to change in both.
        return catalogue::record_definition("LifecycleStateEvent", {
            {"state", catalogue::describe_reference(registry, transcription_lifecycle_state_type())},
            {"operation_id", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64))},
            {"binding_id", catalogue::nullable(catalogue::string_type())},
            {"detail", catalogue::nullable(catalogue::string_type())},
            {"recoverable", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"timestamp_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
        });
      }};
  return TYPE;
}

// Follows runtime_error_record field by field, with operation_id, device_name and model_id as the
// nullable ones. stage becomes a reference to the enum type, not a plain string, so the catalogue
// keeps its permitted values.
const catalogue::NamedType& runtime_error_event_type() {
  static const catalogue::NamedType TYPE{
      "RuntimeErrorEvent", "", {"src/observability/runtime_observability.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("RuntimeErrorEvent", {
            {"code", catalogue::string_type()},
            {"stage", catalogue::describe_reference(registry, runtime_error_stage_type())},
            {"message", catalogue::string_type()},
            {"recoverable", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"operation_id", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64))},
            {"device_name", catalogue::nullable(catalogue::string_type())},
            {"model_id", catalogue::nullable(catalogue::string_type())},
            {"timestamp_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
        });
      }};
  return TYPE;
}

// detail comes last here but second in step_record. The array form depends on the record's order,
// so this list is no guide to it.
const catalogue::NamedType& pipeline_step_timing_type() {
  static const catalogue::NamedType TYPE{
      "PipelineStepTiming", "", {"src/observability/runtime_observability.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("PipelineStepTiming", {
            {"step", catalogue::string_type()},
            {"duration_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"started_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"finished_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"detail", catalogue::nullable(catalogue::string_type())},
        });
      }};
  return TYPE;
}

// The steps are a list of references, which links the snapshot to the profile and the profile to
// the step type. The character count is Usize, while durations and timestamps are U64.
const catalogue::NamedType& pipeline_profile_event_type() {
  static const catalogue::NamedType TYPE{
      "PipelineProfileEvent", "", {"src/observability/runtime_observability.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("PipelineProfileEvent", {
            {"binding_id", catalogue::string_type()},
            {"created_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"path", catalogue::string_type()},
            {"model_id", catalogue::nullable(catalogue::string_type())},
            {"model_name", catalogue::nullable(catalogue::string_type())},
            {"audio_duration_ms", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64))},
            {"transcription_chars", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"total_duration_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"completed", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"error_code", catalogue::nullable(catalogue::string_type())},
            {"steps", catalogue::list_of(catalogue::describe_reference(registry, pipeline_step_timing_type()))},
        });
      }};
  return TYPE;
}

// Reached through the estimated_issue field of a session; its strings repeat the
// ParakeetFailureMode JSON table.
const catalogue::NamedType& parakeet_failure_mode_type() {
  static const catalogue::NamedType TYPE{
      "ParakeetFailureMode", "", {"src/observability/parakeet_quality.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("ParakeetFailureMode", {{"healthy"}, {"underchunking_long_utterance"}, {"overtrim_overlap"}, {"missing_word_timestamps"}, {"retry_recovered_chunk"}, {"final_chunk_hallucination"}, {"low_audio_density"}, {"boundary_word_loss"}});
      }};
  return TYPE;
}

// Describes the JSON shape and not the C++ struct: the counters from total_chunks to
// finalization_recoveries appear as ordinary fields, just as session_record flattens them.
// Grouping them under a counters field here would no longer fit the written JSON.
const catalogue::NamedType& parakeet_session_diagnostics_type() {
  static const catalogue::NamedType TYPE{
      "ParakeetSessionDiagnostics", "", {"src/observability/parakeet_quality.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("ParakeetSessionDiagnostics", {
            {"session_id", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"operation_id", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64))},
            {"binding_id", catalogue::string_type()},
            {"model_id", catalogue::string_type()},
            {"model_name", catalogue::nullable(catalogue::string_type())},
            {"provider", catalogue::string_type()},
            {"selected_language", catalogue::string_type()},
            {"device_name", catalogue::nullable(catalogue::string_type())},
            {"recording_mode", catalogue::string_type()},
            {"chunk_interval_samples", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"chunk_overlap_samples", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"total_chunks", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"empty_chunks", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"retry_chunks", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"filtered_chunks", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"trimmed_words_total", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"chunks_without_word_timestamps", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"chunk_candidates_rejected", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"chunk_candidates_sent", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"output_words", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"finalization_recoveries", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"duration_secs", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"audio_to_word_ratio", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"estimated_issue", catalogue::describe_reference(registry, parakeet_failure_mode_type())},
            {"quality_risk_score", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"assembled_preview", catalogue::string_type()},
            {"last_updated_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
        });
      }};
  return TYPE;
}

// Refers to one session type twice. nullable wraps the reference, so the null belongs to the
// active_session field and not to the session type, and elements of recent_sessions are not
// nullable.
const catalogue::NamedType& parakeet_diagnostics_snapshot_type() {
  static const catalogue::NamedType TYPE{
      "ParakeetDiagnosticsSnapshot", "", {"src/diagnostics/parakeet_diagnostics.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("ParakeetDiagnosticsSnapshot", {
            {"active_session", catalogue::nullable(catalogue::describe_reference(registry, parakeet_session_diagnostics_type()))},
            {"recent_sessions", catalogue::list_of(catalogue::describe_reference(registry, parakeet_session_diagnostics_type()))},
        });
      }};
  return TYPE;
}

// The path differs from that of the event types because each descriptor names its own header; if a
// type moves to another header, its path has to be updated here.
const catalogue::NamedType& microphone_permission_state_type() {
  static const catalogue::NamedType TYPE{
      "MicrophonePermissionState", "", {"src/observability/diagnostics_snapshot_states.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("MicrophonePermissionState", {{"unknown"}, {"granted"}, {"denied"}});
      }};
  return TYPE;
}

// Repeats the strings of the AudioInputLevelState JSON table; the thresholds behind them do not
// appear in the catalogue.
const catalogue::NamedType& audio_input_level_state_type() {
  static const catalogue::NamedType TYPE{
      "AudioInputLevelState", "", {"src/observability/diagnostics_snapshot_states.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("AudioInputLevelState", {{"unknown"}, {"silent"}, {"weak"}, {"healthy"}, {"hot"}});
      }};
  return TYPE;
}

// The root of these descriptions: the other types described above are reached from here, directly
// or through an event, profile or session. The context, text::vocabulary and settings namespaces
// supply their own descriptors for the remaining references.
const catalogue::NamedType& runtime_diagnostics_type() {
  static const catalogue::NamedType TYPE{
      "RuntimeDiagnostics", "", {"src/diagnostics/diagnostics_snapshot.h"}, [](catalogue::TypeRegistry& registry) {
        // active_stage and cancelled_at_stage refer to the lifecycle states despite their names,
        // so an error stage such as "post_process" is not among their values.
        return catalogue::record_definition("RuntimeDiagnostics", {
            {"captured_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"app_version", catalogue::string_type()},
            {"lifecycle_state", catalogue::describe_reference(registry, transcription_lifecycle_state_type())},
            {"last_lifecycle_event", catalogue::describe_reference(registry, lifecycle_state_event_type())},
            {"recent_errors", catalogue::list_of(catalogue::describe_reference(registry, runtime_error_event_type()))},
            {"selected_model", catalogue::string_type()},
            {"loaded_model_id", catalogue::nullable(catalogue::string_type())},
            {"loaded_model_name", catalogue::nullable(catalogue::string_type())},
            {"model_loaded", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"paste_method", catalogue::string_type()},
            {"clipboard_handling", catalogue::string_type()},
            {"selected_language", catalogue::string_type()},
            {"selected_microphone", catalogue::nullable(catalogue::string_type())},
            {"selected_output_device", catalogue::nullable(catalogue::string_type())},
            {"is_recording", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"is_paused", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"microphone_stream_open", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"microphone_backend_ready", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"selected_microphone_available", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"microphone_permission_state", catalogue::describe_reference(registry, microphone_permission_state_type())},
            {"input_level_state", catalogue::describe_reference(registry, audio_input_level_state_type())},
            {"input_energy_ema", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"input_peak_energy", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"adaptive_silence_threshold_ms", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64))},
            {"operation_id", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64))},
            {"active_stage", catalogue::nullable(catalogue::describe_reference(registry, transcription_lifecycle_state_type()))},
            {"last_audio_error", catalogue::nullable(catalogue::string_type())},
            {"partial_result", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"device_resolution", catalogue::nullable(catalogue::string_type())},
            {"cancelled_at_stage", catalogue::nullable(catalogue::describe_reference(registry, transcription_lifecycle_state_type()))},
            {"current_app_context", catalogue::nullable(catalogue::describe_reference(registry, context::app_transcription_context_type()))},
            {"last_transcription_app_context", catalogue::nullable(catalogue::describe_reference(registry, context::app_transcription_context_type()))},
            {"adaptive_voice_profile_enabled", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"adaptive_voice_profile", catalogue::nullable(catalogue::describe_reference(registry, text::vocabulary::voice_profile_type()))},
            {"active_voice_profile_segment", catalogue::nullable(catalogue::describe_reference(registry, text::vocabulary::voice_profile_segment_type()))},
            {"active_voice_runtime_adjustment", catalogue::nullable(catalogue::describe_reference(registry, text::vocabulary::voice_runtime_adjustment_type()))},
            {"recent_pipeline_profiles", catalogue::list_of(catalogue::describe_reference(registry, pipeline_profile_event_type()))},
            {"parakeet_diagnostics", catalogue::describe_reference(registry, parakeet_diagnostics_snapshot_type())},
            {"adaptive_machine_profile", catalogue::nullable(catalogue::describe_reference(registry, settings::adaptive_machine_profile_type()))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::diagnostics

namespace brindlow::json {

// These members are defined without template<> because an included header already declares the
// specialised class. The record functions they call are in an unnamed namespace and so have
// internal linkage, which ties these definitions to the same source file.
Result<void> Codec<observability::LifecycleStateEvent>::read(Reader& r, observability::LifecycleStateEvent& out) {
  return diagnostics::lifecycle_event_record().read(r, out);
}
void Codec<observability::LifecycleStateEvent>::write(Sink& s, const observability::LifecycleStateEvent& value) {
  // to_json builds a complete JSON value, which is then sent to the sink. Its keys have to agree
  // with lifecycle_event_record for an event to read back after it was written.
  write_value(s, observability::to_json(value));
}

// Applies to every error in recent_errors as well as to an event read on its own, so both accept
// the same fields.
Result<void> Codec<observability::RuntimeErrorEvent>::read(Reader& r, observability::RuntimeErrorEvent& out) {
  return diagnostics::runtime_error_record().read(r, out);
}
void Codec<observability::RuntimeErrorEvent>::write(Sink& s, const observability::RuntimeErrorEvent& value) {
  write_value(s, observability::to_json(value));
}

Result<void> Codec<observability::PipelineProfileEvent>::read(Reader& r, observability::PipelineProfileEvent& out) {
  return diagnostics::profile_record().read(r, out);
}
// The steps go out as part of the one value that to_json builds, so this path does not pass
// through StepsCodec; only reading does.
void Codec<observability::PipelineProfileEvent>::write(Sink& s, const observability::PipelineProfileEvent& value) {
  write_value(s, observability::to_json(value));
}

Result<void> Codec<observability::ParakeetSessionDiagnostics>::read(Reader& r, observability::ParakeetSessionDiagnostics& out) {
  return diagnostics::session_record().read(r, out);
}
// Writes with the same table that reads, so the keys of the two directions cannot drift apart, and
// the nested counters go out flat.
void Codec<observability::ParakeetSessionDiagnostics>::write(Sink& s, const observability::ParakeetSessionDiagnostics& value) {
  diagnostics::session_record().write(s, value);
}

Result<void> Codec<diagnostics::ParakeetDiagnosticsSnapshot>::read(Reader& r, diagnostics::ParakeetDiagnosticsSnapshot& out) {
  return diagnostics::sessions_record().read(r, out);
}
// sessions_record supplies the two outer keys and the session codec above writes each session
// inside them, so a NaN duration_secs in a recent session still goes out as null.
void Codec<diagnostics::ParakeetDiagnosticsSnapshot>::write(Sink& s, const diagnostics::ParakeetDiagnosticsSnapshot& value) {
  diagnostics::sessions_record().write(s, value);
}

}  // namespace brindlow::json
