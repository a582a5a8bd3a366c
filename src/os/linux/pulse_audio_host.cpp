// AudioHost over libpulse's threaded main loop.
//
// Every query is a round trip to the server made at the time of the call,
// so the device list follows hot-plugging without a restart. A listing is
// one round trip, however many devices there are: the requests it needs go
// out together over the one connection and are awaited together. The server
// numbers sources and sinks in two separate index spaces (source 0 and
// sink 0 both exist); a device id is the server's index shifted left by
// one with the low bit set for sinks. Indexes are never reused while the
// server runs, so an id stays valid exactly while its device is present.
//
// Capture runs at the source's own rate and channel count: the recorder
// converts to 16 kHz with its own high-quality converter, and the server
// resamples nothing. Data comes in fragments of CAPTURE_FRAGMENT_MS, inside
// the 10 to 30 ms the recorder's 30 ms frames want, while a recording or a
// level meter runs, and of IDLE_CAPTURE_FRAGMENT_MS otherwise; each wake-up
// hands the recorder everything readable in one block. What that costs the whole application
// beside parecord on the same source is measured by audio_capture_bench
// (BM_idle_application_cpu_beside_parecord), not assumed.
//
// A playback stream is not pinned: when its device goes away the server
// moves it to the default output, so a sound still ends.
//
// Lock: the main loop's own lock guards the context and every stream; the
// loop thread holds it while it runs callbacks. A call from a callback
// would wait for itself, so such calls are refused instead.

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/audio_host.h"

namespace brindlow::os {

namespace {

constexpr const char* APPLICATION_NAME = "Brindlow";
constexpr const char* APPLICATION_ID = "com.brindlow.desktop";
constexpr std::uint32_t CAPTURE_FRAGMENT_MS = 20;
// While nobody records or watches the levels, the stream only feeds the
// recorder's pre-roll (about half a second), so larger blocks lose nothing
// and wake the process ten times less often.
constexpr std::uint32_t IDLE_CAPTURE_FRAGMENT_MS = 200;
constexpr std::uint32_t PLAYBACK_BUFFER_MS = 100;
constexpr const char* IN_CALLBACK_ERROR = "the audio host cannot be called from its own callbacks";

enum class Direction { Input, Output };

constexpr std::uint32_t MAX_INDEX = 0x7fffffffu;  // ids need the top bit free

std::uint32_t device_id(Direction direction, std::uint32_t index) {
  return (index << 1) | (direction == Direction::Output ? 1u : 0u);
}
Direction direction_of(DeviceHandle device) { return (device.id & 1u) ? Direction::Output : Direction::Input; }
std::uint32_t index_of(DeviceHandle device) { return device.id >> 1; }

std::string context_error(pa_context* context) {
  const char* text = pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN);
  return text ? text : "unknown sound server error";
}

std::optional<pa_sample_format_t> pulse_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::I16: return PA_SAMPLE_S16NE;
    case SampleFormat::I32: return PA_SAMPLE_S32NE;
    case SampleFormat::U8: return PA_SAMPLE_U8;
    default: return std::nullopt;
  }
}

Result<pa_sample_spec> sample_format_for(const StreamConfig& config) {
  auto format = pulse_format(config.format);
  if (!format) return err(std::string("sample format not supported: ") + std::string(sample_format_name(config.format)));
  pa_sample_spec sample_format{*format, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
  if (config.channels == 0 || config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&sample_format))
    return err("invalid stream configuration: " + std::to_string(config.channels) + " channels at " +
               std::to_string(config.sample_rate) + " Hz");
  return sample_format;
}

// The error a failed stream reports: the server kills a stream whose
// device was unplugged; anything else is the server's own words.
StreamError stream_error_of(pa_stream* stream) {
  pa_context* context = pa_stream_get_context(stream);
  const int code = pa_context_errno(context);
  if (code == PA_ERR_KILLED || code == PA_ERR_NOENTITY) return StreamError{StreamError::Kind::DeviceNotAvailable, {}};
  return StreamError{StreamError::Kind::BackendSpecific, context_error(context)};
}

