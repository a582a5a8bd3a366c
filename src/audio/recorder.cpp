#include "audio/recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <type_traits>
#include <utility>

#include "audio/resampler.h"
#include "audio/visualizer.h"
#include "common/debug_text.h"
#include "common/log.h"

namespace brindlow::audio {

namespace {

const logging::Logger LOG("brindlow_app_lib::audio_toolkit::audio::recorder");

using SampleQueue = Channel<std::vector<float>>;

// Closes the sample queue once the platform has destroyed the capture
// callback that fed it, so the worker sees the producer go away.
struct SampleSender {
  explicit SampleSender(std::shared_ptr<SampleQueue> q) : queue(std::move(q)) {}
  SampleSender(const SampleSender&) = delete;
  SampleSender& operator=(const SampleSender&) = delete;
  ~SampleSender() {
    queue->close();
    // Once per capture, not per block: the audio thread must not log at
    // the rate a broken device sends.
    if (non_finite > 0) LOG.warn("Replaced {} non-finite input samples by 0", non_finite);
  }
  std::shared_ptr<SampleQueue> queue;
  std::uint64_t non_finite = 0;  // touched by the audio thread only, until destruction
};

template <class T>
os::StreamDataCallback make_data_callback(std::shared_ptr<SampleSender> sender, std::size_t channels) {
  // Reused for every block: the audio thread allocates only the copy it sends.
  auto mono = std::make_shared<std::vector<float>>();
  return [sender = std::move(sender), channels, mono](const void* data, std::size_t sample_count) {
    mix_to_mono(std::span<const T>(static_cast<const T*>(data), sample_count), channels, *mono);
    // A float device can hand over NaN or infinity; one of them would make
    // every feature of the recording NaN and the recogniser's answer garbage.
    if constexpr (std::is_floating_point_v<T>) sender->non_finite += replace_non_finite(*mono);
    if (!sender->queue->send(std::vector<float>(*mono))) LOG.error("Failed to send samples");
  };
}

std::optional<os::StreamDataCallback> data_callback_for(os::SampleFormat format,
                                                        std::shared_ptr<SampleSender> sender,
                                                        std::size_t channels) {
  switch (format) {
    case os::SampleFormat::F32: return make_data_callback<float>(std::move(sender), channels);
    case os::SampleFormat::I16: return make_data_callback<std::int16_t>(std::move(sender), channels);
    case os::SampleFormat::I32: return make_data_callback<std::int32_t>(std::move(sender), channels);
    case os::SampleFormat::I8: return make_data_callback<std::int8_t>(std::move(sender), channels);
    case os::SampleFormat::U8: return make_data_callback<std::uint8_t>(std::move(sender), channels);
    default: return std::nullopt;
  }
}

void fire_vad_cb(const std::shared_ptr<VadHookSlot>& slot, bool is_noise, float rms) {
  if (!slot) return;
  std::lock_guard lock(slot->mutex);
  if (slot->callback) slot->callback(is_noise, rms);
}

// Everything the worker owns once its stream runs.
class Consumer {
 public:
  Consumer(const RecorderCollaborators& c, SampleQueue& samples, std::atomic<bool>& wake_pending,
           Channel<Cmd>& commands, FrameResampler resampler, std::uint32_t rate, Clock& clock,
           os::InputStream& stream)
      : c_(c),
        samples_(samples),
        wake_pending_(wake_pending),
        commands_(commands),
        resampler_(std::move(resampler)),
        visualiser_(rate),
        clock_(clock),
        stream_(stream),
        vad_(c.vad && c.vad->detector ? c.vad.get() : nullptr) {
    per_frame_ = [this](std::span<const float> frame) { on_frame(frame); };
    drain_frame_ = [this](std::span<const float> frame) {
      apply_gain_to_frame(frame, c_.gain, gained_);
      handle_frame(gained_, true);
    };
  }

  void run() {
    for (;;) {
      // Looked at before the wait (a command may have changed it) and after
      // it (the block that arrives may be the first someone watches).
      update_live();
      auto chunk = samples_.recv_timeout(live_ ? RECV_TIMEOUT : IDLE_RECV_TIMEOUT);
      update_live();
      if (chunk && chunk->empty()) {
        // A wake-up, not audio: at most one is queued, and it must not cost
        // a queued chunk its turn.
        wake_pending_.store(false, std::memory_order_release);
        chunk = samples_.try_recv();
      }
      if (chunk && !chunk->empty()) take(*chunk);
      if (!chunk && samples_.is_closed() && !disconnect_reported_) {
        LOG.error("Audio sample stream disconnected");
        disconnect_reported_ = true;
      }
      while (auto cmd = commands_.try_recv()) {
        if (!carry_out(std::move(*cmd))) return;
      }
      if (disconnect_reported_ && !recording_) clock_.sleep_for(DISCONNECTED_IDLE_SLEEP);
    }
  }

