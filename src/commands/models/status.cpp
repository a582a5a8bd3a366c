#include "commands/models/status.h"

#include "common/runtime.h"

#include "common/catalogue/catalogue.h"

#include <array>

#include "dictation/dictation_seams.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/unicode.h"
#include "settings/persistence.h"
#include "speech/transcription.h"

namespace brindlow::commands::models {
namespace {

const logging::Logger SIGNAL_LOG("brindlow_app_lib::platform::signal_handle");

using observability::TranscriptionLifecycleState;

constexpr auto STAGE_NAMES = std::to_array<std::string_view>({
    "Idle",       "PreparingMicrophone", "Recording", "Paused",    "Stopping", "Transcribing",
    "Processing", "Pasting",             "Completed", "Cancelled", "Error",
});
static_assert(STAGE_NAMES.size() == static_cast<std::size_t>(TranscriptionLifecycleState::Error) + 1,
              "one name per stage");

// The flag the binding's own shortcut action stops with (shortcut_actions):
// only the post-processing dictation binding rewrites its text.
bool stops_with_post_processing(std::string_view binding_id) { return binding_id == "transcribe_with_post_process"; }

std::optional<std::string> unknown_binding_error(const shell::AppHandle& app, const std::string& id) {
  const settings::BindingsMap bindings = settings::get_settings_fast(app).bindings;
  if (bindings.contains(id)) return std::nullopt;
  std::string known;
  for (const auto& [key, binding] : bindings) known += (known.empty() ? "" : ", ") + key;
  return "No binding has the id '" + id + "'. The bindings are: " + known;
}

}  // namespace

const json::Record<ModelLoadStatus>& ModelLoadStatus::json_record() {
  static const json::Record<ModelLoadStatus> RECORD("ModelLoadStatus", {
      json::required("is_loaded", &ModelLoadStatus::is_loaded),
      json::optional("current_model", &ModelLoadStatus::current_model),
  });
  return RECORD;
}

ModelLoadStatus get_model_load_status(const speech::TranscriptionManager& manager) {
  ModelLoadStatus status;
  status.is_loaded = manager.is_engine_loaded();
  status.current_model = manager.get_current_model();
  return status;
}

std::string_view stage_display_name(TranscriptionLifecycleState stage) {
  const auto position = static_cast<std::size_t>(stage);
  return position < STAGE_NAMES.size() ? STAGE_NAMES[position] : std::string_view("Idle");
}

Result<void> trigger_transcription_binding(const shell::AppHandle& app, std::string_view binding_id) {
  const std::string_view id = unicode::trim_white_space(binding_id);
  if (id.empty()) return err(MISSING_BINDING_ID);
  if (auto coordinator = app.try_state<dictation::TranscriptionCoordinator>()) {
    coordinator->send_input(id, UI_INPUT_SOURCE, true, false);
  } else {
    SIGNAL_LOG.warn("TranscriptionCoordinator not initialized");
  }
  return ok();
}

Result<std::string> toggle_transcription_binding(const shell::AppHandle& app, std::string_view binding_id) {
  const std::string id(unicode::trim_white_space(binding_id));
  if (id.empty()) return err(MISSING_BINDING_ID);
  auto coordinator = app.try_state<dictation::TranscriptionCoordinator>();
  if (!coordinator) return err(COORDINATOR_MISSING);
  if (auto unknown = unknown_binding_error(app, id)) return err(*unknown);
  // One copy under the coordinator's lock: stage and binding belong to the
  // same moment.
  const dictation::CoordinatorState state = coordinator->current_stage();
  // The command answers from the main thread; the start opens the
  // microphone and the stop runs the pipeline's first steps, which take
  // seconds, so both run on the runtime (inline where it has none). A second
  // toggle meanwhile finds the coordinator preparing and does nothing.
  auto off_main = [&app](std::function<void()> work) {
    if (auto runtime = app.try_state<AsyncRuntime>()) runtime->spawn_blocking(std::move(work));
    else work();
  };
  if (dictation::is_startable(state.stage)) {
    off_main([app, id] { dictation::start_transcription_action(app, id); });
    return std::string("starting");
  }
  if (state.active_binding_id == id) {
    const bool post_process = stops_with_post_processing(id);
    off_main([app, id, post_process] {
      if (auto stopper = app.try_state<dictation::DictationStop>()) {
        stopper->stop_transcription_action(app, id, post_process);
      } else {
        dictation::stop_transcription_action(app, id, post_process);
      }
    });
    return std::string("stopping");
  }
  return err("Pipeline busy in state " + std::string(stage_display_name(state.stage)));
}

const catalogue::NamedType& model_load_status_type() {
  static const catalogue::NamedType TYPE{
      "ModelLoadStatus", "", {"src/commands/models/status.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("ModelLoadStatus", {
            {"is_loaded", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"current_model", catalogue::nullable(catalogue::string_type())},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::models
