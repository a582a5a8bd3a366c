#pragma once
// The French VAD-aware fallback: the recording transcribed again in pieces
// cut at pauses, each with up to one second of pre-roll that is cut from its
// text afterwards, and the pieces joined without their repeated boundary
// words. Used when the first French transcription cannot be trusted.
//
// Runs on the caller's thread and blocks on the transcriber once per piece;
// keeps no state between calls.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "text/parakeet_text/recovery/transcriber.h"

namespace brindlow::text::parakeet_text::recovery {

struct FrenchVadawareTranscript {
  std::string text;
  std::size_t chunk_count = 0;    // pieces transcribed, empty ones included
  bool needs_full_retry = false;  // one transcription of the whole recording should be tried
};

// Pieces of `chunk_samples`, each ended early at the last pause of at least
// `min_pause_samples` found in its last six seconds (never in its first
// five); a remainder above 7,999 samples is one last piece. Fails with the
// first piece's error; pieces already transcribed are then dropped.
Result<FrenchVadawareTranscript> transcribe_french_vadaware_fallback(RecoveryTranscriber& transcriber,
                                                                     const RecoveryTextChecks& checks,
                                                                     std::span<const float> samples,
                                                                     std::string_view language,
                                                                     std::size_t chunk_samples,
                                                                     std::size_t min_pause_samples);

// French, 14 s pieces, 500 ms pauses.
Result<FrenchVadawareTranscript> transcribe_french_chunk14_vadaware_fallback(RecoveryTranscriber& transcriber,
                                                                             const RecoveryTextChecks& checks,
                                                                             std::span<const float> samples);

}  // namespace brindlow::text::parakeet_text::recovery
