#include "lib/quit.h"

#include <chrono>

#include "actions/transcription_coordinator.h"
#include "app_services/launch_state.h"
#include "common/logging/log.h"
#include "common/runtime.h"
#include "runtime/observability/runtime_observability.h"

namespace brindlow::lib {

namespace {

const logging::Logger LOG("brindlow_app_lib");

using std::chrono::milliseconds;
using std::chrono::seconds;

// A dictation whose stop is under way holds the user's words until its paste
// and its history save are done, so a quit waits for them with the loop still
// running (the paste needs the main thread); at most this long, so that a
// hung provider cannot keep the application from quitting.
constexpr seconds QUIT_DRAIN_LIMIT{20};
constexpr milliseconds QUIT_DRAIN_POLL{50};

bool dictation_being_finished(const shell::AppHandle& app) {
  auto coordinator = app.try_state<actions::TranscriptionCoordinator>();
  if (!coordinator) return false;
  using runtime::TranscriptionLifecycleState;
  switch (coordinator->current_stage().stage) {
    case TranscriptionLifecycleState::Stopping:
    case TranscriptionLifecycleState::Transcribing:
    case TranscriptionLifecycleState::Processing:
    case TranscriptionLifecycleState::Pasting: return true;
    default: return false;
  }
}

// The stop's own task and the history save it hands on run on the runtime.
bool work_in_flight(const shell::AppHandle& app) {
  if (dictation_being_finished(app)) return true;
  auto runtime = app.try_state<AsyncRuntime>();
  return runtime && runtime->tasks_in_flight() > 0;
}

}  // namespace

void quit_once_the_dictation_is_kept(const shell::AppHandle& app) {
  if (!work_in_flight(app)) {
    app->exit(0);
    return;
  }
  LOG.info("[exit] quit waits up to {}s for the dictation being finished", QUIT_DRAIN_LIMIT.count());
  LaunchState& launch = launch_state(app);
  launch.start_thread([app, &launch] {
    const auto deadline = launch.clock->now() + QUIT_DRAIN_LIMIT;
    while (work_in_flight(app) && launch.clock->now() < deadline) {
      if (!launch.sleep(QUIT_DRAIN_POLL)) break;
    }
    if (work_in_flight(app)) LOG.warn("[exit] quitting with work still in flight after {}s", QUIT_DRAIN_LIMIT.count());
    if (app.run_on_main_thread([app] { app->exit(0); }).is_err()) app->exit(0);
  });
}

}  // namespace brindlow::lib
