/*
 * Registers and delivers the native backend's hotkeys on one dedicated thread. NativeKeyboardState
 * is the side other threads call: it puts a command into a channel and waits for the answer on a
 * one-shot channel. On the thread, ManagerThread ties hotkey ids to bindings and calls the handler
 * for presses and releases. The manager's wake-ups arrive on the same channel, so commands and
 * handler calls take turns.
 */
#include "shortcuts/native_keyboard.h"

#include <map>

#include "shortcuts/backend/listener.h"
#include "shortcuts/backend/manager.h"
#include "shortcuts/backend/hotkey.h"
#include "common/log.h"

namespace brindlow::shortcuts {

namespace {

const logging::Logger LOG("brindlow_app_lib::shortcut::native_keyboard");

namespace backend = brindlow::shortcuts::backend;

// Used on the manager thread alone, so its maps need no lock; held_ has its own. The maps mirror
// each other: if the manager answers 7 for "cancel" on "escape", hotkey_ids_ holds cancel -> 7 and
// bindings_ holds 7 -> (cancel, escape).
class ManagerThread {
 public:
  ManagerThread(std::unique_ptr<backend::HotkeyManager> manager, ShortcutHandler handler,
                std::shared_ptr<HeldBindings> held)
      : manager_(std::move(manager)), handler_(std::move(handler)), held_(std::move(held)) {}

  // Empties the queue, as one wake-up may stand for several events. The handler runs on this
  // thread, so it must not register or unregister through NativeKeyboardState: it would wait for a
  // reply this same thread has to give.
  void dispatch_pending() {
    while (auto event = manager_->try_recv()) {
      auto it = bindings_.find(event->id);
      // An event may still be queued when its hotkey is unregistered; its id is then unknown and
      // it is dropped.
      if (it == bindings_.end()) continue;
      const auto& [binding_id, shortcut] = it->second;
      const bool pressed = event->state == backend::HotkeyState::Pressed;
      LOG.debug("Native keyboard event: binding={}, hotkey={}, state={}", binding_id, shortcut,
                backend::hotkey_state_name(event->state));
      handler_(binding_id, shortcut, pressed);
    }
  }

  Result<void> register_binding(const settings::ShortcutBinding& binding) {
    const std::string& binding_id = binding.id;
    const std::string& shortcut = binding.current_binding;
    // Parsed before the earlier registration is touched, so an unreadable combination leaves the
    // old hotkey in place.
    auto hotkey = backend::Hotkey::from_str(shortcut);
    if (hotkey.is_err()) {
      return err("Failed to parse hotkey '" + shortcut + "': " + hotkey.error().text());
    }
    // A second registration under the same id would otherwise leave the
    // first hotkey registered, and swallowed, with nothing to unregister it.
    if (hotkey_ids_.count(binding_id)) {
      auto previous = unregister_binding(binding_id);
      if (previous.is_err()) return previous;
    }
    auto id = manager_->register_hotkey(hotkey.value());
    if (id.is_err()) return err("Failed to register hotkey: " + id.error().text());
    hotkey_ids_[binding_id] = id.value();
    bindings_[id.value()] = {binding_id, shortcut};
    held_->add(binding);
    LOG.debug("Registered native keyboard shortcut: {} -> {}", binding_id, shortcut);
    return ok();
  }

  Result<void> unregister_binding(const std::string& binding_id) {
    auto it = hotkey_ids_.find(binding_id);
    // An id that is not registered succeeds, so the implementation switch can go through all
    // stored bindings, held or not.
    if (it == hotkey_ids_.end()) return ok();
    // Copied out first: the erase invalidates the iterator, and the manager needs the id
    // afterwards.
    const backend::HotkeyId id = it->second;
    hotkey_ids_.erase(it);
    held_->remove(binding_id);
    auto removed = manager_->unregister_hotkey(id);
    if (removed.is_err()) return err("Failed to unregister hotkey: " + removed.error().text());
    bindings_.erase(id);
    LOG.debug("Unregistered native keyboard shortcut: {}", binding_id);
    return ok();
  }

  void stop() {
    hotkey_ids_.clear();
    bindings_.clear();
    // Other owners share this record, so it is emptied here; otherwise a later snapshot would
    // still list these bindings.
    held_->clear();
    manager_->stop();
  }

