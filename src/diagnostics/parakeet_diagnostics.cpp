/*
 * Keeps a record of each chunked dictation from start to stop and turns its counts into a likely
 * issue and a risk score. start_session files a record under its session id among the open ones;
 * finish_session takes it out, fills in counts and derived values and queues a copy with the
 * finished ones; snapshot copies both for a reader. The two rating functions are pure and see just
 * the record passed in, so its duration and ratio have to be set before they run. One mutex guards
 * the map and the queue, and the clock is read before it is taken.
 */
#include "diagnostics/parakeet_diagnostics.h"

#include <algorithm>
#include <chrono>

namespace brindlow::diagnostics {

namespace {

constexpr char REDACTED[] = "[redacted]";

float f32(std::uint64_t count) { return static_cast<float>(count); }

}  // namespace

observability::ParakeetFailureMode estimate_parakeet_issue(const observability::ParakeetSessionDiagnostics& d) {
  const observability::ChunkSessionCounters& c = d.counters;
  // The order is the point: an empty chunk whose text the filters dropped
  // is more telling than any count after it, and missing timestamps that a
  // retry or recovery produced say more than the missing timestamps alone.
  if (c.filtered_chunks > 0 && c.empty_chunks > 0) return observability::ParakeetFailureMode::FinalChunkHallucination;
  // Two chunks without timestamps and one retry stop here; the same two with no retry and no
  // recovery fall to the next rule. Retries alone, with timestamps present, name no issue.
  if (c.chunks_without_word_timestamps > 0 && (c.retry_chunks > 0 || c.finalization_recoveries > 0)) {
    return observability::ParakeetFailureMode::RetryRecoveredChunk;
  }
  if (c.chunks_without_word_timestamps > 0) return observability::ParakeetFailureMode::MissingWordTimestamps;
  if (c.finalization_recoveries > 0) return observability::ParakeetFailureMode::RetryRecoveredChunk;
  // This limit and the next are exclusive: 11 trimmed words pass and 12 are reported, 2 rejected
  // candidates pass and 3 are reported.
  if (c.trimmed_words_total > 11) return observability::ParakeetFailureMode::OvertrimOverlap;
  if (c.chunk_candidates_rejected > 2) return observability::ParakeetFailureMode::UnderchunkingLongUtterance;
  // The ratio is words per second, whatever its name suggests. 10 seconds with 9 words give 0.9
  // and are reported; the same ratio over 5 seconds is not.
  if (d.duration_secs >= 8.0f && d.audio_to_word_ratio < 1.2f) return observability::ParakeetFailureMode::LowAudioDensity;
  // Reached only when no chunk was filtered, since the first rule takes empty and filtered chunks
  // together.
  if (c.empty_chunks > 0) return observability::ParakeetFailureMode::BoundaryWordLoss;
  return observability::ParakeetFailureMode::Healthy;
}

float parakeet_quality_risk_score(const observability::ParakeetSessionDiagnostics& d) {
  const observability::ChunkSessionCounters& c = d.counters;
  // Example: 1 empty chunk, 2 retries and 15 trimmed words give 0.18 + 0.16 + 0.25 = 0.59, the
  // last term capped from 0.5; one recovery lowers that to 0.56.
  float score = 0.18f * f32(c.empty_chunks) + 0.08f * f32(c.retry_chunks) + 0.10f * f32(c.filtered_chunks) +
                0.07f * f32(c.chunks_without_word_timestamps) + std::min(f32(c.trimmed_words_total) / 30.0f, 0.25f) +
                std::min(f32(c.chunk_candidates_rejected) / 10.0f, 0.20f) -
                std::min(0.03f * f32(c.finalization_recoveries), 0.09f);
  // The per-chunk terms have no cap of their own: six empty chunks alone reach 1.08 and are cut to
  // 1. Recoveries with no other count would fall below 0.
  return std::clamp(score, 0.0f, 1.0f);
}

// A null pointer selects the real clock, so now_ms can use clock_ without a check.
ParakeetDiagnosticsState::ParakeetDiagnosticsState(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : Clock::real()) {}

std::uint64_t ParakeetDiagnosticsState::now_ms() const {
  const auto since_epoch = clock_->system_now().time_since_epoch();
  // Tested before the cast, which would turn a negative count into a huge unsigned value.
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

void ParakeetDiagnosticsState::start_session(const ParakeetSessionStart& start) {
  observability::ParakeetSessionDiagnostics record;
  record.session_id = start.session_id;
  record.operation_id = start.operation_id;
  record.binding_id = start.binding_id;
  record.model_id = start.model_id;
  record.model_name = start.model_name;
  record.provider = start.provider;
  record.selected_language = start.selected_language;
  record.device_name = start.device_name;
  record.recording_mode = start.recording_mode;
  record.chunk_interval_samples = start.chunk_interval_samples;
  record.chunk_overlap_samples = start.chunk_overlap_samples;
  record.last_updated_ms = now_ms();

  std::lock_guard lock(mutex_);
  active_sessions_.insert_or_assign(start.session_id, std::move(record));
}

std::optional<observability::ParakeetSessionDiagnostics> ParakeetDiagnosticsState::finish_session(
    std::uint64_t session_id, const observability::ChunkSessionCounters& counters, std::uint64_t recorded_samples,
    std::uint64_t output_words) {
  const std::uint64_t finished_at_ms = now_ms();
  std::lock_guard lock(mutex_);
  auto found = active_sessions_.find(session_id);
  if (found == active_sessions_.end()) return std::nullopt;
  // Moved out before the erase, which destroys the map's element and invalidates `found`.
  observability::ParakeetSessionDiagnostics record = std::move(found->second);
  active_sessions_.erase(found);

  record.counters = counters;
  record.counters.output_words = output_words;
  record.duration_secs = f32(recorded_samples) / PARAKEET_SAMPLE_RATE_HZ;
  record.assembled_preview = REDACTED;
  // No samples give a ratio of 0 instead of a division by zero. Example: 160000 samples are 10
  // seconds, so 25 words give 2.5.
  record.audio_to_word_ratio = record.duration_secs > 0.0f ? f32(output_words) / record.duration_secs : 0.0f;
  record.estimated_issue = estimate_parakeet_issue(record);
  record.quality_risk_score = parakeet_quality_risk_score(record);
  record.last_updated_ms = finished_at_ms;

  // Copied rather than moved, because the record is also the return value.
  recent_sessions_.push_back(record);
  while (recent_sessions_.size() > MAX_RECENT_PARAKEET_SESSIONS) recent_sessions_.pop_front();
  return record;
}

ParakeetDiagnosticsSnapshot ParakeetDiagnosticsState::snapshot() const {
  std::lock_guard lock(mutex_);
  ParakeetDiagnosticsSnapshot out;
  for (const auto& [id, record] : active_sessions_) out.active_session = record;
  out.recent_sessions.assign(recent_sessions_.begin(), recent_sessions_.end());
  return out;
}

}  // namespace brindlow::diagnostics
