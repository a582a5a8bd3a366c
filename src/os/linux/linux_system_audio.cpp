// The Linux strategy of SystemAudio: the default sink's mute and volume
// through libpulse, and the MPRIS players of the session bus through
// libplayerctl.
//
// The sound server connection follows the audio host's approach: a
// threaded main loop, connected on first use and again after the server
// went away; each query is one round trip under the loop's lock.

#include <glib.h>
#include <playerctl/playerctl.h>
#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/system_audio.h"

namespace brindlow::os {

namespace {

constexpr const char* PULSE_CLIENT_NAME = "Brindlow";

// Stopping joins the loop's thread, which needs the loop's lock to finish, so the last owner must
// let go of the loop without holding that lock.
struct LoopDeleter {
  void operator()(pa_threaded_mainloop* loop) const {
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
  }
};

// The defaults stand until a reply fills them in; found tells a real reply from one that described
// no sink.
struct SinkState {
  bool muted = false;
  pa_volume_t volume = PA_VOLUME_NORM;
  bool found = false;
};

// Owns one event loop thread and at most one server context. Public methods take the loop's lock
// and then call the _locked helpers, which expect it to be held already. A context that is no
// longer ready is replaced at the start of the next call, not when it breaks.
class PulseOutput {
 public:
  static Result<std::unique_ptr<PulseOutput>> create() {
    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> loop(pa_threaded_mainloop_new());
    if (!loop || pa_threaded_mainloop_start(loop.get()) < 0) return err("failed to start the sound server event loop");
    return std::unique_ptr<PulseOutput>(new PulseOutput(std::move(loop)));
  }

  // The loop thread is still running here, so the context is dropped under the lock. The lock is
  // released before loop_ is destroyed, because its deleter waits for that thread.
  ~PulseOutput() {
    pa_threaded_mainloop_lock(loop_.get());
    drop_context_locked();
    pa_threaded_mainloop_unlock(loop_.get());
  }

  // Takes two round trips: the server names its default sink, then describes the sink of that
  // name. Both the query and the state live on this stack, which works because wait_locked returns
  // only once the callback can no longer run.
  Result<SinkState> default_sink_state() {
    Locked lock(loop_.get());
    auto connected = connect_locked();
    if (connected.is_err()) return err(connected.error());
    auto name = default_sink_locked();
    if (name.is_err()) return err(name.error());
    SinkState state;
    struct Query {
      pa_threaded_mainloop* loop;
      SinkState* state;
    } query{loop_.get(), &state};
    auto callback = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
      auto* q = static_cast<Query*>(data);
      // libpulse calls this once per sink with eol 0, then once more with a non-zero eol that ends
      // the list or reports an error. Only that last call wakes the waiting thread.
      if (eol == 0 && info) {
        q->state->muted = info->mute != 0;
        // The loudest channel counts: with left at 0 and right at 30000 the volume is 30000, so
        // the sink is not taken for silent.
        q->state->volume = pa_cvolume_max(&info->volume);
        q->state->found = true;
      }
      if (eol != 0) pa_threaded_mainloop_signal(q->loop, 0);
    };
    auto* op = pa_context_get_sink_info_by_name(context_, name->c_str(), callback, &query);
    auto waited = wait_locked(op);
    if (waited.is_err()) return err(waited.error());
    if (!state.found) return err("no default output device");
    return state;
  }

  // The sink that was muted or unmuted (by name), or nothing when there was
  // none to reach. An empty `sink` means the default one.
  std::optional<std::string> set_sink_mute(const std::string& sink, bool muted) {
    Locked lock(loop_.get());
    if (connect_locked().is_err()) return std::nullopt;
    std::string name = sink;
    if (name.empty()) {
      // The default is resolved to a name once, so the caller can later unmute this same sink even
      // if another has become the default.
      auto found = default_sink_locked();
      if (found.is_err()) return std::nullopt;
      name = *found;
    }
    struct Done {
      pa_threaded_mainloop* loop;
      // Starts as failure, so an operation that ends without its callback running is not reported
      // as a change.
      int success = 0;
    } done{loop_.get()};
    auto callback = [](pa_context*, int success, void* data) {
      auto* d = static_cast<Done*>(data);
      d->success = success;
      pa_threaded_mainloop_signal(d->loop, 0);
    };
    // A finished wait says only that the operation ended; the success flag says whether the server
    // accepted the change.
    if (wait_locked(pa_context_set_sink_mute_by_name(context_, name.c_str(), muted ? 1 : 0, callback, &done)).is_err() ||
        !done.success) {
      return std::nullopt;
    }
    return name;
  }

