#pragma once
// The state a keyboard listener shares with its event callback, and the
// blocking set: the hotkeys whose key presses the listener swallows.
//
// Lock order: ListenerState::mutex, then BlockingSet's lock. The hotkey
// manager takes its registry lock, then the blocking set's; nobody takes the
// state lock while holding the set's, so no cycle exists. The set's observer
// runs under the set's lock and may take only locks of its own (the key
// source's).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "shortcuts/backend/hotkey.h"
#include "shortcuts/backend/key_event.h"
#include "common/channel.h"

namespace brindlow::shortcuts::backend {

// Thread-safety: every member may be called from any thread.
class BlockingSet {
 public:
  // Answers the hotkeys of the set that another program holds.
  using Observer = std::function<std::vector<Hotkey>(const std::vector<Hotkey>&)>;

  enum class Insertion { Inserted, AlreadyIn, HeldElsewhere };
  // HeldElsewhere: the observer answered the hotkey as held by another
  // program; it is not kept in the set.
  Insertion insert(const Hotkey& hotkey);
  // False when no equal hotkey is in.
  bool erase(const Hotkey& hotkey);
  std::vector<Hotkey> hotkeys() const;

  // With a key: some hotkey has exactly that key and modifiers that match;
  // without: some modifier-only hotkey matches.
  bool blocks(Modifiers reported, std::optional<Key> key) const;

  // Called with the whole set now and after every change; empty to remove.
  void set_observer(Observer observer);

 private:
  mutable std::mutex mutex_;
  // A plain vector: a handful of hotkeys, scanned on every key event.
  std::vector<Hotkey> hotkeys_;
  Observer observer_;
};

struct ListenerState {
  std::mutex mutex;
  std::shared_ptr<Channel<KeyEvent>> sender;
  std::shared_ptr<BlockingSet> blocking;  // may be null: never swallow
  // Held left/right modifier keys as tracked by the callback.
  Modifiers modifiers;

  static bool should_block(const std::shared_ptr<BlockingSet>& blocking, Modifiers reported,
                           std::optional<Key> key);
};

}  // namespace brindlow::shortcuts::backend
