/*
 * Puts dictation inputs in one order and tracks each dictation from microphone set-up to its end.
 * Presses, releases, action choices and the quit go into a channel drained by one thread, which
 * calls the routing's start and stop; the pipeline reports back through begin_preparing,
 * transition_active and the methods that end an operation. One mutex guards the state: at most one
 * active operation, plus earlier ones set aside while they finish. A condition variable announces
 * ends and releases, and a second thread, started on demand, runs steps that must wait for earlier
 * operations.
 */
#include "dictation/transcription_coordinator.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>

#include "common/debug_text.h"
#include "process/fatal_signal_stack.h"
#include "common/log.h"
#include "common/unicode.h"
#include "common/panic.h"
#include "speech/transcription.h"
#include "windows/overlay.h"
#include "audio/sounds.h"
#include "settings/app_settings.h"
#include "dictation/dictation_seams.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::transcription_coordinator");

using State = TranscriptionLifecycleState;

std::string binding_debug(const std::optional<std::string>& binding) { return debug_option(binding); }

std::string operation_debug(const std::optional<std::uint64_t>& id) {
  return id ? "Some(" + std::to_string(*id) + ")" : std::string("None");
}

// Like the other _locked helpers, this needs the caller to hold the mutex. The pointer leads into
// the list, so it must not be used after the lock is dropped or the list changes.
FinishingOperation* finishing_locked(CoordinatorState& s, std::uint64_t operation_id) {
  for (auto& aside : s.finishing) {
    if (aside.operation_id == operation_id) return &aside;
  }
  return nullptr;
}

}  // namespace

// The three end stages stay in place after an operation ends and count as idle here, so nothing
// has to reset them before the next start.
bool is_startable(State stage) {
  return stage == State::Idle || stage == State::Completed || stage == State::Cancelled || stage == State::Error;
}

// Paused counts as capturing, so a paused dictation can still be stopped or given an action.
bool is_capturing(State stage) { return stage == State::Recording || stage == State::Paused; }

// What the coordinator and its detached threads have in common. The threads own it jointly, so it
// outlives the coordinator object for as long as one of them still runs.
struct TranscriptionCoordinator::Shared {
  std::shared_ptr<Clock> clock;
  CoordinatorRouting routing;
  Channel<Command> channel;
  mutable std::mutex mutex;
  // Told of every end of an operation, release of the microphone and
  // dropped order hold.
  std::condition_variable changed;
  CoordinatorState state;
  // Order holds per operation id.
  std::map<std::uint64_t, int> holds;
  // Only the coordinator thread reads and writes it.
  std::optional<Clock::SteadyTime> last_press;
  // Steps handed to after_earlier, under `mutex`; the order thread runs
  // while any waits and ends when none does.
  struct OrderedStep {
    std::uint64_t operation_id;
    // Measured on the real steady clock, not on `clock`, because run_order sleeps on the condition
    // variable until this instant.
    std::chrono::steady_clock::time_point deadline;
    // Gets true when the earlier operations are done, false when the deadline or the close came
    // first.
    std::function<void(bool)> step;
  };
  std::vector<OrderedStep> awaiting_order;
  // Cleared under the same hold of the mutex that found the list empty, so a step added afterwards
  // sees false and starts a new thread.
  bool order_thread_running = false;
  // Cuts the waiting short: run_order then hands out the steps that are still out of order with
  // false.
  bool closed = false;

  // Every operation before `operation_id` has ended and let go of its holds.
  bool earlier_done_locked(std::uint64_t operation_id) const {
    // Ids come from a rising counter, so a smaller id means an earlier operation.
    if (state.active_operation_id && *state.active_operation_id < operation_id) return false;
    for (const auto& aside : state.finishing) {
      if (aside.operation_id < operation_id) return false;
    }
    // The map is sorted, so its first key is the oldest hold. With holds on 4 and 7, operation 4
    // may go ahead and 5 may not; an operation's own hold never blocks it.
    return holds.empty() || holds.begin()->first >= operation_id;
  }

