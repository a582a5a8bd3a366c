/*
 * Queues dictation inputs for one background thread and keeps the record of the active dictation
 * operation. send_input and select_action put commands on a channel; the thread takes them in
 * order, weighs them against the current stage and calls the start or stop route. begin_preparing
 * claims the pipeline and returns an operation id, which later transitions, previews and endings
 * must present, so that late calls from an ended operation change nothing. One mutex guards the
 * record, and lifecycle events are emitted after it is released.
 */
#include "actions/transcription_coordinator.h"

#include <thread>

#include "common/debug_text.h"
#include "common/logging/log.h"
#include "common/text/unicode.h"
#include "common/panic.h"
#include "managers/transcription.h"
#include "platform/overlay.h"
#include "settings/app_settings.h"
#include "actions/dictation_seams.h"

namespace brindlow::actions {

namespace {

const logging::Logger LOG("brindlow_app_lib::transcription_coordinator");

using State = TranscriptionLifecycleState;

std::string binding_debug(const std::optional<std::string>& binding) { return debug_option(binding); }

std::string operation_debug(const std::optional<std::uint64_t>& id) {
  return id ? "Some(" + std::to_string(*id) + ")" : std::string("None");
}

}  // namespace

// The three end stages count as free just as Idle does, so nothing has to put the stage back to
// Idle between two dictations.
bool is_startable(State stage) {
  return stage == State::Idle || stage == State::Completed || stage == State::Cancelled || stage == State::Error;
}

// A paused recording still counts as capturing: its binding can stop it and its action can still
// be chosen.
bool is_capturing(State stage) { return stage == State::Recording || stage == State::Paused; }

// Owned jointly by the coordinator object and its thread, so it lives until the later of the two
// is done. The mutex guards state; clock and routing are set before the thread starts and not
// changed afterwards, so the thread reads them without it.
struct TranscriptionCoordinator::Shared {
  std::shared_ptr<Clock> clock;
  CoordinatorRouting routing;
  Channel<Command> channel;
  mutable std::mutex mutex;
  CoordinatorState state;
  // Only the coordinator thread reads and writes it.
  std::optional<Clock::SteadyTime> last_press;

  // Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold it.
  bool matches_binding(std::string_view binding_id) const {
    std::lock_guard lock(mutex);
    return is_capturing(state.stage) && state.active_binding_id && *state.active_binding_id == binding_id;
  }

  // Starts a dictation when the pipeline is free. While it is busy, a press outside push-to-talk
  // stops the recording its own binding began, and a push-to-talk press does nothing, since the
  // release does the stopping.
  void handle_press(const shell::AppHandle& app, const InputCommand& input) {
    const auto now = clock->now();
    if (last_press) {
      // A clock that went backwards counts as no time at all.
      const auto elapsed = now > *last_press ? now - *last_press : Clock::SteadyTime::duration::zero();
      // Dropped presses leave last_press alone, so the window runs from the last press that got
      // through. With a window of 30 ms, presses at 0, 20 and 40 ms would be taken, dropped and
      // taken. The window is shared by all bindings.
      if (elapsed < PRESS_DEBOUNCE) {
        LOG.debug("Debounced press for '{}'", input.binding_id);
        return;
      }
    }
    State stage;
    {
      // Only the copy is made under the lock. A route that calls back into begin_preparing would
      // deadlock if the mutex were still held; begin_preparing checks the stage again for itself.
      std::lock_guard lock(mutex);
      stage = state.stage;
    }
    if (is_startable(stage)) {
      routing.start(app, input.binding_id, input.hotkey_string);
    } else if (!input.push_to_talk) {
      if (matches_binding(input.binding_id)) {
        routing.stop(app, input.binding_id, input.hotkey_string);
      } else {
        LOG.debug("Ignoring press for '{}': pipeline busy", input.binding_id);
      }
    }
    // Also reached by a press that was ignored as busy, which therefore opens a new debounce
    // window too.
    last_press = now;
  }

  void handle_release(const shell::AppHandle& app, const InputCommand& input) {
    // Releases are not debounced, so letting go soon after the press still stops a recording that
    // is under way.
    if (input.push_to_talk && matches_binding(input.binding_id)) {
      routing.stop(app, input.binding_id, input.hotkey_string);
    }
  }

