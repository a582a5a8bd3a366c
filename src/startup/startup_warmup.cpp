/*
 * Works out whether dictation can start and publishes the answer as a status record and an event.
 * A refresh claims a generation number, captures the settings, lets immediate_status judge
 * microphone, cloud mode, model and engine in that order, and stores the result only if no later
 * refresh has begun. Nothing here loads a model or opens a stream; the code only looks at what
 * other managers report. The middle part describes the status twice, once for JSON output and once
 * for the type catalogue, and the two must agree.
 */
#include "startup/startup_warmup.h"

#include <chrono>
#include <variant>

#include "common/catalogue/catalogue.h"
#include "common/debug_text.h"
#include "common/log.h"
#include "common/unicode.h"
#include "diagnostics/runtime_diagnostics.h"
#include "settings/settings_access.h"
#include "audio/audio_settings_access.h"
#include "audio/recording.h"
#include "speech/model.h"
#include "os/audio_host.h"
#include "settings/defaults.h"

namespace brindlow::startup {

namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::startup_warmup");

using audio::AudioRecordingManager;

constexpr const char* DICTATION_READY = "Dictation ready.";
constexpr const char* PREPARING_MICROPHONE = "Preparing microphone...";
constexpr const char* LOADING_ENGINE = "Loading speech engine...";
constexpr const char* MICROPHONE_FAILED = "Failed to initialize microphone.";
constexpr const char* PREFLIGHT_FAILED = "Microphone preflight failed";

// An empty string counts as blank too, since the search then also finds nothing.
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// Three outcomes are used: no manager (all defaults), ready without an error, and not ready with
// an error text. The first must stay apart from the third, because a missing manager is mostly
// reported as still preparing and an error can be reported as failed.
struct MicrophoneCheck {
  bool manager_present = false;
  bool ready = false;
  std::optional<std::string> error;
};

// Judges the microphone without opening it, for the mode where the stream starts on demand. It
// reads the settings again instead of using the snapshot, so a device changed since the capture is
// already seen here.
MicrophoneCheck preflight_on_demand(const shell::AppHandle& app, AudioRecordingManager& manager) {
  settings::AppSettings fresh = diagnostics::current_settings(app);
  if (!fresh.selected_microphone && !fresh.clamshell_microphone) {
    // With no device chosen, recording depends on the system's default input, so a missing host
    // and a host without a default give the same error.
    auto host = app.try_state<os::AudioHost>();
    if (!host || !host->default_input_device()) return {true, false, "No input device found"};
    // With nothing chosen the resolution records "default-device" and cannot fail.
    (void)manager.get_effective_microphone_device(audio::AudioSettings{});
    return {true, true, std::nullopt};
  }
  auto resolved = manager.get_effective_microphone_device(audio::audio_settings_of(fresh));
  if (resolved.is_err()) return {true, false, resolved.error()};
  return {true, true, std::nullopt};
}

MicrophoneCheck evaluate_microphone(const shell::AppHandle& app, const WarmupSnapshot& snapshot) {
  auto manager = app.try_state<AudioRecordingManager>();
  if (!manager) return {};
  // In always-on mode the open stream itself is the proof, so no device is resolved. A closed
  // stream counts as not ready even if a device exists.
  if (snapshot.always_on) {
    if (manager->is_stream_open()) return {true, true, std::nullopt};
    return {true, false, "Microphone stream is not open"};
  }
  return preflight_on_demand(app, *manager);
}

// Leaves updated_at_ms unset; the refresh stamps it just before storing. The last four arguments
// are all bools (can_record, checked, mic_ready, model_ready), so the compiler does not notice a
// swapped pair.
StartupWarmupStatus make(StartupWarmupPhase phase, StartupWarmupReason reason, std::string message,
                         std::optional<std::string> blocking, std::optional<std::string> detail, bool can_record,
                         bool checked, bool mic_ready, bool model_ready) {
  StartupWarmupStatus s;
  s.phase = phase;
  s.reason = reason;
  s.message = std::move(message);
  s.blocking_reason = std::move(blocking);
  s.detail = std::move(detail);
  s.can_record = can_record;
  s.microphone_checked = checked;
  s.microphone_ready = mic_ready;
  s.model_ready = model_ready;
  return s;
}

// The device's own error becomes the detail, with a general text if there is none. model_ready is
// false here even when an engine is loaded.
StartupWarmupStatus microphone_failed(const MicrophoneCheck& mic) {
  return make(StartupWarmupPhase::Failed, StartupWarmupReason::MicrophoneError, MICROPHONE_FAILED, "MICROPHONE_ERROR",
              mic.error.value_or(PREFLIGHT_FAILED), false, true, false, false);
}

// No local model is needed in cloud mode, so model_ready is true even while the microphone manager
// is missing. Only a microphone that was checked and failed gives the Failed phase.
StartupWarmupStatus cloud_status(const MicrophoneCheck& mic) {
  if (!mic.manager_present) {
    return make(StartupWarmupPhase::Preparing, StartupWarmupReason::PreparingMicrophone, PREPARING_MICROPHONE,
                "PREPARING_MICROPHONE", "Initializing microphone for Brindlow Cloud", false, false, false, true);
  }
  if (mic.ready) {
    return make(StartupWarmupPhase::Ready, StartupWarmupReason::Ready, DICTATION_READY, std::nullopt,
                "Brindlow Cloud will transcribe on first use.", true, true, true, true);
  }
  return microphone_failed(mic);
}

// Returns either the model's data, so that the caller can go on to the engine, or a finished
// status that ends the evaluation. A missing model manager and an unknown model ID both end as
// MODEL_NOT_FOUND.
std::variant<speech::ModelInfo, StartupWarmupStatus> resolve_model_info(const shell::AppHandle& app,
                                                                           const WarmupSnapshot& snapshot) {
  const bool on = snapshot.always_on;
  std::optional<speech::ModelInfo> info;
  if (auto models = app.try_state<speech::ModelManager>()) info = models->get_model_info(snapshot.model);
  if (!info) {
    // The microphone flags follow the always-on setting here, not the result of the microphone
    // check: always-on gives checked and not ready, on-demand the reverse.
    return make(StartupWarmupPhase::Failed, StartupWarmupReason::ModelError, "Failed to prepare dictation.",
                "MODEL_NOT_FOUND", "Model not found: " + snapshot.model, false, on, !on, false);
  }
  if (!info->is_downloaded) {
    return make(StartupWarmupPhase::Idle, StartupWarmupReason::ModelNotDownloaded,
                "Download your model to enable dictation.", "MODEL_NOT_DOWNLOADED",
                "Model '" + info->name + "' is not downloaded.", false, on, !on, false);
  }
  return *std::move(info);
}

bool engine_loaded_for(const shell::AppHandle& app, const std::string& model) {
  auto probe = app.try_state<speech::TranscriptionEngineProbe>();
  if (!probe) return false;
  // An engine loaded with another model does not count, so after a model switch the old engine
  // cannot make the new model look ready.
  if (probe->current_model() != model) return false;
  return probe->engine_loaded();
}

// Always-on mode needs both microphone and engine before recording is allowed, while on-demand
// mode needs only the microphone. With a ready microphone and no loaded engine, always-on gives
// Preparing with can_record false; on-demand gives Ready with can_record true and model_ready
// false, as the model loads on first use.
StartupWarmupStatus engine_status(const shell::AppHandle& app, const WarmupSnapshot& snapshot,
                                  const MicrophoneCheck& mic, const std::string& name) {
  const bool loaded = engine_loaded_for(app, snapshot.model);
  if (mic.ready && loaded) {
    return make(StartupWarmupPhase::Ready, StartupWarmupReason::Ready, DICTATION_READY, std::nullopt,
                name + " is loaded.", true, true, true, true);
  }
  if (snapshot.always_on) {
    if (mic.ready) {
      return make(StartupWarmupPhase::Preparing, StartupWarmupReason::PreparingModel, LOADING_ENGINE,
                  "PREPARING_MODEL", "Loading " + name, false, true, true, false);
    }
    // Covers both a missing manager and a closed stream, so an always-on microphone that is not
    // ready is shown as preparing, not as failed.
    return make(StartupWarmupPhase::Preparing, StartupWarmupReason::PreparingMicrophone, PREPARING_MICROPHONE,
                "PREPARING_MICROPHONE", "Initializing microphone for " + name, false, true, false, loaded);
  }
  if (mic.ready) {
    return make(StartupWarmupPhase::Ready, StartupWarmupReason::Ready, DICTATION_READY, std::nullopt,
                name + " will load on first use.", true, true, true, false);
  }
  // Must come before the failure below: a missing manager carries no error and would otherwise be
  // reported as a broken microphone.
  if (!mic.manager_present) {
    return make(StartupWarmupPhase::Preparing, StartupWarmupReason::PreparingModel, LOADING_ENGINE,
                "PREPARING_MODEL", "Loading " + name, false, true, false, false);
  }
  return microphone_failed(mic);
}

std::uint64_t unix_millis(const Clock& clock) {
  auto since = clock.system_now().time_since_epoch();
  // A time before 1970 becomes 0 instead of wrapping in the unsigned result.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace

// The argument only selects the overload; its value is not used. The texts are repeated in
// STARTUP_WARMUP_PHASE_TYPE below, so a new phase has to be added in both places.
const json::EnumTable<StartupWarmupPhase>& json_enum_table(StartupWarmupPhase) {
  static const json::EnumTable<StartupWarmupPhase> TABLE({
      {"idle", StartupWarmupPhase::Idle},
      {"preparing", StartupWarmupPhase::Preparing},
      {"ready", StartupWarmupPhase::Ready},
      {"failed", StartupWarmupPhase::Failed},
  });
  return TABLE;
}

// Paired in the same way with STARTUP_WARMUP_REASON_TYPE.
const json::EnumTable<StartupWarmupReason>& json_enum_table(StartupWarmupReason) {
  static const json::EnumTable<StartupWarmupReason> TABLE({
      {"no_model_selected", StartupWarmupReason::NoModelSelected},
      {"model_not_downloaded", StartupWarmupReason::ModelNotDownloaded},
      {"preparing_microphone", StartupWarmupReason::PreparingMicrophone},
      {"preparing_model", StartupWarmupReason::PreparingModel},
      {"ready", StartupWarmupReason::Ready},
      {"microphone_error", StartupWarmupReason::MicrophoneError},
      {"model_error", StartupWarmupReason::ModelError},
  });
  return TABLE;
}

std::string_view to_json_value(StartupWarmupPhase phase) { return json::text_of(phase); }
std::string_view to_json_value(StartupWarmupReason reason) { return json::text_of(reason); }

// A new status field needs an entry here and in describe_startup_warmup_status. The two optional
// entries match the nullable ones there.
const json::Record<StartupWarmupStatus>& StartupWarmupStatus::json_record() {
  using S = StartupWarmupStatus;
  static const json::Record<S> RECORD("StartupWarmupStatus", {
      json::required("phase", &S::phase),
      json::required("reason", &S::reason),
      json::required("can_record", &S::can_record),
      json::required("microphone_checked", &S::microphone_checked),
      json::required("microphone_ready", &S::microphone_ready),
      json::required("model_ready", &S::model_ready),
      json::optional("blocking_reason", &S::blocking_reason),
      json::required("message", &S::message),
      json::optional("detail", &S::detail),
      json::required("updated_at_ms", &S::updated_at_ms),
  });
  return RECORD;
}

namespace {

using catalogue::FieldDefinition;
using catalogue::PrimitiveKind;

const catalogue::NamedType STARTUP_WARMUP_PHASE_TYPE{
    "StartupWarmupPhase", "", {"src/startup/startup_warmup.h"}, [](catalogue::TypeRegistry&) {
      return catalogue::enum_definition("StartupWarmupPhase", {{"idle"}, {"preparing"}, {"ready"}, {"failed"}});
    }};

const catalogue::NamedType STARTUP_WARMUP_REASON_TYPE{
    "StartupWarmupReason", "", {"src/startup/startup_warmup.h"}, [](catalogue::TypeRegistry&) {
      return catalogue::enum_definition("StartupWarmupReason",
                                        {{"no_model_selected"}, {"model_not_downloaded"}, {"preparing_microphone"},
                                         {"preparing_model"}, {"ready"}, {"microphone_error"}, {"model_error"}});
    }};

// The registry is handed on so that the two enums are described by reference instead of being
// spelled out inside this record.
catalogue::TypeDescription describe_startup_warmup_status(catalogue::TypeRegistry& registry) {
  const auto flag = [] { return catalogue::primitive(PrimitiveKind::Bool); };
  return catalogue::record_definition(
      "StartupWarmupStatus",
      {
          FieldDefinition{"phase", catalogue::describe_reference(registry, STARTUP_WARMUP_PHASE_TYPE)},
          FieldDefinition{"reason", catalogue::describe_reference(registry, STARTUP_WARMUP_REASON_TYPE)},
          FieldDefinition{"can_record", flag()},
          FieldDefinition{"microphone_checked", flag()},
          FieldDefinition{"microphone_ready", flag()},
          FieldDefinition{"model_ready", flag()},
          FieldDefinition{"blocking_reason", catalogue::nullable(catalogue::string_type())},
          FieldDefinition{"message", catalogue::string_type()},
          FieldDefinition{"detail", catalogue::nullable(catalogue::string_type())},
          FieldDefinition{"updated_at_ms", catalogue::primitive(PrimitiveKind::U64)},
      });
}

}  // namespace

const catalogue::NamedType& startup_warmup_status_type() {
  // Built on the first call, so code that runs during static initialisation elsewhere can already
  // use it.
  static const catalogue::NamedType TYPE{
      "StartupWarmupStatus", "", {"src/startup/startup_warmup.h"}, &describe_startup_warmup_status};
  return TYPE;
}

// Parsed back from the record's own text so the event and the command answer
// share one description; repaired first, as the value's parser insists on
// UTF-8 where a device's error text need not be.
shell::Json StartupWarmupStatus::to_json() const {
  return shell::Json::parse(unicode::to_valid_utf8(json::to_compact(*this)));
}

// All fields come from one settings record, so they agree with each other even if the settings
// change during the evaluation.
WarmupSnapshot WarmupSnapshot::capture(const shell::AppHandle& app) {
  settings::AppSettings record = diagnostics::current_settings(app);
  WarmupSnapshot snapshot;
  snapshot.model = record.selected_model;
  snapshot.selected_microphone = record.selected_microphone;
  snapshot.clamshell_microphone = record.clamshell_microphone;
  // A blank model ID also selects the cloud path, so immediate_status does not look up a model
  // without a name.
  snapshot.cloud_transcription =
      record.transcription_engine_mode == settings::TranscriptionEngineMode::GroqCloud || blank(record.selected_model);
  snapshot.always_on = record.always_on_microphone;
  return snapshot;
}

// A null clock falls back to the real one, so the refresh can use clock_ unchecked.
StartupWarmupState::StartupWarmupState(StartupWarmupStatus first, std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : Clock::real()), status_(std::move(first)) {}

// Returns a copy made under the lock, so a caller cannot see a status that is half replaced.
StartupWarmupStatus StartupWarmupState::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

StartupWarmupStatus immediate_status(const shell::AppHandle& app, const WarmupSnapshot& snapshot) {
  MicrophoneCheck mic = evaluate_microphone(app, snapshot);
  // Decided before the model lookup, because in cloud mode a blank or unknown model must not end
  // as MODEL_NOT_FOUND.
  if (snapshot.cloud_transcription) return cloud_status(mic);
  auto resolved = resolve_model_info(app, snapshot);
  if (auto* finished = std::get_if<StartupWarmupStatus>(&resolved)) return *finished;
  return engine_status(app, snapshot, mic, std::get<speech::ModelInfo>(resolved).name);
}

void refresh_startup_warmup_status(const shell::AppHandle& app, std::string_view reason) {
  auto state = app.try_state<StartupWarmupState>();
  if (!state) return;
  // The number is claimed before the settings are read, so the holder of the highest number has
  // read them after the earlier refreshes began. If one refresh gets 5 and another gets 6 while
  // the first is still evaluating, the first finds 6 and gives up without storing or emitting.
  const std::uint64_t generation = state->generation_.fetch_add(1) + 1;
  WarmupSnapshot snapshot = WarmupSnapshot::capture(app);
  LOG.debug(
      "Warmup status refresh by {} (generation {}, model='{}', always_on={}, selected_microphone={}, "
      "clamshell_microphone={})",
      reason, generation, snapshot.model, snapshot.always_on, debug_option(snapshot.selected_microphone),
      debug_option(snapshot.clamshell_microphone));
  StartupWarmupStatus status = immediate_status(app, snapshot);
  // Drops an outdated result early, before the lock is taken.
  if (state->generation_.load() != generation) return;
  status.updated_at_ms = unix_millis(*state->clock_);
  {
    std::lock_guard lock(state->mutex_);
    // Repeated under the lock because a newer refresh may have stored its status while this one
    // waited; without it the older result would overwrite the newer. The lock ends before the
    // event goes out, so a listener that reads the status does not block on it.
    if (state->generation_.load() != generation) return;
    state->status_ = status;
  }
  (void)app.emit("startup-warmup-changed", status.to_json());
}

// The reason serves only the debug log; it does not change what is evaluated.
void request_startup_warmup(const shell::AppHandle& app, std::string_view reason) {
  LOG.debug("Warmup request by {} reduced to a status refresh because dictation runtime is now fully on-demand",
            reason);
  refresh_startup_warmup_status(app, reason);
}

}  // namespace brindlow::startup
