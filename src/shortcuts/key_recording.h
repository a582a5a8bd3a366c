#pragma once
// Key recording mode: while the settings page records a new combination, a
// second keyboard listener of the native backend (one that swallows nothing)
// feeds a thread that hands every key event to the page as
// "native-keyboard-event" {modifiers, key, is_key_down, hotkey_string}, the
// combination written the way change_binding stores it. Registered hotkeys
// are left alone (suspend_binding takes the edited one out).
//
// That listener sees every key of the desktop, passwords typed into other
// applications included. So events go to the window "main" only, and only
// while it holds the keyboard focus; recording ends by itself once "main" is
// hidden or gone, so a page that never says stop cannot keep it running.
//
// The state lives in NativeKeyboardState (recording_active,
// recording_loop_running, recording_listener).
//
// Threads: the start and stop commands run on the main thread (neither waits
// for the native manager thread: the listener is their own); end_key_recording
// runs on the implementation switch's thread, the dispatcher's ordered lane.
// recording_mutex orders them. The recording thread polls the listener (10 ms
// between polls while nothing is queued) and posts each event to the main
// thread, where the window is checked and the event sent.
// Log target "brindlow_app_lib::shortcut::native_keyboard".

#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::shortcuts::backend {
struct KeyEvent;
}

namespace brindlow::shortcuts::native_keyboard {

inline constexpr const char* KEY_EVENT_NAME = "native-keyboard-event";
inline constexpr const char* RECORDING_WINDOW_LABEL = "main";

// Errors: "Native keyboard backend is not the active keyboard
// implementation", "NativeKeyboardState not initialized", "Already
// recording", "Failed to create keyboard listener: " + the backend's text.
// `binding_id` is accepted and not used.
Result<void> start_native_keyboard_recording(const shell::AppHandle& app, const std::string& binding_id);
// The first two errors of the start; a stop while recording is off succeeds.
Result<void> stop_native_keyboard_recording(const shell::AppHandle& app);

// Ends recording mode whatever the keyboard implementation says (the switch
// away from the native backend calls it). Nothing happens when it is off.
void end_key_recording(const shell::AppHandle& app);

// The payload of one event: "modifiers" lists "ctrl", "option", "shift",
// "command" for each kind with both sides held, then "fn"; "key" is the
// key's display text in lower case or null; "hotkey_string" the portable
// text of the event's key and modifiers ("" for neither).
shell::Json key_event_payload(const shortcuts::backend::KeyEvent& event);

}  // namespace brindlow::shortcuts::native_keyboard
