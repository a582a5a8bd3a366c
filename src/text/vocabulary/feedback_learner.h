#pragma once
// The learner a voice-feedback report (voice_feedback.h) teaches: declared
// apart from the log so the vocabulary store can implement it without
// reaching the diagnostics the log stores with each report.

#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"

namespace brindlow::text::vocabulary {

// Teaches the adaptive vocabulary from one report. The vocabulary store
// registers an implementation in the application state; it holds the
// store's lock across the learning and the save. Its outcome does not
// change the submission's.
class VoiceFeedbackLearner {
 public:
  virtual ~VoiceFeedbackLearner() = default;
  virtual void learn_feedback_correction(const std::optional<context::AppTranscriptionContext>& context,
                                         const std::string& model_id, const std::string& language,
                                         const std::string& expected_text, const std::string& actual_text,
                                         const std::vector<std::string>& seed_terms) = 0;
};

}  // namespace brindlow::text::vocabulary
