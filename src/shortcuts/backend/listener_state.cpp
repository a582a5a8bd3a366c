/*
 * Keeps the hotkeys whose presses are to be swallowed, without duplicates, and tells an observer
 * about each change. The observer runs with the set's lock held, so changes reach it one at a time
 * and in order, and other threads asking blocks() wait until it returns.
 */
#include "shortcuts/backend/listener_state.h"

#include <algorithm>
#include <utility>

namespace brindlow::shortcuts::backend {

BlockingSet::Insertion BlockingSet::insert(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  if (std::find(hotkeys_.begin(), hotkeys_.end(), hotkey) != hotkeys_.end()) return Insertion::AlreadyIn;
  hotkeys_.push_back(hotkey);
  if (!observer_) return Insertion::Inserted;
  const std::vector<Hotkey> refused = observer_(hotkeys_);
  if (std::find(refused.begin(), refused.end(), hotkey) == refused.end()) return Insertion::Inserted;
  // The lock has been held since the push, so the last element is still the hotkey just added.
  hotkeys_.pop_back();
  return Insertion::HeldElsewhere;
}

bool BlockingSet::erase(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  auto it = std::find(hotkeys_.begin(), hotkeys_.end(), hotkey);
  if (it == hotkeys_.end()) return false;
  hotkeys_.erase(it);
  if (observer_) observer_(hotkeys_);
  return true;
}

std::vector<Hotkey> BlockingSet::hotkeys() const {
  std::lock_guard lock(mutex_);
  return hotkeys_;
}

bool BlockingSet::blocks(Modifiers reported, std::optional<Key> key) const {
  std::lock_guard lock(mutex_);
  for (const auto& hotkey : hotkeys_) {
    // Keys must be equal, absence included: a modifier-only hotkey matches only when no key is
    // reported.
    if (hotkey.key == key && Modifiers::matches(hotkey.modifiers, reported)) return true;
  }
  return false;
}

void BlockingSet::set_observer(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
  // Brings a new observer up to date at once; an empty one just ends the notifications.
  if (observer_) observer_(hotkeys_);
}

bool ListenerState::should_block(const std::shared_ptr<BlockingSet>& blocking, Modifiers reported,
                                 std::optional<Key> key) {
  if (!blocking) return false;
  return blocking->blocks(reported, key);
}

}  // namespace brindlow::shortcuts::backend
