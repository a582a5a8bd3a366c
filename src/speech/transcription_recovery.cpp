/*
 * Adapts the speech side to the interfaces that the recovery code calls. The transcriber forwards
 * samples with the application context fixed at construction and repacks the manager's answer into
 * the recovery types; the text checks forward to free functions, except for de-duplication, which
 * goes to the callable given by the caller.
 */
#include "speech/transcription_recovery.h"

#include <utility>

#include "text/parakeet_text/recovery/parakeet_retry.h"

namespace brindlow::speech {

ManagerRecoveryTranscriber::ManagerRecoveryTranscriber(std::shared_ptr<TranscriptionManager> manager,
                                                       std::optional<AppTranscriptionContext> app_context)
    : manager_(std::move(manager)), app_context_(std::move(app_context)) {}

Result<text::parakeet_text::recovery::TranscriptionOutput> ManagerRecoveryTranscriber::transcribe_detailed_request(
    std::vector<float> samples) {
  // The manager is dereferenced unchecked, so it must not be null.
  auto out = manager_->transcribe_detailed_request(std::move(samples), app_context_);
  if (out.is_err()) return err(out.error());
  text::parakeet_text::recovery::TranscriptionOutput result;
  result.text = std::move(out->text);
  // Absent segments stay absent, which differs from a present but empty list.
  if (out->segments) {
    std::vector<text::parakeet_text::recovery::TranscriptSegment> segments;
    segments.reserve(out->segments->size());
    for (auto& s : *out->segments) segments.push_back({std::move(s.text), s.start_seconds});
    result.segments = std::move(segments);
  }
  return result;
}

// An empty callable is accepted here but throws std::bad_function_call at the first
// deduplicate_boundary_n.
ManagerRecoveryTextChecks::ManagerRecoveryTextChecks(BoundaryDeduplicator deduplicate)
    : deduplicate_(std::move(deduplicate)) {}

FirstPassAssessment ManagerRecoveryTextChecks::assess_first_pass(std::string_view text, std::string_view language,
                                                                 float duration_secs) const {
  return assess_parakeet_first_pass(text, language, {}, duration_secs);
}

std::uint32_t ManagerRecoveryTextChecks::french_local_english_contamination_score(std::string_view text) const {
  return text::parakeet_text::recovery::french_local_english_contamination_score(text);
}

std::string ManagerRecoveryTextChecks::deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                                              std::size_t max_words) const {
  return deduplicate_(assembled, next, max_words);
}

}  // namespace brindlow::speech