  // A waiting step never holds a thread of the pool its awaited work runs
  // on: this one thread watches them all and calls each as it comes due.
  void run_order() {
    std::unique_lock lock(mutex);
    while (!awaiting_order.empty()) {
      auto due = awaiting_order.end();
      bool in_order = false;
      auto next_deadline = std::chrono::steady_clock::time_point::max();
      const auto now = std::chrono::steady_clock::now();
      // Picks the first step that is in order or out of time, and gathers the nearest deadline of
      // those it passes over. Order is tested before the deadline, so a step that meets both gets
      // true.
      for (auto at = awaiting_order.begin(); at != awaiting_order.end(); ++at) {
        if (earlier_done_locked(at->operation_id)) {
          due = at;
          in_order = true;
          break;
        }
        if (closed || at->deadline <= now) {
          due = at;
          break;
        }
        next_deadline = std::min(next_deadline, at->deadline);
      }
      if (due == awaiting_order.end()) {
        // The wait gives up the mutex while it sleeps. A wake without cause is harmless, since the
        // loop scans the list again.
        changed.wait_until(lock, next_deadline);
        continue;
      }
      // Taken out of the list before unlocking: after_earlier may add to the list while the step
      // runs, which could leave the iterator invalid.
      OrderedStep ready = std::move(*due);
      awaiting_order.erase(due);
      lock.unlock();
      run_catching_panic([&] { ready.step(in_order); });
      // Destroys whatever the step captured while the mutex is free. A captured hold_order token
      // locks this same mutex when it goes, so destroying it under the lock would deadlock.
      ready.step = nullptr;
      lock.lock();
    }
    order_thread_running = false;
  }

  // Takes the mutex itself, so it must not be called with the mutex held.
  bool matches_binding(std::string_view binding_id) const {
    std::lock_guard lock(mutex);
    return is_capturing(state.stage) && state.active_binding_id && *state.active_binding_id == binding_id;
  }

  void handle_press(const shell::AppHandle& app, const InputCommand& input) {
    // Presses are told apart by when they arrived, not by when this thread
    // got to them.
    const auto now = input.received_at;
    if (last_press) {
      // A clock that went backwards counts as no time at all.
      const auto elapsed = now > *last_press ? now - *last_press : Clock::SteadyTime::duration::zero();
      // One window covers all bindings. A press dropped here leaves last_press alone, so a burst
      // of presses is measured from the last one let through and can't extend the window.
      if (elapsed < PRESS_DEBOUNCE) {
        LOG.debug("Debounced press for '{}'", input.binding_id);
        return;
      }
    }
    // The stage is copied out and the lock dropped, because the routing calls below may lead back
    // into methods that lock the same mutex.
    State stage;
    {
      std::lock_guard lock(mutex);
      stage = state.stage;
      if (state.quitting) {
        LOG.info("Press for '{}' ignored: the application is quitting", input.binding_id);
        return;
      }
    }
    if (!is_startable(stage) && !is_capturing(stage)) {
      // A stop is under way: once it has its samples the microphone is free
      // and this press is the next dictation.
      if (set_aside_stopping_operation()) stage = State::Idle;
    }
    // A startable pipeline starts in either mode. While capturing, a toggle press of the same
    // binding stops, and one of another binding is refused.
    if (is_startable(stage)) {
      routing.start(app, input.binding_id, input.hotkey_string);
    } else if (!input.push_to_talk && matches_binding(input.binding_id)) {
      // What is left out is a push-to-talk press during a capture: it passes without sound or
      // message, as the release is what ends that recording.
      route_stop(app, input);
    } else if (!input.push_to_talk || !is_capturing(stage)) {
      LOG.debug("Ignoring press for '{}': pipeline busy", input.binding_id);
      refuse_press(app, input.binding_id, stage);
    }
    // Refused presses count too. The arrival time is stored, not the present one, so a slow start
    // or stop does not lengthen the debounce.
    last_press = now;
  }

