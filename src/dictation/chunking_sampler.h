#pragma once
// The chunk sampler of a chunked dictation: five times a second it looks at
// the recording so far, decides whether the audio since the last cut makes a
// chunk (a pause, or one interval of new audio), cuts it and hands it to the
// chunk worker. It never sends the final tail; the final assembly does.
//
// The look at the recording is a shared view of the recorder's blocks, not
// a copy, so a tick costs the same at one minute and at one hour; only the
// cut range of a chunk is copied.
//
// Thread-safety: one `ChunkSampler` per session, used by its own thread
// only. What it shares lives in the `ChunkSession`.

#include <chrono>
#include <cstdint>
#include <memory>

#include "dictation/chunking.h"
#include "audio/shared_recording.h"
#include "common/clock.h"
#include "common/result.h"

namespace brindlow::audio {
class AudioRecordingManager;
}

namespace brindlow::dictation::chunking {

inline constexpr std::chrono::milliseconds SAMPLER_TICK{200};

// Where the sampler finds the running recording.
class ChunkRecordingSource {
 public:
  virtual ~ChunkRecordingSource() = default;
  virtual bool is_recording() = 0;
  // Everything recorded so far. An error (no recorder, the recorder refused
  // or never answered) ends the sampler.
  virtual Result<audio::RecordingView> snapshot() = 0;
};

// The application's recorder.
std::shared_ptr<ChunkRecordingSource> recorder_chunk_source(
    std::shared_ptr<audio::AudioRecordingManager> recorder);

// The mean square of samples [begin, end) of `view`; 0 for an empty range.
double view_mean_square(const audio::RecordingView& view, std::size_t begin, std::size_t end);
// The largest absolute sample of [begin, end); 0 for an empty range.
float view_peak(const audio::RecordingView& view, std::size_t begin, std::size_t end);

class ChunkSampler {
 public:
  ChunkSampler(std::shared_ptr<ChunkSession> session, ChunkSender sender, Clock::SteadyTime session_instant);

  // One look at the recording: cuts and dispatches at most one chunk. False
  // when the worker is gone and the sampler must end.
  bool look_at(const audio::RecordingView& snapshot);

  std::uint64_t chunks_dispatched() const { return chunks_dispatched_; }

 private:
  std::shared_ptr<ChunkSession> session_;
  ChunkSender sender_;
  Clock::SteadyTime session_instant_;
  std::uint64_t chunks_dispatched_ = 0;
  // The previous cut ended in a pause, so the next one needs no repeated head.
  bool no_overlap_ = false;
};

// The sampler thread's loop: sleeps a tick, warns about a session that runs
// suspiciously long, and looks at the recording until recording stops, the
// source fails or the worker is gone. `wake` cuts the current sleep short
// and ends the loop.
void run_chunk_sampler(ChunkSampler& sampler, ChunkRecordingSource& source, Clock& clock, std::uint64_t session_id,
                       StopSignal& wake);

}  // namespace brindlow::dictation::chunking
