/*
 * Transcribes an audio file from disk, stores the text in the history and answers either the bare
 * text or the text with timed segments. Both commands run the same path: transcribe_file checks,
 * decodes and transcribes, then the result is saved, and only then is the answer built. A failure
 * before the save fails the command, while a failed save is just logged, so the user still gets
 * the transcript. The JSON records and the catalogue types describe the same fields separately and
 * have to be changed together.
 */
#include "commands/file_transcription.h"

#include "common/catalogue/catalogue.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "commands/audio_import.h"
#include "commands/history_events.h"
#include "commands/request_model.h"
#include "common/log.h"
#include "common/panic.h"
#include "common/unicode.h"
#include "settings/persistence.h"

namespace brindlow::commands {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands::history");

using speech::TranscriptionOutput;

// The request's outcome, or why its task ended without one.
struct RequestOutcome {
  // Empty only when the request threw; an ordinary refusal is held here as an error result.
  std::optional<Result<TranscriptionOutput>> output;
  std::string failure;
};

// Catches every exception and turns it into text, so the reason reaches the waiting caller instead
// of being lost with the task.
RequestOutcome run_request(speech::TranscriptionManager& manager, std::vector<float> samples) {
  RequestOutcome outcome;
  try {
    auto model_id = model_for_request(manager);
    if (model_id.is_err()) {
      outcome.output.emplace(std::move(model_id).take_error());
      return outcome;
    }
    // Declared before the load and kept in scope until the transcription has returned or thrown.
    RequestModel model(manager, std::move(model_id).value());
    if (auto loaded = model.load(); loaded.is_err()) {
      outcome.output.emplace(std::move(loaded).take_error());
      return outcome;
    }
    outcome.output.emplace(manager.transcribe_detailed_request(std::move(samples), std::nullopt));
  } catch (...) {
    outcome.failure = describe_current_exception();
  }
  return outcome;
}

// Steps 1 to 4 of both commands: check, decode, request, trim.
struct FileTranscript {
  // The checked path, from which the history entry takes its file name.
  std::filesystem::path resolved;
  std::string text;
  // Kept whole because the segments and the confidence payload are needed later. Its own text
  // stays untrimmed, unlike `text` above.
  TranscriptionOutput output;
};

// The path check and the decoding come first, so an unusable file is refused before a model is
// chosen or loaded.
Result<FileTranscript> transcribe_file(const FileTranscriptionContext& context, const std::string& path) {
  auto resolved = validate_importable_audio_path(path);
  if (resolved.is_err()) return std::move(resolved).take_error();
  auto samples = load_external_audio_file(*resolved);
  if (samples.is_err()) return std::move(samples).take_error();

  RequestOutcome outcome;
  if (context.runtime) {
    auto manager = context.transcription;
    // The task captures its own copy of the manager handle and takes over the samples, so the
    // audio isn't copied. The lambda is mutable because it moves them on.
    auto reply = context.runtime->run_blocking(
        [manager, samples = std::move(samples).value()]() mutable { return run_request(*manager, std::move(samples)); });
    // Waits for the task, so the command stays synchronous for its caller even though the model
    // runs elsewhere.
    auto received = reply.recv();
    if (!received) return err("Task cancelled: the transcription task ended without an answer");
    outcome = std::move(*received);
  } else {
    outcome = run_request(*context.transcription, std::move(samples).value());
  }
  // Has to come before the next check, which looks inside the optional. Exceptions get the "Task
  // cancelled" prefix; error results pass through unchanged.
  if (!outcome.output) return err("Task cancelled: " + outcome.failure);
  if (outcome.output->is_err()) return std::move(*outcome.output).take_error();

  FileTranscript transcript;
  transcript.resolved = std::move(resolved).value();
  transcript.output = std::move(*outcome.output).value();
  transcript.text = std::string(unicode::trim_white_space(transcript.output.text));
  // A recording that yields only blanks is an error, so no empty entry reaches the history.
  if (transcript.text.empty()) return err("No transcription produced");
  return transcript;
}

Result<void> save(const FileTranscriptionContext& context, const FileTranscript& transcript) {
  // The pointer handed on refers into `transcript` and is null when the output has no payload.
  const auto& payload = transcript.output.confidence_payload;
  return save_file_transcription(context.app, *context.history, *context.clock,
                                 imported_file_name(transcript.resolved), transcript.text,
                                 payload ? &*payload : nullptr);
}

}  // namespace

const json::Record<AudioTranscriptSegment>& AudioTranscriptSegment::json_record() {
  using S = AudioTranscriptSegment;
  static const json::Record<S> RECORD("AudioTranscriptSegment", {
      json::required("start_ms", &S::start_ms),
      json::required("end_ms", &S::end_ms),
      json::required("text", &S::text),
  });
  return RECORD;
}

const json::Record<AudioTranscriptionDetail>& AudioTranscriptionDetail::json_record() {
  using D = AudioTranscriptionDetail;
  static const json::Record<D> RECORD("AudioTranscriptionDetail", {
      json::required("text", &D::text),
      json::required("segments", &D::segments),
  });
  return RECORD;
}

