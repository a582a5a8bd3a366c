#pragma once
// The JSON-lines telemetry log of chunked transcription sessions,
// "transcription_telemetry.jsonl" in the log folder: one compact object per
// line, each starting with "event", "ts_ms" and "session_id", then the keys
// of its kind in a fixed order. Floats are 32-bit values in their shortest
// round-trip form; a value that is not finite is null.
//
// Dictated text never reaches the file, with two exceptions the analysis
// needs: "raw_text_preview" of "chunk_filtered" (the first 120 characters of
// the discarded chunk) and "error" of "chunk_error" (the engine's error
// text). Callers must not hand secrets to any writer.
//
// Ownership: one `TranscriptionTelemetry`, opened at start-up and registered
// as shared state; the file stays open until the process ends and only grows.
// Thread-safety: every writer may be called from any thread; one lock
// serialises whole lines, so lines never interleave. "ts_ms" is taken before
// the lock and may go backwards between lines under contention.
// Failures: none reach the caller. Without a file every record is dropped;
// a failed write drops that record and the next one is tried again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "observability/parakeet_quality.h"

namespace brindlow::observability {

inline constexpr const char* TELEMETRY_FILE_NAME = "transcription_telemetry.jsonl";

// The values of each record kind after the common three keys, in key order.
// Sample counts are at 16 kHz; `*_secs` are seconds, `*_ms` milliseconds.

struct TelemetrySessionStart {
  std::uint64_t operation_id = 0;
  std::string_view model_id = "parakeet-v3";  // when no model information is available
  std::optional<std::string_view> model_name{};
  std::string_view provider = "parakeet-v3";
  std::string_view selected_language{};
  std::optional<std::string_view> device_name{};
  std::string_view recording_mode{};  // "toggle", "pushtotalk" or "alwayson"
  std::uint64_t chunk_interval_samples = 0;
  std::uint64_t chunk_overlap_samples = 0;
};

struct TelemetryRecordingPath {
  std::uint64_t operation_id = 0;
  std::string_view model_id = "parakeet-v3";
  bool microphone_stream_was_open = false;
  bool model_was_loaded = false;
  std::uint64_t recording_start_latency_ms = 0;
  std::uint64_t startup_path_latency_ms = 0;
};

struct TelemetryEngineActivation {
  std::uint64_t operation_id = 0;
  std::string_view model_id = "parakeet-v3";
  std::uint64_t activation_ms = 0;
  bool already_loaded = false;
  std::string_view outcome{};  // "already_loaded_before_click", "loaded_after_click", ...
};

struct TelemetryFirstChunkDispatch {
  std::uint64_t chunk_idx = 0;
  std::uint64_t dispatch_after_record_start_ms = 0;
  std::uint64_t new_samples = 0;
  std::uint64_t total_samples = 0;
  std::string_view flush_type{};  // "interval", "vad" or "final"
};

struct TelemetryChunkCandidate {
  std::uint64_t chunk_idx = 0;
  std::string_view flush_type{};
  std::uint64_t new_samples = 0;
  std::uint64_t total_samples = 0;
  std::uint64_t overlap_samples = 0;
  float cutoff_secs = 0.0f;
  std::uint64_t pending_chunks = 0;
  bool accepted = false;
  std::string_view decision_reason{};
};

// "new_secs" is derived from `new_samples`.
struct TelemetryChunkSent {
  std::uint64_t chunk_idx = 0;
  std::string_view flush_type{};
  std::uint64_t new_samples = 0;
  std::uint64_t total_samples = 0;
  float energy = -1.0f;  // -1 when the sampler computed none
  float rms = 0.0f;
  float peak = 0.0f;
  std::uint64_t overlap_samples = 0;
  float cutoff_secs = 0.0f;  // -1 for the final chunk
};

// "chunk_secs", "realtime_factor" and "words_trimmed" are derived; the
// chunk's text is written as "[redacted]".
struct TelemetryChunkResult {
  std::uint64_t chunk_idx = 0;
  std::uint64_t latency_ms = 0;
  std::uint64_t chunk_samples = 0;
  float cutoff_secs = 0.0f;
  std::uint64_t words_in = 0;
  std::uint64_t words_out = 0;
};

struct TelemetryChunkRetry {
  std::uint64_t chunk_idx = 0;
  std::string_view retry_type{};
  std::string_view retry_reason{};
  std::uint64_t original_samples = 0;
  std::uint64_t retry_samples = 0;
  bool success = false;
};

// `raw_text` is cut to its first 120 characters.
struct TelemetryChunkFiltered {
  std::uint64_t chunk_idx = 0;
  std::string_view filter_name{};
  std::string_view raw_text{};
  std::uint64_t word_count = 0;
  std::uint64_t chunk_samples = 0;
  bool is_final_chunk = false;
  std::string_view decision_reason{};
};

struct TelemetryAssemblyEvent {
  std::string_view assembly_step = "deduplicate_boundary";
  std::uint64_t left_chunk_idx = 0;
  std::uint64_t right_chunk_idx = 0;
  std::uint64_t words_removed = 0;
  std::string_view decision_reason = "boundary_overlap_detected";
};

struct TelemetryFinalizationRecovery {
  std::uint64_t chunk_idx = 0;
  std::string_view recovery_type = "promote_final_chunk_candidate";
  std::uint64_t words_recovered = 0;
};

// "duration_secs", "wall_clock_ms" (record time minus session id) and
// "realtime_factor" are derived.
struct TelemetrySessionEnd {
  std::uint64_t total_chunks = 0;
  std::uint64_t failed_chunks = 0;
  std::uint64_t duration_samples = 0;
  std::uint64_t assembled_word_count = 0;
};

class TranscriptionTelemetry {
 public:
  // Opens "transcription_telemetry.jsonl" under `log_dir` for appending,
  // creating the folder and the file when missing. Without a folder, or when
  // the file cannot be opened (a warning is logged), the writer drops every
  // record.
  static std::shared_ptr<TranscriptionTelemetry> open(const std::optional<std::filesystem::path>& log_dir,
                                                      std::shared_ptr<Clock> clock = Clock::real());
  ~TranscriptionTelemetry();
  TranscriptionTelemetry(const TranscriptionTelemetry&) = delete;
  TranscriptionTelemetry& operator=(const TranscriptionTelemetry&) = delete;

  const std::optional<std::filesystem::path>& path() const { return path_; }
  bool is_open() const;

  void log_session_start(std::uint64_t session_id, const TelemetrySessionStart& record);
  void log_recording_path(std::uint64_t session_id, const TelemetryRecordingPath& record);
  void log_engine_activation(std::uint64_t session_id, const TelemetryEngineActivation& record);
  void log_first_chunk_dispatch(std::uint64_t session_id, const TelemetryFirstChunkDispatch& record);
  void log_chunk_candidate(std::uint64_t session_id, const TelemetryChunkCandidate& record);
  void log_chunk_sent(std::uint64_t session_id, const TelemetryChunkSent& record);
  void log_chunk_result(std::uint64_t session_id, const TelemetryChunkResult& record);
  void log_chunk_retry(std::uint64_t session_id, const TelemetryChunkRetry& record);
  void log_chunk_filtered(std::uint64_t session_id, const TelemetryChunkFiltered& record);
  // The texts are counted, never written.
  void log_chunk_text_stage(std::uint64_t session_id, std::uint64_t chunk_idx, std::string_view stage,
                            std::string_view text);
  void log_chunk_error(std::uint64_t session_id, std::uint64_t chunk_idx, std::string_view error);
  void log_assembly_event(std::uint64_t session_id, const TelemetryAssemblyEvent& record);
  void log_finalization_recovery(std::uint64_t session_id, const TelemetryFinalizationRecovery& record);
  void log_session_end(std::uint64_t session_id, const TelemetrySessionEnd& record);
  void log_session_text_stage(std::uint64_t session_id, std::string_view stage, std::string_view text);
  void log_text_transform(std::uint64_t session_id, std::string_view stage, std::string_view before_text,
                          std::string_view after_text);
  void log_session_quality_summary(std::uint64_t session_id, const ParakeetSessionDiagnostics& diagnostics);

 private:
  // Writes `record` by its kind's field table (telemetry.cpp).
  template <class Kind, class R>
  void write_kind(std::uint64_t session_id, const Kind& kind, const R& record);
  TranscriptionTelemetry(std::optional<std::filesystem::path> path, int fd, std::shared_ptr<Clock> clock);
  template <class Fill>
  void write_record(std::string_view event, std::uint64_t session_id, Fill fill);

  std::optional<std::filesystem::path> path_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex writer_mutex_;
  int fd_;  // -1 when no file is open
  // A write that stopped part-way left an unterminated line behind.
  bool line_broken_ = false;
};

// The word changes "text_transform" reports. Words are whitespace-separated;
// removed and added are counted over lower-cased fragments, so a change of
// case or surrounding punctuation alone counts as neither.
struct TextTransformCounts {
  std::uint64_t before_word_count = 0;
  std::uint64_t after_word_count = 0;
  std::uint64_t removed_word_count = 0;
  std::uint64_t added_word_count = 0;
  bool changed = false;
  bool operator==(const TextTransformCounts&) const = default;
};
TextTransformCounts count_text_transform(std::string_view before_text, std::string_view after_text);

// Shortest text that reads back to the same 32-bit value ("0.1", "1e+20");
// "null" when the value is not finite.
std::string telemetry_f32(float value);

}  // namespace brindlow::observability
