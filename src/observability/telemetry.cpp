#include "observability/telemetry.h"

#include "common/store_file.h"
#include "common/text/unicode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_map>

#include <unicode/utf8.h>

#include "common/logging/log.h"
#include "observability/runtime_observability.h"
#include "observability/text_counts.h"

namespace brindlow::runtime {
namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::telemetry");
const logging::Logger APP_LOG("brindlow_app_lib");

constexpr std::size_t LINE_BUFFER_BYTES = 128;
constexpr std::size_t RAW_PREVIEW_CHARS = 120;
constexpr float TELEMETRY_SAMPLE_RATE_HZ = 16'000.0f;
constexpr std::string_view REDACTED_TEXT = "[redacted]";

// The first `count` characters of UTF-8 `text`.
std::string_view leading_chars(std::string_view text, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  for (std::size_t n = 0; n < count && i < length; ++n) {
    std::int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) i = begin + 1;
  }
  return text.substr(0, static_cast<std::size_t>(i));
}

}  // namespace

std::string telemetry_f32(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "null";
  return std::string(buffer, end);
}

// One compact JSON object under construction. Kept local so the project's
// record codec can replace it without touching the writers.
class TranscriptionTelemetry::Line {
 public:
  Line(std::string_view prefix, std::string_view event, std::uint64_t ts_ms, std::uint64_t session_id)
      : object_start_(prefix.size()) {
    text_.reserve(LINE_BUFFER_BYTES);
    text_ += prefix;
    text_ += '{';
    str("event", event);
    u64("ts_ms", ts_ms);
    u64("session_id", session_id);
  }

  Line& str(std::string_view key, std::string_view value) {
    name(key);
    quote(value);
    return *this;
  }
  Line& opt_str(std::string_view key, std::optional<std::string_view> value) {
    if (!value) return null(key);
    return str(key, *value);
  }
  Line& u64(std::string_view key, std::uint64_t value) {
    name(key);
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, end);
    return *this;
  }
  Line& opt_u64(std::string_view key, std::optional<std::uint64_t> value) {
    if (!value) return null(key);
    return u64(key, *value);
  }
  Line& f32(std::string_view key, float value) {
    name(key);
    text_ += telemetry_f32(value);
    return *this;
  }
  Line& boolean(std::string_view key, bool value) {
    name(key);
    text_ += value ? "true" : "false";
    return *this;
  }
  Line& null(std::string_view key) {
    name(key);
    text_ += "null";
    return *this;
  }

  std::string finish() && {
    text_ += "}\n";
    return std::move(text_);
  }

 private:
  void name(std::string_view key) {
    if (text_.size() > object_start_ + 1) text_ += ',';
    quote(key);
    text_ += ':';
  }

  // Bytes that are not UTF-8 become U+FFFD rather than costing the record:
  // the line must stay valid JSON for whoever reads the file.
  void quote(std::string_view value) {
    static constexpr char HEX[] = "0123456789abcdef";
    text_ += '"';
    // Once repaired, every byte above 0x7F belongs to a valid sequence and is
    // copied as it is; only ASCII needs escaping.
    const std::string valid = text::to_valid_utf8(value);
    for (const char byte : valid) {
      const auto c = static_cast<unsigned char>(byte);
      switch (c) {
        case '"': text_ += "\\\""; break;
        case '\\': text_ += "\\\\"; break;
        case '\b': text_ += "\\b"; break;
        case '\f': text_ += "\\f"; break;
        case '\n': text_ += "\\n"; break;
        case '\r': text_ += "\\r"; break;
        case '\t': text_ += "\\t"; break;
        default:
          if (c < 0x20) {
            text_ += "\\u00";
            text_ += HEX[(c >> 4) & 0xF];
            text_ += HEX[c & 0xF];
          } else {
            text_ += byte;
          }
      }
    }
    text_ += '"';
  }

  std::size_t object_start_;
  std::string text_;
};

TranscriptionTelemetry::TranscriptionTelemetry(std::optional<std::filesystem::path> path, int fd,
                                               std::shared_ptr<Clock> clock)
    : path_(std::move(path)), clock_(std::move(clock)), fd_(fd) {}

