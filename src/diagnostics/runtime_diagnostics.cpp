/*
 * Fills one RuntimeDiagnostics from whatever the application has registered.
 * collect_runtime_diagnostics reads the settings and the loaded model first, hands the record to
 * three helpers for observability, coordinator and audio, then adds the remaining fields itself.
 * An unregistered manager leaves its fields at the record's defaults, while missing settings fall
 * back to the default settings and missing observability to a marked event. The sources are read
 * one after another, so the record is no atomic view: a dictation may move on between two reads.
 */
#include "diagnostics/runtime_diagnostics.h"

#include "common/json/codec.h"
#include "common/product.h"
#include "settings/settings_access.h"
#include "audio/audio_settings_access.h"
#include "audio/recording.h"
#include "speech/transcription.h"
#include "os/audio_host.h"
#include "settings/defaults.h"

namespace brindlow::diagnostics {

// An access object can be registered with its read function unset; that case gets the defaults
// too.
settings::AppSettings current_settings(const shell::AppHandle& app) {
  if (auto access = app.try_state<settings::SettingsAccess>(); access && access->read) return access->read();
  return settings::get_default_settings();
}

// The capture time and the fallback event follow the observability state's clock, also when that
// is not the real one.
std::shared_ptr<Clock> clock_of(const shell::AppHandle& app) {
  if (auto observability = app.try_state<observability::RuntimeObservabilityState>()) return observability->clock();
  return Clock::real();
}

namespace {

using diagnostics::RuntimeDiagnostics;

void read_observability(const shell::AppHandle& app, const Clock& clock, RuntimeDiagnostics& out) {
  auto state = app.try_state<observability::RuntimeObservabilityState>();
  // The detail text lets a reader tell an unregistered source from a true idle state, which has
  // the same lifecycle state.
  if (!state) {
    out.lifecycle_state = observability::TranscriptionLifecycleState::Idle;
    out.last_lifecycle_event = observability::LifecycleStateEvent{};
    out.last_lifecycle_event.detail = "observability-uninitialized";
    out.last_lifecycle_event.recoverable = true;
    out.last_lifecycle_event.timestamp_ms = observability::unix_millis(clock.system_now());
    return;
  }
  observability::ObservabilityCopy copy = state->copy_all();
  out.lifecycle_state = copy.lifecycle_state;
  out.last_lifecycle_event = std::move(copy.last_lifecycle_event);
  out.recent_errors = std::move(copy.recent_errors);
  out.recent_pipeline_profiles = std::move(copy.recent_pipeline_profiles);
}

void read_coordinator(const shell::AppHandle& app, RuntimeDiagnostics& out) {
  auto source = app.try_state<diagnostics::CoordinatorDiagnosticsSource>();
  if (!source) return;
  diagnostics::CoordinatorDiagnostics c = source->coordinator_diagnostics();
  out.operation_id = c.operation_id;
  // A stage reported without an operation is dropped here, which keeps active_stage tied to an
  // operation id. The partial result and the cancelled stage pass through without that check.
  out.active_stage = c.operation_id ? c.active_stage : std::nullopt;
  out.partial_result = c.partial_result;
  out.cancelled_at_stage = c.cancelled_at_stage;
}

// With neither microphone configured, the question is whether the host has a default input device,
// and no registered host counts as unavailable. Once either is set, the manager resolves the
// effective device and its success is the answer.
bool microphone_available(const shell::AppHandle& app, audio::AudioRecordingManager& audio,
                          const settings::AppSettings& s) {
  if (!s.selected_microphone && !s.clamshell_microphone) {
    auto host = app.try_state<os::AudioHost>();
    return host && host->default_input_device().has_value();
  }
  return audio.get_effective_microphone_device(audio::audio_settings_of(s)).is_ok();
}

// Without a manager the permission and level states stay Unknown. The settings are read afresh
// here, so the availability check can see a newer microphone choice than the one already in the
// record.
void read_audio(const shell::AppHandle& app, RuntimeDiagnostics& out) {
  auto audio = app.try_state<audio::AudioRecordingManager>();
  if (!audio) return;
  const settings::AppSettings fresh = current_settings(app);
  out.microphone_stream_open = audio->is_stream_open();
  out.microphone_backend_ready = audio->has_recorder();
  out.last_audio_error = audio->last_audio_error();
  out.device_resolution = audio->device_resolution();
  out.input_energy_ema = audio->input_energy_ema();
  out.input_peak_energy = audio->input_peak_energy();
  // After the note was copied: resolving the device rewrites it.
  out.selected_microphone_available = microphone_available(app, *audio, fresh);
  // Needs the error and the availability set above; an error that names a permission problem gives
  // Denied even when the device resolves.
  out.microphone_permission_state =
      diagnostics::microphone_permission_state_for(out.last_audio_error, out.selected_microphone_available);
  // Peak first, smoothed energy second: both are floats, so swapping them would still compile.
  out.input_level_state = diagnostics::input_level_state_for(out.input_peak_energy, out.input_energy_ema);
  const std::uint64_t threshold = audio->adaptive_silence_threshold_ms();
  // Zero from the manager counts as no threshold and leaves the field empty, which becomes null in
  // the JSON.
  if (threshold != 0) out.adaptive_silence_threshold_ms = threshold;
  out.is_recording = audio->is_recording();
  out.is_paused = audio->is_paused();
}

}  // namespace

RuntimeDiagnostics collect_runtime_diagnostics(const shell::AppHandle& app) {
  RuntimeDiagnostics out;
  const auto clock = clock_of(app);
  settings::AppSettings s = current_settings(app);
  out.selected_model = s.selected_model;
  out.selected_language = s.selected_language;
  out.selected_microphone = s.selected_microphone;
  out.selected_output_device = s.selected_output_device;

  auto transcription = app.try_state<speech::TranscriptionManager>();
  // Read this early because the voice profile segment below is looked up by this id. The model's
  // name and loaded flag are read later and may describe a later moment.
  if (transcription) out.loaded_model_id = transcription->get_current_model();

  out.adaptive_voice_profile_enabled = s.adaptive_voice_profile_enabled;
  if (s.adaptive_voice_profile_enabled) {
    out.adaptive_voice_profile = text::vocabulary::current_voice_profile(app);
    if (out.loaded_model_id) {
      auto segment = text::vocabulary::current_voice_profile_for_context(app, *out.loaded_model_id, s.selected_language);
      // A segment that has counted no session is left out, so an active segment has at least one
      // session behind it.
      if (segment && segment->sessions_count > 0) out.active_voice_profile_segment = std::move(segment);
    }
  }

  read_observability(app, *clock, out);
  read_coordinator(app, out);
  read_audio(app, out);

  // Stamped after the three helpers, so the events they copied normally carry an earlier or equal
  // time.
  out.captured_at_ms = observability::unix_millis(clock->system_now());
  out.app_version = PRODUCT_VERSION;
  if (transcription) {
    out.loaded_model_name = transcription->get_current_model_name();
    out.model_loaded = transcription->is_engine_loaded();
  }
  out.paste_method = json::display_name(s.paste_method);
  out.clipboard_handling = json::display_name(s.clipboard_handling);
  // This is the empty context, not a detected one; the registered state supplies only the last
  // transcription's. The callback below returns by value, so the record gets a copy and no
  // reference into shared state.
  out.current_app_context = context::empty_app_context(*clock);
  if (auto contexts = app.try_state<context::ActiveAppContextState>()) {
    out.last_transcription_app_context =
        contexts->with([](const context::ActiveAppContextSnapshot& snap) { return snap.last_transcription_context; });
  }
  if (auto sessions = app.try_state<diagnostics::ParakeetDiagnosticsState>()) out.parakeet_diagnostics = sessions->snapshot();
  // `s` is this function's own copy and is not read after this, so the profile can be moved out.
  out.adaptive_machine_profile = std::move(s.adaptive_machine_profile);
  return out;
}

}  // namespace brindlow::diagnostics
