/*
 * Turns an audio file into a stored meeting with speaker labels. The decoded samples go first to
 * the recogniser and then to the diariser, each run through one helper that turns exceptions and
 * lost replies into error results. Their outputs meet in the final loop, where each recogniser
 * segment that is not blank becomes a row with a timestamp and the label of the best overlapping
 * span. The meeting has to be created before the rows are built, because they take its id and
 * creation time.
 */
#include "commands/meetings/import.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "commands/audio_import.h"
#include "commands/file_transcription.h"
#include "common/log.h"
#include "common/panic.h"
#include "common/unicode.h"
#include "speech/parakeet/sortformer.h"

namespace brindlow::commands::meetings {
namespace {

namespace fs = std::filesystem;

const logging::Logger LOG("brindlow_app_lib::commands::meetings");

// A worker's answer, or why it ended without one.
template <class T>
struct WorkerOutcome {
  // Empty only when the callable threw. A Result that holds an error still counts as an answer, so
  // it reaches the caller with its own message and without the cancelled prefix.
  std::optional<Result<T>> value;
  std::string failure;
};

// Catches everything on the thread that runs the callable, so an exception travels back as text in
// the reply.
template <class T, class F>
WorkerOutcome<T> catching(F&& fn) {
  WorkerOutcome<T> outcome;
  try {
    outcome.value.emplace(fn());
  } catch (...) {
    outcome.failure = describe_current_exception();
  }
  return outcome;
}

// Runs `fn` on the blocking pool and waits; without a runtime, right here.
template <class T, class F>
Result<T> on_worker(const std::shared_ptr<AsyncRuntime>& runtime, const char* cancelled_prefix, F fn) {
  WorkerOutcome<T> outcome;
  if (runtime) {
    // The callable moves into the job, and the lambda is mutable because the callables passed in
    // move their sample buffers out. Each can therefore run only once.
    auto reply = runtime->run_blocking([fn = std::move(fn)]() mutable { return catching<T>(fn); });
    auto received = reply.recv();
    if (!received) return err(std::string(cancelled_prefix) + "the task ended without an answer");
    outcome = std::move(*received);
  } else {
    outcome = catching<T>(fn);
  }
  if (!outcome.value) return err(std::string(cancelled_prefix) + outcome.failure);
  return std::move(*outcome.value);
}

constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

Result<std::vector<SpeakerSpan>> run_sortformer(const fs::path& model_path, std::vector<float> samples) {
  // The diariser is local to the call, so no speaker state carries over from one recording to the
  // next.
  auto made = speech::parakeet::sortformer::Sortformer::create(model_path);
  if (made.is_err()) return err("Diarization failed: " + made.error().text());
  auto& diariser = made.value();
  diariser.reset_state();
  auto spans = diariser.diarize(std::move(samples));
  if (spans.is_err()) return err("Diarization failed: " + spans.error().text());
  return std::move(spans).value();
}

std::string speaker_label(float start_seconds, float end_seconds, const std::vector<SpeakerSpan>& spans) {
  std::optional<std::uint64_t> speaker;
  float best = 0.0f;
  for (const auto& span : spans) {
    float overlap = std::min(end_seconds, span.end) - std::max(start_seconds, span.start);
    // Written as a negation so that a NaN overlap is skipped too, along with spans that merely
    // touch the segment.
    if (!(overlap > 0.0f)) continue;
    // Spans compete singly and are not summed per speaker. For a segment from 0 to 3.5 s, spans
    // 0-1 and 2.5-3.5 of speaker 0 overlap by 1 s each and lose to span 1-2.5 of speaker 1, so the
    // label is "Speaker 2".
    if (!speaker || overlap >= best) speaker = span.speaker;
    best = std::max(best, overlap);
  }
  if (!speaker) return {};
  return "Speaker " + std::to_string(*speaker + 1);
}

std::string import_title(const fs::path& resolved, Clock::SystemTime now) {
  std::string stem = resolved.stem().string();
  if (stem.empty() || !unicode::is_valid_utf8(stem)) stem = "Import";
  const std::time_t seconds = Clock::SystemTime::clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // tm_mon counts from 0, so it indexes MONTHS directly: "standup.wav" on 3 March at 09:05 UTC
  // gives "standup — 03 Mar 09:05".
  return fmt::format("{} \u2014 {:02d} {} {:02d}:{:02d}", stem, utc.tm_mday, MONTHS[utc.tm_mon], utc.tm_hour,
                     utc.tm_min);
}

Result<stores::MeetingEntry> transcribe_audio_to_meeting(const MeetingImportContext& context,
                                                           const std::string& path) {
  auto resolved = validate_importable_audio_path(path);
  if (resolved.is_err()) return std::move(resolved).take_error();
  auto decoded = load_external_audio_file(*resolved);
  if (decoded.is_err()) return std::move(decoded).take_error();
  std::vector<float> samples = std::move(decoded).value();

  // The recogniser gets a copy because the diariser still needs the samples afterwards.
  auto output = on_worker<speech::TranscriptionOutput>(
      context.runtime, "Transcription task cancelled: ",
      [transcribe = context.transcribe, copy = samples]() mutable { return transcribe(std::move(copy)); });
  if (output.is_err()) return std::move(output).take_error();
  // Ends the import before the diarisation model is provided, so a silent recording does not cost
  // that step.
  if (unicode::trim_white_space(output->text).empty()) return err("No transcription produced from this audio file");
  const std::vector<speech::DecodedSegment> no_segments;
  // Refers into output or to no_segments without copying, so both must stay alive until the loop
  // below is done.
  const auto& segments = output->segments ? *output->segments : no_segments;

  if (context.data_dir.empty()) return err("Cannot resolve app data dir: no application data folder is known");
  auto model = speech::provide_sortformer_model(speech::sortformer_model_path(context.data_dir),
                                                  context.model_source);
  if (model.is_err()) return std::move(model).take_error();

  // The buffer is not needed after this hand-over, so it moves instead of
  // doubling the memory of a long recording.
  auto spans = on_worker<std::vector<SpeakerSpan>>(
      context.runtime, "Diarization task cancelled: ",
      [diarize = context.diarize, model_path = *model, owned = std::move(samples)]() mutable {
        return diarize(model_path, std::move(owned));
      });
  if (spans.is_err()) return std::move(spans).take_error();
  LOG.info("[diarization] Found {} speaker segments", spans->size());

  auto meeting = context.meetings->create_meeting(import_title(*resolved, context.clock->system_now()), "import");
  if (meeting.is_err()) return std::move(meeting).take_error();
  const std::int64_t base_ms = meeting->created_at;
  std::vector<stores::MeetingSegmentEntry> rows;
  rows.reserve(std::max<std::size_t>(segments.size(), 1));
  // Without segments the whole text becomes one row at the meeting's start, with no speaker
  // because there is no time range to compare.
  if (segments.empty()) rows.push_back({0, meeting->id, base_ms, output->text, ""});
  for (const auto& segment : segments) {
    std::string text(unicode::trim_white_space(segment.text));
    if (text.empty()) continue;
    const std::int64_t offset_ms = seconds_to_ms(segment.start_seconds);
    // A saturated offset must not wrap the sum into the past.
    std::int64_t timestamp_ms = 0;
    if (__builtin_add_overflow(base_ms, offset_ms, &timestamp_ms)) {
      // A sum overflows only when both operands have the same sign, so the offset's sign tells
      // which limit was passed.
      timestamp_ms = offset_ms > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    text += '\n';
    rows.push_back({0, meeting->id, timestamp_ms, std::move(text),
                    speaker_label(segment.start_seconds, segment.end_seconds, *spans)});
  }
  // One transaction for the lot: a sync per segment made the rows cost many
  // times the two model runs.
  BRINDLOW_TRY(context.meetings->append_segments_with_speaker(meeting->id, rows));
  // Read again because the entry returned at creation predates the rows.
  return context.meetings->get_meeting_by_id(meeting->id);
}

}  // namespace brindlow::commands::meetings
