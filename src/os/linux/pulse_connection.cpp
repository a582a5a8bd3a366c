// The connection to the sound server: one threaded main loop and its
// context, connected again when the server went away, and the device
// subscriptions that follow every new context. Apart from the host and the
// streams because both share one connection and outlive each other.

#include "os/linux/pulse_connection.h"

#include <utility>

namespace brindlow::os::pulse {
namespace {

// Keeps one context to the sound server for all callers. context_locked reuses, awaits or replaces
// it, and wait_locked awaits a request on it; both sleep on the main loop and are woken by the
// state callbacks, which signal it. Once a context is ready, subscribe_locked asks it for device
// events if there are watchers, and on_event calls them on the loop thread. Functions ending in
// _locked need the loop's lock held.
constexpr const char* APPLICATION_NAME = "Brindlow";
constexpr const char* APPLICATION_ID = "com.brindlow.desktop";

}  // namespace

std::string context_error(pa_context* context) {
  const char* text = pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN);
  return text ? text : "unknown sound server error";
}

Result<std::shared_ptr<PulseConnection>> PulseConnection::create() {
  auto connection = std::shared_ptr<PulseConnection>(new PulseConnection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (!connection->loop_) return err("failed to create the sound server's event loop");
  if (pa_threaded_mainloop_start(connection->loop_) < 0) {
    pa_threaded_mainloop_free(connection->loop_);
    // Returning destroys the half-built object; the null pointer keeps its destructor from freeing
    // the loop again.
    connection->loop_ = nullptr;
    return err("failed to start the sound server's event loop");
  }
  return connection;
}

PulseConnection::~PulseConnection() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  drop_context_locked();
  // Unlocked before the stop, which joins the loop thread: that thread needs the lock to finish.
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

Result<pa_context*> PulseConnection::context_locked() {
  // States still on the way to ready count as good, so only a failed or ended context is dropped.
  if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) drop_context_locked();
  if (!context_) {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, APPLICATION_NAME);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, APPLICATION_ID);
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), APPLICATION_NAME, props);
    pa_proplist_free(props);
    if (!context_) return err("failed to create a sound server context");
    pa_context_set_state_callback(context_, &PulseConnection::on_context_state, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
      last_error_ = context_error(context_);
      drop_context_locked();
      return err(last_error_);
    }
  }
  for (;;) {
    // Another waiter may have found the connection failed and dropped it.
    if (!context_) return err(last_error_);
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) {
      subscribe_locked();
      return context_;
    }
    if (!PA_CONTEXT_IS_GOOD(state)) {
      // The text is saved before the drop clears context_, for this return and for other waiters
      // that wake to find it gone.
      last_error_ = context_error(context_);
      drop_context_locked();
      return err(last_error_);
    }
    // Gives up the lock while asleep; after waking, both context_ and its state may have changed,
    // so the loop checks them again.
    pa_threaded_mainloop_wait(loop_);
  }
}

// Consumes the caller's reference to op. True means only that the operation completed: a refusal
// by the server reaches the request's own callback.
bool PulseConnection::wait_locked(pa_operation* op) {
  if (!op) return false;
  pa_operation_set_state_callback(op, &PulseConnection::on_operation_state, this);
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
  const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return done;
}

std::uint64_t PulseConnection::add_watcher_locked(std::function<void()> on_change) {
  const std::uint64_t id = next_watcher_++;
  watchers_.emplace(id, std::move(on_change));
  subscribe_locked();
  return id;
}

void PulseConnection::subscribe_locked() {
  // Called both when a context gets ready and when a watcher is added, so whichever comes second
  // does the subscribing.
  if (!context_ || subscribed_ == context_ || watchers_.empty()) return;
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) return;
  pa_context_set_subscribe_callback(context_, &PulseConnection::on_event, this);
  const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
  if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) pa_operation_unref(op);
  subscribed_ = context_;
}

void PulseConnection::on_event(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* user) {
  const unsigned facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const unsigned type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  const bool source_came_or_went =
      facility == PA_SUBSCRIPTION_EVENT_SOURCE && (type == PA_SUBSCRIPTION_EVENT_NEW || type == PA_SUBSCRIPTION_EVENT_REMOVE);
  const bool server_changed = facility == PA_SUBSCRIPTION_EVENT_SERVER && type == PA_SUBSCRIPTION_EVENT_CHANGE;
  if (!source_came_or_went && !server_changed) return;
  for (auto& [id, callback] : static_cast<PulseConnection*>(user)->watchers_) {
    if (callback) callback();
  }
}

void PulseConnection::drop_context_locked() {
  if (!context_) return;
  // A later context may be allocated at the same address, and would then pass for one already
  // subscribed.
  subscribed_ = nullptr;
  // Cleared first because disconnecting changes the state and would call back into this object.
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

}  // namespace brindlow::os::pulse