  // Waits (bounded) for the active operation's stop to take the samples,
  // then moves that operation to the finishing ones. False when it did not
  // get there in time; true also when the operation ended meanwhile.
  bool set_aside_stopping_operation() {
    std::unique_lock lock(mutex);
    const auto op = state.active_operation_id;
    // A changed id ends the wait as well, since the operation may complete, fail or be cancelled
    // without reporting the microphone released.
    const bool ready = changed.wait_for(lock, MICROPHONE_RELEASE_LIMIT, [&] {
      return state.active_operation_id != op || state.microphone_released;
    });
    if (!ready) return false;
    if (state.active_operation_id != op || !state.active_operation_id) return is_startable(state.stage);
    // The entry keeps id, binding, stage and preview, so later calls for this operation still find
    // it through finishing_locked. The action choice is not carried over and is gone from the
    // state after this.
    state.finishing.push_back(
        FinishingOperation{*state.active_operation_id, state.active_binding_id, state.stage, state.latest_live_preview});
    const State was = state.stage;
    state.active_operation_id.reset();
    state.active_binding_id.reset();
    state.selected_action_key.reset();
    state.latest_live_preview.reset();
    // The flag spoke for the operation just moved. Left true, it would let the next one be set
    // aside before its own microphone is released.
    state.microphone_released = false;
    state.stage = State::Idle;
    lock.unlock();
    LOG.info("[coordinator] set_aside op={} state={}: it finishes while the next dictation records", *op,
             observability::lifecycle_state_text(was));
    return true;
  }

  // The overlay and a sound say that nothing changed: the start sound while
  // a dictation goes on recording, the stop sound while none records.
  void refuse_press(const shell::AppHandle& app, const std::string& binding_id, State stage) {
    const bool recording = is_capturing(stage);
    LOG.info("Press for '{}' refused: {}", binding_id,
             recording ? "another dictation is recording" : "the last dictation's stop still holds the microphone");
    if (auto sounds = app.try_state<audio::AudioFeedback>()) {
      sounds->play_feedback_sound(recording ? audio::SoundType::Start : audio::SoundType::Stop);
    }
    windows::overlay::show_press_refused(app, recording ? "Still recording: press the same shortcut to stop"
                                                         : "Not started: the last dictation is still stopping");
  }

  // Comes through the channel, so it runs after the inputs queued ahead of it. The binding is
  // copied out under the lock and routing.stop called without it; an operation that is not
  // recording or paused is left to go on.
  void handle_quit(const shell::AppHandle& app) {
    std::optional<std::string> binding;
    {
      std::lock_guard lock(mutex);
      if (is_capturing(state.stage)) binding = state.active_binding_id;
    }
    if (!binding) return;
    LOG.info("[exit] stopping the recording of '{}' so that it is kept", *binding);
    routing.stop(app, *binding, "QUIT");
  }

  void handle_release(const shell::AppHandle& app, const InputCommand& input) {
    // In toggle mode a release means nothing, and in push-to-talk mode the release of another
    // binding does not end the recording.
    if (input.push_to_talk && matches_binding(input.binding_id)) route_stop(app, input);
  }

  void route_stop(const shell::AppHandle& app, const InputCommand& input) {
    {
      std::lock_guard lock(mutex);
      // Lets code that runs inside routing.stop read when the input arrived; the value is gone
      // from the state once that call returns.
      state.stop_input_at = input.received_at;
    }
    // Resetting in a destructor also covers a routing.stop that leaves by an exception, which
    // would otherwise leave a stale time behind.
    struct Clear {
      Shared& shared;
      ~Clear() {
        std::lock_guard lock(shared.mutex);
        shared.state.stop_input_at.reset();
      }
    } clear{*this};
    routing.stop(app, input.binding_id, input.hotkey_string);
  }