 private:
  void take(const std::vector<float>& chunk) {
    if (live_) {
      if (auto levels = visualiser_.feed(chunk)) {
        if (c_.level_cb) c_.level_cb(*levels);
      }
    }
    if (!(c_.paused && c_.paused->load(std::memory_order_relaxed))) {
      resampler_.push(chunk, per_frame_);
      cap_recording();
    }
    disconnect_reported_ = false;
  }

  // Hands every queued chunk to `use`; a queued wake-up is only consumed.
  template <class Use>
  void take_queued(Use use) {
    while (auto chunk = samples_.try_recv()) {
      if (chunk->empty())
        wake_pending_.store(false, std::memory_order_release);
      else
        use(*chunk);
    }
  }

  // An idle stream costs a wake-up per large block and no level meter.
  void update_live() {
    const bool live = !c_.levels_watched || recording_ || c_.levels_watched->load(std::memory_order_relaxed);
    if (live == live_) return;
    live_ = live;
    // A meter that comes back starts from the samples it is then given.
    if (live_) visualiser_.reset();
    stream_.set_live(live_);
  }

  void on_frame(std::span<const float> frame) {
    if (c_.frame_cb) {
      std::lock_guard lock(c_.frame_cb->mutex);
      if (c_.frame_cb->callback) c_.frame_cb->callback(frame);
    }
    apply_gain_to_frame(frame, c_.gain, gained_);
    if (recording_) {
      handle_frame(gained_);
    } else {
      prebuffer_.push_back(gained_);
      while (prebuffer_.size() > PREBUFFER_FRAMES) prebuffer_.pop_front();
    }
  }

  // `at_stop`: the last frames, which the stop's answer waits for. While
  // the detector keeps everything as speech anyway (the hangover after the
  // last word, where a person usually stops), they are kept without a run of
  // its model; its state after them serves nothing, as the next recording
  // starts afresh.
  void handle_frame(std::span<const float> frame, bool at_stop = false) {
    const float rms = frame_rms(frame);
    if (!vad_) {
      recorded_.append(frame);
      if (shared_) shared_->append(frame);
      return;
    }
    std::lock_guard lock(vad_->mutex);
    if (at_stop && vad_->detector->in_speech()) {
      recorded_.append(frame);
      if (shared_) shared_->append(frame);
      fire_vad_cb(c_.vad_cb, false, rms);
      fire_vad_cb(c_.speaking_rate_cb, false, rms);
      return;
    }
    auto result = vad_->detector->push_frame(frame);
    if (result.is_err()) {
      LOG.error("VAD failed while processing frame: {}", result.error());
      if (c_.error_cb) c_.error_cb(RecorderErrorKind::VadFailed, result.error());
      return;
    }
    const bool speech = result->is_speech();
    if (speech) {
      recorded_.append(result->samples);
      if (shared_) shared_->append(result->samples);
    }
    fire_vad_cb(c_.vad_cb, !speech, rms);
    fire_vad_cb(c_.speaking_rate_cb, !speech, rms);
  }

  void cap_recording() {
    recorded_.trim_to_limit();
    if (shared_) shared_->trim_to_limit(MAX_RECORDED_SAMPLES);
  }

  // False on Shutdown.
  bool carry_out(Cmd cmd) {
    switch (cmd.tag) {
      // A start or stop changes the stream's pace before the next command
      // is answered, so whoever waited on one finds the stream as it left it.
      case Cmd::Tag::Start:
        start();
        update_live();
        return true;
      case Cmd::Tag::Stop: {
        const auto began = std::chrono::steady_clock::now();
        recording_ = false;
        update_live();
        const auto paced = std::chrono::steady_clock::now();
        std::size_t chunks = 0;
        take_queued([this, &chunks](const std::vector<float>& chunk) {
          ++chunks;
          resampler_.push(chunk, drain_frame_);
        });
        resampler_.finish(drain_frame_);
        std::vector<float> out = recorded_.take();
        shared_.reset();
        const auto took = std::chrono::steady_clock::now() - began;
        cmd.reply.send(std::move(out));
        LOG.debug("[recording] Cmd::Stop drained {} queued blocks in {} ({} of it the stream's pace)", chunks,
                  debug_duration(took), debug_duration(paced - began));
        return true;
      }
      case Cmd::Tag::Snapshot:
        // Samples and commands come by two queues: what arrived before the
        // ask belongs in the answer.
        update_live();
        take_queued([this](const std::vector<float>& chunk) { take(chunk); });
        cmd.reply.send(recorded_.copy());
        return true;
      case Cmd::Tag::View:
        if (!shared_) {
          // Only a recording someone watches pays for the second store.
          shared_ = std::make_shared<SharedRecording>();
          const std::vector<float> so_far = recorded_.copy();
          shared_->append(so_far);
        }
        cmd.view_reply.send(shared_->view());
        return true;
      case Cmd::Tag::Shutdown: return false;
    }
    return true;
  }

