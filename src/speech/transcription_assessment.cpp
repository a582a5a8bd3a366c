/*
 * Looks for signs of failure in a decode and holds the helpers that steer French decodes. The
 * assessment reduces the text to normalized words, tests them signal by signal and sums the
 * weights of those that hold. The retry check runs the same assessment on the retry and then
 * compares its words with the baseline's. French handling depends on the language code passed in,
 * and no state is kept between calls, so there is no required call order.
 */
#include "speech/transcription_assessment.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "common/unicode.h"
#include "text/parakeet_text/recovery/parakeet_retry.h"
#include "text/parakeet_text/recovery/text_quality.h"

namespace brindlow::speech {
namespace {

// Compared by exact equality with the last normalized word only; the same word earlier in the text
// does not count.
constexpr auto BOUNDARY_TAIL_WORDS = std::to_array<std::string_view>({"so",   "ok",    "and",   "euh", "hum",   "yeah",
                                                                      "okay", "donc", "merci", "alors", "thanks"});
constexpr auto FRENCH_DRIFT_ENGLISH_WORDS = std::to_array<std::string_view>({"the",  "did",  "who",  "just", "take",
                                                                             "note", "this", "that", "what", "chunk"});
// The leading "▁" marks a word start in SentencePiece vocabularies and is part of the match. Keep
// the declared size equal to the number of entries: a larger size would pad the table with empty
// strings.
constexpr std::array<std::string_view, FRENCH_BOOST_TOKEN_COUNT> FRENCH_BOOST_TOKENS{
    "▁le", "▁la", "▁les", "▁de",   "▁du",   "▁des",  "▁un",  "▁une", "▁et",  "▁est",
    "▁je", "▁tu", "▁il",  "▁elle", "▁nous", "▁vous", "▁que", "▁qui", "▁pas", "▁ne",
    "▁sur", "▁dans", "▁avec", "▁pour", "▁au", "▁aux", "▁ce", "▁se", "▁en"};
constexpr auto FRENCH_RETRY_FUNCTION_WORDS = std::to_array<std::string_view>({
    "a",  "y",  "à",  "ai", "as", "au", "ce",  "de",  "du",  "en",  "et",  "il",  "je",  "la",  "le",
    "me", "ne", "on", "ou", "se", "sa", "te",  "tu",  "un",  "aux", "cet", "ces", "des", "est", "ils",
    "les", "lui", "où", "pas", "que", "qui", "ses", "son", "une", "nous", "vous", "donc", "cette"});

template <std::size_t N>
bool in(const std::array<std::string_view, N>& set, std::string_view word) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

// Finds a phrase of 2 to 5 words said twice in a row. "je vais je vais" matches with a phrase
// length of 2; "oui oui" is too short, but "oui" four times matches as a repeated pair.
bool has_adjacent_repetition(const std::vector<std::string>& words) {
  const std::size_t n = words.size();
  if (n < 4) return false;
  const std::size_t longest = std::min<std::size_t>(n / 2, 5);
  for (std::size_t len = 2; len <= longest; ++len) {
    // The bound keeps the second copy inside the list, so the comparison cannot run past the end.
    for (std::size_t j = 0; j + 2 * len <= n; ++j) {
      if (std::equal(words.begin() + j, words.begin() + j + len, words.begin() + j + len)) return true;
    }
  }
  return false;
}

// Holds when a word ends more than 0.02 after the next one starts, or when the words average less
// than 0.05 each: ten words must span at least 0.5. Fewer than five words, or none, are never
// flagged.
bool has_compressed_timestamps(const std::vector<speech::parakeet::timestamps::TimedToken>& words) {
  if (words.size() < 5) return false;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].end > words[i + 1].start + 0.02f) return true;
  }
  const float span = std::max(words.back().end - words.front().start, 0.0f);
  return span < 0.05f * static_cast<float>(words.size());
}

}  // namespace

