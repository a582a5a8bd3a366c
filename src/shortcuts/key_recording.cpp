/*
 * Passes key events to the settings page while it records a combination. A start stores a listener
 * of its own in NativeKeyboardState and launches a detached thread, which polls it and posts each
 * event to the main thread, where the window's visibility and focus decide whether it is sent.
 * Each run has its own shared flag, held by the state, the thread and the posted tasks, so
 * clearing it ends that run and no other.
 */
#include "shortcuts/key_recording.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "shortcuts/backend/listener.h"
#include "shortcuts/backend/hotkey.h"
#include "shortcuts/backend/key_event.h"
#include "common/log.h"
#include "common/panic.h"
#include "settings/app_settings.h"
#include "shortcuts/facilities.h"
#include "shortcuts/native_keyboard.h"

namespace brindlow::shortcuts::native_keyboard {

namespace {

const logging::Logger LOG("brindlow_app_lib::shortcut::native_keyboard");

namespace backend = brindlow::shortcuts::backend;
using RunningFlag = std::shared_ptr<std::atomic<bool>>;

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);
// While no key comes, the main window is still looked at every 100 ms, so a
// hide ends recording without waiting for the next key.
constexpr int IDLE_POLLS_PER_WINDOW_CHECK = 10;

// The setting is tested before the state, because the state can outlive a switch to the other
// implementation and the commands must then refuse.
Result<std::shared_ptr<NativeKeyboardState>> serving_state(const shell::AppHandle& app) {
  if (read_settings(app).keyboard_implementation != settings::KeyboardImplementation::NativeKeyboard)
    return err("Native keyboard backend is not the active keyboard implementation");
  auto state = app.try_state<NativeKeyboardState>();
  if (!state) return err("NativeKeyboardState not initialized");
  return state;
}

// Clears the flags and drops the listener of the run `only` (any run when
// null). The listener is destroyed outside the lock: that waits for its
// source's thread.
bool end_run(NativeKeyboardState& state, const RunningFlag& only) {
  std::unique_ptr<backend::KeyboardListener> dropped;
  {
    std::lock_guard lock(state.recording_mutex);
    // A window check posted by an earlier run can arrive after a new start; its flag then differs
    // from the stored one and the new run goes on.
    if (only && state.recording_loop_running != only) return false;
    if (state.recording_loop_running) state.recording_loop_running->store(false);
    state.recording_active.store(false);
    dropped = std::move(state.recording_listener);
  }
  // The flag pointer stays in place, so a second call for the same run gets this far, finds no
  // listener and returns false; the stop is not logged twice.
  return dropped != nullptr;
}

// Main thread. With a payload: sends it to "main" when that window holds the
// keyboard focus. Either way ends the run when "main" is hidden or gone.
void deliver_on_main(const shell::AppHandle& app, const RunningFlag& running, const std::optional<shell::Json>& payload) {
  // Tasks may still be queued when the run ends; without this test a key typed before the stop
  // would be sent after it.
  if (!running->load()) return;
  auto window = app.get_window(RECORDING_WINDOW_LABEL);
  auto visible = window ? window->is_visible() : Result<bool>(err("window not found"));
  // A window whose visibility cannot be read counts as hidden.
  if (visible.is_err() || !visible.value()) {
    auto state = app.try_state<NativeKeyboardState>();
    if (state && end_run(*state, running))
      LOG.info("Stopped native keyboard recording mode: the main window is no longer shown");
    return;
  }
  if (!payload) return;
  auto focused = window->has_focus();
  // Keys typed into another window stay with it; so do they when the shell
  // cannot tell where the focus is.
  if (focused.is_err() || !focused.value()) return;
  if (auto sent = app.emit_to(RECORDING_WINDOW_LABEL, KEY_EVENT_NAME, *payload); sent.is_err())
    LOG.error("Failed to emit key event: {}", sent.error());
}

// Posts an event, or a bare window check when payload is empty. The task holds the shell weakly,
// so a queued one does not keep it alive.
void post_to_main(const shell::AppHandle& app, const RunningFlag& running, std::optional<shell::Json> payload,
                  std::shared_ptr<std::atomic<bool>> check_pending = nullptr) {
  auto weak_shell = app.downgrade();
  auto posted = app.run_on_main_thread([weak_shell, running, payload = std::move(payload), check_pending] {
    if (check_pending) check_pending->store(false);
    if (auto shell = weak_shell.lock()) deliver_on_main(shell::AppHandle(shell), running, payload);
  });
  if (posted.is_err()) {
    // A task that was not queued cannot clear the flag itself; left set, it would block the idle
    // checks for the rest of the run.
    if (check_pending) check_pending->store(false);
    // A moved-from optional still has a value, so this tells an event from a window check although
    // the content has gone into the task.
    if (payload) LOG.error("Failed to emit key event: {}", posted.error());
  }
}

// The thread keeps the application only weakly, and only for one pass at a
// time: a forgotten stop must not keep the shell alive.
void recording_loop(std::weak_ptr<shell::Shell> weak_shell, RunningFlag running) {
  // Set while a window check waits: a main thread busy for one second has one check queued, not
  // ten.
  auto check_pending = std::make_shared<std::atomic<bool>>(false);
  int idle_polls = 0;
  while (running->load()) {
    std::optional<backend::KeyEvent> event;
    {
      auto shell = weak_shell.lock();
      if (!shell) break;
      shell::AppHandle app(shell);
      auto state = app.try_state<NativeKeyboardState>();
      if (!state) break;
      {
        // end_run can take the listener away between polls, so the pointer is tested and used
        // under one lock.
        std::lock_guard lock(state->recording_mutex);
        if (state->recording_listener) event = state->recording_listener->try_recv();
      }
      if (event) {
        idle_polls = 0;
        post_to_main(app, running, key_event_payload(*event));
        // No sleep after an event, so queued keys are drained back to back, with the flag tested
        // before each.
        continue;
      }
      if (++idle_polls >= IDLE_POLLS_PER_WINDOW_CHECK && !check_pending->exchange(true)) {
        idle_polls = 0;
        post_to_main(app, running, std::nullopt, check_pending);
      }
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  LOG.debug("Recording loop ended");
}

}  // namespace

shell::Json key_event_payload(const backend::KeyEvent& event) {
  using M = backend::Modifiers;
  shell::Json modifiers = shell::Json::array();
  const M held = event.modifiers;
  if (held.contains(M::CTRL)) modifiers.push_back("ctrl");
  if (held.contains(M::OPT)) modifiers.push_back("option");
  if (held.contains(M::SHIFT)) modifiers.push_back("shift");
  if (held.contains(M::CMD)) modifiers.push_back("command");
  if (held.contains(M::FN)) modifiers.push_back("fn");
  shell::Json key = nullptr;
  if (event.key) {
    std::string text(backend::key_display_text(*event.key));
    // std::tolower is undefined for negative values other than EOF, which a signed char can hold,
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    key = std::move(text);
  }
  shell::Json payload = shell::Json::object();
  payload["modifiers"] = std::move(modifiers);
  payload["key"] = std::move(key);
  payload["is_key_down"] = event.is_key_down;
  payload["hotkey_string"] = backend::Hotkey{event.modifiers, event.key}.to_portable_string();
  return payload;
}

Result<void> start_native_keyboard_recording(const shell::AppHandle& app, const std::string& /*binding_id*/) {
  auto state = serving_state(app);
  if (state.is_err()) return std::move(state).take_error();
  NativeKeyboardState& native = *state.value();
  if (native.recording_active.load()) return err("Already recording");

  auto facilities = shortcut_facilities(app);
  if (!facilities->key_source) return err("Failed to create keyboard listener: no keyboard event source on this system");
  // Created before any state changes, so a failure leaves recording off and a later start can try
  // again.
  auto listener = backend::KeyboardListener::new_internal(facilities->key_source(), nullptr);
  if (listener.is_err()) return err("Failed to create keyboard listener: " + listener.error().text());

  // A new flag instead of setting the old one again: a previous thread still asleep would see true
  // and carry on beside the new one.
  auto running = std::make_shared<std::atomic<bool>>(true);
  std::unique_ptr<backend::KeyboardListener> left_over;
  {
    std::lock_guard lock(native.recording_mutex);
    left_over = std::exchange(native.recording_listener, std::move(listener).value());
    if (native.recording_loop_running) native.recording_loop_running->store(false);
    native.recording_loop_running = running;
    native.recording_active.store(true);
  }
  left_over.reset();
  // Nothing joins this thread; it ends once its flag is cleared or the shell or state is gone.
  std::thread([weak_shell = app.downgrade(), running] {
    run_catching_panic([&] { recording_loop(weak_shell, running); });
  }).detach();
  LOG.debug("Started native keyboard recording mode");
  return ok();
}

// Does not wait for the recording thread, which leaves its loop when it next tests the flag.
Result<void> stop_native_keyboard_recording(const shell::AppHandle& app) {
  auto state = serving_state(app);
  if (state.is_err()) return std::move(state).take_error();
  end_run(*state.value(), nullptr);
  LOG.debug("Stopped native keyboard recording mode");
  return ok();
}

void end_key_recording(const shell::AppHandle& app) {
  auto state = app.try_state<NativeKeyboardState>();
  if (state && end_run(*state, nullptr)) LOG.info("Stopped native keyboard recording mode");
}

}  // namespace brindlow::shortcuts::native_keyboard
