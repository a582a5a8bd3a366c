/*
 * Sorts a press or release by binding id and carries it to one destination, testing the special
 * ids first and falling through to the action table last. Both edges of a dictation id are queued
 * on the coordinator, whereas pause, cancel, the action_ keys and the history ids act on the press
 * alone. Pause and cancel also do nothing unless the recorder is recording. Cancel keeps the
 * instant of its first press in state shared by all callers, so that a quick second press can
 * confirm it.
 */
#include "dictation/shortcut_handler.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "dictation/shortcut_actions.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "audio/recording.h"
#include "windows/overlay.h"
#include "shortcuts/facilities.h"
#include "tray/tray.h"

namespace brindlow::dictation::shortcut_handler {

namespace {

const logging::Logger LOG("brindlow_app_lib::shortcut::handler");

constexpr std::string_view ACTION_PREFIX = "action_";

// One or more ASCII digits after at most one plus sign, at most 255.
std::optional<std::uint8_t> parse_action_key(std::string_view text) {
  // "+7" gives 7, "++7" fails at the second plus, and "+" alone leaves nothing to read.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so value never gets past 2559 and long text can't overflow it:
    // "256" fails at its third digit, while "007" gives 7.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// A hook in the facilities wins over the registered recorder. With neither, the answer is false,
// which turns pause and cancel into no-ops.
bool recorder_is_recording(const shell::AppHandle& app, const shortcuts::ShortcutFacilities& f) {
  if (f.is_recording) return f.is_recording();
  auto recorder = app.try_state<audio::AudioRecordingManager>();
  return recorder && recorder->is_recording();
}

bool recorder_toggle_pause(const shell::AppHandle& app, const shortcuts::ShortcutFacilities& f) {
  if (f.toggle_pause) return f.toggle_pause();
  auto recorder = app.try_state<audio::AudioRecordingManager>();
  return recorder && recorder->toggle_pause();
}

void handle_pause(const shell::AppHandle& app, const shortcuts::ShortcutFacilities& f) {
  if (!recorder_is_recording(app, f)) return;
  const bool paused = recorder_toggle_pause(app, f);
  if (auto coordinator = app.try_state<dictation::TranscriptionCoordinator>()) {
    // The id is read first and passed on, so if that operation ended in between, set_paused finds
    // no match and changes nothing. The overlay is told either way.
    if (auto operation = coordinator->active_operation_id()) coordinator->set_paused(app, *operation, paused);
  }
  windows::overlay::emit_recording_paused(app, paused);
}

void handle_cancel(const shell::AppHandle& app, const shortcuts::ShortcutFacilities& f, const dictation::ShortcutAction& action,
                   const std::string& shortcut) {
  if (!recorder_is_recording(app, f)) return;
  ShortcutHandlerState& state = handler_state(app);
  const Clock::SteadyTime now = f.clock->now();
  bool confirmed = false;
  {
    std::lock_guard lock(state.mutex);
    if (state.CANCEL_PENDING) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *state.CANCEL_PENDING);
      // With the window at 1500 ms, a second press after 1400 ms confirms; one after exactly 1500
      // ms does not, and becomes a new first press.
      confirmed = elapsed < CANCEL_CONFIRMATION_WINDOW;
    }
    // A confirmed pair clears the instant, so a third press asks for confirmation again instead of
    // cancelling at once.
    if (confirmed) state.CANCEL_PENDING.reset();
    else state.CANCEL_PENDING = now;
  }
  // The mutex is not recursive and is free by now, so an action that leads back to
  // reset_cancel_confirmation can't lock it twice.
  if (confirmed) action.start(app, "cancel", shortcut);
  else (void)app.emit("cancel-pending", nullptr);
}

}  // namespace

ShortcutHandlerState& handler_state(const shell::AppHandle& app) {
  if (auto state = app.try_state<ShortcutHandlerState>()) return *state;
  app.manage(std::make_shared<ShortcutHandlerState>());
  return *app.try_state<ShortcutHandlerState>();
}

void handle_shortcut_event(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut,
                           bool pressed) {
  // Tested before anything else, so a hidden id takes effect in none of the branches below.
  if (shortcuts::is_launch_hidden_binding(binding_id)) {
    LOG.warn("Ignoring launch-hidden shortcut '{}'. The feature is kept in code but hidden for launch.", binding_id);
    return;
  }
  // Read anew for this event, so a changed recording mode applies from the next press or release.
  const bool push_to_talk = shortcuts::read_settings(app).push_to_talk;
  auto facilities = shortcuts::shortcut_facilities(app);

  if (binding_id == "transcribe" || binding_id == "transcribe_with_post_process") {
    auto coordinator = app.try_state<dictation::TranscriptionCoordinator>();
    if (!coordinator) {
      LOG.warn("TranscriptionCoordinator is not initialized");
      return;
    }
    coordinator->send_input(binding_id, shortcut, pressed, push_to_talk);
    return;
  }
  if (binding_id == "pause") {
    if (pressed) handle_pause(app, *facilities);
    return;
  }
  // substr shortens its length to what is there, so an id shorter than the prefix just compares
  // unequal.
  if (std::string_view(binding_id).substr(0, ACTION_PREFIX.size()) == ACTION_PREFIX) {
    if (!pressed) return;
    auto key = parse_action_key(std::string_view(binding_id).substr(ACTION_PREFIX.size()));
    if (!key) return;
    if (auto coordinator = app.try_state<dictation::TranscriptionCoordinator>()) coordinator->select_action(*key);
    return;
  }
  if (binding_id == "copy_latest_history") {
    // The copy waits for the main thread's clipboard, and the main thread
    // may be waiting for this very thread (a native registration).
    if (pressed) shortcuts::spawn_task(app, [app] { tray::copy_last_transcript(app); });
    return;
  }
  if (binding_id == "show_history") {
    if (!pressed) return;
    if (facilities->show_main_window) facilities->show_main_window(app);
    (void)app.emit("navigate-to-section", shell::Json("history"));
    return;
  }
  auto action = dictation::action_map().find(binding_id);
  if (!action) {
    LOG.warn("No action defined in ACTION_MAP for shortcut ID '{}'. Shortcut: '{}', Pressed: {}", binding_id, shortcut,
             pressed);
    return;
  }
  // Kept away from the direct call below because cancel needs a running recording and a confirming
  // press; the action found is handed along for the confirmed case.
  if (binding_id == "cancel") {
    if (pressed) handle_cancel(app, *facilities, *action, shortcut);
    return;
  }
  if (pressed) action->start(app, binding_id, shortcut);
  else action->stop(app, binding_id, shortcut);
}

void reset_cancel_confirmation(const shell::AppHandle& app) {
  ShortcutHandlerState& state = handler_state(app);
  std::lock_guard lock(state.mutex);
  state.CANCEL_PENDING.reset();
}

}  // namespace brindlow::dictation::shortcut_handler
