/*
 * Converts the runtime diagnostics to and from JSON and derives two of their states, input level
 * and microphone permission, from raw readings. Field tables pair JSON keys with struct members,
 * and enum tables pair JSON names with enumerators. The Codec specialisations at the end connect
 * the nested types in two ways: the two session types use their field tables directly, while the
 * three event types pass through a JSON tree and their own conversion functions. The tables are
 * built on first use and not changed afterwards.
 */
#include "runtime/diagnostics_snapshot.h"

#include <algorithm>

#include "common/json/codec.h"
#include "common/json/enumeration.h"
#include "common/text/unicode.h"

namespace brindlow::runtime {

namespace {

// The first two limits are compared with the running energy, the last with the peak, so they do
// not form one scale.
constexpr float SILENT_BELOW = 0.003f;
constexpr float WEAK_BELOW = 0.012f;
constexpr float HOT_ABOVE = 0.85f;

// The records below were given nlohmann readers before the field tables;
// a nested value is collected into a tree and handed to them.
Result<void> read_tree(json::Reader& r, shell::Json& out) {
  auto kind = r.peek();
  BRINDLOW_TRY(kind);
  switch (*kind) {
    case json::Kind::Null:
      BRINDLOW_TRY(r.read_null());
      out = nullptr;
      return ok();
    case json::Kind::Bool: {
      auto v = r.read_bool();
      BRINDLOW_TRY(v);
      out = *v;
      return ok();
    }
    case json::Kind::Number: {
      auto n = r.read_number();
      BRINDLOW_TRY(n);
      // Each number type is taken from its own member, so an integer enters the tree as an integer
      // and large values are not rounded by way of a float.
      switch (n->type) {
        case json::Number::Type::Unsigned: out = n->u; break;
        case json::Number::Type::Signed: out = n->i; break;
        case json::Number::Type::Float: out = n->f; break;
      }
      return ok();
    }
    case json::Kind::String: {
      auto v = r.read_string();
      BRINDLOW_TRY(v);
      out = std::string(*v);
      return ok();
    }
    case json::Kind::Array: {
      BRINDLOW_TRY(r.begin_array());
      // Set before the first element is read, so that [] gives an empty array and not null.
      out = shell::Json::array();
      while (true) {
        auto more = r.has_element();
        BRINDLOW_TRY(more);
        // The return here is the only normal way out of the loop, so control does not fall through
        // into the object case.
        if (!*more) return ok();
        shell::Json element;
        BRINDLOW_TRY(read_tree(r, element));
        out.push_back(std::move(element));
      }
    }
    case json::Kind::Object: {
      BRINDLOW_TRY(r.begin_object());
      out = shell::Json::object();
      std::string name;
      while (true) {
        auto key = r.next_key();
        BRINDLOW_TRY(key);
        if (!*key) return ok();
        // The key is copied before the member is read, because the recursive call takes further
        // keys and strings from the same reader.
        name.assign(**key);
        shell::Json member;
        BRINDLOW_TRY(read_tree(r, member));
        // A repeated key overwrites the earlier member: {"a":1,"a":2} leaves a as 2.
        out[name] = std::move(member);
      }
    }
    case json::Kind::Other: break;
  }
  // Reached for Kind::Other, where no value can be built.
  return r.invalid_type("a JSON value");
}

// Bridges the streaming reader and a conversion function that expects a finished tree. The
// conversion reports failure in its own result, and r.error turns that into an error of the
// reader. The target is assigned only after success, so a failed read leaves it as it was.
template <class T, class F>
Result<void> read_through_tree(json::Reader& r, T& out, F from_json) {
  shell::Json tree;
  BRINDLOW_TRY(read_tree(r, tree));
  auto value = from_json(tree);
  if (value.is_err()) return r.error(value.error());
  out = std::move(value).value();
  return ok();
}

using Session = ParakeetSessionDiagnostics;

// One table serves both directions, so a key cannot differ between reading and writing. The static
// is initialised once, even when several threads make the first call together. Only operation_id,
// model_name and device_name are optional; the counters are required, zero or not.
const json::Record<Session>& session_record() {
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
      json::required("total_chunks", &Session::total_chunks),
      json::required("empty_chunks", &Session::empty_chunks),
      json::required("retry_chunks", &Session::retry_chunks),
      json::required("filtered_chunks", &Session::filtered_chunks),
      json::required("trimmed_words_total", &Session::trimmed_words_total),
      json::required("chunks_without_word_timestamps", &Session::chunks_without_word_timestamps),
      json::required("chunk_candidates_rejected", &Session::chunk_candidates_rejected),
      json::required("chunk_candidates_sent", &Session::chunk_candidates_sent),
      json::required("output_words", &Session::output_words),
      json::required("finalization_recoveries", &Session::finalization_recoveries),
      json::required("duration_secs", &Session::duration_secs),
      json::required("audio_to_word_ratio", &Session::audio_to_word_ratio),
      json::required("estimated_issue", &Session::estimated_issue),
      json::required("quality_risk_score", &Session::quality_risk_score),
      json::required("assembled_preview", &Session::assembled_preview),
      json::required("last_updated_ms", &Session::last_updated_ms),
  });
  return RECORD;
}

using Sessions = ParakeetDiagnosticsSnapshot;

// Only active_session is optional, so a snapshot taken with no session active still has the
// recent_sessions key.
const json::Record<Sessions>& sessions_record() {
  static const json::Record<Sessions> RECORD("ParakeetDiagnosticsSnapshot", {
      json::optional("active_session", &Sessions::active_session),
      json::required("recent_sessions", &Sessions::recent_sessions),
  });
  return RECORD;
}

}  // namespace

