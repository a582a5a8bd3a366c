#pragma once
// TranscriptionCoordinator: the one owner of the dictation in progress (its
// operation) and the one consumer of dictation inputs.
//
// Shortcut presses and releases, signals, a second launch and front-end
// commands are queued as commands on an unbounded channel; one coordinator
// thread reads them, drops presses that follow the last accepted press by
// less than 30 ms, and decides from the operation's lifecycle stage whether
// an input starts a dictation, stops it or is ignored. The start of a
// dictation runs on that thread, so inputs that arrive meanwhile wait.
//
// Every stage change names an operation id; an id that is no longer the
// active one changes nothing, so a late step of an ended or cancelled
// dictation cannot disturb a newer one. Each successful change is published
// as "transcription-lifecycle".
//
// The microphone is free as soon as a stop has its samples: a press then
// sets the stopping operation aside (it goes on finishing, its id still
// live) and starts the next one at once. Texts still arrive in order: a
// pipeline hands its finishing step to after_earlier, which runs it once the
// operations before its own are done; no thread waits for that meanwhile.
//
// Log target: "brindlow_app_lib::transcription_coordinator".
// Thread-safety: every member may be called from any thread. The state has
// one mutex, held only while its fields are read or written, except during
// an action selection, which reads the settings and emits "action-selected"
// under it. No event, log line or manager call happens under the lock
// otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/channel.h"
#include "common/clock.h"
#include "common/result.h"
#include "insertion/insertion_dispatch.h"
#include "observability/runtime_observability.h"
#include "shell/shell.h"

namespace brindlow::dictation {

using observability::TranscriptionLifecycleState;

inline constexpr std::chrono::milliseconds PRESS_DEBOUNCE{30};

struct InputCommand {
  std::string binding_id;
  std::string hotkey_string;
  bool is_pressed = false;
  bool push_to_talk = false;
  // When the input was handed to the coordinator (its clock).
  Clock::SteadyTime received_at{};
};
struct SelectActionCommand {
  std::uint8_t key = 0;
};
// The application quits: a recording is stopped as its own shortcut would.
struct QuitCommand {};
using Command = std::variant<InputCommand, SelectActionCommand, QuitCommand>;

// How long a press after a stop waits for that stop to take the recorder's
// samples before it is refused.
inline constexpr std::chrono::milliseconds MICROPHONE_RELEASE_LIMIT{3000};

// An operation set aside while its stop finishes, the next one recording.
struct FinishingOperation {
  std::uint64_t operation_id = 0;
  std::optional<std::string> binding_id;
  TranscriptionLifecycleState stage = TranscriptionLifecycleState::Stopping;
  std::optional<std::string> latest_live_preview;
};

struct CoordinatorState {
  std::optional<std::uint64_t> active_operation_id;
  std::optional<std::string> active_binding_id;
  std::optional<std::string> latest_live_preview;
  std::uint64_t next_operation_id = 1;
  std::optional<std::uint8_t> selected_action_key;
  bool partial_result = false;
  TranscriptionLifecycleState stage = TranscriptionLifecycleState::Idle;
  std::optional<TranscriptionLifecycleState> cancelled_at_stage;
  // The operation the user cancelled last: its pipeline drops the recording
  // instead of keeping it.
  std::optional<std::uint64_t> last_cancelled_operation_id;
  // The active operation's stop has the recorder's samples: the microphone
  // is free for the next dictation.
  bool microphone_released = false;
  // Operations set aside, oldest first; each still finishing.
  std::vector<FinishingOperation> finishing;
  // A quit is under way: what finishes now is kept, not pasted.
  bool quitting = false;
  // While the coordinator thread routes an input to a stop: when that
  // input arrived, where the stop's profile starts.
  std::optional<Clock::SteadyTime> stop_input_at;
};

// idle, completed, cancelled, error: a new operation may begin.
bool is_startable(TranscriptionLifecycleState stage);
// recording, paused.
bool is_capturing(TranscriptionLifecycleState stage);

// What the coordinator thread calls for a start or a stop; the product
// passes the shortcut actions' map (shortcut_action_routing()), tests their
// own. An empty member ignores its inputs.
struct CoordinatorRouting {
  std::function<void(const shell::AppHandle&, const std::string& binding_id, const std::string& shortcut)> start;
  std::function<void(const shell::AppHandle&, const std::string& binding_id, const std::string& shortcut)> stop;
};

class TranscriptionCoordinator final : public observability::ActiveOperationSource, public insertion::InsertionCoordinator {
 public:
  // Creates the channel and the state and starts the coordinator thread,
  // which ends once the coordinator is gone and its queue is drained.
  static std::shared_ptr<TranscriptionCoordinator> create(shell::AppHandle app, std::shared_ptr<Clock> clock,
                                                          CoordinatorRouting routing);
  ~TranscriptionCoordinator() override;
  TranscriptionCoordinator(const TranscriptionCoordinator&) = delete;
  TranscriptionCoordinator& operator=(const TranscriptionCoordinator&) = delete;

