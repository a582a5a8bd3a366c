/*
 * Keeps hot keys in a map from their text form to their handler. Registering and unregistering
 * write to the call log before they look at failures, so refused requests are logged too. Firing
 * takes the path of a real press: the text is parsed, the parsed key's own text form finds the
 * handler, and the handler runs on the caller's thread.
 */
#include "os/fake/fake_global_shortcuts.h"

#include <thread>

namespace brindlow::os {

bool FakeGlobalShortcuts::is_registered(const HotKey& hotkey) {
  std::lock_guard lock(mutex_);
  return handlers_.count(hotkey.text()) != 0;
}

Result<void> FakeGlobalShortcuts::register_hotkey(const HotKey& hotkey, HotKeyHandler handler) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("register " + hotkey.text());
    delay = register_delay_;
  }
  // Sleeps with the mutex free, so other members answer meanwhile; failures and duplicates are
  // judged afterwards, on the state as it is then.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  std::lock_guard lock(mutex_);
  if (auto failure = register_failures_.find(hotkey.text()); failure != register_failures_.end())
    return err(failure->second);
  // emplace never replaces an entry, so a second registration of the same text fails and the first
  // handler stays.
  if (!handlers_.emplace(hotkey.text(), std::move(handler)).second) return err("hot key already registered");
  return ok();
}

Result<void> FakeGlobalShortcuts::unregister_hotkey(const HotKey& hotkey) {
  std::lock_guard lock(mutex_);
  calls_.push_back("unregister " + hotkey.text());
  if (handlers_.erase(hotkey.text()) == 0) return err("hot key not registered");
  return ok();
}

Result<void> FakeGlobalShortcuts::unregister_all() {
  std::lock_guard lock(mutex_);
  calls_.push_back("unregister_all");
  // A failure returns before the clear, so every hot key stays registered.
  if (unregister_all_failure_) return err(*unregister_all_failure_);
  handlers_.clear();
  return ok();
}

void FakeGlobalShortcuts::fail_register(const std::string& text, std::string message) {
  std::lock_guard lock(mutex_);
  // The text is compared as given with HotKey::text(), not parsed first as fire() does.
  register_failures_[text] = std::move(message);
}

void FakeGlobalShortcuts::fail_unregister_all(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  unregister_all_failure_ = std::move(message);
}

void FakeGlobalShortcuts::set_register_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  register_delay_ = delay;
}

bool FakeGlobalShortcuts::fire(const std::string& text, HotKeyState state) {
  auto hotkey = parse_hotkey(text);
  if (hotkey.is_err()) return false;
  HotKeyHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto found = handlers_.find(hotkey.value().text());
    if (found == handlers_.end()) return false;
    // Copied so that it runs after the lock ends: a handler that registers or unregisters would
    // otherwise deadlock on this mutex.
    handler = found->second;
  }
  handler(hotkey.value(), state);
  return true;
}

std::vector<std::string> FakeGlobalShortcuts::registered() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [text, handler] : handlers_) out.push_back(text);
  return out;
}

std::vector<std::string> FakeGlobalShortcuts::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace brindlow::os
