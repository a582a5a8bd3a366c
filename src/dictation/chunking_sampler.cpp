/*
 * Cuts a running recording into chunks and queues them for the worker. run_chunk_sampler sleeps a
 * tick, takes a view of the recording and passes it to look_at, which compares its length with the
 * samples already dispatched and cuts at a full interval or, in Parakeet sessions, also at a
 * pause. The dispatch state and the pending count live in the shared session: this code moves the
 * dispatch state forward, the worker lowers the count, and no chunk is cut until the count is back
 * at zero.
 */
#include "dictation/chunking_sampler.h"

#include <algorithm>
#include <cmath>

#include "common/log.h"
#include "audio/recording.h"
#include "observability/runtime_observability.h"
#include "observability/telemetry.h"

namespace brindlow::dictation::chunking {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::chunking::sampler");

using audio::RecordingView;

// A pause cut needs 1.5 s of new audio and looks at the last 600 ms.
constexpr std::uint64_t MIN_PAUSE_CUT_SAMPLES = 24'000;
constexpr std::uint64_t PAUSE_WINDOW_SAMPLES = 9'600;
// A mean square, not an RMS: 0.00001 is an RMS of about 0.0032.
constexpr double PAUSE_ENERGY = 0.00001;
// A short pause chunk this quiet is more likely breath than a word: wait.
constexpr std::uint64_t QUIET_DEFER_MAX_SAMPLES = 44'800;  // 2.8 s
constexpr double QUIET_DEFER_RMS = 0.0035;
constexpr float QUIET_DEFER_PEAK = 0.04f;
// Silence the recogniser would only turn into hallucinated words.
constexpr double SILENT_MEAN_SQUARE = 0.000000001;
constexpr std::uint64_t SILENT_SHORT_SAMPLES = 64'000;  // 4 s
constexpr double SILENT_SHORT_MEAN_SQUARE = 0.00000001;
constexpr std::uint64_t SILENT_TINY_SAMPLES = 35'200;  // 2.2 s
constexpr double SILENT_TINY_RMS = 0.0015;
constexpr float SILENT_TINY_PEAK = 0.01f;

constexpr long long STUCK_WARNING_AFTER_S = 300;
constexpr long long STUCK_WARNING_EVERY_S = 59;

float seconds_of(std::uint64_t samples) { return static_cast<float>(samples) / static_cast<float>(CHUNK_SAMPLE_RATE); }

// Shares ownership of the recorder, so the object outlives a sampler thread that still polls it.
class RecorderChunkSource final : public ChunkRecordingSource {
 public:
  explicit RecorderChunkSource(std::shared_ptr<audio::AudioRecordingManager> recorder)
      : recorder_(std::move(recorder)) {}
  bool is_recording() override { return recorder_->is_recording(); }
  Result<RecordingView> snapshot() override { return recorder_->snapshot_recording_view(); }

 private:
  std::shared_ptr<audio::AudioRecordingManager> recorder_;
};

}  // namespace

std::shared_ptr<ChunkRecordingSource> recorder_chunk_source(
    std::shared_ptr<audio::AudioRecordingManager> recorder) {
  return std::make_shared<RecorderChunkSource>(std::move(recorder));
}

// Clamps end to the view, so a range that runs past the recording averages only what exists. The
// sum is a double because the tiny squares of quiet audio would be lost when added to a large
// float total.
double view_mean_square(const RecordingView& view, std::size_t begin, std::size_t end) {
  end = std::min(end, view.size());
  if (begin >= end) return 0.0;
  double sum = 0.0;
  view.for_each_span(begin, end, [&](std::span<const float> piece) {
    for (float s : piece) sum += static_cast<double>(s) * static_cast<double>(s);
  });
  return sum / static_cast<double>(end - begin);
}

float view_peak(const RecordingView& view, std::size_t begin, std::size_t end) {
  float peak = 0.0f;
  view.for_each_span(begin, end, [&](std::span<const float> piece) {
    for (float s : piece) peak = std::max(peak, std::fabs(s));
  });
  return peak;
}

ChunkSampler::ChunkSampler(std::shared_ptr<ChunkSession> session, ChunkSender sender,
                           Clock::SteadyTime session_instant)
    : session_(std::move(session)), sender_(std::move(sender)), session_instant_(session_instant) {}

