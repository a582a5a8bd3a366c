#pragma once
// The runtime diagnostics snapshot: one record of the dictation machinery's
// state at one moment (lifecycle, recent errors and pipeline profiles,
// models, paste settings, microphone and recorder, the coordinator's
// operation, application context, voice profile, speech-model sessions and
// the machine profile). The collector that fills it reads the managers and
// lives with the start-up code (diagnostics/runtime_diagnostics.h); this header
// holds the record, its JSON forms and the verdict rules.
//
// JSON: one object of the 39 keys in declaration order (compact for the
// command and the voice-feedback log, pretty for exports), absent values as
// null, non-finite floats as null. Reading, in one pass from text, takes
// the object (unknown keys skipped, the 23 non-optional keys required) or
// an array of all 39 values by position; nested records follow their own
// rules. The five measured floats (input energy and peak, a session's
// duration, audio-to-word ratio and risk score) read null back as NaN.
//
// The record owns copies of everything; it is a plain value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "context/app_context.h"
#include "observability/diagnostics_snapshot_states.h"
#include "diagnostics/parakeet_diagnostics.h"
#include "observability/runtime_observability.h"
#include "text/vocabulary/voice_profile.h"
#include "settings/adaptive.h"

namespace brindlow::catalogue {
struct NamedType;
}

// The JSON names of the observability enums the snapshot carries; the codec
// finds them by argument-dependent lookup, so they sit beside the enums.
namespace brindlow::observability {
const json::EnumTable<ParakeetFailureMode>& json_enum_table(ParakeetFailureMode);
const json::EnumTable<TranscriptionLifecycleState>& json_enum_table(TranscriptionLifecycleState);
const json::EnumTable<RuntimeErrorStage>& json_enum_table(RuntimeErrorStage);
}  // namespace brindlow::observability

namespace brindlow::diagnostics {

struct RuntimeDiagnostics {
  std::uint64_t captured_at_ms = 0;
  std::string app_version;
  observability::TranscriptionLifecycleState lifecycle_state = observability::TranscriptionLifecycleState::Idle;
  observability::LifecycleStateEvent last_lifecycle_event;
  std::vector<observability::RuntimeErrorEvent> recent_errors;  // oldest first
  std::string selected_model;
  std::optional<std::string> loaded_model_id;
  std::optional<std::string> loaded_model_name;
  bool model_loaded = false;
  std::string paste_method;        // variant name, "CtrlV"
  std::string clipboard_handling;  // variant name, "DontModify"
  std::string selected_language;
  std::optional<std::string> selected_microphone;
  std::optional<std::string> selected_output_device;
  bool is_recording = false;
  bool is_paused = false;
  bool microphone_stream_open = false;
  bool microphone_backend_ready = false;
  bool selected_microphone_available = false;
  observability::MicrophonePermissionState microphone_permission_state = observability::MicrophonePermissionState::Unknown;
  observability::AudioInputLevelState input_level_state = observability::AudioInputLevelState::Unknown;
  float input_energy_ema = 0.0f;
  float input_peak_energy = 0.0f;
  std::optional<std::uint64_t> adaptive_silence_threshold_ms;
  std::optional<std::uint64_t> operation_id;
  std::optional<observability::TranscriptionLifecycleState> active_stage;
  std::optional<std::string> last_audio_error;
  bool partial_result = false;
  std::optional<std::string> device_resolution;
  std::optional<observability::TranscriptionLifecycleState> cancelled_at_stage;
  std::optional<context::AppTranscriptionContext> current_app_context;
  std::optional<context::AppTranscriptionContext> last_transcription_app_context;
  bool adaptive_voice_profile_enabled = false;
  std::optional<text::vocabulary::VoiceProfile> adaptive_voice_profile;
  std::optional<text::vocabulary::VoiceProfileSegment> active_voice_profile_segment;
  std::optional<text::vocabulary::VoiceRuntimeAdjustment> active_voice_runtime_adjustment;
  std::vector<observability::PipelineProfileEvent> recent_pipeline_profiles;  // oldest first
  ParakeetDiagnosticsSnapshot parakeet_diagnostics;
  std::optional<settings::AdaptiveMachineProfile> adaptive_machine_profile;

  static const json::Record<RuntimeDiagnostics>& json_record();
};

// The input level from the peak and the smoothed energy: no peak Unknown,
// then below 0.003 Silent, below 0.012 Weak, a peak above 0.85 Hot, else
// Healthy.
observability::AudioInputLevelState input_level_state_for(float peak_energy, float energy_ema);

// Denied when the last audio error names a permission problem ("permission"
// or "access denied", any case); else Granted when the microphone resolves
// and Unknown when it does not.
observability::MicrophonePermissionState microphone_permission_state_for(const std::optional<std::string>& last_audio_error,
                                                          bool microphone_available);

// What the transcription coordinator tells the snapshot. The coordinator
// registers an implementation in the application state; without one the
// snapshot has no operation, no stages and no partial result.
struct CoordinatorDiagnostics {
  std::optional<std::uint64_t> operation_id;
  std::optional<observability::TranscriptionLifecycleState> active_stage;  // only with an operation
  bool partial_result = false;
  std::optional<observability::TranscriptionLifecycleState> cancelled_at_stage;
};

class CoordinatorDiagnosticsSource {
 public:
  virtual ~CoordinatorDiagnosticsSource() = default;
  // Read under the coordinator's state lock; never fails.
  virtual CoordinatorDiagnostics coordinator_diagnostics() const = 0;
};

// Descriptions for the front-end catalogue: the snapshot's record, and the
// observability records and states it carries.
const catalogue::NamedType& runtime_diagnostics_type();
const catalogue::NamedType& transcription_lifecycle_state_type();
const catalogue::NamedType& runtime_error_stage_type();
const catalogue::NamedType& lifecycle_state_event_type();
const catalogue::NamedType& runtime_error_event_type();
const catalogue::NamedType& pipeline_step_timing_type();
const catalogue::NamedType& pipeline_profile_event_type();
const catalogue::NamedType& parakeet_failure_mode_type();
const catalogue::NamedType& parakeet_session_diagnostics_type();
const catalogue::NamedType& microphone_permission_state_type();
const catalogue::NamedType& audio_input_level_state_type();

}  // namespace brindlow::diagnostics

namespace brindlow::json {

// Records whose JSON forms were written before the field tables existed.
template <>
struct Codec<observability::LifecycleStateEvent> {
  static Result<void> read(Reader& r, observability::LifecycleStateEvent& out);
  static void write(Sink& s, const observability::LifecycleStateEvent& value);
};
template <>
struct Codec<observability::RuntimeErrorEvent> {
  static Result<void> read(Reader& r, observability::RuntimeErrorEvent& out);
  static void write(Sink& s, const observability::RuntimeErrorEvent& value);
};
template <>
struct Codec<observability::PipelineProfileEvent> {
  static Result<void> read(Reader& r, observability::PipelineProfileEvent& out);
  static void write(Sink& s, const observability::PipelineProfileEvent& value);
};
template <>
struct Codec<observability::ParakeetSessionDiagnostics> {
  static Result<void> read(Reader& r, observability::ParakeetSessionDiagnostics& out);
  static void write(Sink& s, const observability::ParakeetSessionDiagnostics& value);
};
template <>
struct Codec<diagnostics::ParakeetDiagnosticsSnapshot> {
  static Result<void> read(Reader& r, diagnostics::ParakeetDiagnosticsSnapshot& out);
  static void write(Sink& s, const diagnostics::ParakeetDiagnosticsSnapshot& value);
};

}  // namespace brindlow::json