pa_stream* new_stream(pa_context* context, const char* name, const char* role, const pa_sample_spec& sample_format) {
  pa_channel_map map;
  pa_channel_map_init_extend(&map, sample_format.channels, PA_CHANNEL_MAP_DEFAULT);
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_MEDIA_NAME, name);
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, role);
  pa_stream* stream = pa_stream_new_with_proplist(context, name, &sample_format, &map, props);
  pa_proplist_free(props);
  return stream;
}

// Waits, lock held, until a connecting stream is ready or has failed.
Result<void> wait_ready_locked(pa_threaded_mainloop* loop, pa_stream* stream) {
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) return ok();
    if (!PA_STREAM_IS_GOOD(state)) return err(context_error(pa_stream_get_context(stream)));
    pa_threaded_mainloop_wait(loop);
  }
}

// What the host needs to know of one source or sink.
struct DeviceRecord {
  std::uint32_t index = PA_INVALID_INDEX;
  std::string name;         // the server's own name, used to connect
  std::string description;  // what the desktop's sound settings show
  pa_sample_spec sample_format{};
};

template <class Info>
DeviceRecord record_of(const Info& info) {
  DeviceRecord r;
  r.index = info.index;
  r.name = info.name ? info.name : "";
  r.description = info.description && *info.description ? info.description : r.name;
  r.sample_format = info.sample_spec;
  return r;
}

// The main loop, its thread and the (re)connected context. Shared by the
// host and its streams, so a stream outliving the host stays valid.
class PulseConnection {
 public:
  static Result<std::shared_ptr<PulseConnection>> create() {
    auto connection = std::shared_ptr<PulseConnection>(new PulseConnection());
    connection->loop_ = pa_threaded_mainloop_new();
    if (!connection->loop_) return err("failed to create the sound server's event loop");
    if (pa_threaded_mainloop_start(connection->loop_) < 0) {
      pa_threaded_mainloop_free(connection->loop_);
      connection->loop_ = nullptr;
      return err("failed to start the sound server's event loop");
    }
    return connection;
  }

  ~PulseConnection() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    drop_context_locked();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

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
  Result<pa_context*> context_locked() {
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
        last_error_ = context_error(context_);
        drop_context_locked();
        return err(last_error_);
      }
      pa_threaded_mainloop_wait(loop_);
    }
  }

  // Waits until `op` has finished or was cancelled (its context failed).
  // Lock held. False when there was no operation to wait for.
  bool wait_locked(pa_operation* op) {
    if (!op) return false;
    pa_operation_set_state_callback(op, &PulseConnection::on_operation_state, this);
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
  }

  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

  // Device-change subscribers. Lock held. A connection made later (the
  // server started or came back) subscribes for them when it is ready.
  std::uint64_t add_watcher_locked(std::function<void()> on_change) {
    const std::uint64_t id = next_watcher_++;
    watchers_.emplace(id, std::move(on_change));
    subscribe_locked();
    return id;
  }
  void remove_watcher_locked(std::uint64_t id) { watchers_.erase(id); }

 private:
  PulseConnection() = default;

  // Asks the ready context for source and server events, once per context.
  void subscribe_locked() {
    if (!context_ || subscribed_ == context_ || watchers_.empty()) return;
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return;
    pa_context_set_subscribe_callback(context_, &PulseConnection::on_event, this);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) pa_operation_unref(op);
    subscribed_ = context_;
  }

  // A source plugged in or out, or the server's defaults changed; a
  // source's own changes (its volume, for one) are not device changes.
  static void on_event(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* user) {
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

  void drop_context_locked() {
    if (!context_) return;
    subscribed_ = nullptr;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }

  static void on_context_state(pa_context*, void* user) { static_cast<PulseConnection*>(user)->signal(); }
  static void on_operation_state(pa_operation*, void* user) { static_cast<PulseConnection*>(user)->signal(); }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_context* subscribed_ = nullptr;  // the context that sends our events
  std::string last_error_;  // why the last connection failed
  std::map<std::uint64_t, std::function<void()>> watchers_;
  std::uint64_t next_watcher_ = 0;
};