bool ChunkSampler::look_at(const RecordingView& snapshot) {
  ChunkSession& s = *session_;
  const ChunkDispatchState state = s.read_dispatch();
  const std::uint64_t total = snapshot.size();
  // Zero instead of a wrapped value when the view is shorter than what was already dispatched.
  const std::uint64_t fresh = total > state.dispatched_samples ? total - state.dispatched_samples : 0;
  const std::uint64_t interval = s.profile.interval_samples;
  const bool reached = fresh >= interval;

  bool pause = false;
  float energy = -1.0f;
  if (!reached) {
    // Other sessions cut at full intervals only. Returning here changes no state, so the same
    // audio is judged again on the next tick with more behind it.
    if (!s.is_parakeet_v3) return true;
    if (fresh < MIN_PAUSE_CUT_SAMPLES || total < PAUSE_WINDOW_SAMPLES) return true;
    const double window = view_mean_square(snapshot, total - PAUSE_WINDOW_SAMPLES, total);
    energy = static_cast<float>(window);
    pause = window < PAUSE_ENERGY;
    if (!pause) return true;
  }
  const char* flush_type = reached ? "interval" : "vad";

  // While the sampler runs, only its own sends raise this count, so a zero read here still holds
  // at the send below.
  const std::uint64_t pending = s.pending_chunks.load();
  if (pending != 0) {
    // One chunk at a time: a slow transcription makes the next chunk
    // longer instead of queueing chunks behind it.
    if (s.is_parakeet_v3) {
      observability::TelemetryChunkCandidate record;
      record.chunk_idx = state.next_chunk_idx;
      record.flush_type = flush_type;
      record.new_samples = fresh;
      record.total_samples = total;
      record.overlap_samples = s.profile.overlap_samples;
      record.cutoff_secs = seconds_of(s.profile.overlap_samples);
      record.pending_chunks = pending;
      record.accepted = false;
      record.decision_reason = "pending_background_limit";
      s.telemetry->log_chunk_candidate(s.session_id, record);
      s.update_counters([](ChunkSessionCounters& c) { ++c.chunk_candidates_rejected; });
    }
    return true;
  }

  // With 100,000 samples dispatched and an overlap of 24,000, start is 76,000; an interval of
  // 160,000 then ends the cut at 260,000, which lies inside the view because fresh has reached the
  // interval. The minimum keeps the first chunk from starting before sample 0 and gives it a
  // cutoff of 0.
  const std::uint64_t overlap = no_overlap_ ? 0 : std::min(s.profile.overlap_samples, state.dispatched_samples);
  const std::uint64_t start = state.dispatched_samples - overlap;
  // An interval cut takes exactly one interval and leaves the rest for a
  // later tick; a pause cut takes everything up to the pause.
  const std::uint64_t end = reached ? state.dispatched_samples + interval : total;
  const float cutoff_secs = seconds_of(overlap);
  // The levels are measured without the repeated head; otherwise speech that was already sent
  // could hide that the new part is quiet.
  const std::uint64_t new_begin = state.dispatched_samples;
  const std::uint64_t new_len = end - new_begin;
  const double new_mean_square = view_mean_square(snapshot, new_begin, end);
  const float new_rms = static_cast<float>(std::sqrt(new_mean_square));
  const float new_peak = view_peak(snapshot, new_begin, end);

  auto candidate = [&](bool accepted, std::string_view reason) {
    observability::TelemetryChunkCandidate record;
    record.chunk_idx = state.next_chunk_idx;
    record.flush_type = flush_type;
    record.new_samples = fresh;
    record.total_samples = total;
    record.overlap_samples = overlap;
    record.cutoff_secs = cutoff_secs;
    record.pending_chunks = pending;
    record.accepted = accepted;
    record.decision_reason = reason;
    s.telemetry->log_chunk_candidate(s.session_id, record);
  };

  // Nothing is dispatched, so this audio comes up again on the next tick. Once the new part is
  // longer than 2.8 s the rule no longer holds it back. Clearing no_overlap_ gives the next cut
  // its repeated head again.
  if (s.is_parakeet_v3 && pause && new_len > 0 && new_len <= QUIET_DEFER_MAX_SAMPLES &&
      new_rms < QUIET_DEFER_RMS && new_peak < QUIET_DEFER_PEAK) {
    candidate(false, "vad_short_deferred_low_signal");
    s.update_counters([](ChunkSessionCounters& c) { ++c.chunk_candidates_rejected; });
    no_overlap_ = false;
    return true;
  }

  if (s.is_parakeet_v3) {
    if (chunks_dispatched_ == 0) {
      observability::TelemetryFirstChunkDispatch first;
      first.chunk_idx = state.next_chunk_idx;
      const auto since = s.clock->now() - session_instant_;
      // A clock reading before the session instant is logged as 0 instead of wrapping to a huge
      // unsigned number.
      first.dispatch_after_record_start_ms = static_cast<std::uint64_t>(
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
      first.new_samples = fresh;
      first.total_samples = total;
      first.flush_type = flush_type;
      s.telemetry->log_first_chunk_dispatch(s.session_id, first);
    }
    candidate(true, reached ? "interval_reached" : "vad_pause_detected");
    s.update_counters([](ChunkSessionCounters& c) { ++c.chunk_candidates_sent; });
  }

  observability::TelemetryChunkSent sent;
  sent.chunk_idx = state.next_chunk_idx;
  sent.flush_type = flush_type;
  sent.new_samples = fresh;
  sent.total_samples = total;
  sent.energy = energy;
  sent.rms = new_len > 0 ? new_rms : 0.0f;
  sent.peak = new_len > 0 ? new_peak : 0.0f;
  sent.overlap_samples = overlap;
  sent.cutoff_secs = cutoff_secs;
  s.telemetry->log_chunk_sent(s.session_id, sent);

  if (s.is_parakeet_v3 && pause && new_len > 0) {
    // How quiet counts as silent depends on the length of the new part. At a mean square of
    // 0.000000005, a part of 3.5 s (56,000 samples) passes the second test and is consumed, while
    // one of 5 s (80,000 samples) is sent to the worker.
    const bool silent = new_mean_square < SILENT_MEAN_SQUARE ||
                        (new_len <= SILENT_SHORT_SAMPLES && new_mean_square < SILENT_SHORT_MEAN_SQUARE) ||
                        (new_len <= SILENT_TINY_SAMPLES && new_rms < SILENT_TINY_RMS && new_peak < SILENT_TINY_PEAK);
    if (silent) {
      // Consumed without a transcription: the chunk index is not used up.
      std::lock_guard lock(s.dispatch_mutex);
      // Moving the position on makes new audio count from after the silence, for later cuts and
      // for the final tail.
      s.dispatch.dispatched_samples = end;
      no_overlap_ = true;
      return true;
    }
  }

  ChunkMessage message;
  message.samples = snapshot.copy_range(start, end);
  message.chunk_idx = state.next_chunk_idx;
  message.cutoff_secs = cutoff_secs;
  message.is_final = false;
  // The worker may finish the chunk and lower the count before send returns, so raising it
  // afterwards could take it below zero.
  ++s.pending_chunks;
  if (!sender_.send(std::move(message))) {
    --s.pending_chunks;
    return false;
  }
  {
    // The position advances only after the queue has taken the chunk; audio of a refused chunk
    // still counts as not dispatched.
    std::lock_guard lock(s.dispatch_mutex);
    s.dispatch.dispatched_samples = end;
    ++s.dispatch.next_chunk_idx;
  }
  ++chunks_dispatched_;
  // A pause cut ends in silence, so the next chunk needs no repeated head;
  // an interval cut may split a word.
  no_overlap_ = pause;
  return true;
}

void run_chunk_sampler(ChunkSampler& sampler, ChunkRecordingSource& source, Clock& clock, std::uint64_t session_id,
                       StopSignal& wake) {
  const auto thread_start = clock.now();
  long long last_warning_s = 0;
  auto elapsed_s = [&] {
    return std::chrono::duration_cast<std::chrono::seconds>(clock.now() - thread_start).count();
  };
  for (;;) {
    // Woken only once the recording has stopped: nothing is left to look at.
    if (!clock.sleep_unless_stopped(SAMPLER_TICK, wake)) break;
    const long long elapsed = elapsed_s();
    // Warns first at 300 s, then at 360 and 420, because more than 59 whole seconds must have
    // passed since the last warning.
    if (elapsed >= STUCK_WARNING_AFTER_S && elapsed - last_warning_s > STUCK_WARNING_EVERY_S) {
      LOG.warn("[sampler] session_id={} still running after {}s ({} chunks dispatched) — possible stuck session "
               "(diagnostic)",
               session_id, elapsed, sampler.chunks_dispatched());
      last_warning_s = elapsed;
    }
    // Audio recorded since the last cut is not flushed here; finalize_chunks picks it up from the
    // dispatch state.
    if (!source.is_recording()) break;
    auto snapshot = source.snapshot();
    if (snapshot.is_err()) break;
    if (!sampler.look_at(*snapshot)) break;
  }
  LOG.info("[sampler] exiting — ran {}s, {} chunks dispatched", elapsed_s(), sampler.chunks_dispatched());
}

}  // namespace brindlow::dictation::chunking