TranscriptionTelemetry::~TranscriptionTelemetry() {
  if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<TranscriptionTelemetry> TranscriptionTelemetry::open(
    const std::optional<std::filesystem::path>& log_dir, std::shared_ptr<Clock> clock) {
  if (!log_dir || log_dir->empty()) {
    return std::shared_ptr<TranscriptionTelemetry>(new TranscriptionTelemetry(std::nullopt, -1, clock));
  }
  std::filesystem::path path = *log_dir / TELEMETRY_FILE_NAME;
  create_private_folders(*log_dir);

  // Append only, never truncate: the log outlives restarts.
  // It holds words the user dictated: for the user alone, also when an
  // earlier version made it readable by others.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) LOG.warn("[telemetry] failed to open log file: {}", path.string());
  if (fd >= 0) ::fchmod(fd, 0600);
  APP_LOG.info("[telemetry] logging to {}", path.string());
  return std::shared_ptr<TranscriptionTelemetry>(new TranscriptionTelemetry(path, fd, std::move(clock)));
}

bool TranscriptionTelemetry::is_open() const {
  std::lock_guard lock(writer_mutex_);
  return fd_ >= 0;
}

template <class Fill>
void TranscriptionTelemetry::write_record(std::string_view event, std::uint64_t session_id, Fill fill) {
  const std::uint64_t ts_ms = unix_millis(clock_->system_now());
  std::lock_guard lock(writer_mutex_);
  if (fd_ < 0) return;
  std::string line;
  try {
    // A line cut short by an earlier failed write is closed first, so this
    // record does not end up glued to its remains.
    Line builder(line_broken_ ? "\n" : "", event, ts_ms, session_id);
    fill(builder, ts_ms);
    line = std::move(builder).finish();
  } catch (...) {
    return;  // out of memory while building: this record is lost, not the log
  }
  // The whole line goes to the operating system in one write (the line is
  // the buffer, flushed per record); a failure only costs this record.
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (written == line.size()) {
    line_broken_ = false;
  } else if (written > 0) {
    line_broken_ = true;
  }
}

void TranscriptionTelemetry::log_session_start(std::uint64_t session_id, const TelemetrySessionStart& r) {
  write_record("session_start", session_id, [&](Line& l, std::uint64_t) {
    l.u64("operation_id", r.operation_id)
        .str("model_id", r.model_id)
        .opt_str("model_name", r.model_name)
        .str("provider", r.provider)
        .str("selected_language", r.selected_language)
        .opt_str("device_name", r.device_name)
        .str("recording_mode", r.recording_mode)
        .u64("chunk_interval_samples", r.chunk_interval_samples)
        .u64("chunk_overlap_samples", r.chunk_overlap_samples);
  });
}

void TranscriptionTelemetry::log_recording_path(std::uint64_t session_id, const TelemetryRecordingPath& r) {
  write_record("recording_path", session_id, [&](Line& l, std::uint64_t) {
    l.u64("operation_id", r.operation_id)
        .str("model_id", r.model_id)
        .boolean("microphone_stream_was_open", r.microphone_stream_was_open)
        .boolean("model_was_loaded", r.model_was_loaded)
        .u64("recording_start_latency_ms", r.recording_start_latency_ms)
        .u64("startup_path_latency_ms", r.startup_path_latency_ms);
  });
}

void TranscriptionTelemetry::log_engine_activation(std::uint64_t session_id, const TelemetryEngineActivation& r) {
  write_record("engine_activation", session_id, [&](Line& l, std::uint64_t) {
    l.u64("operation_id", r.operation_id)
        .str("model_id", r.model_id)
        .u64("activation_ms", r.activation_ms)
        .boolean("already_loaded", r.already_loaded)
        .str("outcome", r.outcome);
  });
}

void TranscriptionTelemetry::log_first_chunk_dispatch(std::uint64_t session_id,
                                                      const TelemetryFirstChunkDispatch& r) {
  write_record("first_chunk_dispatch", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .u64("dispatch_after_record_start_ms", r.dispatch_after_record_start_ms)
        .u64("new_samples", r.new_samples)
        .u64("total_samples", r.total_samples)
        .str("flush_type", r.flush_type);
  });
}

void TranscriptionTelemetry::log_chunk_candidate(std::uint64_t session_id, const TelemetryChunkCandidate& r) {
  write_record("chunk_candidate", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .str("flush_type", r.flush_type)
        .u64("new_samples", r.new_samples)
        .u64("total_samples", r.total_samples)
        .u64("overlap_samples", r.overlap_samples)
        .f32("cutoff_secs", r.cutoff_secs)
        .u64("pending_chunks", r.pending_chunks)
        .boolean("accepted", r.accepted)
        .str("decision_reason", r.decision_reason);
  });
}