  void handle_select_action(const shell::AppHandle& app, std::uint8_t key) {
    // Held across the settings read and the emission, so that a stop that
    // reads the selection sees either the old or the new choice whole.
    std::lock_guard lock(mutex);
    if (!is_capturing(state.stage)) {
      LOG.debug("Action selection ignored: not in recording state");
      return;
    }
    // An empty selection equals no key. Pressing 3 selects 3, pressing 3 again clears it, and 3
    // followed by 5 leaves 5.
    if (state.selected_action_key == key) {
      state.selected_action_key.reset();
      windows::overlay::emit_action_deselected(app);
      LOG.debug("Action {} deselected during recording", key);
      return;
    }
    state.selected_action_key = key;
    // The choice is already stored; the settings only supply the name for the event, so a key
    // without a configured action is still selected. As the mutex is held, nothing called here may
    // call back into a coordinator method that locks it.
    if (auto facilities = app.try_state<DictationFacilities>(); facilities && facilities->read_settings) {
      const settings::AppSettings current = facilities->read_settings();
      for (const auto& action : current.post_process_actions) {
        if (action.key != key) continue;
        if (windows::overlay::overlay_exists(app)) {
          observability::emit_quietly(app, "action-selected", shell::Json{{"key", key}, {"name", action.name}});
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
    (void)process::ensure_fatal_signal_stack();
    for (;;) {
      // Blocks until there is a command. An empty result ends the thread, and so does a shell that
      // no longer exists.
      std::optional<Command> command = channel.recv();
      auto shell = command ? weak.lock() : nullptr;
      if (!shell) {
        LOG.debug("Transcription coordinator exited");
        return;
      }
      // This strong handle lasts for one command and is gone before the next recv, so the shell is
      // not kept alive while the thread waits.
      const shell::AppHandle app(std::move(shell));
      // One bad input must not end the only consumer of dictation inputs.
      run_catching_panic([&] {
        if (auto* input = std::get_if<InputCommand>(&*command)) {
          if (input->is_pressed) {
            handle_press(app, *input);
          } else {
            handle_release(app, *input);
          }
        } else if (auto* select = std::get_if<SelectActionCommand>(&*command)) {
          handle_select_action(app, select->key);
        } else {
          handle_quit(app);
        }
      });
    }
  }
};

TranscriptionCoordinator::TranscriptionCoordinator(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// Closing tells the threads to finish but does not wait for them, so a command or step under way
// may still be running after this returns.
TranscriptionCoordinator::~TranscriptionCoordinator() { close(); }

std::shared_ptr<TranscriptionCoordinator> TranscriptionCoordinator::create(shell::AppHandle app,
                                                                           std::shared_ptr<Clock> clock,
                                                                           CoordinatorRouting routing) {
  auto shared = std::make_shared<Shared>();
  shared->clock = clock ? std::move(clock) : Clock::real();
  // An input with nowhere to go is dropped rather than run on an empty
  // function on the coordinator thread.
  if (!routing.start) routing.start = [](const shell::AppHandle&, const std::string&, const std::string&) {};
  if (!routing.stop) routing.stop = [](const shell::AppHandle&, const std::string&, const std::string&) {};
  shared->routing = std::move(routing);
  try {
    std::thread([shared, weak = app.downgrade()] { shared->run(weak); }).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
  return std::shared_ptr<TranscriptionCoordinator>(new TranscriptionCoordinator(std::move(shared)));
}

void TranscriptionCoordinator::close() {
  shared_->channel.close();
  {
    std::lock_guard lock(shared_->mutex);
    // Set under the mutex so that the order thread can't miss it between its scan and its wait;
    // the notify below then wakes it.
    shared_->closed = true;
  }
  shared_->changed.notify_all();
}

void TranscriptionCoordinator::send_input(std::string_view binding_id, std::string_view hotkey_string, bool is_pressed,
                                          bool push_to_talk) {
  // The time is taken on the sender's thread, so a press that sits in the queue keeps its true
  // distance from the one before. The texts are copied because the views need not outlive this
  // call.
  InputCommand input{std::string(binding_id), std::string(hotkey_string), is_pressed, push_to_talk,
                     shared_->clock->now()};
  if (!shared_->channel.send(std::move(input))) LOG.warn("Transcription coordinator channel closed");
}

void TranscriptionCoordinator::select_action(std::uint8_t key) {
  if (!shared_->channel.send(SelectActionCommand{key})) LOG.warn("Transcription coordinator channel closed");
}

Result<std::uint64_t> TranscriptionCoordinator::begin_preparing(const shell::AppHandle& app,
                                                                 const std::string& binding_id) {
  std::uint64_t op = 0;
  {
    std::lock_guard lock(shared_->mutex);
    CoordinatorState& s = shared_->state;
    // Test and claim share one hold of the lock, so of two callers arriving together one gets the
    // pipeline and the other an error.
    if (!is_startable(s.stage)) {
      return err("pipeline busy in state " + std::string(observability::lifecycle_state_text(s.stage)));
    }
    // With the counter at 5 this operation becomes 5 and the next one 6. earlier_done_locked
    // relies on ids rising in the order the operations began.
    op = s.next_operation_id++;
    s.active_operation_id = op;
    s.active_binding_id = binding_id;
    s.selected_action_key.reset();
    // This and partial_result survive the end of an operation, so they can be read until the next
    // one begins.
    s.cancelled_at_stage.reset();
    s.partial_result = false;
    s.latest_live_preview.reset();
    s.microphone_released = false;
    s.stage = State::PreparingMicrophone;
  }
  LOG.info("[coordinator] begin_preparing op={} binding={} state={}", op, binding_id,
           observability::lifecycle_state_text(State::PreparingMicrophone));
  observability::emit_lifecycle_state_with_context(app, State::PreparingMicrophone, op, binding_id, "preparing-microphone",
                                             true);
  return op;
}

// Moves the active operation, or one set aside, to the target stage. An id that is neither gets
// false and no event, so a late report can't revive an ended operation. The target is not checked
// against the current stage; keeping a sensible order is up to the caller.
bool TranscriptionCoordinator::transition_active(const shell::AppHandle& app, std::uint64_t operation_id, State target,
                                                 std::string_view detail) {
  std::optional<std::string> binding;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->state.active_operation_id == operation_id) {
      shared_->state.stage = target;
      binding = shared_->state.active_binding_id;
    } else if (FinishingOperation* aside = finishing_locked(shared_->state, operation_id)) {
      aside->stage = target;
      binding = aside->binding_id;
    } else {
      return false;
    }
  }
  // Emitted after the lock is dropped, with the binding copied out, so a listener that asks the
  // coordinator something does not block on the mutex.
  observability::emit_lifecycle_state_with_context(app, target, operation_id, binding, detail, true);
  return true;
}

bool TranscriptionCoordinator::set_paused(const shell::AppHandle& app, std::uint64_t operation_id, bool paused) {
  return paused ? transition_active(app, operation_id, State::Paused, "recording-paused")
                : transition_active(app, operation_id, State::Recording, "recording-resumed");
}

namespace {

// Carried out of the locked part for the log line and the event, as the state may belong to the
// next operation by then.
struct EndedOperation {
  std::uint64_t operation_id = 0;
  std::optional<std::string> binding_id;
};

// `newer_active`: an operation set aside ended while the next one is under
// way, which keeps the model and owns the overlay's action choice.
void finish_ended_operation(const shell::AppHandle& app, const EndedOperation& ended, State final_stage,
                            std::string_view unload_reason, std::string_view detail, bool recoverable,
                            bool newer_active = false) {
  if (!newer_active) {
    if (auto transcription = app.try_state<speech::TranscriptionManager>()) {
      transcription->maybe_unload_immediately(unload_reason);
    }
    windows::overlay::emit_action_deselected(app);
  }
  observability::emit_lifecycle_state_with_context(app, final_stage, ended.operation_id, ended.binding_id, detail,
                                             recoverable);
}

// The id must be in the list, since the search result is used unchecked; end_operation makes sure
// of that under the same lock.
EndedOperation end_finishing_locked(CoordinatorState& s, std::uint64_t operation_id) {
  auto at = std::find_if(s.finishing.begin(), s.finishing.end(),
                         [&](const FinishingOperation& aside) { return aside.operation_id == operation_id; });
  EndedOperation ended{at->operation_id, std::move(at->binding_id)};
  s.finishing.erase(at);
  return ended;
}

// Needs an active operation, which both callers check first, and moves its binding out before the
// fields are cleared. The final stage stays in the state and is a startable one, so the next
// dictation can begin at once.
EndedOperation end_locked(CoordinatorState& s, State final_stage) {
  s.microphone_released = false;
  EndedOperation ended{*s.active_operation_id, std::move(s.active_binding_id)};
  s.active_operation_id.reset();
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

// Ends the active operation or one set aside; for any other id it only logs a warning. A
// completion that arrives after a cancel therefore changes nothing.
void TranscriptionCoordinator::end_operation(const shell::AppHandle& app, std::uint64_t operation_id,
                                             std::string_view detail, State final_stage) {
  const bool completed = final_stage == State::Completed;
  const std::string_view caller = completed ? "complete_operation" : "fail_operation";
  EndedOperation ended;
  {
    std::unique_lock lock(shared_->mutex);
    CoordinatorState& s = shared_->state;
    if (s.active_operation_id != operation_id && finishing_locked(s, operation_id)) {
      EndedOperation aside = end_finishing_locked(s, operation_id);
      // Decides whether the model and the overlay's choice are left to a newer dictation.
      // state.stage is not touched in this branch, because it describes the active operation and
      // not the one set aside.
      const bool newer_active = s.active_operation_id.has_value();
      lock.unlock();
      shared_->changed.notify_all();
      LOG.info("[coordinator] {} op={} binding={} detail={} (set aside)", caller, operation_id,
               binding_debug(aside.binding_id), detail);
      finish_ended_operation(app, aside, final_stage, completed ? "coordinator-complete" : "coordinator-fail", detail,
                             completed, newer_active);
      return;
    }
    if (s.active_operation_id != operation_id) {
      const auto active = s.active_operation_id;
      const auto stage = s.stage;
      lock.unlock();
      LOG.warn("[coordinator] {} ignored op={} detail={} active_op={} state={}", caller, operation_id, detail,
               operation_debug(active), observability::lifecycle_state_text(stage));
      return;
    }
    ended = end_locked(s, final_stage);
  }
  // Wakes a press waiting in set_aside_stopping_operation and any steps waiting for this operation
  // to end.
  shared_->changed.notify_all();
  LOG.info("[coordinator] {} op={} binding={} detail={}", caller, operation_id, binding_debug(ended.binding_id),
           detail);
  finish_ended_operation(app, ended, final_stage, completed ? "coordinator-complete" : "coordinator-fail", detail,
                         completed);
}

// Cancels the active operation alone; those set aside carry on to their own end. With none active
// it does nothing.
void TranscriptionCoordinator::notify_cancel(const shell::AppHandle& app, std::string_view detail) {
  EndedOperation ended;
  {
    std::lock_guard lock(shared_->mutex);
    CoordinatorState& s = shared_->state;
    if (!s.active_operation_id) return;
    // Stage and id are saved first, because end_locked overwrites the one and clears the other.
    s.cancelled_at_stage = s.stage;
    s.last_cancelled_operation_id = s.active_operation_id;
    ended = end_locked(s, State::Cancelled);
  }
  shared_->changed.notify_all();
  LOG.info("[coordinator] notify_cancel op={} binding={} detail={}", ended.operation_id,
           binding_debug(ended.binding_id), detail);
  finish_ended_operation(app, ended, State::Cancelled, "coordinator-cancel", detail, true);
}

// Takes no operation id: the flag belongs to the state as a whole until begin_preparing clears it.
void TranscriptionCoordinator::mark_partial_result() {
  std::lock_guard lock(shared_->mutex);
  shared_->state.partial_result = true;
}

void TranscriptionCoordinator::set_live_preview(std::uint64_t operation_id, std::string_view text) {
  const std::string trimmed(brindlow::unicode::trim_white_space(text));
  std::lock_guard lock(shared_->mutex);
  std::optional<std::string>* preview = nullptr;
  if (shared_->state.active_operation_id == operation_id) {
    preview = &shared_->state.latest_live_preview;
  } else if (FinishingOperation* aside = finishing_locked(shared_->state, operation_id)) {
    preview = &aside->latest_live_preview;
  } else {
    return;
  }
  // Text of nothing but white space clears the preview, so a reader gets no value instead of an
  // empty string.
  if (trimmed.empty()) {
    preview->reset();
  } else {
    *preview = trimmed;
  }
}

std::optional<std::string> TranscriptionCoordinator::latest_live_preview(std::uint64_t operation_id) const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state.active_operation_id == operation_id) return shared_->state.latest_live_preview;
  if (FinishingOperation* aside = finishing_locked(shared_->state, operation_id)) return aside->latest_live_preview;
  return std::nullopt;
}

std::optional<std::uint64_t> TranscriptionCoordinator::active_operation_id() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.active_operation_id;
}

std::optional<std::string> TranscriptionCoordinator::active_binding_id() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.active_binding_id;
}

// Returns a copy made under the lock: its fields agree with each other, but may be out of date by
// the time the caller looks.
CoordinatorState TranscriptionCoordinator::current_stage() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

bool TranscriptionCoordinator::is_operation_live(std::uint64_t operation_id) const {
  // An ended operation is not live even while the state still shows its final stage, because
  // stage_of goes by id.
  return stage_of(operation_id).has_value();
}

std::optional<State> TranscriptionCoordinator::stage_of(std::uint64_t operation_id) const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state.active_operation_id == operation_id) return shared_->state.stage;
  if (FinishingOperation* aside = finishing_locked(shared_->state, operation_id)) return aside->stage;
  return std::nullopt;
}

