#pragma once
// Timed text from the search's tokens: pieces (one per kept token), words
// and sentences, and the rule that joins words into text.
//
// Thread-safety: pure functions.

#include <cstddef>
#include <string>
#include <vector>

namespace brindlow::speech::parakeet::timestamps {

// Times in seconds from the start of the samples.
struct TimedToken {
  std::string text;
  float start = 0;
  float end = 0;
  bool operator==(const TimedToken&) const = default;
};

// One encoder frame is 160 samples x 8 (subsampling) at 16 kHz = 0.08 s.
inline constexpr std::size_t SAMPLES_PER_ENCODER_FRAME = 160 * 8;
inline constexpr std::size_t SAMPLE_RATE = 16000;
float frame_time(std::size_t frame);

// Kept pieces of the emitted tokens, in order: ids outside the vocabulary
// and special tokens ("<...>") are dropped, "▁" becomes a space, and a digit
// run after a word gets a space in front.
std::vector<TimedToken> pieces_from_tokens(const std::vector<std::size_t>& tokens,
                                           const std::vector<std::size_t>& frames,
                                           const std::vector<std::size_t>& durations,
                                           const std::vector<std::string>& id_to_token);

std::vector<TimedToken> group_by_words(const std::vector<TimedToken>& pieces);

// Words joined with single spaces; "!", ")", ",", ".", ":", ";" and "?" are
// glued to the word before.
std::string format_sentence(const std::vector<TimedToken>& words);

// Sentences closed by a word containing ".", "?" or "!"; empty ones dropped.
std::vector<TimedToken> group_by_sentences(const std::vector<TimedToken>& words);

}  // namespace brindlow::speech::parakeet::timestamps
