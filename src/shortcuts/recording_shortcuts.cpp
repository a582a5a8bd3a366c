/*
 * Registers and releases the shortcuts of a running dictation. Registration follows a settings
 * record, while release ignores the settings and picks by id from what the two backends report as
 * held. AppRecordingShortcuts moves the full release into a spawned task and counts it in a
 * Releases object that it shares with the task. The next registration waits for that count to
 * reach zero, but goes ahead once the bound has passed.
 */
#include "shortcuts/recording_shortcuts.h"

#include <atomic>
#include <functional>
#include <set>
#include <string>

#include "common/log.h"
#include "shortcuts/facilities.h"
#include "shortcuts/native_keyboard.h"
#include "shortcuts/plugin_impl.h"
#include "shortcuts/registration.h"

namespace brindlow::shortcuts {

namespace {

const logging::Logger NATIVE_LOG("brindlow_app_lib::shortcut::native_keyboard");
const logging::Logger PLUGIN_LOG("brindlow_app_lib::shortcut::plugin_impl");

// The stored binding of `id` when it carries a shortcut.
std::optional<settings::ShortcutBinding> bound(const settings::AppSettings& record, const std::string& id) {
  auto found = record.bindings.find(id);
  if (found == record.bindings.end() || found->second.current_binding.empty()) return std::nullopt;
  return found->second;
}

void register_stored(const shell::AppHandle& app, const settings::AppSettings& record, const std::string& id) {
  // The shortcut comes from `record`, but register_shortcut picks the backend from its own fresh
  // read of the settings. An id without a shortcut is skipped silently.
  if (auto binding = bound(record, id)) (void)register_shortcut(app, *binding);
}

void register_actions(const shell::AppHandle& app, const settings::AppSettings& record) {
  // The backend is chosen once for the whole loop, so a switch of the setting meanwhile cannot
  // split the actions between the two.
  auto native = serving_native_state(app, record);
  for (const auto& binding : action_shortcut_bindings(record.post_process_actions)) {
    if (native) {
      if (auto done = native->register_binding(binding); done.is_err())
        NATIVE_LOG.error("Failed to register action shortcut '{}': {}", binding.id, done.error());
    } else if (auto done = plugin_impl::register_shortcut(app, binding); done.is_err()) {
      PLUGIN_LOG.error("Failed to register action shortcut: {}", done.error());
    }
  }
}

// What either backend holds of the chosen ids goes, under the combination
// it was taken with: the settings may name another one by now, and the
// backend may have been switched during the dictation.
void release_held(const shell::AppHandle& app, const std::function<bool(const std::string&)>& chosen) {
  // Both backends are visited, whichever serves now. The loops run over snapshots because each
  // unregistration changes the held set. Each native call may block for up to REPLY_WAIT, so this
  // must not run on the manager thread.
  if (auto native = app.try_state<NativeKeyboardState>()) {
    for (const auto& binding : native->held().snapshot())
      if (chosen(binding.id)) (void)native->unregister_binding(binding);
  }
  for (const auto& binding : plugin_impl::held(app).snapshot())
    if (chosen(binding.id)) (void)plugin_impl::unregister_shortcut(app, binding);
}

}  // namespace

std::vector<settings::ShortcutBinding> action_shortcut_bindings(const std::vector<settings::PostProcessAction>& actions) {
  std::vector<settings::ShortcutBinding> out;
  std::set<std::uint8_t> used;
  for (const auto& action : actions) {
    // The insert comes last, so only keys in range are marked as used. Actions with the keys 3, 0,
    // 3, 12 and 5 give "action_3" for the first 3 and then "action_5".
    if (action.key == 0 || action.key > 9 || !used.insert(action.key).second) continue;
    const std::string k = std::to_string(action.key);
    out.push_back(settings::ShortcutBinding{"action_" + k, action.name, "Action " + k, "ctrl+" + k, "ctrl+" + k});
  }
  return out;
}

void register_cancel_shortcut(const shell::AppHandle& app) { register_stored(app, read_settings(app), "cancel"); }

void register_pause_shortcut(const shell::AppHandle& app) { register_stored(app, read_settings(app), "pause"); }

void register_action_shortcuts(const shell::AppHandle& app) { register_actions(app, read_settings(app)); }

void unregister_cancel_shortcut(const shell::AppHandle& app) {
  // The task gets its own copy of the handle, since it may run after the caller's reference has
  // gone.
  spawn_task(app, [app] { release_held(app, [](const std::string& id) { return id == "cancel"; }); });
}

void unregister_pause_shortcut(const shell::AppHandle& app) {
  release_held(app, [](const std::string& id) { return id == "pause"; });
}

void unregister_action_shortcuts(const shell::AppHandle& app) {
  // rfind with position 0 can match only at the start, which makes it a prefix test: "action_3" is
  // chosen, "my_action_3" is not.
  release_held(app, [](const std::string& id) { return id.rfind("action_", 0) == 0; });
}

AppRecordingShortcuts::AppRecordingShortcuts(shell::AppHandle app) : shell_(app.downgrade()) {}

// The strong handle lives only as long as the caller's operation; once the shell is gone the
// result is empty and the callers do nothing.
std::optional<shell::AppHandle> AppRecordingShortcuts::app() const {
  auto shell = shell_.lock();
  if (!shell) return std::nullopt;
  return shell::AppHandle(std::move(shell));
}

void AppRecordingShortcuts::reset_cancel_confirmation() {
  if (auto handle = app()) forget_cancel_press(*handle);
}

// The start hands in the settings it has just read, so the three
// registrations see one record.
void AppRecordingShortcuts::register_recording_shortcuts(const settings::AppSettings& settings) {
  auto handle = app();
  if (!handle) return;
  // The wait must come before the first registration: a pending release chooses by id, so it would
  // also take a new grab made under the same id.
  if (!wait_for_releases(RELEASE_WAIT)) {
    PLUGIN_LOG.warn("The previous dictation's shortcuts were not released within {} ms; registering regardless",
                    RELEASE_WAIT.count());
  }
  register_stored(*handle, settings, "cancel");
  register_stored(*handle, settings, "pause");
  register_actions(*handle, settings);
}

void AppRecordingShortcuts::unregister_recording_shortcuts() {
  auto handle = app();
  if (!handle) return;
  {
    std::lock_guard lock(releases_->mutex);
    // Counted before the task is spawned, so a registration that follows at once already sees it
    // pending.
    ++releases_->pending;
  }
  // Counted down once the release ran, or when the task is dropped unrun
  // (a runtime shutting down), so no registration waits for it in vain.
  struct Done {
    explicit Done(std::shared_ptr<Releases> r) : releases(std::move(r)) {}
    Done(const Done&) = delete;
    Done& operator=(const Done&) = delete;
    ~Done() { finish(); }
    void finish() {
      // finish runs once after the release and again from the destructor. Without this exchange
      // the second run would take `pending` from 0 to -1, and the wait for zero would miss it.
      if (finished.exchange(true)) return;
      {
        std::lock_guard lock(releases->mutex);
        --releases->pending;
      }
      // Notified after the mutex is released, so a woken waiter can take it at once.
      releases->done.notify_all();
    }
    std::shared_ptr<Releases> releases;
    std::atomic<bool> finished{false};
  };
  // Shared because Done cannot be copied while the task object may be; if the task is dropped
  // unrun, the last owner's destructor does the counting down.
  auto done = std::make_shared<Done>(releases_);
  spawn_task(*handle, [app = *handle, done] {
    release_held(app, [](const std::string& id) {
      return id == "cancel" || id == "pause" || id.rfind("action_", 0) == 0;
    });
    // Called explicitly so that the count falls as soon as the release ran, however long the
    // finished task object is kept.
    done->finish();
  });
}

bool AppRecordingShortcuts::wait_for_releases(std::chrono::milliseconds limit) {
  std::unique_lock lock(releases_->mutex);
  // The predicate is tested before waiting, so with nothing pending this returns true at once; it
  // also absorbs spurious wake-ups. After the limit the result is the predicate's last value.
  return releases_->done.wait_for(lock, limit, [&] { return releases_->pending == 0; });
}

}  // namespace brindlow::shortcuts