 private:
  // Holds the loop's lock for a scope. It is for calling threads only: callbacks run on the loop's
  // thread, which holds the lock already.
  struct Locked {
    explicit Locked(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  explicit PulseOutput(std::unique_ptr<pa_threaded_mainloop, LoopDeleter> loop) : loop_(std::move(loop)) {}

  // Must be called before the context is dropped, since the reason is stored in the context and a
  // null one gives only a general text.
  std::string error_text() const {
    const char* text = pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN);
    return text ? text : "unknown sound server error";
  }

  void drop_context_locked() {
    if (!context_) return;
    // The callback is cleared first so that the state change made by disconnecting no longer
    // signals the loop.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }

  // Returns at once when the context is ready. Otherwise it builds a new one, because a context
  // that failed or was terminated cannot be connected again. On each error path context_ is left
  // null, so the next call starts afresh.
  Result<void> connect_locked() {
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return {};
    drop_context_locked();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_.get()), PULSE_CLIENT_NAME);
    if (!context_) return err("failed to create a sound server context");
    pa_context_set_state_callback(
        context_, [](pa_context*, void* data) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0); },
        loop_.get());
    // With NOAUTOSPAWN a missing server is an error; libpulse does not start one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      std::string why = error_text();
      drop_context_locked();
      return err(why);
    }
    // Connecting passes through several intermediate states, each of which signals the loop. The
    // state is read again after every wake-up, and only READY or a failed or terminated context
    // ends the wait.
    while (true) {
      auto state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return {};
      if (!PA_CONTEXT_IS_GOOD(state)) {
        std::string why = error_text();
        drop_context_locked();
        return err(why);
      }
      // Waiting releases the lock while asleep and takes it back before returning; without that
      // the loop thread could not run the callbacks being waited for.
      pa_threaded_mainloop_wait(loop_.get());
    }
  }

  // Takes over the caller's reference to op and releases it on every path. A null op means the
  // request could not be sent. An operation that libpulse itself cancelled also ends the loop
  // without an error, so callers check what their callback stored.
  Result<void> wait_locked(pa_operation* op) {
    if (!op) return err(error_text());
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        // Cancelling guarantees that the callback will not run later, when its data on the
        // caller's stack is gone.
        pa_operation_cancel(op);
        pa_operation_unref(op);
        return err(error_text());
      }
      pa_threaded_mainloop_wait(loop_.get());
    }
    pa_operation_unref(op);
    return {};
  }

  Result<std::string> default_sink_locked() {
    struct Query {
      pa_threaded_mainloop* loop;
      std::optional<std::string> name;
    } query{loop_.get(), std::nullopt};
    auto callback = [](pa_context*, const pa_server_info* info, void* data) {
      auto* q = static_cast<Query*>(data);
      // The server info is valid only during the callback, so the name is copied. A server without
      // a default sink leaves it unset, which becomes the error below.
      if (info && info->default_sink_name) q->name = info->default_sink_name;
      pa_threaded_mainloop_signal(q->loop, 0);
    };
    auto waited = wait_locked(pa_context_get_server_info(context_, callback, &query));
    if (waited.is_err()) return err(waited.error());
    if (!query.name) return err("no default output device");
    return *query.name;
  }

  std::unique_ptr<pa_threaded_mainloop, LoopDeleter> loop_;
  pa_context* context_ = nullptr;
};

struct PlayerUnref {
  void operator()(PlayerctlPlayer* player) const { g_object_unref(player); }
};
using PlayerPtr = std::unique_ptr<PlayerctlPlayer, PlayerUnref>;

// A player by its MPRIS instance name; nothing when it is not on the bus.
PlayerPtr open_player(const std::string& instance) {
  GError* error = nullptr;
  GList* names = playerctl_list_players(&error);
  if (error) g_error_free(error);
  PlayerPtr found;
  // A failed listing gives a null list, which GLib treats as empty, so both this loop and the
  // freeing below do nothing.
  for (GList* item = names; item && !found; item = item->next) {
    auto* name = static_cast<PlayerctlPlayerName*>(item->data);
    if (!name->instance || instance != name->instance) continue;
    GError* open_error = nullptr;
    found.reset(playerctl_player_new_from_name(name, &open_error));
    if (open_error) {
      g_error_free(open_error);
      found.reset();
    }
  }
  g_list_free_full(names, reinterpret_cast<GDestroyNotify>(playerctl_player_name_free));
  return found;
}