class PulseDeviceWatch final : public DeviceWatch {
 public:
  PulseDeviceWatch(std::shared_ptr<PulseConnection> connection, std::uint64_t id)
      : connection_(std::move(connection)), id_(id) {}
  ~PulseDeviceWatch() override {
    std::optional<PulseConnection::Lock> lock;
    if (!connection_->in_loop_thread()) lock.emplace(connection_->loop());
    connection_->remove_watcher_locked(id_);
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  std::uint64_t id_;
};

// Collects the records of one list or lookup query.
struct Collected {
  std::vector<DeviceRecord> records;
  bool failed = false;  // the server answered "no such entity"
};

template <class Info>
void collect(pa_context*, const Info* info, int eol, void* user) {
  auto* out = static_cast<Collected*>(user);
  if (eol < 0) out->failed = true;
  if (eol == 0 && info) out->records.push_back(record_of(*info));
}

struct ServerDefaults {
  std::string source;
  std::string sink;
};

void collect_server(pa_context*, const pa_server_info* info, void* user) {
  auto* out = static_cast<ServerDefaults*>(user);
  if (!info) return;
  out->source = info->default_source_name ? info->default_source_name : "";
  out->sink = info->default_sink_name ? info->default_sink_name : "";
}

// Lets a connected stream run (streams are connected corked). Not from a
// stream callback: the wait needs the loop thread.
Result<void> uncork(PulseConnection& connection, pa_stream* stream) {
  if (connection.in_loop_thread()) return err(IN_CALLBACK_ERROR);
  PulseConnection::Lock lock(connection.loop());
  if (pa_stream_get_state(stream) != PA_STREAM_READY) return err(context_error(pa_stream_get_context(stream)));
  if (!connection.wait_locked(pa_stream_cork(stream, 0, nullptr, nullptr)))
    return err(context_error(pa_stream_get_context(stream)));
  return ok();
}

class PulseInputStream final : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<PulseConnection> connection, StreamDataCallback on_data,
                   StreamErrorCallback on_error, std::size_t frame_bytes, std::size_t channels)
      : connection_(std::move(connection)),
        on_data_(std::move(on_data)),
        on_error_(std::move(on_error)),
        frame_bytes_(frame_bytes),
        channels_(channels) {}

  ~PulseInputStream() override {
    if (!stream_) return;
    // The loop thread already holds the lock when the owner ends the stream
    // from a callback of another stream; it must not take it twice.
    std::optional<PulseConnection::Lock> lock;
    if (!connection_->in_loop_thread()) lock.emplace(connection_->loop());
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    // The callbacks are destroyed with the members, after the lock is gone:
    // their captures may wake threads that call into the host.
  }

  // Lock held.
  Result<void> connect_locked(pa_context* context, const std::string& source, const pa_sample_spec& sample_format) {
    stream_ = new_stream(context, "Dictation", "production", sample_format);
    if (!stream_) return err(context_error(context));
    pa_stream_set_state_callback(stream_, &PulseInputStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseInputStream::on_read, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = fragment_bytes(CAPTURE_FRAGMENT_MS, sample_format);
    sample_format_ = sample_format;
    live_ = true;
    // Pinned to its device: a stream the server moved elsewhere when the
    // microphone is unplugged would record another microphone unnoticed.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) return err(context_error(context));
    BRINDLOW_TRY(wait_ready_locked(connection_->loop(), stream_));
    ready_ = true;
    return ok();
  }

  Result<void> start() override {
    return uncork(*connection_, stream_);
  }

  void set_live(bool live) override {
    if (connection_->in_loop_thread()) return;
    PulseConnection::Lock lock(connection_->loop());
    if (live == live_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    pa_buffer_attr attr = *pa_stream_get_buffer_attr(stream_);
    attr.fragsize = fragment_bytes(live ? CAPTURE_FRAGMENT_MS : IDLE_CAPTURE_FRAGMENT_MS, sample_format_);
    // Not awaited: the server takes the new size at its next block, and the
    // samples before it arrive as they are.
    if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) {
      pa_operation_unref(op);
      live_ = live;
    }
  }

 private:
  static std::uint32_t fragment_bytes(std::uint32_t ms, const pa_sample_spec& sample_format) {
    return static_cast<std::uint32_t>(pa_usec_to_bytes(ms * PA_USEC_PER_MSEC, &sample_format));
  }

  // Everything readable goes to the recorder as one block: the server hands
  // a fragment over in several pieces, and each piece would wake the
  // recorder's worker once.
  static void on_read(pa_stream* stream, std::size_t, void* user) {
    auto* self = static_cast<PulseInputStream*>(user);
    self->gathered_.clear();
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
      // A hole (data lost by an overrun) has no samples to hand out; the
      // server's blocks are whole frames, so nothing is cut here.
      if (data) {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        self->gathered_.insert(self->gathered_.end(), begin, begin + bytes);
      }
      pa_stream_drop(stream);
    }
    if (!self->gathered_.empty() && self->on_data_)
      self->on_data_(self->gathered_.data(), self->gathered_.size() / self->frame_bytes_ * self->channels_);
  }

  static void on_state(pa_stream* stream, void* user) {
    auto* self = static_cast<PulseInputStream*>(user);
    self->connection_->signal();
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!self->ready_ || PA_STREAM_IS_GOOD(state) || self->reported_) return;
    self->reported_ = true;
    if (self->on_error_) self->on_error_(stream_error_of(stream));
  }

  std::shared_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  StreamDataCallback on_data_;
  StreamErrorCallback on_error_;
  std::size_t frame_bytes_;
  std::size_t channels_;
  bool ready_ = false;     // the stream ran once; failures before are build errors
  bool reported_ = false;  // the error callback had its one call
  pa_sample_spec sample_format_{};
  bool live_ = true;                    // lock held
  std::vector<std::uint8_t> gathered_;  // loop thread only
};

