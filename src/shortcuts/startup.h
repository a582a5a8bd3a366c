#pragma once
// Bringing the global shortcuts to life once per process, and keeping them
// alive when the preferred backend cannot start.
//
// `initialize_shortcuts` is the single entry point (start-up calls it from a
// thread of its own; the front end calls it again, e.g. after the user
// granted input monitoring). It is serialised by SHORTCUT_INIT_LOCK and safe
// to call any number of times. With "native_keyboard" stored and no native
// state running, every call retries the native backend, handing over from
// the plug-in; when the native start fails the plug-in serves meanwhile and
// the setting is left as it is.
//
// The implementation switch holds the same lock (hold_shortcut_setup) for
// its whole run: otherwise an initialisation reading the old choice could
// start the backend the switch has just left, or register the bindings twice.
//
// Thread-safety: any thread but the native manager thread, whose reply the
// registrations wait for; the dispatcher runs the command on its ordered
// lane, never on the main thread. A native start blocks the caller for at
// most ShortcutFacilities::native_start_wait plus the registrations.

#include <mutex>

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::shortcuts {

// Marker: a first initialisation finished. Registered once, never removed.
struct ShortcutsInitialized {};

// Errors: the native backend's error text when its retry failed, the
// plug-in unregistration error, or "Shortcut initialization lock was
// poisoned".
Result<void> initialize_shortcuts(const shell::AppHandle& app);

// SHORTCUT_INIT_LOCK, held until the lock is dropped. Not recursive: a
// holder must not call initialize_shortcuts.
std::unique_lock<std::mutex> hold_shortcut_setup();

namespace native_keyboard {

// Starts the native manager thread over a fresh key source, registers every
// default binding with it and registers its NativeKeyboardState. An error
// means the native backend is not running; single bindings never fail it.
Result<void> init_shortcuts(const shell::AppHandle& app);

}  // namespace native_keyboard

}  // namespace brindlow::shortcuts