  void start() {
    recorded_.clear();
    shared_.reset();
    recording_ = true;
    visualiser_.reset();
    if (vad_) {
      std::lock_guard lock(vad_->mutex);
      vad_->detector->reset();
    }
    if (prebuffer_.empty()) return;
    std::size_t total = 0;
    for (const auto& frame : prebuffer_) total += frame.size();
    const long approx_ms = std::lround(static_cast<float>(total) / 16000.0f * 1000.0f);
    LOG.info("[recording] Cmd::Start replaying prebuffer: frames={} samples={} approx_ms={}", prebuffer_.size(),
             total, approx_ms);
    for (const auto& frame : prebuffer_) handle_frame(frame);
    // Replayed audio belongs to this recording only: a quick restart must not
    // glue it in front of the next one as well.
    prebuffer_.clear();
  }

  const RecorderCollaborators& c_;
  SampleQueue& samples_;
  std::atomic<bool>& wake_pending_;
  Channel<Cmd>& commands_;
  FrameResampler resampler_;
  AudioVisualiser visualiser_;
  Clock& clock_;
  os::InputStream& stream_;
  SharedVad* vad_;
  FrameResampler::FrameAction per_frame_;
  FrameResampler::FrameAction drain_frame_;
  RecordingBuffer recorded_{MAX_RECORDED_SAMPLES, RECORDING_HEADROOM_SAMPLES};
  // The same samples as recorded_, kept from the first view on.
  std::shared_ptr<SharedRecording> shared_;
  std::deque<std::vector<float>> prebuffer_;
  std::vector<float> gained_;
  bool recording_ = false;
  bool disconnect_reported_ = false;
  bool live_ = true;  // the stream is opened live
};

struct WorkerArgs {
  std::shared_ptr<os::AudioHost> host;
  os::DeviceHandle device;
  std::shared_ptr<const RecorderCollaborators> collaborators;
  std::shared_ptr<SampleQueue> samples;
  std::shared_ptr<std::atomic<bool>> wake_pending;
  std::shared_ptr<Channel<Cmd>> commands;
};

void run_worker_body(WorkerArgs& args, OneshotSender<Result<void>>& startup,
                     std::unique_ptr<os::InputStream>& stream) {
  const RecorderCollaborators& c = *args.collaborators;
  auto report = [&](std::string text) { startup.send(Result<void>(err(std::move(text)))); };

  auto ranges = args.host->supported_input_configs(args.device);
  if (ranges.is_err()) return report("failed to fetch preferred config: " + ranges.error());
  os::StreamConfig config;
  if (auto chosen = choose_16k_config(*ranges)) {
    config = *chosen;
  } else {
    auto fallback = args.host->default_input_config(args.device);
    if (fallback.is_err()) return report("failed to fetch preferred config: " + fallback.error());
    config = *fallback;
  }

  auto name = args.host->device_name(args.device);
  LOG.info("Using device: {}\nSample rate: {}\nChannels: {}\nFormat: {}",
           name.is_ok() ? debug_quoted(*name) : name.error(), config.sample_rate, config.channels,
           os::sample_format_name(config.format));

  auto sender = std::make_shared<SampleSender>(args.samples);
  auto on_data = data_callback_for(config.format, std::move(sender), config.channels);
  if (!on_data) return report("unsupported sample format: " + std::string(os::sample_format_name(config.format)));
  auto on_error = [collaborators = args.collaborators](const os::StreamError& error) {
    const std::string text = error.text();
    LOG.error("Stream error: {}", text);
    if (collaborators->error_cb) collaborators->error_cb(RecorderErrorKind::StreamLost, text);
  };
  auto built = args.host->build_input_stream(args.device, config, std::move(*on_data), std::move(on_error));
  if (built.is_err()) return report("failed to build input stream: " + built.error());
  stream = std::move(*built);
  if (auto started = stream->start(); started.is_err()) return report("failed to start stream: " + started.error());

  // Made before success is reported, so a rate the converter refuses fails
  // the opening instead of leaving an open recorder whose worker is gone.
  auto resampler = FrameResampler::create(config.sample_rate);
  if (resampler.is_err()) return report(resampler.error());

  startup.send(ok());
  std::shared_ptr<Clock> clock = c.clock ? c.clock : Clock::real();
  Consumer consumer(c, *args.samples, *args.wake_pending, *args.commands, std::move(*resampler), config.sample_rate,
                    *clock, *stream);
  consumer.run();
}

void run_worker(WorkerArgs args, OneshotSender<Result<void>> startup) {
  std::unique_ptr<os::InputStream> stream;
  try {
    run_worker_body(args, startup, stream);
  } catch (const std::exception& e) {
    LOG.error("audio worker ended abnormally: {}", e.what());
  } catch (...) {
    LOG.error("audio worker ended abnormally");
  }
  // Ending the capture first destroys its callback, which closes the
  // sample queue; then refuse new commands and drop queued ones, which
  // closes their replies so no owner waits for an answer that never comes.
  stream.reset();
  args.samples->close();
  args.commands->close();
  while (args.commands->try_recv()) {
  }
}

}  // namespace

int format_rank(os::SampleFormat format) {
  switch (format) {
    case os::SampleFormat::F32: return 4;
    case os::SampleFormat::I16: return 3;
    case os::SampleFormat::I32: return 2;
    default: return 1;
  }
}

std::optional<os::StreamConfig> choose_16k_config(std::span<const os::StreamConfigRange> ranges) {
  const os::StreamConfigRange* best = nullptr;
  for (const auto& range : ranges) {
    if (range.min_rate > TARGET_SAMPLE_RATE || range.max_rate < TARGET_SAMPLE_RATE) continue;
    if (!best || format_rank(range.format) > format_rank(best->format)) best = &range;
  }
  if (!best) return std::nullopt;
  return os::StreamConfig{best->channels, TARGET_SAMPLE_RATE, best->format};
}

RecordingBuffer::RecordingBuffer(std::size_t limit, std::size_t headroom) : limit_(limit), headroom_(headroom) {}

void RecordingBuffer::reallocate(std::size_t capacity) {
  std::vector<float> next(capacity);
  const std::size_t first = std::min(size_, ring_.size() - head_);
  std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(head_), first, next.begin());
  std::copy_n(ring_.begin(), size_ - first, next.begin() + static_cast<std::ptrdiff_t>(first));
  ring_.swap(next);
  head_ = 0;
}