  void handle_select_action(const shell::AppHandle& app, std::uint8_t key) {
    // Held across the settings read and the emission, so that a stop that
    // reads the selection sees either the old or the new choice whole.
    std::lock_guard lock(mutex);
    if (!is_capturing(state.stage)) {
      LOG.debug("Action selection ignored: not in recording state");
      return;
    }
    // The same key twice clears the choice, while another key replaces it without a deselected
    // event: 2 then 2 leaves nothing selected, 2 then 3 leaves 3.
    if (state.selected_action_key == key) {
      state.selected_action_key.reset();
      platform::overlay::emit_action_deselected(app);
      LOG.debug("Action {} deselected during recording", key);
      return;
    }
    // Stored before the settings are searched, so the key stays selected even when no configured
    // action carries it; in that case just the event is left out.
    state.selected_action_key = key;
    if (auto facilities = app.try_state<DictationFacilities>(); facilities && facilities->read_settings) {
      const settings::AppSettings current = facilities->read_settings();
      for (const auto& action : current.post_process_actions) {
        // The first action with this key decides, and the search ends there whether or not an
        // overlay exists to be told.
        if (action.key != key) continue;
        if (platform::overlay::overlay_exists(app)) {
          runtime::emit_quietly(app, "action-selected", shell::Json{{"key", key}, {"name", action.name}});
        }
        break;
      }
    }
    LOG.debug("Action {} selected during recording", key);
  }

