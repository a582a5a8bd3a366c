/*
 * Chooses the keyboard backend, starts it and registers the default bindings, one caller at a time
 * under a process-wide lock. Two shared states steer it: NativeKeyboardState, registered here only
 * after a native start succeeded, and ShortcutsInitialized, which turns repeated calls into
 * no-ops. A call that wants the native backend while its state is absent tries to start it even
 * when the marker is already set. When the native start fails, the plug-in backend takes over.
 */
#include "shortcuts/startup.h"

#include <mutex>

#include "common/log.h"
#include "os/platform_texts.h"
#include "shortcuts/binding_loop.h"
#include "shortcuts/facilities.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/plugin_impl.h"

namespace brindlow::shortcuts {

namespace {

const logging::Logger SHORTCUT_LOG("brindlow_app_lib::shortcut");
const logging::Logger COMMANDS_LOG("brindlow_app_lib::commands");
const logging::Logger NATIVE_KEYBOARD_LOG("brindlow_app_lib::shortcut::native_keyboard");

std::mutex& shortcut_init_lock() {
  // A function-local static is constructed on first use, and by the language's rules only once
  // even with several threads, so it does not depend on the order of static initialisation.
  static std::mutex SHORTCUT_INIT_LOCK;
  return SHORTCUT_INIT_LOCK;
}

void register_marker(const shell::AppHandle& app) {
  if (!app.try_state<ShortcutsInitialized>()) app.manage(std::make_shared<ShortcutsInitialized>());
}

Result<void> initialize_locked(const shell::AppHandle& app) {
  const settings::AppSettings current = read_settings(app);
  const bool wants_native = current.keyboard_implementation == settings::KeyboardImplementation::NativeKeyboard;

  // Tested before the marker, because an earlier fallback to the plug-in may have set it and would
  // otherwise block every retry.
  if (wants_native && !app.try_state<NativeKeyboardState>()) {
    // Hot keys left from an earlier fallback must go first, or the plug-in would still hold
    // combinations the native backend is about to take.
    if (auto cleared = plugin_impl::unregister_all(app); cleared.is_err()) {
      return err("Failed to unregister shell plug-in shortcuts before the native retry: " + cleared.error());
    }
    auto started = native_keyboard::init_shortcuts(app);
    if (started.is_ok()) {
      SHORTCUT_LOG.info("{}", os::platform_texts::native_shortcuts_initialized());
      register_marker(app);
      return ok();
    }
    SHORTCUT_LOG.warn("Native keyboard retry failed, restoring the shell plug-in fallback: {}", started.error());
    plugin_impl::init_shortcuts(app);
    // The error is returned although the plug-in bindings are back, so the caller learns that the
    // native start failed. The marker is not set on this path.
    return started;
  }

  if (app.try_state<ShortcutsInitialized>()) {
    COMMANDS_LOG.debug("Shortcuts already initialized");
    return ok();
  }

  const settings::AppSettings loaded = load_or_create_settings(app);
  if (loaded.keyboard_implementation == settings::KeyboardImplementation::NativeKeyboard) {
    // Unlike in the retry above, a native failure here is not passed on: the plug-in takes over,
    // the marker is set and the call succeeds.
    if (auto started = native_keyboard::init_shortcuts(app); started.is_err()) {
      SHORTCUT_LOG.error("Failed to initialize native keyboard backend: {}", started.error());
      SHORTCUT_LOG.warn("Falling back to the shell plug-in's global shortcut implementation");
      plugin_impl::init_shortcuts(app);
    }
  } else {
    plugin_impl::init_shortcuts(app);
  }
  register_marker(app);
  COMMANDS_LOG.info("Shortcuts initialized successfully");
  return ok();
}

}  // namespace

Result<void> initialize_shortcuts(const shell::AppHandle& app) {
  // std::mutex is not poisoned by a holder that threw: the guard releases
  // it, so the lock message of a broken lock cannot arise here.
  auto lock = hold_shortcut_setup();
  return initialize_locked(app);
}

// The caller holds the lock for as long as it keeps the returned object. It must not call
// initialize_shortcuts on the same thread meanwhile, since std::mutex is not recursive.
std::unique_lock<std::mutex> hold_shortcut_setup() { return std::unique_lock(shortcut_init_lock()); }

namespace native_keyboard {

Result<void> init_shortcuts(const shell::AppHandle& app) {
  auto facilities = shortcut_facilities(app);
  if (!facilities->key_source) return err("Failed to create HotkeyManager: no keyboard event source on this system");
  auto weak_shell = app.downgrade();
  // The handler refers to the shell weakly: the shell will hold this state, whose thread runs the
  // handler, and a strong pointer would close a cycle.
  auto [state, start_report] = NativeKeyboardState::start(
      facilities->key_source(), [weak_shell](const std::string& id, const std::string& shortcut, bool pressed) {
        if (auto shell = weak_shell.lock()) dispatch_shortcut_event(shell::AppHandle(shell), id, shortcut, pressed);
      });
  // Taken before the wait begins, so a wait that runs its full length cannot measure shorter than
  // the bound. With a bound of 3 s, an empty result after 0.2 s means the thread ended, and after
  // 3 s that it timed out.
  const auto spawned = std::chrono::steady_clock::now();
  auto report = start_report.recv_timeout(facilities->native_start_wait);
  if (!report) {
    // The wait ends early only when the thread dropped its report unsent.
    if (std::chrono::steady_clock::now() - spawned < facilities->native_start_wait) {
      state.reset();  // waits for the thread
      return err("Native keyboard manager exited before initialization completed");
    }
    // Not reset as above, because joining a thread that has not reported yet could block startup
    // indefinitely.
    state->abandon();
    return err("Native keyboard backend timed out while initializing; falling back to the shell plug-in");
  }
  if (report->is_err()) return err(report->error());  // the state's destructor waits for the thread

  BindingLoopBackend backend;
  // Goes to `state` directly, since it is not registered with the application yet and a lookup
  // there would not find it.
  backend.register_binding = [&state](const settings::ShortcutBinding& binding) {
    return state->register_binding(binding);
  };
  backend.log = &NATIVE_KEYBOARD_LOG;
  backend.fallback_message = "Primary native transcription shortcut '{}' failed during init ({}). Using fallback '{}'.";
  backend.registration_error = "Failed to register native keyboard shortcut {} during init: {}";
  // Runs before the state is registered with the application, so whoever finds it there finds the
  // default bindings already processed.
  register_default_bindings(app, backend);

  // A state registered meanwhile stays; this one is dropped, which ends its
  // thread.
  app.manage(state);
  NATIVE_KEYBOARD_LOG.info("Native keyboard shortcuts initialized");
  return ok();
}

}  // namespace native_keyboard

}  // namespace brindlow::shortcuts
