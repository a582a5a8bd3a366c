#pragma once
// What the files of the recording manager share, and nothing else includes:
// the cells its recorder's callbacks and its watcher thread hold. The
// manager is in four files: recording.cpp (construction, recordings, modes
// and state), recording_stream.cpp (the stream, its device choice and its
// voice detector), recording_device_watch.cpp (the watcher that reopens a
// lost stream and follows the chosen device) and recording_level.cpp (the
// level test, the loudness and the speaking rate learnt from it).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "audio/recording.h"

namespace brindlow::audio {

// The cells the recorder's callbacks hold; kept apart from the recorder so
// that the callbacks never keep the recorder itself alive.
struct AudioRecordingManager::Shared {
  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  // Who wants level vectors now; with neither, the level callback sends none.
  std::atomic<bool> recording_levels{false};
  std::atomic<bool> level_test{false};
  mutable std::mutex last_audio_error_mutex;
  std::optional<std::string> last_audio_error;
  mutable std::mutex device_resolution_mutex;
  std::optional<std::string> device_resolution;
  std::shared_ptr<FrameSlot> frame_cb = std::make_shared<FrameSlot>();
  std::shared_ptr<VadHookSlot> vad_cb = std::make_shared<VadHookSlot>();
  std::shared_ptr<VadHookSlot> speaking_rate_cb = std::make_shared<VadHookSlot>();
  mutable std::mutex pauses_mutex;
  std::deque<std::uint64_t> speaking_rate_pauses;
  std::atomic<std::uint64_t> adaptive_silence_threshold_ms{0};
  std::atomic<std::uint64_t> silence_started_at_ms{0};
  std::atomic<std::uint32_t> input_energy_ema{0};   // float bits
  std::atomic<std::uint32_t> input_peak_energy{0};  // float bits

  // Set from the platform's thread when the open stream's device goes away;
  // cleared when that stream is closed.
  std::atomic<bool> stream_lost{false};
  // A lost stream that should come back: set with stream_lost, cleared by a
  // successful opening or a deliberate close.
  std::atomic<bool> reopen_wanted{false};
  // The input devices changed while a recording held the stream: once it
  // stops, the watcher looks again whether the stream is on the device it
  // should be on.
  std::atomic<bool> follow_pending{false};
  // What the watcher thread has to look at.
  std::mutex events_mutex;
  std::condition_variable events_cv;
  bool lost_event = false;
  bool devices_event = false;
  bool recheck_event = false;  // a recording that held the stream back ended
  bool stopping = false;

  void post_event(bool lost, bool devices, bool recheck = false) {
    {
      std::lock_guard lock(events_mutex);
      lost_event = lost_event || lost;
      devices_event = devices_event || devices;
      recheck_event = recheck_event || recheck;
    }
    events_cv.notify_one();
  }

  void set_last_error(std::optional<std::string> text) {
    std::lock_guard lock(last_audio_error_mutex);
    last_audio_error = std::move(text);
  }

  void reset_loudness();

  // Runs on the worker for every recorded frame.
  void track_speaking_rate(float rms, const Clock& clock);
};

}  // namespace brindlow::audio
