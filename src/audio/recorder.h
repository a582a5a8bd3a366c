#pragma once
// AudioRecorder: one microphone capture stream and the worker thread that
// turns its samples into 16 kHz mono frames of 480 samples.
//
// While idle the worker keeps the newest 17 frames (510 ms) so a recording
// starts with what was said just before the shortcut; while recording every
// frame passes through the voice-activity detector and only what it keeps
// is recorded (at most the newest 300 s). The owner drives the worker with
// commands: start, stop (answers the samples), snapshot (answers a copy of
// everything delivered before it was asked), shutdown.
//
// Threads: the owner calls open/start/stop/snapshot/close one at a time
// (they are not safe to call concurrently on one recorder). The worker owns
// the stream, the resampler, the meter and the recording. The platform's
// audio thread only converts and queues samples. level_cb, frame_cb, both
// detector hooks and error_cb(VadFailed) run on the worker; error_cb
// (StreamLost) runs on the platform thread that noticed the failure. A
// callback must never call stop/snapshot/close or take the detector lock.
//
// Ownership: destroying an open recorder closes it (the worker and the
// stream end before the destructor returns).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/shared_recording.h"
#include "audio/vad/detector.h"
#include "common/channel.h"
#include "common/clock.h"
#include "common/result.h"
#include "os/audio_host.h"

namespace brindlow::audio {

inline constexpr std::uint32_t TARGET_SAMPLE_RATE = 16000;
inline constexpr std::size_t FRAME_SAMPLES = 480;
inline constexpr std::size_t PREBUFFER_FRAMES = 17;
inline constexpr std::size_t MAX_RECORDED_SAMPLES = 4'800'000;
inline constexpr std::chrono::milliseconds RECV_TIMEOUT{25};
// The worker's wait while the stream is idle (see levels_watched): the
// stream then sends a block about every 200 ms, and nothing else needs a
// sooner look.
inline constexpr std::chrono::milliseconds IDLE_RECV_TIMEOUT{250};
inline constexpr std::chrono::milliseconds DISCONNECTED_IDLE_SLEEP{10};

// Spare storage beyond MAX_RECORDED_SAMPLES, so that a capture block's
// frames fit before the trim that follows the block (1 s, far more than a
// block holds).
inline constexpr std::size_t RECORDING_HEADROOM_SAMPLES = 16'000;

// The recording: the newest samples of a long dictation kept in a ring, so
// dropping the oldest past the limit costs nothing per block and the storage
// never moves while a recording runs past the limit.
//
// append keeps everything (storage grows when needed); trim_to_limit then
// drops the oldest so at most `limit` remain and gives back storage beyond
// limit + headroom. Readers see the samples oldest first.
// Thread-safety: none; the recorder's worker alone uses it.
class RecordingBuffer {
 public:
  RecordingBuffer(std::size_t limit, std::size_t headroom);

  void append(std::span<const float> samples);
  void trim_to_limit();
  // Empties the recording; the storage stays for the next one.
  void clear() { head_ = size_ = 0; }

  // A copy, oldest first.
  std::vector<float> copy() const;
  // The samples, oldest first, handed over without a copy when they do not
  // wrap around; the buffer is left empty without storage.
  std::vector<float> take();

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return ring_.size(); }
  const float* storage() const { return ring_.data(); }

 private:
  void reallocate(std::size_t capacity);

  std::size_t limit_;
  std::size_t headroom_;
  std::vector<float> ring_;  // its size is the ring's capacity
  std::size_t head_ = 0;     // index of the oldest sample
  std::size_t size_ = 0;
};

// The texts of a queue whose other end has gone.
inline constexpr const char* SEND_ERROR_TEXT = "sending on a closed channel";
inline constexpr const char* RECV_ERROR_TEXT = "receiving on a closed channel";

enum class RecorderErrorKind { StreamLost = 0, VadFailed = 1 };

using LevelCallback = std::function<void(const std::vector<float>& levels)>;
using RecorderErrorCallback = std::function<void(RecorderErrorKind kind, const std::string& message)>;
using FrameCallback = std::function<void(std::span<const float> frame)>;
using VadHook = std::function<void(bool is_noise, float rms)>;

// A callback the owner may fill, replace or clear at any time; the worker
// calls it under the slot's lock.
template <class F>
struct CallbackSlot {
  std::mutex mutex;
  F callback;  // empty: nothing to call

  void set(F f) {
    std::lock_guard lock(mutex);
    callback = std::move(f);
  }
};
using FrameSlot = CallbackSlot<FrameCallback>;
using VadHookSlot = CallbackSlot<VadHook>;

// The detector shared between the recorder's worker and its owner.
struct SharedVad {
  std::mutex mutex;
  std::unique_ptr<vad::VoiceActivityDetector> detector;
};

// Everything optional: without a detector every frame is recorded.
struct RecorderCollaborators {
  std::shared_ptr<SharedVad> vad;
  LevelCallback level_cb;
  RecorderErrorCallback error_cb;
  std::shared_ptr<std::atomic<bool>> paused;
  std::shared_ptr<FrameSlot> frame_cb;
  std::shared_ptr<VadHookSlot> vad_cb;
  std::shared_ptr<VadHookSlot> speaking_rate_cb;
  float gain = 1.0f;  // applied to every frame; 1.0 exactly leaves it untouched
  // When given, the stream is live (small blocks, levels measured) only
  // while a recording runs or this is true; otherwise it is idle: large
  // blocks, no levels, only the pre-roll kept. Without it the stream is
  // always live.
  std::shared_ptr<std::atomic<bool>> levels_watched;
  std::shared_ptr<Clock> clock;  // the worker's idle sleeps; the real clock when empty
};