void TranscriptionCoordinator::mark_microphone_released(std::uint64_t operation_id) {
  {
    std::lock_guard lock(shared_->mutex);
    // A late report from an operation that is no longer active is dropped; otherwise it would mark
    // the next one's microphone as released while it still records.
    if (shared_->state.active_operation_id != operation_id) return;
    shared_->state.microphone_released = true;
  }
  shared_->changed.notify_all();
}

std::shared_ptr<void> TranscriptionCoordinator::hold_order(std::uint64_t operation_id) {
  {
    std::lock_guard lock(shared_->mutex);
    // A missing entry starts at zero, so the first hold makes it 1. Two holds on one operation
    // need two releases.
    ++shared_->holds[operation_id];
  }
  // A token may outlive the coordinator. The weak pointer keeps it from prolonging the shared
  // state's life, and the release then does nothing.
  std::weak_ptr<Shared> weak = shared_;
  // A shared_ptr made with a deleter runs it even for a null pointer, once the last copy is gone.
  // The token compares equal to null, so testing it does not tell whether a hold exists.
  return std::shared_ptr<void>(nullptr, [weak, operation_id](void*) {
    auto shared = weak.lock();
    if (!shared) return;
    {
      std::lock_guard lock(shared->mutex);
      auto at = shared->holds.find(operation_id);
      // The entry is erased at zero instead of kept, because earlier_done_locked takes the mere
      // presence of a key as a hold.
      if (at != shared->holds.end() && --at->second <= 0) shared->holds.erase(at);
    }
    shared->changed.notify_all();
  });
}