// The first executable file of that name in PATH's absolute folders; "".
std::string find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The bound includes size() so that the last folder ends the loop: for "/a:/b" (size 5) start
  // goes 0, 3, 6.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // Empty and relative entries would depend on the current directory, so they are skipped.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

class LinuxSystemAudio final : public SystemAudio {
 public:
  explicit LinuxSystemAudio(std::unique_ptr<PulseOutput> pulse) : pulse_(std::move(pulse)) {}

  Result<OutputState> query_output() override {
    auto state = pulse_->default_sink_state();
    if (state.is_err()) return err(state.error());
    // Zero volume counts as silent even when the mute flag is off.
    bool silent = state->muted || state->volume <= PA_VOLUME_MUTED;
    return OutputState{silent ? OutputState::Kind::Silent : OutputState::Kind::Audible};
  }

  void set_output_muted(bool muted) override { (void)pulse_->set_sink_mute("", muted); }
  std::optional<std::string> mute_default_output() override { return pulse_->set_sink_mute("", true); }
  void unmute_output(const std::string& name) override { (void)pulse_->set_sink_mute(name, false); }
  // The sound server's own command-line client, found now: the fault
  // handler that runs it cannot search the path. "--" ends its options, so
  // a sink name that begins with a dash stays a name.
  std::vector<std::string> unmute_command(const std::string& name) override {
    const std::string client = find_in_path("pactl");
    // An empty command means there is nothing to run, either because the client is not installed
    // or because no sink is named.
    if (client.empty() || name.empty()) return {};
    return {client, "--", "set-sink-mute", name, "0"};
  }

  // Returns only the players this call actually paused, so that resume does not start ones the
  // user had stopped. A player that cannot be opened or paused is skipped and the rest are still
  // tried.
  std::vector<PausedPlayer> pause_playing() override {
    std::vector<PausedPlayer> paused;
    GError* error = nullptr;
    GList* names = playerctl_list_players(&error);
    if (error) g_error_free(error);
    for (GList* item = names; item; item = item->next) {
      auto* name = static_cast<PlayerctlPlayerName*>(item->data);
      if (!name->instance) continue;
      GError* open_error = nullptr;
      PlayerPtr player(playerctl_player_new_from_name(name, &open_error));
      if (open_error) {
        g_error_free(open_error);
        continue;
      }
      if (!player) continue;
      // Stays in place if the property cannot be read, so such a player is left alone.
      PlayerctlPlaybackStatus status = PLAYERCTL_PLAYBACK_STATUS_STOPPED;
      g_object_get(player.get(), "playback-status", &status, nullptr);
      if (status != PLAYERCTL_PLAYBACK_STATUS_PLAYING) continue;
      GError* pause_error = nullptr;
      playerctl_player_pause(player.get(), &pause_error);
      if (pause_error) {
        g_error_free(pause_error);
        continue;
      }
      paused.push_back({MediaPlayer::Playerctl, name->instance});
    }
    g_list_free_full(names, reinterpret_cast<GDestroyNotify>(playerctl_player_name_free));
    return paused;
  }

  void resume(const std::vector<PausedPlayer>& players) override {
    for (const auto& paused : players) {
      if (paused.player != MediaPlayer::Playerctl) continue;
      // A player that quit meanwhile is simply not found.
      PlayerPtr player = open_player(paused.instance);
      if (!player) continue;
      GError* error = nullptr;
      playerctl_player_play(player.get(), &error);
      // A failure to start one player is dropped so that the others still get their turn.
      if (error) g_error_free(error);
    }
  }

 private:
  std::unique_ptr<PulseOutput> pulse_;
};

}  // namespace

// Only the event loop is started here. The server is first contacted by a later call, so success
// does not mean that one is running.
Result<std::shared_ptr<SystemAudio>> make_linux_system_audio() {
  auto pulse = PulseOutput::create();
  if (pulse.is_err()) return err(pulse.error());
  return std::shared_ptr<SystemAudio>(std::make_shared<LinuxSystemAudio>(std::move(*pulse)));
}

}  // namespace brindlow::os