// The unnamed parameter carries no information; its type alone selects the overload. The strings
// are the JSON form, so an enumerator can be renamed in C++ without changing the output, while a
// changed string no longer matches JSON written before.
const json::EnumTable<ParakeetFailureMode>& json_enum_table(ParakeetFailureMode) {
  using M = ParakeetFailureMode;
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

// A state added to the enum needs a row here as well, or it has no JSON name.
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

// Covers the five results of input_level_state_for.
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

const json::EnumTable<MicrophonePermissionState>& json_enum_table(MicrophonePermissionState) {
  using P = MicrophonePermissionState;
  static const json::EnumTable<P> TABLE({
      {"unknown", P::Unknown},
      {"granted", P::Granted},
      {"denied", P::Denied},
  });
  return TABLE;
}

// Describes the complete snapshot, with the nested records as single fields. A flag such as
// adaptive_voice_profile_enabled is required while the profile itself is optional, so a disabled
// profile can be told from an enabled one that has no data yet.
const json::Record<RuntimeDiagnostics>& RuntimeDiagnostics::json_record() {
  using D = RuntimeDiagnostics;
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
      json::required("input_energy_ema", &D::input_energy_ema),
      json::required("input_peak_energy", &D::input_peak_energy),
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

AudioInputLevelState input_level_state_for(float peak_energy, float energy_ema) {
  // Written as a negation so that NaN counts as no reading, along with zero and negative peaks.
  if (!(peak_energy > 0.0f)) return AudioInputLevelState::Unknown;
  if (energy_ema < SILENT_BELOW) return AudioInputLevelState::Silent;
  if (energy_ema < WEAK_BELOW) return AudioInputLevelState::Weak;
  if (peak_energy > HOT_ABOVE) return AudioInputLevelState::Hot;
  return AudioInputLevelState::Healthy;
}

// Infers the permission from the text of the last audio error, which outweighs the device being
// available: "Permission denied" gives Denied even when microphone_available is true. With no such
// error an available microphone counts as Granted, while a missing one gives Unknown, because its
// absence says nothing about permission.
MicrophonePermissionState microphone_permission_state_for(const std::optional<std::string>& last_audio_error,
                                                          bool microphone_available) {
  if (last_audio_error && !last_audio_error->empty()) {
    // Lower-casing lets "Access Denied" and "access denied" match alike; only ASCII letters are
    // folded.
    const std::string lowered = text::ascii_lower(*last_audio_error);
    if (lowered.find("permission") != std::string::npos || lowered.find("access denied") != std::string::npos) {
      return MicrophonePermissionState::Denied;
    }
  }
  return microphone_available ? MicrophonePermissionState::Granted : MicrophonePermissionState::Unknown;
}

}  // namespace brindlow::runtime

namespace brindlow::json {

Result<void> Codec<runtime::LifecycleStateEvent>::read(Reader& r, runtime::LifecycleStateEvent& out) {
  // The lambda fixes the argument type and gives the template one callable to take, whatever
  // overloads the conversion function has.
  return runtime::read_through_tree(r, out, [](const shell::Json& v) { return runtime::lifecycle_state_event_from_json(v); });
}
void Codec<runtime::LifecycleStateEvent>::write(Sink& s, const runtime::LifecycleStateEvent& value) {
  // Writing takes the tree route as well, so to_json and its reading counterpart together define
  // the format of this event, and a new field must be added to both.
  write_value(s, runtime::to_json(value));
}

Result<void> Codec<runtime::RuntimeErrorEvent>::read(Reader& r, runtime::RuntimeErrorEvent& out) {
  return runtime::read_through_tree(r, out, [](const shell::Json& v) { return runtime::runtime_error_event_from_json(v); });
}
void Codec<runtime::RuntimeErrorEvent>::write(Sink& s, const runtime::RuntimeErrorEvent& value) {
  write_value(s, runtime::to_json(value));
}

Result<void> Codec<runtime::PipelineProfileEvent>::read(Reader& r, runtime::PipelineProfileEvent& out) {
  return runtime::read_through_tree(r, out,
                                    [](const shell::Json& v) { return runtime::pipeline_profile_event_from_json(v); });
}
void Codec<runtime::PipelineProfileEvent>::write(Sink& s, const runtime::PipelineProfileEvent& value) {
  write_value(s, runtime::to_json(value));
}

// Reads straight into the members through the field table, without a tree in between. A new member
// needs only a row in session_record to be both read and written.
Result<void> Codec<runtime::ParakeetSessionDiagnostics>::read(Reader& r, runtime::ParakeetSessionDiagnostics& out) {
  return runtime::session_record().read(r, out);
}
void Codec<runtime::ParakeetSessionDiagnostics>::write(Sink& s, const runtime::ParakeetSessionDiagnostics& value) {
  runtime::session_record().write(s, value);
}

Result<void> Codec<runtime::ParakeetDiagnosticsSnapshot>::read(Reader& r, runtime::ParakeetDiagnosticsSnapshot& out) {
  return runtime::sessions_record().read(r, out);
}
void Codec<runtime::ParakeetDiagnosticsSnapshot>::write(Sink& s, const runtime::ParakeetDiagnosticsSnapshot& value) {
  runtime::sessions_record().write(s, value);
}

}  // namespace brindlow::json
