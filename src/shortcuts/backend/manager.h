#pragma once
// HotkeyManager: the registered hotkeys, their identifiers and the listener's
// blocking set (always the registered hotkeys), plus a thread that turns the
// listener's KeyEvents into one Pressed when a hotkey becomes held and one
// Released when it stops being held. Key auto-repeat fires nothing: a hotkey
// that is held stays in the active set until it is released.
//
// Threads: the manager thread (owns the listener) and any caller of
// register_hotkey/unregister_hotkey. Lock order: the registry, then the
// blocking set (see listener_state.h); the manager thread sends on an
// unbounded channel under the registry lock, which never waits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "shortcuts/backend/error.h"
#include "shortcuts/backend/listener.h"
#include "shortcuts/backend/listener_state.h"
#include "shortcuts/backend/hotkey.h"
#include "common/channel.h"
#include "os/key_source.h"

namespace brindlow::shortcuts::backend {

// Handed out from 0, one per successful registration, never reused.
struct HotkeyId {
  std::uint32_t value = 0;
  auto operator<=>(const HotkeyId&) const = default;
  // "HotkeyId(3)".
  std::string debug_text() const;
};

enum class HotkeyState { Pressed, Released };
// "Pressed" or "Released".
const char* hotkey_state_name(HotkeyState state);

struct HotkeyEvent {
  HotkeyId id;
  HotkeyState state = HotkeyState::Pressed;
  bool operator==(const HotkeyEvent&) const = default;
};

class HotkeyManager {
 public:
  // Starts a listener on the source with the manager's blocking set; its
  // error is returned unchanged (CaptureUnavailable, CaptureStart).
  static Outcome<std::unique_ptr<HotkeyManager>> new_with_blocking(std::shared_ptr<os::KeySource> source);

  // Stops the thread and with it the listener.
  ~HotkeyManager();
  HotkeyManager(const HotkeyManager&) = delete;
  HotkeyManager& operator=(const HotkeyManager&) = delete;

  // HotkeyAlreadyRegistered ("Opt+Space (id: HotkeyId(0))") when an equal
  // hotkey is registered.
  Outcome<HotkeyId> register_hotkey(const Hotkey& hotkey);
  // HotkeyNotFound for an id that is not registered. A held hotkey goes
  // without a Released.
  Outcome<void> unregister_hotkey(HotkeyId id);

  // The oldest hotkey event, without waiting.
  std::optional<HotkeyEvent> try_recv();
  // Called on the manager thread after events were queued, so an owner can
  // wait on a channel of its own instead of polling this one.
  void set_event_notifier(std::function<void()> notifier);

  // Ends the thread and waits for it. Idempotent.
  void stop();

 private:
  struct Registry {
    std::mutex mutex;
    std::map<HotkeyId, Hotkey> hotkeys;
    std::set<HotkeyId> active;
    std::uint32_t next_id = 0;
    std::function<void()> notifier;
  };

  HotkeyManager() = default;
  void run(std::shared_ptr<KeyboardListener> listener);
  void handle(const KeyEvent& event);

  std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
  std::shared_ptr<BlockingSet> blocking_ = std::make_shared<BlockingSet>();
  std::shared_ptr<Channel<HotkeyEvent>> events_ = std::make_shared<Channel<HotkeyEvent>>();
  std::atomic<bool> running_{true};
  std::shared_ptr<KeyboardListener> listener_;
  std::thread thread_;
};

}  // namespace brindlow::shortcuts::backend
