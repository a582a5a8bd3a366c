#include "runtime/parakeet_text/english.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/text/unicode.h"
#include "runtime/parakeet_text/numbers.h"
#include "runtime/parakeet_text/patterns.h"

namespace brindlow::runtime::parakeet_text {
namespace {

struct Step {
  const text::LazyRegex& pattern;
  const char* replacement;
};

// Applied in this order, each to the output of the one before; the order
// matters (the wireless and frequency forms must be written before the
// word-level number conversion sees "point").
const std::array<Step, 41> PATTERN_STEPS = {{
    {OPEN_I_PATTERN, "OpenAI"},
    {F02_PATTERN, "$1:$2"},
    {F01_PATTERN, "$1%"},
    {SPOKEN_EMAIL_DOMAIN_PATTERN, "brindlow dot com"},
    {SPOKEN_EMAIL_NAME_PATTERN, "john dot smith"},
    {WIFI_802_MISREAD_PATTERN, "802.11$1"},
    {WIFI_802_WORD_PATTERN, "802.11$1"},
    {GHZ_MISREAD_PATTERN, "${1}GHz"},
    {GHZ_WORD_24_PATTERN, "2.4GHz"},
    {GHZ_WORD_50_PATTERN, "5.0GHz"},
    {GHZ_WORD_58_PATTERN, "5.8GHz"},
    {SINGLE_LETTER_NOISE_PATTERN, "$1"},
    {VIABLE_TRANSCRIPTION_PATTERN, "reliable the transcription"},
    {AND_UNSTABLE_PATTERN, "understandable"},
    {BACKGROUND_NOSE_PATTERN, "background noise"},
    {TO_ON_PURPOSE_PATTERN, "on purpose"},
    {TRANSCRIPTS_STAY_PATTERN, "transcript stays"},
    {MISS_YOUR_ROOM_PATTERN, "messy room"},
    {STILL_CATCH_PATTERN, "still catches"},
    {FAST_EARTH_PATTERN, "faster speech"},
    {REGUL_RIGHT_ORDER_PATTERN, "in the right order"},
    {TESTING_THIS_VOICE_PATTERN, "testing this sentence with"},
    {MOMBIAN_SOUND_CHANGE_PATTERN, "a small amount of ambient sound changes"},
    {BROKEN_SENTENCE_ENDING_PATTERN, "broken sentence endings"},
    {ANSWER_ENGINE_PATTERN, "entire ending"},
    {IN_ONE_END_PATTERN, "in one continuous flow$1"},
    {FURTHER_THE_MICROPHONE_PATTERN, "farther from the microphone"},
    {LESS_IN_IDEAL_PATTERN, "a less ideal setup"},
    {STOPS_AND_WE_START_PATTERN, "stops and restarts"},
    {CHEN_KING_PATTERN, "chunking"},
    {NO_NO_SO_WE_SEND_PATTERN, "no, sorry, send"},
    {ENGLISH_STRAY_THE_BEFORE_CHECK_WHETHER_APP_PATTERN, "$1 $2 whether the $3 "},
    {OLD_PLACE_PATTERN, "odd places"},
    {REGULAR_PLACE_CLEAR_VOICE_PATTERN, "regular pace with a clear voice"},
    {PRONUNCH_PATTERN, "pronunciation"},
    {DROPS_ON_THE_MICROPHONE_PATTERN, "drops once the microphone"},
    {ENGLISH_MISSING_TO_AFTER_SEND_PATTERN, "$1 $2 to $3"},
    {ENGLISH_MISSING_IS_BEFORE_COMPARATIVE_PATTERN, "$1 is $2 $3 than"},
    {ENGLISH_MISSING_A_BEFORE_ADJECTIVE_ROOM_PATTERN, "$1 a $2 room"},
    {ENGLISH_MISSING_A_BEFORE_ADJECTIVE_SETUP_PATTERN, "$1 a $2 $3"},
    {STANDALONE_FILLER_PATTERN, "$1$2"},
}};

// Number and digit words repeat on purpose ("two two five", "two oh oh
// five"); dropping one would change the number.
constexpr std::array<std::string_view, 32> REPEATABLE_WORDS = {
    "zero",     "one",     "two",       "three",     "four",     "five",     "six",
    "seven",    "eight",   "nine",      "ten",       "eleven",   "twelve",   "thirteen",
    "fourteen", "fifteen", "sixteen",   "seventeen", "eighteen", "nineteen", "twenty",
    "thirty",   "forty",   "fifty",     "sixty",     "seventy",  "eighty",   "ninety",
    "hundred",  "thousand", "oh",       "o"};

}  // namespace

std::string remove_stuttered_words(std::string_view input) {
  const auto words = text::split_white_space(input);
  std::vector<std::string_view> kept;
  kept.reserve(words.size());
  std::string previous;
  for (const auto word : words) {
    const auto core = text::ascii_lower(text::word_core(word));
    if (core.empty()) {
      kept.push_back(word);
      continue;
    }
    if (core == previous &&
        std::find(REPEATABLE_WORDS.begin(), REPEATABLE_WORDS.end(), core) == REPEATABLE_WORDS.end())
      continue;
    kept.push_back(word);
    previous = core;
  }
  return text::join_words(kept);
}

std::string normalize_parakeet_english_artifacts(std::string_view input) {
  std::string out = text::to_valid_utf8(input);
  for (const auto& step : PATTERN_STEPS) out = step.pattern->replace_all(out, step.replacement);
  // Stutters are judged on whole words, so the filler removal must already
  // have run; spaces before punctuation close up only after the words that
  // carried them are joined.
  out = remove_stuttered_words(out);
  out = PUNCT_SPACE_PATTERN->replace_all(out, "$1");
  return convert_spoken_numbers(out);
}

}  // namespace brindlow::runtime::parakeet_text
