// The capture and playback streams: how each asks the server for its
// blocks, hands data over and reports the failure that ends it. Apart from
// the host, whose device queries they share nothing with but the
// connection.

#include "os/linux/pulse_streams.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace brindlow::os::pulse {
namespace {

constexpr std::uint32_t CAPTURE_FRAGMENT_MS = 20;
// While nobody records or watches the levels, the stream only feeds the
// recorder's pre-roll (about half a second), so larger blocks lose nothing
// and wake the process ten times less often.
constexpr std::uint32_t IDLE_CAPTURE_FRAGMENT_MS = 200;
constexpr std::uint32_t PLAYBACK_BUFFER_MS = 100;

std::optional<pa_sample_format_t> pulse_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::I16: return PA_SAMPLE_S16NE;
    case SampleFormat::I32: return PA_SAMPLE_S32NE;
    case SampleFormat::U8: return PA_SAMPLE_U8;
    default: return std::nullopt;
  }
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

}  // namespace

Result<pa_sample_spec> sample_format_for(const StreamConfig& config) {
  auto format = pulse_format(config.format);
  if (!format) return err(std::string("sample format not supported: ") + std::string(sample_format_name(config.format)));
  pa_sample_spec sample_format{*format, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
  if (config.channels == 0 || config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&sample_format))
    return err("invalid stream configuration: " + std::to_string(config.channels) + " channels at " +
               std::to_string(config.sample_rate) + " Hz");
  return sample_format;
}

PulseInputStream::PulseInputStream(std::shared_ptr<PulseConnection> connection, StreamDataCallback on_data,
                                   StreamErrorCallback on_error, std::size_t frame_bytes, std::size_t channels)
    : connection_(std::move(connection)),
      on_data_(std::move(on_data)),
      on_error_(std::move(on_error)),
      frame_bytes_(frame_bytes),
      channels_(channels) {}

PulseInputStream::~PulseInputStream() {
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

Result<void> PulseInputStream::connect_locked(pa_context* context, const std::string& source,
                                              const pa_sample_spec& sample_format) {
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

Result<void> PulseInputStream::start() {
  return uncork(*connection_, stream_);
}

void PulseInputStream::set_live(bool live) {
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

std::uint32_t PulseInputStream::fragment_bytes(std::uint32_t ms, const pa_sample_spec& sample_format) {
  return static_cast<std::uint32_t>(pa_usec_to_bytes(ms * PA_USEC_PER_MSEC, &sample_format));
}

void PulseInputStream::on_read(pa_stream* stream, std::size_t, void* user) {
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

void PulseInputStream::on_state(pa_stream* stream, void* user) {
  auto* self = static_cast<PulseInputStream*>(user);
  self->connection_->signal();
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (!self->ready_ || PA_STREAM_IS_GOOD(state) || self->reported_) return;
  self->reported_ = true;
  if (self->on_error_) self->on_error_(stream_error_of(stream));
}

PulseOutputStream::PulseOutputStream(std::shared_ptr<PulseConnection> connection, StreamFillCallback fill,
                                     StreamErrorCallback on_error, const pa_sample_spec& sample_format)
    : connection_(std::move(connection)),
      fill_(std::move(fill)),
      on_error_(std::move(on_error)),
      frame_bytes_(pa_frame_size(&sample_format)),
      sample_bytes_(pa_sample_size(&sample_format)),
      channels_(sample_format.channels) {}

PulseOutputStream::~PulseOutputStream() {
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

Result<void> PulseOutputStream::connect_locked(pa_context* context, const std::string& sink,
                                               const pa_sample_spec& sample_format) {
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

Result<void> PulseOutputStream::start() {
  BRINDLOW_TRY(uncork(*connection_, stream_));
  started_ = true;
  return ok();
}

Result<void> PulseOutputStream::wait_until_played() {
  if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
  PulseConnection::Lock lock(connection_->loop());
  if (!started_) return err("the stream was not started");
  while (!played_ && failure_.empty()) pa_threaded_mainloop_wait(connection_->loop());
  if (!played_) return err(failure_);
  return ok();
}

void PulseOutputStream::on_write(pa_stream* stream, std::size_t bytes, void* user) {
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

void PulseOutputStream::on_drained(pa_stream* stream, int success, void* user) {
  auto* self = static_cast<PulseOutputStream*>(user);
  if (success) {
    self->played_ = true;
  } else if (self->failure_.empty()) {
    self->failure_ = context_error(pa_stream_get_context(stream));
  }
  self->connection_->signal();
}

void PulseOutputStream::on_state(pa_stream* stream, void* user) {
  auto* self = static_cast<PulseOutputStream*>(user);
  self->connection_->signal();
  if (!self->ready_ || PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) || self->reported_) return;
  self->reported_ = true;
  const StreamError error = stream_error_of(stream);
  if (self->failure_.empty()) self->failure_ = error.text();
  if (self->on_error_) self->on_error_(error);
}

void PulseOutputStream::fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  ended_ = true;
  connection_->signal();
}

}  // namespace brindlow::os::pulse
