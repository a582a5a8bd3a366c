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
// Thread-safety: any thread. A native start blocks the caller for at most
// ShortcutFacilities::native_start_wait plus the registrations.

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::shortcut {

// Marker: a first initialisation finished. Registered once, never removed.
struct ShortcutsInitialized {};

// Errors: the native backend's error text when its retry failed, the
// plug-in unregistration error, or "Shortcut initialization lock was
// poisoned".
Result<void> initialize_shortcuts(const shell::AppHandle& app);

namespace native_keyboard {

// Starts the native manager thread over a fresh key source, registers every
// default binding with it and registers its NativeKeyboardState. An error
// means the native backend is not running; single bindings never fail it.
Result<void> init_shortcuts(const shell::AppHandle& app);

}  // namespace native_keyboard

}  // namespace brindlow::shortcut