// Rounds halves away from zero: 0.0625 s gives 62.5 and so 63 ms, and -0.0625 s gives -63. Beyond
// 16,777,216 ms, about 4 h 40 min, a float can no longer hold every whole millisecond.
std::int64_t seconds_to_ms(float seconds) {
  const float ms = seconds * 1000.0f;
  // NaN fails both range comparisons below and would reach the integer cast, which is undefined
  // for it.
  if (std::isnan(ms)) return 0;
  const float rounded = std::round(ms);
  // 2^63 is exactly representable as a float; anything at or past it
  // saturates.
  if (rounded >= 9223372036854775808.0f) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// Never returns an empty list. For example, " Hello " from 0 to 1.5 s followed by a blank segment
// gives the single entry 0, 1500, "Hello".
std::vector<AudioTranscriptSegment> detail_segments(const std::optional<std::vector<speech::DecodedSegment>>& segments,
                                                    const std::string& whole_text) {
  std::vector<AudioTranscriptSegment> out;
  if (segments) {
    for (const auto& segment : *segments) {
      std::string text(unicode::trim_white_space(segment.text));
      if (text.empty()) continue;
      out.push_back({seconds_to_ms(segment.start_seconds), seconds_to_ms(segment.end_seconds), std::move(text)});
    }
  }
  // Reached when the output has no segments or only blank ones; the zero times then stand for
  // missing timing.
  if (out.empty()) out.push_back({0, 0, whole_text});
  return out;
}

Result<void> save_file_transcription(const shell::AppHandle& app, const stores::HistoryManager& history,
                                     const Clock& clock, const std::string& file_name,
                                     const std::string& transcription_text,
                                     const speech::TranscriptionConfidencePayload* confidence_payload) {
  const std::int64_t timestamp =
      std::chrono::duration_cast<std::chrono::seconds>(clock.system_now().time_since_epoch()).count();
  std::optional<speech::TranscriptionConfidencePayload> payload;
  if (confidence_payload) payload = *confidence_payload;
  // For "memo.wav" this stores "file::memo.wav" and the title "Fichier : memo.wav". Importing a
  // file of the same name again produces the same two strings.
  BRINDLOW_TRY(history.save_to_database("file::" + file_name, timestamp, "Fichier : " + file_name, transcription_text,
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, payload));
  const auto period = brindlow::settings::get_settings(app).recording_retention_period;
  BRINDLOW_TRY(history.cleanup_by_time(brindlow::settings::effective_retention(period)));
  // Sent last, so listeners are told only after the insert and the clean-up have both succeeded.
  // The handle may be empty, and a failed emit is ignored because the entry is already stored.
  if (app) (void)app.emit(HISTORY_UPDATED_EVENT, nullptr);
  return ok();
}

Result<std::string> transcribe_audio_file(const FileTranscriptionContext& context, const std::string& path) {
  auto transcript = transcribe_file(context, path);
  if (transcript.is_err()) return std::move(transcript).take_error();
  if (auto saved = save(context, *transcript); saved.is_err()) {
    LOG.warn("[history] Failed to save file transcription to history: {}", saved.error());
  }
  // The text is moved out only now because the save above still reads it.
  return std::move(transcript->text);
}

Result<AudioTranscriptionDetail> transcribe_audio_file_detailed(const FileTranscriptionContext& context,
                                                                const std::string& path) {
  auto transcript = transcribe_file(context, path);
  if (transcript.is_err()) return std::move(transcript).take_error();
  if (auto saved = save(context, *transcript); saved.is_err()) {
    LOG.warn("[history] Failed to save detailed file transcription to history: {}", saved.error());
  }
  AudioTranscriptionDetail detail;
  // Must run before the next line moves the text away, since it may be needed as the fallback
  // segment.
  detail.segments = detail_segments(transcript->output.segments, transcript->text);
  detail.text = std::move(transcript->text);
  return detail;
}

const catalogue::NamedType& audio_transcript_segment_type() {
  static const catalogue::NamedType TYPE{
      "AudioTranscriptSegment", "", {"src/commands/file_transcription.h"},
      [](catalogue::TypeRegistry& registry) {
        // Field names and integer kinds mirror AudioTranscriptSegment::json_record.
        return catalogue::record_definition("AudioTranscriptSegment", {
            {"start_ms", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"end_ms", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"text", catalogue::string_type()},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& audio_transcription_detail_type() {
  static const catalogue::NamedType TYPE{
      "AudioTranscriptionDetail", "", {"src/commands/file_transcription.h"},
      [](catalogue::TypeRegistry& registry) {
        // The segment type is described by reference through the registry, so its fields are not
        // repeated here.
        return catalogue::record_definition("AudioTranscriptionDetail", {
            {"text", catalogue::string_type()},
            {"segments", catalogue::list_of(catalogue::describe_reference(registry, audio_transcript_segment_type()))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands
