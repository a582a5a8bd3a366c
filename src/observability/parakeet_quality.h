#pragma once
// The per-session chunking and quality record of a dictation with the
// Parakeet model, as the speech-model diagnostics state keeps it, and the
// counts it is made from. Only the record, its counts and its failure-mode
// enumeration live here so far; the state that
// fills them and their JSON forms belong with the diagnostics snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::observability {

// Declaration order is the order of the JSON names below.
enum class ParakeetFailureMode : std::uint8_t {
  Healthy,
  UnderchunkingLongUtterance,
  OvertrimOverlap,
  MissingWordTimestamps,
  RetryRecoveredChunk,
  FinalChunkHallucination,
  LowAudioDensity,
  BoundaryWordLoss,
};

// "healthy", "underchunking_long_utterance", ...
std::string_view parakeet_failure_mode_json_name(ParakeetFailureMode mode);

// One chunked dictation's counts, as its sampler, worker and final assembly
// count them; the diagnostics record below holds them and shows all but the
// background and final-chunk figures.
struct ChunkSessionCounters {
  std::uint64_t total_chunks = 0;
  std::uint64_t empty_chunks = 0;
  std::uint64_t empty_background_chunks = 0;
  std::uint64_t final_chunk_words = 0;
  std::uint64_t final_chunk_samples = 0;
  std::uint64_t retry_chunks = 0;
  std::uint64_t filtered_chunks = 0;
  std::uint64_t trimmed_words_total = 0;
  std::uint64_t chunks_without_word_timestamps = 0;
  std::uint64_t chunk_candidates_rejected = 0;
  std::uint64_t chunk_candidates_sent = 0;
  std::uint64_t output_words = 0;
  std::uint64_t finalization_recoveries = 0;
  bool operator==(const ChunkSessionCounters&) const = default;
};

// Fields in declaration order, the counters' members in place of
// `counters`; counters are unsigned counts, durations in
// seconds of 16 kHz audio, times in milliseconds since the Unix epoch.
struct ParakeetSessionDiagnostics {
  std::uint64_t session_id = 0;
  std::optional<std::uint64_t> operation_id;
  std::string binding_id;
  std::string model_id;
  std::optional<std::string> model_name;
  std::string provider;
  std::string selected_language;
  std::optional<std::string> device_name;
  std::string recording_mode;
  std::uint64_t chunk_interval_samples = 0;
  std::uint64_t chunk_overlap_samples = 0;
  // Shown in their own order, between the overlap and the duration.
  ChunkSessionCounters counters;
  float duration_secs = 0.0f;
  float audio_to_word_ratio = 0.0f;
  ParakeetFailureMode estimated_issue = ParakeetFailureMode::Healthy;
  float quality_risk_score = 0.0f;
  std::string assembled_preview;
  std::uint64_t last_updated_ms = 0;
};

}  // namespace brindlow::observability