void TranscriptionTelemetry::log_chunk_sent(std::uint64_t session_id, const TelemetryChunkSent& r) {
  write_record("chunk_sent", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .str("flush_type", r.flush_type)
        .u64("new_samples", r.new_samples)
        .u64("total_samples", r.total_samples)
        .f32("new_secs", static_cast<float>(r.new_samples) / TELEMETRY_SAMPLE_RATE_HZ)
        .f32("energy", r.energy)
        .f32("rms", r.rms)
        .f32("peak", r.peak)
        .u64("overlap_samples", r.overlap_samples)
        .f32("cutoff_secs", r.cutoff_secs);
  });
}

void TranscriptionTelemetry::log_chunk_result(std::uint64_t session_id, const TelemetryChunkResult& r) {
  const float chunk_secs = static_cast<float>(r.chunk_samples) / TELEMETRY_SAMPLE_RATE_HZ;
  const float realtime_factor =
      r.chunk_samples == 0 ? 0.0f : static_cast<float>(r.latency_ms) / (1000.0f * chunk_secs);
  write_record("chunk_result", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .u64("latency_ms", r.latency_ms)
        .u64("chunk_samples", r.chunk_samples)
        .f32("chunk_secs", chunk_secs)
        .f32("realtime_factor", realtime_factor)
        .f32("cutoff_secs", r.cutoff_secs)
        .u64("words_in", r.words_in)
        .u64("words_out", r.words_out)
        .u64("words_trimmed", r.words_in > r.words_out ? r.words_in - r.words_out : 0)
        .str("text_preview", REDACTED_TEXT);
  });
}

void TranscriptionTelemetry::log_chunk_retry(std::uint64_t session_id, const TelemetryChunkRetry& r) {
  write_record("chunk_retry", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .str("retry_type", r.retry_type)
        .str("retry_reason", r.retry_reason)
        .u64("original_samples", r.original_samples)
        .u64("retry_samples", r.retry_samples)
        .boolean("success", r.success);
  });
}

void TranscriptionTelemetry::log_chunk_filtered(std::uint64_t session_id, const TelemetryChunkFiltered& r) {
  write_record("chunk_filtered", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .str("filter_name", r.filter_name)
        .str("raw_text_preview", leading_chars(r.raw_text, RAW_PREVIEW_CHARS))
        .u64("word_count", r.word_count)
        .u64("chunk_samples", r.chunk_samples)
        .boolean("is_final_chunk", r.is_final_chunk)
        .str("decision_reason", r.decision_reason);
  });
}

void TranscriptionTelemetry::log_chunk_text_stage(std::uint64_t session_id, std::uint64_t chunk_idx,
                                                  std::string_view stage, std::string_view text) {
  const std::uint64_t words = count_whitespace_words(text);
  const std::uint64_t chars = count_unicode_scalars(text);
  write_record("chunk_text_stage", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", chunk_idx)
        .str("stage", stage)
        .u64("word_count", words)
        .u64("char_count", chars)
        .str("text", REDACTED_TEXT);
  });
}

void TranscriptionTelemetry::log_chunk_error(std::uint64_t session_id, std::uint64_t chunk_idx,
                                             std::string_view error) {
  write_record("chunk_error", session_id,
               [&](Line& l, std::uint64_t) { l.u64("chunk_idx", chunk_idx).str("error", error); });
}

void TranscriptionTelemetry::log_assembly_event(std::uint64_t session_id, const TelemetryAssemblyEvent& r) {
  write_record("assembly_event", session_id, [&](Line& l, std::uint64_t) {
    l.str("assembly_step", r.assembly_step)
        .u64("left_chunk_idx", r.left_chunk_idx)
        .u64("right_chunk_idx", r.right_chunk_idx)
        .u64("words_removed", r.words_removed)
        .str("decision_reason", r.decision_reason);
  });
}

void TranscriptionTelemetry::log_finalization_recovery(std::uint64_t session_id,
                                                       const TelemetryFinalizationRecovery& r) {
  write_record("finalization_recovery", session_id, [&](Line& l, std::uint64_t) {
    l.u64("chunk_idx", r.chunk_idx)
        .str("recovery_type", r.recovery_type)
        .u64("words_recovered", r.words_recovered)
        .str("text_preview", REDACTED_TEXT);
  });
}