  // Holds the shell weakly: the shell owns the coordinator, whose end closes
  // the channel, so a strong handle here would keep both alive for good and
  // leave this thread waiting while the process runs its exit handlers.
  void run(const std::weak_ptr<shell::Shell>& weak) {
    for (;;) {
      std::optional<Command> command = channel.recv();
      // The strong handle is taken anew for each command and dropped at the end of the pass, so
      // the thread does not keep the shell alive while it waits in recv. An empty command, or a
      // shell that is already gone, ends the loop.
      auto shell = command ? weak.lock() : nullptr;
      if (!shell) {
        LOG.debug("Transcription coordinator exited");
        return;
      }
      const shell::AppHandle app(std::move(shell));
      // One bad input must not end the only consumer of dictation inputs.
      run_catching_panic([&] {
        if (auto* input = std::get_if<InputCommand>(&*command)) {
          if (input->is_pressed) {
            handle_press(app, *input);
          } else {
            handle_release(app, *input);
          }
        } else {
          // Relies on Command having no third alternative: std::get throws on any other, so a new
          // kind of command needs its own branch above.
          handle_select_action(app, std::get<SelectActionCommand>(*command).key);
        }
      });
    }
  }
};

TranscriptionCoordinator::TranscriptionCoordinator(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// Closes without joining. The detached thread holds its own reference to Shared and can finish its
// current command after this object is gone.
TranscriptionCoordinator::~TranscriptionCoordinator() { shared_->channel.close(); }

std::shared_ptr<TranscriptionCoordinator> TranscriptionCoordinator::create(shell::AppHandle app,
                                                                           std::shared_ptr<Clock> clock,
                                                                           CoordinatorRouting routing) {
  auto shared = std::make_shared<Shared>();
  shared->clock = clock ? std::move(clock) : Clock::real();
  // An input with nowhere to go is dropped rather than run on an empty
  // function on the coordinator thread.
  if (!routing.start) routing.start = [](const shell::AppHandle&, const std::string&, const std::string&) {};
  if (!routing.stop) routing.stop = [](const shell::AppHandle&, const std::string&, const std::string&) {};
  // Must come before the thread starts, because the thread reads the routes without a lock.
  shared->routing = std::move(routing);
  try {
    std::thread([shared, weak = app.downgrade()] { shared->run(weak); }).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
  return std::shared_ptr<TranscriptionCoordinator>(new TranscriptionCoordinator(std::move(shared)));
}

// Lets the owner end the thread before the object is destroyed. Inputs sent afterwards are dropped
// with a warning.
void TranscriptionCoordinator::close() { shared_->channel.close(); }

void TranscriptionCoordinator::send_input(std::string_view binding_id, std::string_view hotkey_string, bool is_pressed,
                                          bool push_to_talk) {
  // The views are copied into owned strings because the thread may handle the command after the
  // caller's text is gone.
  InputCommand input{std::string(binding_id), std::string(hotkey_string), is_pressed, push_to_talk};
  if (!shared_->channel.send(std::move(input))) LOG.warn("Transcription coordinator channel closed");
}

void TranscriptionCoordinator::select_action(std::uint8_t key) {
  if (!shared_->channel.send(SelectActionCommand{key})) LOG.warn("Transcription coordinator channel closed");
}

// Claims the pipeline. The stage check and the change to PreparingMicrophone share one lock, so of
// two simultaneous callers one gets an id and the other an error that leaves the record untouched.
Result<std::uint64_t> TranscriptionCoordinator::begin_preparing(const shell::AppHandle& app,
                                                                 const std::string& binding_id) {
  std::uint64_t op = 0;
  {
    std::lock_guard lock(shared_->mutex);
    CoordinatorState& s = shared_->state;
    if (!is_startable(s.stage)) {
      return err("pipeline busy in state " + std::string(runtime::lifecycle_state_text(s.stage)));
    }
    // Ids count upwards and are not handed back, which is what lets a late call with an old id be
    // told apart from the current operation.
    op = s.next_operation_id++;
    s.active_operation_id = op;
    s.active_binding_id = binding_id;
    // Clears what the previous operation left behind. cancelled_at_stage and partial_result
    // outlast the end of an operation and stay readable until this point.
    s.selected_action_key.reset();
    s.cancelled_at_stage.reset();
    s.partial_result = false;
    s.latest_live_preview.reset();
    s.stage = State::PreparingMicrophone;
  }
  LOG.info("[coordinator] begin_preparing op={} binding={} state={}", op, binding_id,
           runtime::lifecycle_state_text(State::PreparingMicrophone));
  runtime::emit_lifecycle_state_with_context(app, State::PreparingMicrophone, op, binding_id, "preparing-microphone",
                                             true);
  return op;
}

// Moves the operation to another stage if it is still the active one. With operation 5 active, a
// call for 4 returns false and emits nothing. The order of stages is not checked here, and ending
// stages belong to end_operation and notify_cancel, which also clear the id and binding.
bool TranscriptionCoordinator::transition_active(const shell::AppHandle& app, std::uint64_t operation_id, State target,
                                                 std::string_view detail) {
  std::optional<std::string> binding;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->state.active_operation_id != operation_id) return false;
    shared_->state.stage = target;
    binding = shared_->state.active_binding_id;
  }
  runtime::emit_lifecycle_state_with_context(app, target, operation_id, binding, detail, true);
  return true;
}

bool TranscriptionCoordinator::set_paused(const shell::AppHandle& app, std::uint64_t operation_id, bool paused) {
  return paused ? transition_active(app, operation_id, State::Paused, "recording-paused")
                : transition_active(app, operation_id, State::Recording, "recording-resumed");
}

namespace {

// Carries the id and binding out of the locked section, since the record has already been cleared
// when the events are sent.
struct EndedOperation {
  std::uint64_t operation_id = 0;
  std::optional<std::string> binding_id;
};

// Call it after the mutex is released. The deselected event goes out even if no action was chosen,
// and the lifecycle event comes last, after the unload request.
void finish_ended_operation(const shell::AppHandle& app, const EndedOperation& ended, State final_stage,
                            std::string_view unload_reason, std::string_view detail, bool recoverable) {
  if (auto transcription = app.try_state<managers::TranscriptionManager>()) {
    transcription->maybe_unload_immediately(unload_reason);
  }
  platform::overlay::emit_action_deselected(app);
  runtime::emit_lifecycle_state_with_context(app, final_stage, ended.operation_id, ended.binding_id, detail,
                                             recoverable);
}

// The caller must hold the mutex and have checked that an operation is active, because
// dereferencing an empty optional is undefined.
EndedOperation end_locked(CoordinatorState& s, State final_stage) {
  EndedOperation ended{*s.active_operation_id, std::move(s.active_binding_id)};
  s.active_operation_id.reset();
  // Still needed after the move above: a moved-from optional keeps holding a value until it is
  // reset.
  s.active_binding_id.reset();
  s.selected_action_key.reset();
  s.latest_live_preview.reset();
  s.stage = final_stage;
  return ended;
}

}  // namespace

void TranscriptionCoordinator::complete_operation(const shell::AppHandle& app, std::uint64_t operation_id,
                                                  std::string_view detail) {
  end_operation(app, operation_id, detail, State::Completed);
}

void TranscriptionCoordinator::fail_operation(const shell::AppHandle& app, std::uint64_t operation_id,
                                              std::string_view detail) {
  end_operation(app, operation_id, detail, State::Error);
}

void TranscriptionCoordinator::end_operation(const shell::AppHandle& app, std::uint64_t operation_id,
                                             std::string_view detail, State final_stage) {
  const bool completed = final_stage == State::Completed;
  const std::string_view caller = completed ? "complete_operation" : "fail_operation";
  EndedOperation ended;
  {
    std::unique_lock lock(shared_->mutex);
    CoordinatorState& s = shared_->state;
    // An empty optional equals no id, so this also catches a second ending of the same operation.
    // The values for the warning are copied first, so that logging happens outside the lock.
    if (s.active_operation_id != operation_id) {
      const auto active = s.active_operation_id;
      const auto stage = s.stage;
      lock.unlock();
      LOG.warn("[coordinator] {} ignored op={} detail={} active_op={} state={}", caller, operation_id, detail,
               operation_debug(active), runtime::lifecycle_state_text(stage));
      return;
    }
    ended = end_locked(s, final_stage);
  }
  LOG.info("[coordinator] {} op={} binding={} detail={}", caller, operation_id, binding_debug(ended.binding_id),
           detail);
  finish_ended_operation(app, ended, final_stage, completed ? "coordinator-complete" : "coordinator-fail", detail,
                         completed);
}

// Takes no id and ends whatever operation is active; with none active it returns without an event.
void TranscriptionCoordinator::notify_cancel(const shell::AppHandle& app, std::string_view detail) {
  EndedOperation ended;
  {
    std::lock_guard lock(shared_->mutex);
    CoordinatorState& s = shared_->state;
    if (!s.active_operation_id) return;
    // The stage and id have to be saved first, as end_locked overwrites one and clears the other.
    s.cancelled_at_stage = s.stage;
    s.last_cancelled_operation_id = s.active_operation_id;
    ended = end_locked(s, State::Cancelled);
  }
  LOG.info("[coordinator] notify_cancel op={} binding={} detail={}", ended.operation_id,
           binding_debug(ended.binding_id), detail);
  finish_ended_operation(app, ended, State::Cancelled, "coordinator-cancel", detail, true);
}

// Checks no operation id; the mark stays until the next begin_preparing.
void TranscriptionCoordinator::mark_partial_result() {
  std::lock_guard lock(shared_->mutex);
  shared_->state.partial_result = true;
}

void TranscriptionCoordinator::set_live_preview(std::uint64_t operation_id, std::string_view text) {
  const std::string trimmed(brindlow::text::trim_white_space(text));
  std::lock_guard lock(shared_->mutex);
  if (shared_->state.active_operation_id != operation_id) return;
  // Text of nothing but white space removes the earlier preview instead of storing an empty one.
  if (trimmed.empty()) {
    shared_->state.latest_live_preview.reset();
  } else {
    shared_->state.latest_live_preview = trimmed;
  }
}

// An empty result means either that the operation is no longer active or that it has no preview
// yet.
std::optional<std::string> TranscriptionCoordinator::latest_live_preview(std::uint64_t operation_id) const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state.active_operation_id != operation_id) return std::nullopt;
  return shared_->state.latest_live_preview;
}

std::optional<std::uint64_t> TranscriptionCoordinator::active_operation_id() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.active_operation_id;
}

std::optional<std::string> TranscriptionCoordinator::active_binding_id() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.active_binding_id;
}

// Returns a copy of the whole record, taken under one lock, so its fields agree with each other.
CoordinatorState TranscriptionCoordinator::current_stage() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

bool TranscriptionCoordinator::matches_binding_in_stage(std::string_view binding_id) const {
  return shared_->matches_binding(binding_id);
}

}  // namespace brindlow::actions