float first_pass_signal_weight(FirstPassSignal signal) {
  switch (signal) {
    case FirstPassSignal::EmptyOrTinyOutput: return 0.7f;
    case FirstPassSignal::LowWordRate: return 0.45f;
    case FirstPassSignal::AdjacentRepetitionLoop: return 0.55f;
    case FirstPassSignal::CompressedTimestamps: return 0.45f;
    case FirstPassSignal::BoundaryArtifactTail: return 0.3f;
    case FirstPassSignal::FrenchLanguageDrift: return 0.45f;
    case FirstPassSignal::FrenchLocalEnglishContamination: return 0.55f;
    case FirstPassSignal::FrenchCatastrophicLowWordRate: return 0.65f;
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new signal has no weight.
  return 0.0f;
}

// Signals are independent and the score is their uncapped sum: empty text over 10 seconds gives
// 0.7 + 0.45 = 1.15.
FirstPassAssessment assess_parakeet_first_pass(std::string_view text, std::string_view selected_language,
                                               const std::vector<speech::parakeet::timestamps::TimedToken>& word_timestamps,
                                               float audio_seconds) {
  const std::vector<std::string> words = text::parakeet_text::recovery::normalized_word_tokens(text);
  FirstPassAssessment out;
  out.word_count = words.size();
  out.audio_seconds = audio_seconds;
  // The floor of 0.1 seconds avoids a division by zero for empty audio.
  out.words_per_second = static_cast<float>(words.size()) / std::max(audio_seconds, 0.1f);
  const float wps = out.words_per_second;
  const std::size_t n = words.size();
  auto flag = [&out](FirstPassSignal signal, bool holds) {
    if (!holds) return;
    out.signals.push_back(signal);
    out.score += first_pass_signal_weight(signal);
  };
  flag(FirstPassSignal::EmptyOrTinyOutput, audio_seconds >= 2.0f && n < 3);
  flag(FirstPassSignal::LowWordRate, audio_seconds >= 8.0f && wps < 1.05f);
  flag(FirstPassSignal::AdjacentRepetitionLoop, has_adjacent_repetition(words));
  flag(FirstPassSignal::CompressedTimestamps, has_compressed_timestamps(word_timestamps));
  // The size is in bytes, so a final "a" counts in a text of four or more words, while "à", two
  // bytes in UTF-8, does not.
  flag(FirstPassSignal::BoundaryArtifactTail,
       n > 0 && ((n >= 4 && words.back().size() == 1) || in(BOUNDARY_TAIL_WORDS, words.back())));
  if (is_french(selected_language)) {
    const auto english = std::count_if(words.begin(), words.end(),
                                       [](const std::string& w) { return in(FRENCH_DRIFT_ENGLISH_WORDS, w); });
    flag(FirstPassSignal::FrenchLanguageDrift, n >= 1 && n <= 8 && english >= 2);
    flag(FirstPassSignal::FrenchLocalEnglishContamination,
         text::parakeet_text::recovery::french_local_english_contamination_score(text) != 0);
    // Comes on top of LowWordRate: six words in 10 seconds is a rate of 0.6 and raises both, 0.45
    // + 0.65 = 1.1.
    flag(FirstPassSignal::FrenchCatastrophicLowWordRate, audio_seconds >= 8.0f && wps < 0.75f && n >= 3);
  }
  return out;
}

std::optional<std::string> french_blank_nonblank_decode_retry_rejection_reason(std::string_view baseline,
                                                                               std::string_view retry,
                                                                               std::string_view selected_language,
                                                                               float audio_seconds) {
  if (unicode::trim_white_space(retry).empty()) return "empty";
  // Without timestamps the compressed signal cannot arise. A low word rate alone is tolerated, but
  // in French a rate under 0.75 can also raise the catastrophic signal, which rejects the retry.
  const FirstPassAssessment assessed = assess_parakeet_first_pass(retry, selected_language, {}, audio_seconds);
  for (const FirstPassSignal s : assessed.signals) {
    if (s != FirstPassSignal::LowWordRate && s != FirstPassSignal::CompressedTimestamps) return "bad_signal";
  }
  const auto base_words = text::parakeet_text::recovery::normalized_word_tokens(baseline);
  const auto retry_words = text::parakeet_text::recovery::normalized_word_tokens(retry);
  if (retry_words.size() <= base_words.size()) return "not_longer";
  // Counts the baseline words found so far, in order. For "vais maison" against "je vais à la
  // maison", "je", "à" and "la" are allowed additions and the count reaches 2, so the retry
  // passes; "grande" in between would reject it. An empty baseline accepts function words only.
  std::size_t position = 0;
  bool only_function_words = true;
  for (const std::string& word : retry_words) {
    if (position < base_words.size() && word == base_words[position]) {
      ++position;
    } else if (!in(FRENCH_RETRY_FUNCTION_WORDS, word)) {
      only_function_words = false;
    }
  }
  if (position < base_words.size() || !only_function_words) return "non_function_addition";
  return std::nullopt;
}

bool is_french(std::string_view language) { return language.size() >= 2 && language.substr(0, 2) == "fr"; }

PreparedDecoderAudio prepare_decoder_audio(const std::vector<float>& samples, std::string_view selected_language) {
  if (is_french(selected_language) && !samples.empty()) {
    double sum_squares = 0.0;
    float peak = 0.0f;
    for (const float s : samples) {
      sum_squares += static_cast<double>(s) * s;
      peak = std::max(peak, std::fabs(s));
    }
    const double mean_square = sum_squares / static_cast<double>(samples.size());
    const double rms = std::sqrt(mean_square);
    // Digital silence is left out, which also keeps the division by the RMS below valid. A NaN
    // sample makes the first comparison false, so such audio passes unchanged.
    if (mean_square > 0.0 && rms < 0.05 && peak < 0.92f) {
      const double peak_gain = peak > 0.0f ? 0.98 / peak : 1.0;
      // The smallest limit wins: an RMS of 0.04 with a peak of 0.5 allows 2.5, 1.96 and 4.5, so
      // the gain is 1.96 and the peak lands at 0.98.
      const double gain = std::min({0.1 / rms, peak_gain, 4.5});
      // With an RMS under 0.05 the first limit is above 2, so only a peak of about 0.85 or more
      // can make the gain too small to apply.
      if (gain > 1.15) {
        PreparedDecoderAudio out;
        out.samples.reserve(samples.size());
        for (const float s : samples) {
          out.samples.push_back(static_cast<float>(std::clamp(static_cast<double>(s) * gain, -1.0, 1.0)));
        }
        out.path = fmt::format("fr_rms_boost_gain_{:.2f}", gain);
        return out;
      }
    }
  }
  return {samples, "raw_no_boost_no_pad"};
}

std::vector<std::size_t> french_function_word_boost_ids(const std::vector<std::string>& id_to_token,
                                                        std::string_view selected_language) {
  std::vector<std::size_t> ids;
  if (selected_language != "fr") return ids;
  for (const std::string_view token : FRENCH_BOOST_TOKENS) {
    const auto found = std::find(id_to_token.begin(), id_to_token.end(), token);
    // A token the vocabulary lacks is skipped, so positions in the result need not line up with
    // the table.
    if (found == id_to_token.end()) continue;
    const auto id = static_cast<std::size_t>(found - id_to_token.begin());
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

}  // namespace brindlow::speech