// A command to the worker. Stop and Snapshot carry the reply's sender;
// dropping a command unanswered closes its reply.
struct Cmd {
  enum class Tag { Start = 0, Stop = 1, Snapshot = 2, Shutdown = 3, View = 4 };
  Tag tag = Tag::Start;
  OneshotSender<std::vector<float>> reply{nullptr};  // empty for Start and Shutdown
  OneshotSender<RecordingView> view_reply{nullptr};  // View only
};

class AudioRecorder {
 public:
  AudioRecorder(std::shared_ptr<os::AudioHost> host, RecorderCollaborators collaborators);
  ~AudioRecorder();
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  // Starts the worker on `device`, or on the system default input when
  // none is given, and waits until its stream runs or it failed. Opening an
  // open recorder succeeds and changes nothing. Errors: "No input device
  // found"; "failed to fetch preferred config: ", "unsupported sample
  // format: ", "failed to build input stream: ", "failed to start stream: "
  // each + the reason; "audio worker failed before initialization
  // completed: " + the queue's text.
  Result<void> open(std::optional<os::DeviceHandle> device = std::nullopt);

  // Begins a recording afresh without waiting. Closed: does nothing and
  // succeeds. Error: SEND_ERROR_TEXT when the worker has ended.
  Result<void> start();

  // Ends the recording and answers its 16 kHz mono samples; blocks until
  // the worker answers. Errors: SEND_ERROR_TEXT when closed or the worker
  // has ended, RECV_ERROR_TEXT when it ended before answering.
  Result<std::vector<float>> stop();

  // A copy of the samples recorded so far; the recording goes on. Errors as
  // for stop().
  Result<std::vector<float>> snapshot();

  // The samples recorded so far as a shared view instead of a copy; the
  // recording goes on. The first view of a recording copies it once, later
  // ones cost a pointer per 2 s block. Errors as for stop().
  Result<RecordingView> view();

  // Ends the worker and waits for it; the recorder can be opened again.
  void close();

  bool is_open() const { return cmd_tx_ != nullptr; }

  // Captured blocks (and at most one wake-up) the worker has not taken yet;
  // 0 while closed. For tests and diagnostics: a block no longer counted
  // here is handled before the worker answers the next command.
  std::size_t queued_blocks() const { return samples_ ? samples_->size() : 0; }
  std::optional<os::DeviceHandle> device() const { return device_; }

 private:
  Result<std::vector<float>> request(Cmd::Tag tag);
  bool send(Cmd cmd);

  std::shared_ptr<os::AudioHost> host_;
  std::shared_ptr<const RecorderCollaborators> collaborators_;
  std::shared_ptr<Channel<Cmd>> cmd_tx_;  // present while open
  // The sample queue: an empty vector sent after a command wakes the
  // worker at once instead of after its receive time-out; at most one such
  // wake-up is queued at a time.
  std::shared_ptr<Channel<std::vector<float>>> samples_;
  std::shared_ptr<std::atomic<bool>> wake_pending_;  // a wake-up is queued
  std::optional<os::DeviceHandle> device_;
  std::thread worker_;
};

// The capture configuration for a device: among the ranges that contain
// 16 kHz, the first one unless a later one has a strictly better format
// (F32 > I16 > I32 > the rest), at exactly 16 kHz; nothing when no range
// contains 16 kHz (the caller then takes the device's default).
std::optional<os::StreamConfig> choose_16k_config(std::span<const os::StreamConfigRange> ranges);
int format_rank(os::SampleFormat format);

// Sample conversions to float: I16 / 32768, I32 / 2^31, I8 / 128,
// U8 (v - 128) / 128.
inline float sample_to_f32(float v) { return v; }
inline float sample_to_f32(std::int16_t v) { return static_cast<float>(v) / 32768.0f; }
inline float sample_to_f32(std::int32_t v) { return static_cast<float>(v) / 2147483648.0f; }
inline float sample_to_f32(std::int8_t v) { return static_cast<float>(v) / 128.0f; }
inline float sample_to_f32(std::uint8_t v) { return (static_cast<float>(v) - 128.0f) / 128.0f; }

// Converts an interleaved block to mono into `out` (cleared first): one
// channel is copied, more are averaged frame by frame (summed in channel
// order, divided by the count); a trailing incomplete frame is ignored.
template <class T>
void mix_to_mono(std::span<const T> block, std::size_t channels, std::vector<float>& out) {
  out.clear();
  if (channels <= 1) {
    for (T v : block) out.push_back(sample_to_f32(v));
    return;
  }
  const std::size_t frames = block.size() / channels;
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) sum += sample_to_f32(block[f * channels + c]);
    out.push_back(sum / static_cast<float>(channels));
  }
}

// Sets every NaN or infinite sample to 0 and returns how many there were.
// Applied to what a float device delivers and to imported float files.
std::size_t replace_non_finite(std::span<float> samples);

// gain 1.0 exactly: a plain copy; otherwise sample x gain clamped to [-1, 1].
void apply_gain_to_frame(std::span<const float> frame, float gain, std::vector<float>& out);

// Root mean square summed in order in floats; 0 for an empty frame.
float frame_rms(std::span<const float> frame);

}  // namespace brindlow::audio