  void send_input(std::string_view binding_id, std::string_view hotkey_string, bool is_pressed, bool push_to_talk);
  void select_action(std::uint8_t key);

  // A new operation in preparing_microphone, or "pipeline busy in state {}".
  Result<std::uint64_t> begin_preparing(const shell::AppHandle& app, const std::string& binding_id);
  bool transition_active(const shell::AppHandle& app, std::uint64_t operation_id, TranscriptionLifecycleState target,
                         std::string_view detail) override;
  bool set_paused(const shell::AppHandle& app, std::uint64_t operation_id, bool paused);
  void complete_operation(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view detail) override;
  void fail_operation(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view detail) override;
  void notify_cancel(const shell::AppHandle& app, std::string_view detail);
  void mark_partial_result();
  void set_live_preview(std::uint64_t operation_id, std::string_view text);
  std::optional<std::string> latest_live_preview(std::uint64_t operation_id) const;
  std::optional<std::uint64_t> active_operation_id() const override;
  std::optional<std::string> active_binding_id() const;
  // A full copy of the state.
  CoordinatorState current_stage() const;

  // The active operation or one set aside and still finishing.
  bool is_operation_live(std::uint64_t operation_id) const override;
  // The stage of a live operation; none for an ended one.
  std::optional<TranscriptionLifecycleState> stage_of(std::uint64_t operation_id) const;
  // Called by a stop once the recorder gave its samples (or none).
  void mark_microphone_released(std::uint64_t operation_id);
  // Keeps later operations' steps handed to after_earlier back while held
  // (a pipeline and its history save hold it).
  std::shared_ptr<void> hold_order(std::uint64_t operation_id);
  // Calls `step(true)` once every operation before `operation_id` has ended
  // and let go of its holds, or `step(false)` once `limit` has passed first
  // or the coordinator closes. Returns at once: the step is called on the
  // coordinator's order thread, one at a time, so it should only hand its
  // work on (the awaited work may need the very pool the caller runs on).
  void after_earlier(std::uint64_t operation_id, std::chrono::milliseconds limit, std::function<void(bool)> step);
  // Whether every operation before `operation_id` has already ended and let
  // go of its holds: once true it stays true, so the caller may go on in
  // order at once instead of through after_earlier.
  bool earlier_ended(std::uint64_t operation_id) const;
  // Any operation live: recording, stopping or set aside and finishing.
  bool work_in_flight() const;
  // Marks the quit and has the coordinator thread stop a recording; what
  // finishes from now on is kept in the history and not pasted.
  void begin_quit();
  bool quitting() const;
  // The stage is capturing and `binding_id` started the operation.
  bool matches_binding_in_stage(std::string_view binding_id) const;
  // Closes the channel: the thread handles what is queued and ends, and
  // later inputs are refused; steps still waiting for order are called. The process never needs it; tests do, since
  // the thread keeps the application handle.
  void close();

 private:
  struct Shared;
  explicit TranscriptionCoordinator(std::shared_ptr<Shared> shared);
  // Completed or Error: ends the operation when it is still the active one.
  void end_operation(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view detail,
                     TranscriptionLifecycleState final_stage);
  std::shared_ptr<Shared> shared_;
};

}  // namespace brindlow::dictation
