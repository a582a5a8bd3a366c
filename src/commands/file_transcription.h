#pragma once
// Transcribing a WAV file picked by the user, on the device, like a
// dictation without the microphone: the path check and decoding of
// audio_import.h, one request through the TranscriptionManager with the
// resident model, or the selected one loaded first (request_model.h), then a new history entry "file::{name}" titled
// "Fichier : {name}" with no recording. The transcript gets only the
// request's own text processing and trimming; nothing is pasted and the
// cloud route is never used.
//
// Threads: the check and the decoding run on the caller's thread (a runtime
// worker); the load and the request run on the runtime's blocking pool so that engine
// work never holds a worker. Imports are not serialised here; the manager
// guards its engine itself.
// Log target: "brindlow_app_lib::commands::history".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/json/record.h"
#include "common/result.h"
#include "common/runtime.h"
#include "stores/history.h"
#include "speech/transcription.h"
#include "shell/shell.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands {

struct AudioTranscriptSegment {
  std::int64_t start_ms = 0;  // from the start of the decoded audio
  std::int64_t end_ms = 0;
  std::string text;  // trimmed, never empty

  static const json::Record<AudioTranscriptSegment>& json_record();
};

struct AudioTranscriptionDetail {
  std::string text;                              // trimmed, never empty
  std::vector<AudioTranscriptSegment> segments;  // never empty

  static const json::Record<AudioTranscriptionDetail>& json_record();
};

// Seconds (32-bit) to whole milliseconds: the product is taken in 32 bits,
// rounded half away from zero, saturated to the 64-bit range; NaN gives 0.
std::int64_t seconds_to_ms(float seconds);

// The detail's segments from the request's timed segments: blank ones are
// dropped; none left gives one segment 0..0 with the whole text.
std::vector<AudioTranscriptSegment> detail_segments(const std::optional<std::vector<speech::DecodedSegment>>& segments,
                                                    const std::string& whole_text);

// Inserts the imported file's row at the clock's current second, applies the
// retention period and announces "history-updated" (a failed emit is
// ignored). An insert error is returned before anything else happens; a
// clean-up error is returned with the row kept and no event.
Result<void> save_file_transcription(const shell::AppHandle& app, const stores::HistoryManager& history,
                                     const Clock& clock, const std::string& file_name,
                                     const std::string& transcription_text,
                                     const speech::TranscriptionConfidencePayload* confidence_payload);

// What the two import commands share.
struct FileTranscriptionContext {
  shell::AppHandle app;
  std::shared_ptr<const stores::HistoryManager> history;
  std::shared_ptr<speech::TranscriptionManager> transcription;
  // The blocking pool; none runs the request on the calling thread.
  std::shared_ptr<AsyncRuntime> runtime;
  std::shared_ptr<Clock> clock = Clock::real();
};

// Errors: the path check's and the decoder's messages, "No speech model is
// installed: see Get started" when none is resident or selected, the load's
// error, "Task cancelled: {why}" when the request's task ends abnormally,
// the request's error, "No
// transcription produced" for a blank transcript. A failed save to history
// is logged as a warning and never fails the command.
Result<std::string> transcribe_audio_file(const FileTranscriptionContext& context, const std::string& path);
Result<AudioTranscriptionDetail> transcribe_audio_file_detailed(const FileTranscriptionContext& context,
                                                                const std::string& path);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& audio_transcript_segment_type();
const catalogue::NamedType& audio_transcription_detail_type();

}  // namespace brindlow::commands
