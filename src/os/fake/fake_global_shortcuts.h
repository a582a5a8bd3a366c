#pragma once
// Global shortcuts for tests: registrations are kept in memory, a test makes
// chosen texts fail, slows registrations down and fires presses and
// releases; every call is recorded as "register <text>", "unregister <text>"
// or "unregister_all".
//
// Thread-safety: every member may be called from any thread; fire() calls
// the handler on the caller's thread outside the fake's lock.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/global_shortcuts.h"

namespace brindlow::os {

class FakeGlobalShortcuts final : public GlobalShortcuts {
 public:
  bool is_registered(const HotKey& hotkey) override;
  Result<void> register_hotkey(const HotKey& hotkey, HotKeyHandler handler) override;
  Result<void> unregister_hotkey(const HotKey& hotkey) override;
  Result<void> unregister_all() override;

  // Registrations of this text form (HotKey::text()) fail with `message`.
  void fail_register(const std::string& text, std::string message);
  void fail_unregister_all(std::optional<std::string> message);
  // Each registration sleeps this long (real time) before it answers.
  void set_register_delay(std::chrono::milliseconds delay);

  // Calls the handler of the hot key parsed from `text`; false when none.
  bool fire(const std::string& text, HotKeyState state);
  std::vector<std::string> registered() const;  // text forms, sorted
  std::vector<std::string> calls() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, HotKeyHandler> handlers_;
  std::map<std::string, std::string> register_failures_;
  std::optional<std::string> unregister_all_failure_;
  std::chrono::milliseconds register_delay_{0};
  std::vector<std::string> calls_;
};

}  // namespace brindlow::os
