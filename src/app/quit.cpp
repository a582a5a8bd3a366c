#include "app/quit.h"

#include <chrono>

#include "dictation/transcription_coordinator.h"
#include "startup/launch_state.h"
#include "common/log.h"
#include "common/runtime.h"
#include "observability/runtime_observability.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");

using std::chrono::milliseconds;
using std::chrono::seconds;

// A dictation under way holds the user's words until its paste and its
// history save are done: a quit stops a recording as its shortcut would and
// waits for what is finishing, with the loop still running; at most this
// long, so that a hung provider cannot keep the application from quitting.
constexpr milliseconds QUIT_DRAIN_POLL{50};

bool dictation_being_finished(const shell::AppHandle& app) {
  auto coordinator = app.try_state<dictation::TranscriptionCoordinator>();
  return coordinator && coordinator->work_in_flight();
}

// The stop's own task and the history save it hands on run on the runtime.
bool work_in_flight(const shell::AppHandle& app) {
  if (dictation_being_finished(app)) return true;
  auto runtime = app.try_state<AsyncRuntime>();
  return runtime && runtime->tasks_in_flight() > 0;
}

}  // namespace

void quit_once_the_dictation_is_kept(const shell::AppHandle& app, std::chrono::milliseconds limit) {
  // A dialog waits for an answer on a pool thread the quit joins.
  app->close_dialogs();
  if (auto coordinator = app.try_state<dictation::TranscriptionCoordinator>()) {
    const dictation::CoordinatorState state = coordinator->current_stage();
    if (state.quitting) return;  // the first quit already waits
    if (state.active_operation_id || !state.finishing.empty()) {
      LOG.info("[exit] quit during a dictation (op={} state={}, {} more finishing): it is stopped and kept first",
               state.active_operation_id ? std::to_string(*state.active_operation_id) : std::string("none"),
               observability::lifecycle_state_text(state.stage), state.finishing.size());
    }
    coordinator->begin_quit();
  }
  if (!work_in_flight(app)) {
    app->exit(0);
    return;
  }
  const auto limit_ms = static_cast<long long>(limit.count());
  LOG.info("[exit] quit waits up to {}ms for the dictation being finished", limit_ms);
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, &launch, limit, limit_ms] {
    const auto started = launch.clock->now();
    const auto deadline = started + limit;
    while (work_in_flight(app) && launch.clock->now() < deadline) {
      if (!launch.sleep(QUIT_DRAIN_POLL)) break;
    }
    if (work_in_flight(app)) {
      LOG.warn("[exit] quitting with work still in flight after {}ms", limit_ms);
    } else {
      LOG.info("[exit] the dictation was kept; quitting after {}ms",
               std::chrono::duration_cast<milliseconds>(launch.clock->now() - started).count());
    }
    if (app.run_on_main_thread([app] { app->exit(0); }).is_err()) app->exit(0);
  });
}

}  // namespace brindlow::app