void RecordingBuffer::append(std::span<const float> samples) {
  if (samples.empty()) return;
  const std::size_t needed = size_ + samples.size();
  if (needed > ring_.size()) {
    // Doubling keeps a growing recording's copies few. It stops at the limit
    // plus headroom, so a recording that reaches the limit never grows
    // again; only a block larger than the headroom (or a stop's drain) goes
    // past it, and the next trim gives the storage back.
    const std::size_t steady = limit_ + headroom_;
    const std::size_t doubled = 2 * ring_.size();
    reallocate(needed <= steady ? std::max(needed, std::min(doubled, steady)) : std::max(needed, doubled));
  }
  const std::size_t capacity = ring_.size();
  const std::size_t tail = (head_ + size_) % capacity;
  const std::size_t first = std::min(samples.size(), capacity - tail);
  std::copy_n(samples.begin(), first, ring_.begin() + static_cast<std::ptrdiff_t>(tail));
  std::copy(samples.begin() + static_cast<std::ptrdiff_t>(first), samples.end(), ring_.begin());
  size_ = needed;
}

void RecordingBuffer::trim_to_limit() {
  if (size_ > limit_) {
    head_ = (head_ + (size_ - limit_)) % ring_.size();
    size_ = limit_;
  }
  if (ring_.size() > limit_ + headroom_) reallocate(limit_ + headroom_);
}

std::vector<float> RecordingBuffer::copy() const {
  std::vector<float> out;
  out.reserve(size_);
  const std::size_t first = std::min(size_, ring_.size() - head_);
  const auto oldest = ring_.begin() + static_cast<std::ptrdiff_t>(head_);
  out.insert(out.end(), oldest, oldest + static_cast<std::ptrdiff_t>(first));
  out.insert(out.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(size_ - first));
  return out;
}

