#pragma once
// The first-pass assessment of a Parakeet decode and the French guards of
// the decode stage: the audio gain for quiet French speech, the French
// function-word boost list, and the acceptance test of a French retry
// decode, which may only add French function words to the baseline.
//
// All functions are pure and may be called from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parakeet/timestamps.h"
#include "text/parakeet_text/recovery/first_pass_assessment.h"

namespace brindlow::speech {

// The record lives with the recovery decisions that read it.
using text::parakeet_text::recovery::FirstPassAssessment;
using text::parakeet_text::recovery::FirstPassSignal;
// A signal's share of FirstPassAssessment::score.
float first_pass_signal_weight(FirstPassSignal signal);

// `word_timestamps` may be empty.
FirstPassAssessment assess_parakeet_first_pass(std::string_view text, std::string_view selected_language,
                                               const std::vector<speech::parakeet::timestamps::TimedToken>& word_timestamps,
                                               float audio_seconds);

// None: the retry is accepted. Otherwise "empty", "bad_signal",
// "not_longer" or "non_function_addition".
std::optional<std::string> french_blank_nonblank_decode_retry_rejection_reason(std::string_view baseline,
                                                                               std::string_view retry,
                                                                               std::string_view selected_language,
                                                                               float audio_seconds);

// The audio the first decode gets, and the path name that the log shows.
struct PreparedDecoderAudio {
  std::vector<float> samples;
  std::string path;  // "raw_no_boost_no_pad" or "fr_rms_boost_gain_{gain:.2}"
};
// Whether a language code names French or one of its regional forms ("fr", "fr-CA").
bool is_french(std::string_view language);

PreparedDecoderAudio prepare_decoder_audio(const std::vector<float>& samples, std::string_view selected_language);

inline constexpr std::size_t FRENCH_BOOST_TOKEN_COUNT = 29;
// Ids of the French boost tokens found in `id_to_token`, in table order,
// without repeats; empty unless the language is exactly "fr".
std::vector<std::size_t> french_function_word_boost_ids(const std::vector<std::string>& id_to_token,
                                                        std::string_view selected_language);

}  // namespace brindlow::speech
