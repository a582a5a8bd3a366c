#include "text/parakeet_text/english.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/numbers.h"
#include "text/parakeet_text/patterns.h"
#include "text/parakeet_text/switches.h"
#include "text/parakeet_text/text_vocabulary.h"

namespace brindlow::text::parakeet_text {
namespace {

constexpr const char* ENGLISH_SWITCH_VARIABLE = "BRINDLOW_ENABLE_TARGETED_ENGLISH_PARAKEET_REWRITES";

// Applied in this order, each to the output of the one before; the order
// matters (the wireless and frequency forms must be written before the
// word-level number conversion sees "point"). The stray letters go between
// the two tables.
const auto PATTERN_STEPS_BEFORE_LETTERS = std::to_array<PatternStep>({
    {OPEN_I_PATTERN, "OpenAI", TARGETED},  // "is the door open I wonder"
    {F02_PATTERN, "$1:$2"},
    {F01_PATTERN, "$1%"},
    {WIFI_802_MISREAD_PATTERN, "802.11$1$2", TARGETED},  // "add 10.2 g of flour"
    {WIFI_802_WORD_PATTERN, "802.11$1"},
    {GHZ_MISREAD_PATTERN, "${1}GHz"},
    {GHZ_WORD_24_PATTERN, "2.4GHz"},
    {GHZ_WORD_50_PATTERN, "5.0GHz"},
    {GHZ_WORD_58_PATTERN, "5.8GHz"},
});

const auto PATTERN_STEPS_AFTER_LETTERS = std::to_array<PatternStep>({
    {VIABLE_TRANSCRIPTION_PATTERN, "reliable the transcription"},
    {AND_UNSTABLE_PATTERN, "understandable", TARGETED},  // "slow and unstable"
    {BACKGROUND_NOSE_PATTERN, "background noise"},
    {TO_ON_PURPOSE_PATTERN, "on purpose"},
    {TRANSCRIPTS_STAY_PATTERN, "transcript stays", TARGETED},  // "the transcripts stay local"
    {MISS_YOUR_ROOM_PATTERN, "messy room", TARGETED},          // "I miss your room"
    {STILL_CATCH_PATTERN, "still catches", TARGETED},          // "I still catch the bus"
    {FAST_EARTH_PATTERN, "faster speech"},
    {REGUL_RIGHT_ORDER_PATTERN, "in the right order"},
    {TESTING_THIS_VOICE_PATTERN, "testing this sentence with", TARGETED},  // "testing this voice with a new mic"
    {MOMBIAN_SOUND_CHANGE_PATTERN, "a small amount of ambient sound changes"},
    {BROKEN_SENTENCE_ENDING_PATTERN, "broken sentence endings", TARGETED},  // "a broken sentence ending"
    {ANSWER_ENGINE_PATTERN, "entire ending", TARGETED},                     // "an answer engine"
    {IN_ONE_END_PATTERN, "in one continuous flow$1", TARGETED},             // "we did it all in one."
    {FURTHER_THE_MICROPHONE_PATTERN, "farther from the microphone", TARGETED},  // "to further the microphone project"
    {LESS_IN_IDEAL_PATTERN, "a less ideal setup"},
    {STOPS_AND_WE_START_PATTERN, "stops and restarts", TARGETED},  // "the music stops and we start again"
    {CHEN_KING_PATTERN, "chunking", TARGETED},                     // a name
    {NO_NO_SO_WE_SEND_PATTERN, "no, sorry, send", TARGETED},      // "no no, so we send it Monday"
    {ENGLISH_STRAY_THE_BEFORE_CHECK_WHETHER_APP_PATTERN, "$1 $2 whether the $3 ", TARGETED},  // "and the test whether text wraps"
    {OLD_PLACE_PATTERN, "odd places", TARGETED},  // "my old place"
    {REGULAR_PLACE_CLEAR_VOICE_PATTERN, "regular pace with a clear voice", TARGETED},  // "a regular place with a clear voice"
    {PRONUNCH_PATTERN, "pronunciation"},
    {DROPS_ON_THE_MICROPHONE_PATTERN, "drops once the microphone", TARGETED},  // "water drops on the microphone"
    // The small words these insert are often rightly absent: "say in the email
    // that the client wants", "I find it more useful than", "from empty space".
    {ENGLISH_MISSING_TO_AFTER_SEND_PATTERN, "$1 $2 to $3", TARGETED},
    {ENGLISH_MISSING_IS_BEFORE_COMPARATIVE_PATTERN, "$1 is $2 $3 than", TARGETED},
    {ENGLISH_MISSING_A_BEFORE_ADJECTIVE_ROOM_PATTERN, "$1 a $2 room", TARGETED},
    {ENGLISH_MISSING_A_BEFORE_ADJECTIVE_SETUP_PATTERN, "$1 a $2 $3", TARGETED},
});

struct KeptWord {
  std::string_view head;      // the word up to the end of its core
  std::string_view trailing;  // what follows the core
};


// The lone letters the recogniser writes for the first sound of the word it
// then hears whole ("so w we start").
bool is_stray_letter_candidate(std::string_view word) {
  return word.size() == 1 && (word[0] == 'f' || word[0] == 'm' || word[0] == 'w' || word[0] == 'p');
}

bool is_single_letter_word(std::string_view word) {
  const auto core = unicode::word_core(word);
  return core.size() == 1 && ((core[0] >= 'a' && core[0] <= 'z') || (core[0] >= 'A' && core[0] <= 'Z'));
}

// A lone lower-case letter is noise only where the word after it starts with
// that letter and nothing around it reads as a key, a name, a grade, a road or
// a spelled sequence: "press m to mute", "the F key", "the M 4", "a b c" keep
// their letters.
std::string drop_stray_letters(const std::string& input) {
  // Few texts hold a lone letter at all; the words are split only for those.
  bool lone = false;
  for (std::size_t k = 0; k + 1 < input.size() && !lone; ++k)
    lone = is_stray_letter_candidate(std::string_view(input).substr(k, 1)) &&
           (k == 0 || static_cast<unsigned char>(input[k - 1]) <= ' ' ||
            static_cast<unsigned char>(input[k - 1]) >= 0x80) &&
           (static_cast<unsigned char>(input[k + 1]) <= ' ' || static_cast<unsigned char>(input[k + 1]) >= 0x80);
  if (!lone) return input;
  const auto words = unicode::split_white_space(input);
  std::vector<bool> drop(words.size(), false);
  bool any = false;
  for (std::size_t k = 0; k + 1 < words.size(); ++k) {
    if (!is_stray_letter_candidate(words[k])) continue;
    const auto next = unicode::word_core(words[k + 1]);
    if (next.size() < 2 || next.data() != words[k + 1].data()) continue;
    if (unicode::ascii_lower(next.substr(0, 1)) != words[k]) continue;
    if (is_single_letter_word(words[k + 1])) continue;
    if (k > 0) {
      const auto previous = words[k - 1];
      if (is_single_letter_word(previous)) continue;
      if (is_letter_context(unicode::ascii_lower(unicode::word_core(previous)), TextLanguage::English)) continue;
    }
    drop[k] = true;
    any = true;
  }
  if (!any) return input;
  std::string out;
  out.reserve(input.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (drop[k]) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(words[k]);
  }
  return out;
}

}  // namespace

std::string remove_stuttered_words(std::string_view input) {
  const auto words = unicode::split_white_space(input);
  // A kept word is held as its head and its trailing punctuation, so that a
  // dropped repeat can hand its own punctuation on ("Really really?" keeps
  // its "?").
  std::vector<KeptWord> kept;
  kept.reserve(words.size());
  std::string previous;
  std::size_t previous_at = 0;
  bool gap = false;  // a word without a core stands between
  bool sentence_break = false;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const auto word = words[k];
    const auto core = unicode::word_core(word);
    if (core.empty()) {
      kept.push_back({word, {}});
      gap = true;
      sentence_break = sentence_break || has_sentence_mark(word);
      continue;
    }
    const auto lower = unicode::ascii_lower(core);
    const auto core_end = static_cast<std::size_t>(core.data() - word.data()) + core.size();
    const KeptWord split{word.substr(0, core_end), word.substr(core_end)};
    const bool opens = core.data() != word.data();
    // Only a repeat is asked whether it may repeat: the list is long, and
    // every word of a dictation passes here.
    const auto repeatable = [&] {
      // Number words and numerals repeat on purpose ("two two five", "1 1
      // 2"); dropping one would change the number.
      return is_spoken_number(lower) || is_numeral(core);
    };
    // A word that opens with punctuation (a quote, a bracket) starts
    // something new; a repeat after a gap whose punctuation would have to
    // jump over the gap stays too.
    // Only words that cannot stand twice in a grammatical sentence are
    // stutters ("the the", "I I I think"); any other repeat is what was
    // said, however long: "she had had enough", emphasis ("very, very, very
    // cold", "No, no, no"), laughter and set phrases ("ha ha ha", "bye bye").
    const bool stutter = lower == previous && !sentence_break && !opens && !(gap && !split.trailing.empty()) &&
                         cannot_repeat(lower, TextLanguage::English) && !repeatable();
    if (stutter) {
      if (!split.trailing.empty() || only_separates(kept[previous_at].trailing))
        kept[previous_at].trailing = split.trailing;
      sentence_break = has_sentence_mark(split.trailing);
      continue;
    }
    kept.push_back(split);
    previous = lower;
    previous_at = kept.size() - 1;
    gap = false;
    sentence_break = has_sentence_mark(split.trailing);
  }
  std::string out;
  out.reserve(input.size());
  for (const auto& word : kept) {
    if (!out.empty()) out.push_back(' ');
    out += word.head;
    out += word.trailing;
  }
  return out;
}

bool targeted_english_rewrites_enabled() { return environment_switch_on(ENGLISH_SWITCH_VARIABLE); }

std::string normalize_parakeet_english_artifacts(std::string_view input) {
  std::string out = unicode::to_valid_nfc(input);
  const bool targeted = targeted_english_rewrites_enabled();
  apply_pattern_steps(out, PATTERN_STEPS_BEFORE_LETTERS, targeted);
  out = drop_stray_letters(out);
  apply_pattern_steps(out, PATTERN_STEPS_AFTER_LETTERS, targeted);
  out = remove_hesitations(out, TextLanguage::English);
  // Stutters are judged on whole words, so the filler removal must already
  // have run; spaces before punctuation close up only after the words that
  // carried them are joined.
  out = remove_stuttered_words(out);
  PUNCT_SPACE_PATTERN->replace_all_in_place(out, "$1");
  return convert_spoken_numbers(out);
}

}  // namespace brindlow::text::parakeet_text