std::vector<float> RecordingBuffer::take() {
  // Rotating brings the oldest sample to the front; when the samples wrap,
  // the newer part lies at the start of the storage and follows it, with the
  // unused room behind both.
  if (head_ != 0) std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(head_), ring_.end());
  ring_.resize(size_);
  std::vector<float> out = std::move(ring_);
  ring_ = std::vector<float>();
  head_ = size_ = 0;
  return out;
}

std::size_t replace_non_finite(std::span<float> samples) {
  std::size_t replaced = 0;
  for (float& s : samples) {
    if (!std::isfinite(s)) {
      s = 0.0f;
      ++replaced;
    }
  }
  return replaced;
}

void apply_gain_to_frame(std::span<const float> frame, float gain, std::vector<float>& out) {
  out.assign(frame.begin(), frame.end());
  if (gain == 1.0f) return;
  for (float& s : out) s = std::clamp(s * gain, -1.0f, 1.0f);
}

float frame_rms(std::span<const float> frame) {
  if (frame.empty()) return 0.0f;
  float sum = 0.0f;
  for (float s : frame) sum += s * s;
  return std::sqrt(sum / static_cast<float>(frame.size()));
}

AudioRecorder::AudioRecorder(std::shared_ptr<os::AudioHost> host, RecorderCollaborators collaborators)
    : host_(std::move(host)), collaborators_(std::make_shared<const RecorderCollaborators>(std::move(collaborators))) {}

AudioRecorder::~AudioRecorder() { close(); }

Result<void> AudioRecorder::open(std::optional<os::DeviceHandle> device) {
  if (worker_.joinable()) return ok();
  auto samples = std::make_shared<SampleQueue>();
  auto commands = std::make_shared<Channel<Cmd>>();
  auto wake_pending = std::make_shared<std::atomic<bool>>(false);
  auto [startup_tx, startup_rx] = oneshot<Result<void>>();
  if (!device) device = host_->default_input_device();
  if (!device) return err("No input device found");

  std::thread worker(run_worker, WorkerArgs{host_, *device, collaborators_, samples, wake_pending, commands}, std::move(startup_tx));
  auto result = startup_rx.recv();
  if (!result) {
    worker.join();
    return err(std::string("audio worker failed before initialization completed: ") + RECV_ERROR_TEXT);
  }
  if (result->is_err()) {
    worker.join();
    return std::move(*result).take_error();
  }
  device_ = device;
  cmd_tx_ = std::move(commands);
  samples_ = std::move(samples);
  wake_pending_ = std::move(wake_pending);
  worker_ = std::move(worker);
  return ok();
}

bool AudioRecorder::send(Cmd cmd) {
  if (!cmd_tx_->send(std::move(cmd))) return false;
  if (!wake_pending_->exchange(true, std::memory_order_acq_rel)) samples_->send({});
  return true;
}

Result<void> AudioRecorder::start() {
  if (!cmd_tx_) return ok();
  if (!send(Cmd{Cmd::Tag::Start})) return err(SEND_ERROR_TEXT);
  return ok();
}

Result<std::vector<float>> AudioRecorder::request(Cmd::Tag tag) {
  if (!cmd_tx_) return err(SEND_ERROR_TEXT);
  auto [reply_tx, reply_rx] = oneshot<std::vector<float>>();
  if (!send(Cmd{tag, std::move(reply_tx)})) return err(SEND_ERROR_TEXT);
  auto samples = reply_rx.recv();
  if (!samples) return err(RECV_ERROR_TEXT);
  return std::move(*samples);
}

Result<std::vector<float>> AudioRecorder::stop() { return request(Cmd::Tag::Stop); }

Result<std::vector<float>> AudioRecorder::snapshot() { return request(Cmd::Tag::Snapshot); }

Result<RecordingView> AudioRecorder::view() {
  if (!cmd_tx_) return err(SEND_ERROR_TEXT);
  auto [reply_tx, reply_rx] = oneshot<RecordingView>();
  Cmd cmd{Cmd::Tag::View};
  cmd.view_reply = std::move(reply_tx);
  if (!send(std::move(cmd))) return err(SEND_ERROR_TEXT);
  auto view = reply_rx.recv();
  if (!view) return err(RECV_ERROR_TEXT);
  return std::move(*view);
}

void AudioRecorder::close() {
  if (cmd_tx_) {
    send(Cmd{Cmd::Tag::Shutdown});
    cmd_tx_.reset();
  }
  if (worker_.joinable()) worker_.join();
  samples_.reset();
  wake_pending_.reset();
  device_.reset();
}

}  // namespace brindlow::audio