void TranscriptionTelemetry::log_session_end(std::uint64_t session_id, const TelemetrySessionEnd& r) {
  const float duration_secs = static_cast<float>(r.duration_samples) / TELEMETRY_SAMPLE_RATE_HZ;
  write_record("session_end", session_id, [&](Line& l, std::uint64_t ts_ms) {
    const std::uint64_t wall_clock_ms = ts_ms > session_id ? ts_ms - session_id : 0;
    const float realtime_factor =
        duration_secs > 0.0f ? static_cast<float>(wall_clock_ms) / (1000.0f * duration_secs) : 0.0f;
    l.u64("total_chunks", r.total_chunks)
        .u64("failed_chunks", r.failed_chunks)
        .u64("duration_samples", r.duration_samples)
        .f32("duration_secs", duration_secs)
        .u64("wall_clock_ms", wall_clock_ms)
        .f32("realtime_factor", realtime_factor)
        .u64("assembled_word_count", r.assembled_word_count)
        .str("assembled_preview", REDACTED_TEXT);
  });
}

void TranscriptionTelemetry::log_session_text_stage(std::uint64_t session_id, std::string_view stage,
                                                    std::string_view text) {
  const std::uint64_t words = count_whitespace_words(text);
  const std::uint64_t chars = count_unicode_scalars(text);
  write_record("session_text_stage", session_id, [&](Line& l, std::uint64_t) {
    l.str("stage", stage).u64("word_count", words).u64("char_count", chars).str("text", REDACTED_TEXT);
  });
}

void TranscriptionTelemetry::log_text_transform(std::uint64_t session_id, std::string_view stage,
                                                std::string_view before_text, std::string_view after_text) {
  const TextTransformCounts counts = count_text_transform(before_text, after_text);
  write_record("text_transform", session_id, [&](Line& l, std::uint64_t) {
    l.str("stage", stage)
        .u64("before_word_count", counts.before_word_count)
        .u64("after_word_count", counts.after_word_count)
        .u64("removed_word_count", counts.removed_word_count)
        .u64("added_word_count", counts.added_word_count)
        .boolean("changed", counts.changed)
        .str("before_text", REDACTED_TEXT)
        .str("after_text", REDACTED_TEXT);
  });
}

void TranscriptionTelemetry::log_session_quality_summary(std::uint64_t session_id,
                                                         const ParakeetSessionDiagnostics& d) {
  write_record("session_quality_summary", session_id, [&](Line& l, std::uint64_t) {
    l.opt_u64("operation_id", d.operation_id)
        .str("model_id", d.model_id)
        .str("provider", d.provider)
        .str("selected_language", d.selected_language)
        .f32("duration_secs", d.duration_secs)
        .u64("total_chunks", d.total_chunks)
        .u64("empty_chunks", d.empty_chunks)
        .u64("retry_chunks", d.retry_chunks)
        .u64("filtered_chunks", d.filtered_chunks)
        .u64("trimmed_words_total", d.trimmed_words_total)
        .u64("chunk_candidates_rejected", d.chunk_candidates_rejected)
        .u64("output_words", d.output_words)
        .u64("finalization_recoveries", d.finalization_recoveries)
        .f32("audio_to_word_ratio", d.audio_to_word_ratio)
        .str("estimated_issue", parakeet_failure_mode_json_name(d.estimated_issue))
        .f32("quality_risk_score", d.quality_risk_score)
        .boolean("assembled_preview_redacted", true);
  });
}

TextTransformCounts count_text_transform(std::string_view before_text, std::string_view after_text) {
  // Most stages change nothing: the same text removes and adds no fragment.
  if (before_text == after_text) {
    TextTransformCounts same;
    same.before_word_count = same.after_word_count = count_whitespace_words(before_text);
    return same;
  }
  std::unordered_map<std::string, std::int64_t> before;
  std::unordered_map<std::string, std::int64_t> after;
  for (auto& fragment : tokenize_language_fragments(before_text)) ++before[std::move(fragment)];
  for (auto& fragment : tokenize_language_fragments(after_text)) ++after[std::move(fragment)];
  TextTransformCounts counts;
  for (const auto& [fragment, n] : before) {
    auto found = after.find(fragment);
    std::int64_t kept = found == after.end() ? 0 : found->second;
    if (n > kept) counts.removed_word_count += static_cast<std::uint64_t>(n - kept);
  }
  for (const auto& [fragment, n] : after) {
    auto found = before.find(fragment);
    std::int64_t had = found == before.end() ? 0 : found->second;
    if (n > had) counts.added_word_count += static_cast<std::uint64_t>(n - had);
  }
  counts.before_word_count = count_whitespace_words(before_text);
  counts.after_word_count = count_whitespace_words(after_text);
  counts.changed = before_text != after_text;
  return counts;
}

}  // namespace brindlow::runtime
