#pragma once
// What the pieces of the libpulse AudioHost share (pulse_audio_host.cpp,
// the host and its device queries; pulse_streams.cpp, the capture and
// playback streams; pulse_connection.cpp, the connection), and nothing else
// includes: the main loop with its thread and (re)connected context, and
// the few helpers every piece calls.
//
// Lock: the main loop's own lock guards the context and every stream; the
// loop thread holds it while it runs callbacks. A call from a callback
// would wait for itself, so such calls are refused instead.

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "os/audio_host.h"

namespace brindlow::os::pulse {

inline constexpr const char* IN_CALLBACK_ERROR = "the audio host cannot be called from its own callbacks";

// The server's text for the context's last error.
std::string context_error(pa_context* context);

// The main loop, its thread and the (re)connected context. Shared by the
// host and its streams, so a stream outliving the host stays valid.
class PulseConnection {
 public:
  static Result<std::shared_ptr<PulseConnection>> create();
  ~PulseConnection();

  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  bool in_loop_thread() const { return pa_threaded_mainloop_in_thread(loop_) != 0; }

  // Holds the loop's lock for a scope.
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // A ready context, connecting first when there is none or the last one
  // failed (the server went away). A connection another thread has begun
  // is waited for, not replaced. Lock held.
  Result<pa_context*> context_locked();

  // Waits until `op` has finished or was cancelled (its context failed).
  // Lock held. False when there was no operation to wait for.
  bool wait_locked(pa_operation* op);

  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

  // Device-change subscribers. Lock held. A connection made later (the
  // server started or came back) subscribes for them when it is ready.
  std::uint64_t add_watcher_locked(std::function<void()> on_change);
  void remove_watcher_locked(std::uint64_t id) { watchers_.erase(id); }

 private:
  PulseConnection() = default;

  // Asks the ready context for source and server events, once per context.
  void subscribe_locked();

  // A source plugged in or out, or the server's defaults changed; a
  // source's own changes (its volume, for one) are not device changes.
  static void on_event(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* user);

  void drop_context_locked();

  static void on_context_state(pa_context*, void* user) { static_cast<PulseConnection*>(user)->signal(); }
  static void on_operation_state(pa_operation*, void* user) { static_cast<PulseConnection*>(user)->signal(); }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_context* subscribed_ = nullptr;  // the context that sends our events
  std::string last_error_;  // why the last connection failed
  std::map<std::uint64_t, std::function<void()>> watchers_;
  std::uint64_t next_watcher_ = 0;
};

}  // namespace brindlow::os::pulse
