#pragma once
// Importing a WAV recording as a new meeting whose segments carry speaker
// labels: the audio-import check and decoder of the history, one whole-file
// request through the TranscriptionManager, the four-speaker diariser over
// the same samples (its model provided by speech/diarization_model.h),
// each recogniser segment labelled with the speaker whose span overlaps it
// most, and the meeting stored through the MeetingManager.
//
// Threads: the check and the decoding run on the caller's thread (the
// command runs on the blocking pool); the transcription and the diarisation
// run on the runtime given here, one after the other, or on the caller's
// thread without one. Nothing is written to the database
// before both have succeeded; the segments then go in with one transaction,
// so a failed store leaves the new meeting without any of them.
// Log target: "brindlow_app_lib::commands::meetings".

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "common/runtime.h"
#include "speech/diarization_model.h"
#include "stores/meetings.h"
#include "speech/transcription_request.h"
#include "speech/parakeet/sortformer_segments.h"

namespace brindlow::commands::meetings {

using SpeakerSpan = speech::parakeet::sortformer::SpeakerSegment;

// One whole-recording request; errors are the request's message.
using Transcriber = std::function<Result<speech::TranscriptionOutput>(std::vector<float> samples)>;
// The spans of a recording from a verified model file; errors are the full
// message the command returns ("Diarization failed: ...").
using Diariser = std::function<Result<std::vector<SpeakerSpan>>(const std::filesystem::path& model_path,
                                                                 std::vector<float> samples)>;

// A new diariser over the model file (4 intra-op threads, the fixed
// thresholds), reset, then run once. Errors: "Diarization failed: {why}".
Result<std::vector<SpeakerSpan>> run_sortformer(const std::filesystem::path& model_path, std::vector<float> samples);

struct MeetingImportContext {
  std::shared_ptr<const stores::MeetingManager> meetings;
  Transcriber transcribe;
  Diariser diarize = run_sortformer;
  // The application data folder; empty when it could not be resolved.
  std::filesystem::path data_dir;
  speech::DiarizationModelSource model_source;
  // The blocking pool; none runs both workers on the calling thread.
  std::shared_ptr<AsyncRuntime> runtime;
  // Only the title's time comes from here; segment times follow the
  // meeting's own created_at.
  std::shared_ptr<Clock> clock = Clock::real();
};

// "Speaker {index + 1}" of the span overlapping [start, end] most (a later
// span wins a tie); "" when none overlaps by more than zero.
std::string speaker_label(float start_seconds, float end_seconds, const std::vector<SpeakerSpan>& spans);

// "{stem} — {dd Mon HH:MM}" in UTC; the stem is "Import" when the file has
// none or it is not valid UTF-8.
std::string import_title(const std::filesystem::path& resolved, Clock::SystemTime now);

// The new meeting as read back, segments included. Errors, in the order the
// steps run: the path check's and the decoder's messages, "Transcription
// task cancelled: {why}", the request's error, "No transcription produced
// from this audio file", "Cannot resolve app data dir: {why}", the model
// provision's messages, "Diarization task cancelled: {why}", the diariser's,
// the store's.
Result<stores::MeetingEntry> transcribe_audio_to_meeting(const MeetingImportContext& context,
                                                           const std::string& path);

}  // namespace brindlow::commands::meetings