class PulseOutputStream final : public OutputStream {
 public:
  PulseOutputStream(std::shared_ptr<PulseConnection> connection, StreamFillCallback fill,
                    StreamErrorCallback on_error, const pa_sample_spec& sample_format)
      : connection_(std::move(connection)),
        fill_(std::move(fill)),
        on_error_(std::move(on_error)),
        frame_bytes_(pa_frame_size(&sample_format)),
        sample_bytes_(pa_sample_size(&sample_format)),
        channels_(sample_format.channels) {}

  ~PulseOutputStream() override {
    if (!stream_) return;
    std::optional<PulseConnection::Lock> lock;
    if (!connection_->in_loop_thread()) lock.emplace(connection_->loop());
    if (drain_) {
      pa_operation_cancel(drain_);
      pa_operation_unref(drain_);
    }
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  // Lock held.
  Result<void> connect_locked(pa_context* context, const std::string& sink, const pa_sample_spec& sample_format) {
    stream_ = new_stream(context, "Feedback sound", "event", sample_format);
    if (!stream_) return err(context_error(context));
    pa_stream_set_state_callback(stream_, &PulseOutputStream::on_state, this);
    pa_stream_set_write_callback(stream_, &PulseOutputStream::on_write, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // A short buffer: a sound starts at once and stops at once when the
    // stream is destroyed.
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(PLAYBACK_BUFFER_MS * PA_USEC_PER_MSEC, &sample_format));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream_, sink.c_str(), &attr, flags, nullptr, nullptr) < 0)
      return err(context_error(context));
    BRINDLOW_TRY(wait_ready_locked(connection_->loop(), stream_));
    ready_ = true;
    return ok();
  }

  Result<void> start() override {
    BRINDLOW_TRY(uncork(*connection_, stream_));
    started_ = true;
    return ok();
  }

  Result<void> wait_until_played() override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    if (!started_) return err("the stream was not started");
    while (!played_ && failure_.empty()) pa_threaded_mainloop_wait(connection_->loop());
    if (!played_) return err(failure_);
    return ok();
  }

 private:
  static void on_write(pa_stream* stream, std::size_t bytes, void* user) {
    auto* self = static_cast<PulseOutputStream*>(user);
    if (self->ended_) return;
    void* data = nullptr;
    std::size_t room = bytes;
    if (pa_stream_begin_write(stream, &data, &room) < 0 || !data) return self->fail(context_error(pa_stream_get_context(stream)));
    const std::size_t asked = room / self->frame_bytes_ * self->channels_;
    std::size_t wrote = self->fill_ ? std::min(self->fill_(data, asked), asked) : 0;
    wrote -= wrote % self->channels_;
    if (wrote > 0) {
      pa_stream_write(stream, data, wrote * self->sample_bytes_, nullptr, 0, PA_SEEK_RELATIVE);
    } else {
      pa_stream_cancel_write(stream);
    }
    if (wrote < asked) {
      // The sound is complete: play out what is buffered, also when it is
      // shorter than the prebuffer the server would otherwise wait for.
      self->ended_ = true;
      self->drain_ = pa_stream_drain(stream, &PulseOutputStream::on_drained, self);
      if (!self->drain_) self->fail(context_error(pa_stream_get_context(stream)));
    }
  }

  static void on_drained(pa_stream* stream, int success, void* user) {
    auto* self = static_cast<PulseOutputStream*>(user);
    if (success) {
      self->played_ = true;
    } else if (self->failure_.empty()) {
      self->failure_ = context_error(pa_stream_get_context(stream));
    }
    self->connection_->signal();
  }

  static void on_state(pa_stream* stream, void* user) {
    auto* self = static_cast<PulseOutputStream*>(user);
    self->connection_->signal();
    if (!self->ready_ || PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) || self->reported_) return;
    self->reported_ = true;
    const StreamError error = stream_error_of(stream);
    if (self->failure_.empty()) self->failure_ = error.text();
    if (self->on_error_) self->on_error_(error);
  }

  void fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    ended_ = true;
    connection_->signal();
  }

  std::shared_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  pa_operation* drain_ = nullptr;
  StreamFillCallback fill_;
  StreamErrorCallback on_error_;
  std::size_t frame_bytes_;
  std::size_t sample_bytes_;
  std::size_t channels_;
  bool ready_ = false;
  bool started_ = false;
  bool ended_ = false;   // fill answered short; no more calls
  bool played_ = false;  // the server played the last sample
  bool reported_ = false;
  std::string failure_;  // why the sound cannot end well
};

class PulseHost final : public AudioHost {
 public:
  explicit PulseHost(std::shared_ptr<PulseConnection> connection) : connection_(std::move(connection)) {}

  std::optional<DeviceHandle> default_input_device() override { return default_device(Direction::Input); }

  std::unique_ptr<DeviceWatch> watch_input_devices(std::function<void()> on_change) override {
    if (connection_->in_loop_thread()) return nullptr;
    PulseConnection::Lock lock(connection_->loop());
    // Never connects by itself: the first call that reaches the server (the
    // stream's opening, a device listing) subscribes, and so does every
    // connection made after the server came back.
    const std::uint64_t id = connection_->add_watcher_locked(std::move(on_change));
    return std::make_unique<PulseDeviceWatch>(connection_, id);
  }
  std::optional<DeviceHandle> default_output_device() override { return default_device(Direction::Output); }

  Result<std::vector<DeviceHandle>> devices() override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    // Both lists are asked for before either answer is awaited.
    Collected sources;
    Collected sinks;
    pa_operation* source_op = start_list_locked(*context, Direction::Input, sources);
    pa_operation* sink_op = start_list_locked(*context, Direction::Output, sinks);
    const bool sources_answered = connection_->wait_locked(source_op);
    const bool sinks_answered = connection_->wait_locked(sink_op);
    if (!sources_answered || !sinks_answered || sources.failed || sinks.failed) return err(context_error(*context));
    std::vector<DeviceHandle> out;
    for (auto [direction, found] : {std::pair{Direction::Input, &sources}, std::pair{Direction::Output, &sinks}}) {
      std::vector<std::uint32_t> ids;
      for (const auto& r : found->records)
        if (r.index <= MAX_INDEX) ids.push_back(device_id(direction, r.index));
      std::sort(ids.begin(), ids.end());
      for (std::uint32_t id : ids) out.push_back(DeviceHandle{id, false});
    }
    return out;
  }

  // The whole list and the server's defaults go out as two requests
  // before either answer is awaited, so the caller waits for one exchange
  // with the server whatever the number of devices.
  Result<DeviceListing> describe_devices(DeviceDirection wanted) override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    const Direction direction = wanted == DeviceDirection::Input ? Direction::Input : Direction::Output;
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    ServerDefaults defaults;
    pa_operation* server_op = pa_context_get_server_info(*context, &collect_server, &defaults);
    Collected found;
    pa_operation* list_op = start_list_locked(*context, direction, found);
    const bool server_answered = connection_->wait_locked(server_op);
    if (!connection_->wait_locked(list_op) || found.failed) return err(context_error(*context));
    std::sort(found.records.begin(), found.records.end(),
              [](const DeviceRecord& a, const DeviceRecord& b) { return a.index < b.index; });
    const std::string& default_name = direction == Direction::Input ? defaults.source : defaults.sink;
    DeviceListing listing;
    listing.devices.reserve(found.records.size());
    for (auto& r : found.records) {
      if (r.index > MAX_INDEX) continue;
      if (server_answered && !default_name.empty() && r.name == default_name) listing.default_name = r.description;
      listing.devices.push_back(
          DeviceDescription{DeviceHandle{device_id(direction, r.index), false}, std::move(r.description)});
    }
    return listing;
  }

  bool supports_input(DeviceHandle device) override {
    return direction_of(device) == Direction::Input && lookup(device).is_ok();
  }
  bool supports_output(DeviceHandle device) override {
    return direction_of(device) == Direction::Output && lookup(device).is_ok();
  }

  Result<std::string> device_name(DeviceHandle device) override {
    auto record = lookup(device);
    if (record.is_err()) return std::move(record).take_error();
    return record->description;
  }

  Result<std::vector<StreamConfigRange>> supported_input_configs(DeviceHandle device) override {
    auto record = lookup_direction(device, Direction::Input);
    if (record.is_err()) return std::move(record).take_error();
    const std::uint32_t rate = record->sample_format.rate;
    std::vector<std::uint16_t> channel_counts{record->sample_format.channels};
    if (record->sample_format.channels > 1) channel_counts.push_back(1);
    std::vector<StreamConfigRange> out;
    for (std::uint16_t channels : channel_counts) {
      for (SampleFormat format : {SampleFormat::F32, SampleFormat::I16})
        out.push_back(StreamConfigRange{channels, rate, rate, format});
    }
    return out;
  }

  Result<StreamConfig> default_input_config(DeviceHandle device) override {
    auto record = lookup_direction(device, Direction::Input);
    if (record.is_err()) return std::move(record).take_error();
    return StreamConfig{record->sample_format.channels, record->sample_format.rate, SampleFormat::F32};
  }

  Result<StreamConfig> default_output_config(DeviceHandle device) override {
    auto record = lookup_direction(device, Direction::Output);
    if (record.is_err()) return std::move(record).take_error();
    return StreamConfig{record->sample_format.channels, record->sample_format.rate, SampleFormat::F32};
  }

  Result<std::optional<DeviceHandle>> find_output_device(std::string_view name) override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    auto records = list_locked(*context, Direction::Output);
    if (records.is_err()) return std::move(records).take_error();
    std::sort(records->begin(), records->end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const auto& r : *records) {
      if (r.index <= MAX_INDEX && r.description == name)
        return std::optional<DeviceHandle>(DeviceHandle{device_id(Direction::Output, r.index), false});
    }
    return std::optional<DeviceHandle>();
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(DeviceHandle device, const StreamConfig& config,
                                                          StreamDataCallback on_data,
                                                          StreamErrorCallback on_error) override {
    auto sample_format = sample_format_for(config);
    if (sample_format.is_err()) return std::move(sample_format).take_error();
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    auto stream = std::make_unique<PulseInputStream>(connection_, std::move(on_data), std::move(on_error),
                                                     pa_frame_size(&*sample_format), config.channels);
    BRINDLOW_TRY(connect(*stream, device, Direction::Input, *sample_format));
    return std::unique_ptr<InputStream>(std::move(stream));
  }

  Result<std::unique_ptr<OutputStream>> build_output_stream(DeviceHandle device, const StreamConfig& config,
                                                            StreamFillCallback fill,
                                                            StreamErrorCallback on_error) override {
    auto sample_format = sample_format_for(config);
    if (sample_format.is_err()) return std::move(sample_format).take_error();
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    auto stream = std::make_unique<PulseOutputStream>(connection_, std::move(fill), std::move(on_error), *sample_format);
    BRINDLOW_TRY(connect(*stream, device, Direction::Output, *sample_format));
    return std::unique_ptr<OutputStream>(std::move(stream));
  }

 private:
  std::optional<DeviceHandle> default_device(Direction direction) {
    if (connection_->in_loop_thread()) return std::nullopt;
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::nullopt;
    ServerDefaults defaults;
    if (!connection_->wait_locked(pa_context_get_server_info(*context, &collect_server, &defaults)))
      return std::nullopt;
    const std::string& name = direction == Direction::Input ? defaults.source : defaults.sink;
    if (name.empty()) return std::nullopt;
    Collected found;
    pa_operation* op = direction == Direction::Input
                           ? pa_context_get_source_info_by_name(*context, name.c_str(), &collect<pa_source_info>, &found)
                           : pa_context_get_sink_info_by_name(*context, name.c_str(), &collect<pa_sink_info>, &found);
    if (!connection_->wait_locked(op) || found.records.empty() || found.records[0].index > MAX_INDEX)
      return std::nullopt;
    return DeviceHandle{device_id(direction, found.records[0].index), true};
  }

  // Sends the list request; the answer lands in `found`, which must live
  // until the operation has been waited for. Lock held.
  static pa_operation* start_list_locked(pa_context* context, Direction direction, Collected& found) {
    return direction == Direction::Input
               ? pa_context_get_source_info_list(context, &collect<pa_source_info>, &found)
               : pa_context_get_sink_info_list(context, &collect<pa_sink_info>, &found);
  }

  Result<std::vector<DeviceRecord>> list_locked(pa_context* context, Direction direction) {
    Collected found;
    if (!connection_->wait_locked(start_list_locked(context, direction, found)) || found.failed)
      return err(context_error(context));
    return std::move(found.records);
  }

  Result<DeviceRecord> lookup_locked(pa_context* context, DeviceHandle device) {
    Collected found;
    const std::uint32_t index = index_of(device);
    pa_operation* op = direction_of(device) == Direction::Input
                           ? pa_context_get_source_info_by_index(context, index, &collect<pa_source_info>, &found)
                           : pa_context_get_sink_info_by_index(context, index, &collect<pa_sink_info>, &found);
    const bool answered = connection_->wait_locked(op);
    if (answered && !found.records.empty()) return std::move(found.records[0]);
    if (found.failed) return err("device not available");
    return err(context_error(context));
  }

  // Connects a new stream to the device under one hold of the lock. The
  // caller destroys a stream that failed after this returned, so the
  // stream's destructor takes the lock afresh.
  template <class Stream>
  Result<void> connect(Stream& stream, DeviceHandle device, Direction direction, const pa_sample_spec& sample_format) {
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    if (direction_of(device) != direction)
      return err(direction == Direction::Input ? "device does not support input" : "device does not support output");
    auto record = lookup_locked(*context, device);
    if (record.is_err()) return std::move(record).take_error();
    return stream.connect_locked(*context, record->name, sample_format);
  }

  Result<DeviceRecord> lookup(DeviceHandle device) {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    return lookup_locked(*context, device);
  }

  Result<DeviceRecord> lookup_direction(DeviceHandle device, Direction direction) {
    if (direction_of(device) != direction)
      return err(direction == Direction::Input ? "device does not support input" : "device does not support output");
    return lookup(device);
  }

  std::shared_ptr<PulseConnection> connection_;
};

}  // namespace

Result<std::shared_ptr<AudioHost>> make_pulse_host() {
  auto connection = PulseConnection::create();
  if (connection.is_err()) return std::move(connection).take_error();
  return std::shared_ptr<AudioHost>(std::make_shared<PulseHost>(std::move(connection).value()));
}

}  // namespace brindlow::os