 private:
  std::unique_ptr<backend::HotkeyManager> manager_;
  ShortcutHandler handler_;
  std::map<std::string, backend::HotkeyId> hotkey_ids_;
  std::map<backend::HotkeyId, std::pair<std::string, std::string>> bindings_;
  std::shared_ptr<HeldBindings> held_;
};

}  // namespace

// Thread function. It answers start_report once, with the error or with ok, before it takes the
// first command.
void run_native_keyboard_manager(std::shared_ptr<os::KeySource> source, ShortcutHandler handler,
                                 std::shared_ptr<Channel<ManagerInput>> commands,
                                 OneshotSender<Result<void>> start_report, std::shared_ptr<HeldBindings> held) {
  LOG.info("Native keyboard manager thread started");
  auto created = backend::HotkeyManager::new_with_blocking(std::move(source));
  if (created.is_err()) {
    std::string text = "Failed to create HotkeyManager: " + created.error().text();
    LOG.error("{}", text);
    // Closed before the report, so whoever learns of the failure finds the channel already closed.
    commands->close();
    start_report.send(err(std::move(text)));
    return;
  }
  // Weak, so the notifier kept by the manager does not hold the channel alive.
  std::weak_ptr<Channel<ManagerInput>> wake = commands;
  created.value()->set_event_notifier([wake] {
    if (auto channel = wake.lock()) channel->send(HotkeysPending{});
  });
  ManagerThread thread(std::move(created).value(), std::move(handler), std::move(held));
  start_report.send(ok());

  // Blocks on one channel that carries both commands and the hotkey
  // manager's wake-ups, so dispatch needs no polling interval.
  for (;;) {
    // Runs before each wait, which also picks up hotkeys queued before the loop began or while a
    // command ran.
    thread.dispatch_pending();
    auto input = commands->recv();
    if (!input) {
      LOG.info("Command channel disconnected, shutting down");
      break;
    }
    if (std::holds_alternative<HotkeysPending>(*input)) continue;
    auto& command = std::get<ManagerCommand>(*input);
    if (std::holds_alternative<ShutdownCommand>(command)) {
      LOG.info("Native keyboard manager thread shutting down");
      break;
    }
    if (auto* reg = std::get_if<RegisterCommand>(&command)) {
      reg->reply.send(thread.register_binding(reg->binding));
    } else if (auto* unreg = std::get_if<UnregisterCommand>(&command)) {
      unreg->reply.send(thread.unregister_binding(unreg->binding_id));
    }
  }
  commands->close();
  LOG.info("Native keyboard manager thread stopped");
  thread.stop();
}

NativeKeyboardState::NativeKeyboardState() = default;

// Returns while the manager may still be starting; the receiver brings the outcome. The thread
// gets the channel and held_ but no reference to the state, which would keep the destructor that
// ends the thread from running.
std::pair<std::shared_ptr<NativeKeyboardState>, OneshotReceiver<Result<void>>> NativeKeyboardState::start(
    std::shared_ptr<os::KeySource> source, ShortcutHandler handler) {
  std::shared_ptr<NativeKeyboardState> state(new NativeKeyboardState());
  auto commands = std::make_shared<Channel<ManagerInput>>();
  auto [report_sender, report_receiver] = oneshot<Result<void>>();
  state->command_sender_ = commands;
  state->manager_thread_ = std::thread(run_native_keyboard_manager, std::move(source), std::move(handler),
                                       commands, std::move(report_sender), state->held_);
  return {std::move(state), std::move(report_receiver)};
}

Result<void> NativeKeyboardState::send(ManagerCommand command, OneshotReceiver<Result<void>> reply,
                                       const char* send_failure, const char* receive_failure,
                                       const char* timeout_failure) {
  {
    // Covers the queueing only, so other threads can send, or abandon the thread, during the wait.
    std::lock_guard lock(command_sender_mutex_);
    if (!command_sender_ || !command_sender_->send(ManagerInput(std::move(command)))) return err(send_failure);
  }
  const auto sent = std::chrono::steady_clock::now();
  // A timeout does not withdraw the command: the manager thread may still carry it out later, with
  // its reply unread.
  auto answer = reply.recv_timeout(REPLY_WAIT);
  // The wait ends early without an answer only when the thread dropped it.
  if (!answer) return err(std::chrono::steady_clock::now() - sent < REPLY_WAIT ? receive_failure : timeout_failure);
  return std::move(*answer);
}

Result<void> NativeKeyboardState::register_binding(const settings::ShortcutBinding& binding) {
  auto [reply_sender, reply_receiver] = oneshot<Result<void>>();
  return send(RegisterCommand{binding, std::move(reply_sender)}, std::move(reply_receiver),
              "Failed to send register command", "Failed to receive register response",
              "The native keyboard manager did not answer the register command in time");
}

// Only the id is sent, so the hotkey recorded for it is removed even if the binding passed in
// names another combination.
Result<void> NativeKeyboardState::unregister_binding(const settings::ShortcutBinding& binding) {
  auto [reply_sender, reply_receiver] = oneshot<Result<void>>();
  return send(UnregisterCommand{binding.id, std::move(reply_sender)}, std::move(reply_receiver),
              "Failed to send unregister command", "Failed to receive unregister response",
              "The native keyboard manager did not answer the unregister command in time");
}

// Gives the thread up without waiting for it. Later commands fail at once because command_sender_
// is empty, and a second call changes nothing.
void NativeKeyboardState::abandon() {
  {
    std::lock_guard lock(command_sender_mutex_);
    if (command_sender_) command_sender_->close();
    command_sender_.reset();
  }
  std::lock_guard lock(manager_thread_mutex_);
  if (manager_thread_.joinable()) manager_thread_.detach();
}

// Ends recording, asks the thread to shut down, then joins it, so after a join no further handler
// call can come from it.
NativeKeyboardState::~NativeKeyboardState() {
  recording_active.store(false);
  {
    std::lock_guard lock(recording_mutex);
    if (recording_loop_running) recording_loop_running->store(false);
    recording_listener.reset();
  }
  {
    std::lock_guard lock(command_sender_mutex_);
    if (command_sender_) command_sender_->send(ManagerInput(ManagerCommand(ShutdownCommand{})));
  }
  std::lock_guard lock(manager_thread_mutex_);
  // Not joinable once abandon has detached it.
  if (!manager_thread_.joinable()) return;
  // The last reference can go away inside a handler call on the manager
  // thread itself; it ends on its own after the Shutdown above.
  if (manager_thread_.get_id() == std::this_thread::get_id()) manager_thread_.detach();
  else manager_thread_.join();
}

}  // namespace brindlow::shortcuts