// Runs the step on the order thread, not the caller's, once the earlier operations have ended and
// dropped their holds, or with false once the limit has passed. Steps share that one thread, so a
// slow one delays the others, even past their deadlines.
void TranscriptionCoordinator::after_earlier(std::uint64_t operation_id, std::chrono::milliseconds limit,
                                             std::function<void(bool)> step) {
  bool start_thread = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->awaiting_order.push_back(
        Shared::OrderedStep{operation_id, std::chrono::steady_clock::now() + limit, std::move(step)});
    // Read and set under one lock, so two callers arriving together start one thread between them.
    start_thread = !shared_->order_thread_running;
    shared_->order_thread_running = true;
  }
  if (!start_thread) {
    // The running thread may be asleep until a later deadline, so it has to wake and take this
    // step into account.
    shared_->changed.notify_all();
    return;
  }
  try {
    std::thread([shared = shared_] {
      (void)process::ensure_fatal_signal_stack();
      shared->run_order();
    }).detach();
  } catch (const std::system_error&) {
    panic("failed to spawn thread");
  }
}

bool TranscriptionCoordinator::earlier_ended(std::uint64_t operation_id) const {
  std::lock_guard lock(shared_->mutex);
  return shared_->earlier_done_locked(operation_id);
}

bool TranscriptionCoordinator::work_in_flight() const {
  std::lock_guard lock(shared_->mutex);
  // Counts operations alone; order holds and steps waiting in after_earlier are not included.
  return shared_->state.active_operation_id.has_value() || !shared_->state.finishing.empty();
}

void TranscriptionCoordinator::begin_quit() {
  {
    std::lock_guard lock(shared_->mutex);
    // Raised before the command is queued, so presses still ahead of it in the channel are ignored
    // when their turn comes, while a release among them can still stop its recording.
    shared_->state.quitting = true;
  }
  if (!shared_->channel.send(QuitCommand{})) LOG.warn("Transcription coordinator channel closed");
}

bool TranscriptionCoordinator::quitting() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.quitting;
}

bool TranscriptionCoordinator::matches_binding_in_stage(std::string_view binding_id) const {
  return shared_->matches_binding(binding_id);
}

}  // namespace brindlow::dictation
