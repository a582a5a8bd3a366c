#pragma once
// The recovery decisions' view of the speech side, over the transcription
// manager: the staged request as `RecoveryTranscriber`, and the first-pass
// assessment and contamination score as `RecoveryTextChecks`.
//
// Ownership: the transcriber adapter shares the manager; both adapters are
// immutable after construction and may be used from any thread.

#include <functional>
#include <memory>
#include <optional>

#include "speech/transcription.h"
#include "speech/transcription_assessment.h"
#include "text/parakeet_text/recovery/transcriber.h"

namespace brindlow::speech {

class ManagerRecoveryTranscriber final : public text::parakeet_text::recovery::RecoveryTranscriber {
 public:
  ManagerRecoveryTranscriber(std::shared_ptr<TranscriptionManager> manager,
                             std::optional<AppTranscriptionContext> app_context);
  // The request's final text and its word segments (start times only).
  Result<text::parakeet_text::recovery::TranscriptionOutput> transcribe_detailed_request(std::vector<float> samples) override;

 private:
  std::shared_ptr<TranscriptionManager> manager_;
  std::optional<AppTranscriptionContext> app_context_;
};

// The chunk assembly's boundary de-duplication is not a language check of
// this manager; the caller supplies it.
using BoundaryDeduplicator =
    std::function<std::string(std::string_view assembled, std::string_view next, std::size_t max_words)>;

class ManagerRecoveryTextChecks final : public text::parakeet_text::recovery::RecoveryTextChecks {
 public:
  explicit ManagerRecoveryTextChecks(BoundaryDeduplicator deduplicate);
  FirstPassAssessment assess_first_pass(std::string_view text, std::string_view language,
                                        float duration_secs) const override;
  std::uint32_t french_local_english_contamination_score(std::string_view text) const override;
  std::string deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                     std::size_t max_words) const override;

 private:
  BoundaryDeduplicator deduplicate_;
};

}  // namespace brindlow::speech
