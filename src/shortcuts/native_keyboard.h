#pragma once
// The application side of the native keyboard backend. NativeKeyboardState is
// the shared-state object through which bindings are registered while the
// native backend serves; all work with the hotkey manager happens on one
// dedicated thread, which answers each command on a reply channel and turns
// every hotkey event into a call of the shortcut handler with the binding's
// id, its shortcut text and whether it was pressed.
//
// Threads: callers of register_binding/unregister_binding (serialised only
// for the send, then each waits on its own reply for at most
// REPLY_WAIT), and the manager thread, which runs every handler call.
// Because callers wait for that thread, they must not call from code the
// handler runs synchronously: that would wait on itself until the bound.
// The manager thread keeps the held set itself, so a reply that comes too
// late still leaves it exact.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "common/channel.h"
#include "common/result.h"
#include "os/key_source.h"
#include "settings/shortcuts.h"
#include "shortcuts/held_bindings.h"

namespace brindlow::shortcuts::backend {
class KeyboardListener;
}

namespace brindlow::shortcuts {

// Called on the manager thread: binding id, shortcut text as registered,
// pressed (true) or released.
using ShortcutHandler = std::function<void(const std::string& binding_id, const std::string& shortcut, bool pressed)>;

struct RegisterCommand {
  settings::ShortcutBinding binding;  // its current_binding is the shortcut
  OneshotSender<Result<void>> reply;
};
struct UnregisterCommand {
  std::string binding_id;
  OneshotSender<Result<void>> reply;
};
struct ShutdownCommand {};
using ManagerCommand = std::variant<RegisterCommand, UnregisterCommand, ShutdownCommand>;

// What the manager thread waits on: a command, or word that the hotkey
// manager queued events.
struct HotkeysPending {};
using ManagerInput = std::variant<ManagerCommand, HotkeysPending>;

// How long a caller waits for the manager thread's reply.
inline constexpr std::chrono::milliseconds REPLY_WAIT{1000};

// The manager thread's body. Sends exactly one start report: success once
// the hotkey manager runs, or "Failed to create HotkeyManager: " + the
// backend's text. Closes `commands` when it ends, so later sends fail.
// Keeps `held` equal to what its hotkey manager holds.
void run_native_keyboard_manager(std::shared_ptr<os::KeySource> source, ShortcutHandler handler,
                                 std::shared_ptr<Channel<ManagerInput>> commands,
                                 OneshotSender<Result<void>> start_report, std::shared_ptr<HeldBindings> held);

class NativeKeyboardState {
 public:
  // Starts the manager thread over the source; the receiver gets its start
  // report (the caller decides how long to wait for it).
  static std::pair<std::shared_ptr<NativeKeyboardState>, OneshotReceiver<Result<void>>> start(
      std::shared_ptr<os::KeySource> source, ShortcutHandler handler);

  // Sends the binding's id and current shortcut; the reply unchanged, or
  // "Failed to send register command" once the thread is gone, or
  // "The native keyboard manager did not answer the register command in
  // time" after REPLY_WAIT. A binding id that is registered already is
  // unregistered first, so its old shortcut stops being swallowed.
  Result<void> register_binding(const settings::ShortcutBinding& binding);
  // Unregistering a binding that is not registered succeeds. The id is
  // what counts: the combination held for it goes, whatever `binding` says.
  Result<void> unregister_binding(const settings::ShortcutBinding& binding);

  // What the manager thread holds now.
  const HeldBindings& held() const { return *held_; }

  // Gives up on a manager thread that has not reported its start in time:
  // closes its command channel (a late start then finds it closed and
  // ends) and lets it run out on its own; later sends fail.
  void abandon();

  // Clears the key-recording flags, sends Shutdown and waits for the thread.
  ~NativeKeyboardState();
  NativeKeyboardState(const NativeKeyboardState&) = delete;
  NativeKeyboardState& operator=(const NativeKeyboardState&) = delete;

  // Key recording mode (shortcuts/key_recording.h): set by a start, cleared
  // by a stop.
  std::atomic<bool> recording_active{false};
  // Guards the two below; the recording thread holds it for one receive
  // without waiting at a time.
  std::mutex recording_mutex;
  // The running flag of the current recording thread. Each start hands its
  // thread a flag of its own, so a stop and a quick new start can never
  // leave the earlier thread running beside the new one.
  std::shared_ptr<std::atomic<bool>> recording_loop_running;
  // The listener that feeds recording mode; empty while the mode is off.
  std::unique_ptr<shortcuts::backend::KeyboardListener> recording_listener;

 private:
  NativeKeyboardState();
  Result<void> send(ManagerCommand command, OneshotReceiver<Result<void>> reply, const char* send_failure,
                    const char* receive_failure, const char* timeout_failure);

  std::shared_ptr<HeldBindings> held_ = std::make_shared<HeldBindings>();
  std::mutex command_sender_mutex_;
  std::shared_ptr<Channel<ManagerInput>> command_sender_;
  std::mutex manager_thread_mutex_;
  std::thread manager_thread_;
};

}  // namespace brindlow::shortcuts
