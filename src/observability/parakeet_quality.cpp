/*
 * Gives each failure mode its fixed JSON text, as a view of a string literal that stays valid for
 * the whole run.
 */
#include "observability/parakeet_quality.h"

namespace brindlow::observability {

std::string_view parakeet_failure_mode_json_name(ParakeetFailureMode mode) {
  switch (mode) {
    case ParakeetFailureMode::Healthy: return "healthy";
    case ParakeetFailureMode::UnderchunkingLongUtterance: return "underchunking_long_utterance";
    case ParakeetFailureMode::OvertrimOverlap: return "overtrim_overlap";
    case ParakeetFailureMode::MissingWordTimestamps: return "missing_word_timestamps";
    case ParakeetFailureMode::RetryRecoveredChunk: return "retry_recovered_chunk";
    case ParakeetFailureMode::FinalChunkHallucination: return "final_chunk_hallucination";
    case ParakeetFailureMode::LowAudioDensity: return "low_audio_density";
    case ParakeetFailureMode::BoundaryWordLoss: return "boundary_word_loss";
  }
  // Reached only by a value outside the enumerators, such as a cast integer, which then reads as
  // healthy.
  return "healthy";
}

}  // namespace brindlow::observability
