#pragma once
// What the recovery decisions need from the speech side, and nothing more:
// one blocking transcription of a stretch of samples, and the language
// checks that rate a French text. The stop-of-dictation pipeline hands in an
// adapter over the transcription manager; tests hand in scripted fakes.
//
// Keeping this narrow keeps src/text free of src/speech: the manager
// depends on these records, never the other way round.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "text/parakeet_text/recovery/first_pass_assessment.h"

namespace brindlow::text::parakeet_text::recovery {

// One timed piece of a transcription; start in seconds from the first sample
// the recogniser was given.
struct TranscriptSegment {
  std::string text;
  float start_secs = 0.0f;
};

// The finalised text of one transcription and, when the recogniser gave
// them, its timed segments.
struct TranscriptionOutput {
  std::string text;
  std::optional<std::vector<TranscriptSegment>> segments;
};

// The transcription manager as the French fallbacks use it: 16 kHz mono
// samples in, the finalised output or the manager's displayable error out.
// Blocks until the engine answers. The adapter carries the caller's request
// options and passes a copy of them with every call.
class RecoveryTranscriber {
 public:
  virtual ~RecoveryTranscriber() = default;
  virtual Result<TranscriptionOutput> transcribe_detailed_request(std::vector<float> samples) = 0;
};

// The language checks of the transcription request and of chunk assembly.
// Implementations are pure and may be called from any thread.
class RecoveryTextChecks {
 public:
  virtual ~RecoveryTextChecks() = default;
  // The first-pass assessment of `text` in `language`, without word timings,
  // for a recording of `duration_secs`.
  virtual FirstPassAssessment assess_first_pass(std::string_view text, std::string_view language,
                                                float duration_secs) const = 0;
  // Signs of English in a French text; 0 means none.
  virtual std::uint32_t french_local_english_contamination_score(std::string_view text) const = 0;
  // `next` without the words (at most `max_words`) that repeat the end of
  // `assembled`; empty means nothing is left to append.
  virtual std::string deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                             std::size_t max_words) const = 0;
};

}  // namespace brindlow::text::parakeet_text::recovery
