/*
 * Turns raw key events into one Pressed and one Released per hold of a registered hotkey. The
 * manager thread takes events from the listener, compares them with the registry and queues the
 * results, which callers drain with try_recv(). Registering and unregistering change the registry
 * and the blocking set under one hold of the registry lock, so the two stay in step. The thread
 * works through a raw pointer to the manager, so stop() has to join it before the members go.
 */
#include "shortcuts/backend/manager.h"

#include <utility>
#include <vector>

namespace brindlow::shortcuts::backend {

std::string HotkeyId::debug_text() const { return "HotkeyId(" + std::to_string(value) + ")"; }

const char* hotkey_state_name(HotkeyState state) {
  return state == HotkeyState::Pressed ? "Pressed" : "Released";
}

Outcome<std::unique_ptr<HotkeyManager>> HotkeyManager::new_with_blocking(std::shared_ptr<os::KeySource> source) {
  // Plain new, because std::make_unique cannot reach the private constructor.
  std::unique_ptr<HotkeyManager> manager(new HotkeyManager());
  auto listener = KeyboardListener::new_internal(std::move(source), manager->blocking_);
  // No thread runs yet here, so the destructor's stop() finds neither a listener nor anything to
  // join.
  if (listener.is_err()) return listener.error();
  manager->listener_ = std::shared_ptr<KeyboardListener>(std::move(listener).value());
  manager->thread_ = std::thread([m = manager.get(), l = manager->listener_] { m->run(l); });
  return manager;
}

HotkeyManager::~HotkeyManager() { stop(); }

void HotkeyManager::stop() {
  running_.store(false);
  // Closing the listener's channel wakes the thread out of its wait.
  if (listener_) listener_->stop();
  // After the first join joinable() is false, so the destructor may follow an explicit stop(). The
  // notifier must not call stop(): the manager thread would be joining itself.
  if (thread_.joinable()) thread_.join();
}

Outcome<HotkeyId> HotkeyManager::register_hotkey(const Hotkey& hotkey) {
  std::lock_guard lock(registry_->mutex);
  for (const auto& [id, existing] : registry_->hotkeys) {
    if (existing == hotkey) {
      return Error(ErrorKind::HotkeyAlreadyRegistered,
                   hotkey.display_text() + " (id: " + id.debug_text() + ")");
    }
  }
  // A combination another program holds reaches that program whatever we
  // do, so it is no hotkey of ours: the caller falls back to another.
  if (blocking_->insert(hotkey) == BlockingSet::Insertion::HeldElsewhere) {
    return Error(ErrorKind::Platform, "the key combination " + hotkey.display_text() + " is held by another program");
  }
  // Taken after both refusals, so a failed attempt uses up no id: success, refusal, success gives
  // 0 and 1.
  const HotkeyId id{registry_->next_id++};
  registry_->hotkeys.emplace(id, hotkey);
  return id;
}

Outcome<void> HotkeyManager::unregister_hotkey(HotkeyId id) {
  std::lock_guard lock(registry_->mutex);
  auto it = registry_->hotkeys.find(id);
  if (it == registry_->hotkeys.end()) return Error(ErrorKind::HotkeyNotFound, id.debug_text());
  // Copied because erasing the entry invalidates the iterator, and the blocking set still needs
  // the hotkey.
  const Hotkey hotkey = it->second;
  registry_->hotkeys.erase(it);
  registry_->active.erase(id);
  blocking_->erase(hotkey);
  return {};
}

std::optional<HotkeyEvent> HotkeyManager::try_recv() { return events_->try_recv(); }

void HotkeyManager::set_event_notifier(std::function<void()> notifier) {
  std::lock_guard lock(registry_->mutex);
  registry_->notifier = std::move(notifier);
}

void HotkeyManager::run(std::shared_ptr<KeyboardListener> listener) {
  // No time-out: stop() closes the listener's channel, which ends the wait.
  while (running_.load()) {
    auto event = listener->recv();
    if (event.is_err()) break;
    handle(event.value());
  }
}

void HotkeyManager::handle(const KeyEvent& event) {
  std::lock_guard lock(registry_->mutex);
  std::vector<HotkeyEvent> queued;
  auto& active = registry_->active;
  for (const auto& [id, hotkey] : registry_->hotkeys) {
    if (event.is_key_down) {
      // For a modifier-only hotkey both keys are empty and compare equal, so the modifiers alone
      // decide.
      if (hotkey.key == event.key && !active.count(id) && Modifiers::matches(hotkey.modifiers, event.modifiers)) {
        active.insert(id);
        queued.push_back({id, HotkeyState::Pressed});
      }
    } else if (active.count(id)) {
      // A modifier-only hotkey ends with any modifier release. With Ctrl+K held, K going up ends
      // it whatever the modifiers are, and so does a modifier release after which Ctrl is no
      // longer reported.
      const bool released = (!hotkey.key && !event.key) || (hotkey.key && hotkey.key == event.key) ||
                            (hotkey.key && !event.key && !Modifiers::matches(hotkey.modifiers, event.modifiers));
      if (released) {
        active.erase(id);
        queued.push_back({id, HotkeyState::Released});
      }
    }
  }
  if (queued.empty()) return;
  for (const auto& hotkey_event : queued) events_->send(hotkey_event);
  // Runs with the registry lock held, so the notifier must not register, unregister or replace
  // itself: the mutex is not recursive.
  if (registry_->notifier) registry_->notifier();
}

}  // namespace brindlow::shortcuts::backend
