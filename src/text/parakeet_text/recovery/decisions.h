#pragma once
// The decisions the stop of a dictation takes when its text is doubtful: a
// second transcription of the whole recording against a chunk assembly, a
// French full retry against the VAD-aware fallback, an assessment fallback
// against the first pass, and whether a live preview or a final-chunk
// attempt is worth keeping as a rescue.
//
// Pure and thread-safe apart from parakeet_assessment_router_enabled, which
// reads the process environment at each call. Samples are 16 kHz mono f32;
// durations are sample counts over 16,000 in f32.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/parakeet_text/recovery/transcriber.h"

namespace brindlow::text::parakeet_text::recovery {

inline constexpr std::size_t SAMPLE_RATE_HZ = 16000;

// What a chunk assembly knows about its last chunk and its empty chunks.
struct ChunkTailFigures {
  std::uint64_t final_chunk_samples = 0;
  std::uint64_t final_chunk_words = 0;
  std::uint64_t empty_background_chunks = 0;
};

// Whether an English chunk assembly looks broken enough to transcribe the
// whole recording again: a sparse text with empty chunks, a final chunk that
// gave (almost) no words for its length, or one of the seam artefacts the
// English detectors know. Only for "en" and "en-…".
bool should_attempt_english_full_audio_recovery(std::string_view language, std::string_view assembled,
                                                std::size_t sample_count, const ChunkTailFigures& tail);

// The full-audio text when it should replace the assembled text: it grew,
// it fixed one of the seam artefacts the detectors know, or its tail can be
// spliced onto the assembled text; nothing when the assembly should stay.
std::optional<std::string> full_audio_recovery_candidate(std::string_view assembled, std::string_view full_audio,
                                                         std::size_t sample_count);

// Below 20 s, or for a language other than French, the samples come back as
// they are. Otherwise each sample gets a deterministic noise of at most
// 1e-6, clamped to [-1, 1]: the same input always gives the same output.
std::vector<float> maybe_apply_french_micro_dither(std::vector<float> samples, std::string_view language,
                                                   std::size_t total_sample_count);

// Whether a transcription of the whole recording should replace the French
// VAD-aware fallback's text.
bool should_accept_french_full_retry(const RecoveryTextChecks& checks, std::string_view fallback_text,
                                     std::string_view retry_text, std::string_view language,
                                     float recording_duration_secs);

// "BRINDLOW_ENABLE_PARAKEET_ASSESSMENT_ROUTER", trimmed, is exactly "1", "on",
// "yes", "true" or "TRUE". Unset or not UTF-8: off.
bool parakeet_assessment_router_enabled();

// French, the router on, and a first-pass score of at least 1.0.
bool should_attempt_parakeet_assessment_fallback(std::string_view language, float first_pass_score);

bool should_accept_parakeet_assessment_fallback(std::string_view current_text, std::string_view fallback_text,
                                                float current_score, float fallback_score);

// At least 4 words and 12 letters once trimmed.
bool is_viable_preview_rescue_candidate(std::string_view text);
// At least 3 words and one letter.
bool is_viable_final_recovery_candidate(std::string_view text);

// How the French fallback cuts a recording, chosen by its duration.
struct FrenchFallbackProfile {
  std::string_view label;
  std::size_t chunk_samples = 0;
  std::size_t min_pause_samples = 0;
};
FrenchFallbackProfile french_fallback_profile(float recording_duration_secs);

// The local path after a cloud failure uses the French fallback only for a
// French language code and a recording of at least 18 s.
bool should_use_french_vadaware_fallback(std::string_view language, float recording_duration_secs);

}  // namespace brindlow::text::parakeet_text::recovery
