#include "commands/bindings/binding_triggers.h"

#include "common/runtime.h"
#include "dictation/dictation_seams.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/unicode.h"
#include "settings/persistence.h"

namespace brindlow::commands::bindings {
namespace {

const logging::Logger SIGNAL_LOG("brindlow_app_lib::platform::signal_handle");

using observability::TranscriptionLifecycleState;

// The flag the binding's own shortcut action stops with (shortcut_actions):
// only the post-processing dictation binding rewrites its text.
bool stops_with_post_processing(std::string_view binding_id) { return binding_id == "transcribe_with_post_process"; }

std::optional<std::string> unknown_binding_error(const shell::AppHandle& app, const std::string& id) {
  const brindlow::settings::BindingsMap bindings = brindlow::settings::get_settings_fast(app).bindings;
  if (bindings.contains(id)) return std::nullopt;
  std::string known;
  for (const auto& [key, binding] : bindings) known += (known.empty() ? "" : ", ") + key;
  return "No binding has the id '" + id + "'. The bindings are: " + known;
}

}  // namespace

std::string_view stage_display_name(TranscriptionLifecycleState stage) {
  if (stage > TranscriptionLifecycleState::Error) return "Idle";
  return observability::lifecycle_state_text(stage);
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

}  // namespace brindlow::commands::bindings
