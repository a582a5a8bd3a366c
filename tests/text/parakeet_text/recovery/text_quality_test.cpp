/*
 * Pins the text measures behind the recovery decisions with literal inputs and results. It starts
 * with how raw text becomes normalized tokens, then covers how well one text survives in another.
 * The detectors run from one table of sentences, and the final test rebuilds a text from its timed
 * segments after a cutoff. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/parakeet_text/recovery/text_quality.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

using Tokens = std::vector<std::string>;

TEST(NormalizedWordTokens, KeepsLettersAndDigitsLowerCased) {
  EXPECT_EQ(normalized_word_tokens("Hello, World!  -- it's"), (Tokens{"hello", "world", "its"}));
  // Splitting follows Unicode white space, so the no-break space separates two words, while a
  // hyphen or dot inside a word vanishes and its halves join: "v2.0" becomes "v20".
  EXPECT_EQ(normalized_word_tokens("e-mail\u00a0v2.0 ÉTÉ"), (Tokens{"email", "v20", "été"}));
  // Full per-character mappings: İ gives two code points; Σ maps on its own.
  EXPECT_EQ(normalized_word_tokens("İstanbul ΟΔΟΣ ½"), (Tokens{"i\u0307stanbul", "οδοσ", "½"}));
  EXPECT_TRUE(normalized_word_tokens(" \t\n ").empty());
  // The stray byte 0xFF is not valid UTF-8; it is dropped without failing the call or ending the
  // word.
  EXPECT_EQ(normalized_word_tokens("ok\xff go"), (Tokens{"ok", "go"}));
  // A decomposed accent gives the same token as the precomposed letter.
  EXPECT_EQ(normalized_word_tokens("cafe\u0301 caf\u00E9 CAFE\u0301"), (Tokens{"café", "café", "café"}));
  // Counts pieces between white space, not tokens: "--" counts here, giving 4 where the tokenizer
  // above gives 3.
  EXPECT_EQ(word_count("Hello, World!  -- it's"), 4u);
}

TEST(NormalizedWordPairs, SkipsPiecesWithoutLettersAndKeepsTheirPlace) {
  const std::vector<WordPair> pairs = normalized_word_pairs("Go -- Home!");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].raw, "Go");
  EXPECT_EQ(pairs[0].normalized, "go");
  EXPECT_EQ(pairs[1].raw, "Home!");
  EXPECT_EQ(pairs[1].normalized, "home");
  // The index counts the raw pieces, so the skipped "--" still takes place 1 and "Home!" gets 2.
  EXPECT_EQ(pairs[1].word_index, 2u);
}

TEST(LcsCoverage, ShareOfTheReferenceKeptInOrder) {
  // An empty reference scores 0, where a plain ratio would divide by zero.
  EXPECT_EQ(normalized_lcs_coverage("", "some words"), 0.0f);
  EXPECT_EQ(normalized_lcs_coverage("some words", "--"), 0.0f);
  EXPECT_EQ(normalized_lcs_coverage("the cat sat", "well, the big cat then sat down and left"), 1.0f);
  EXPECT_FLOAT_EQ(normalized_lcs_coverage("a b c d", "d c b a"), 0.25f);
  // Not symmetric: how much of the reference survives.
  EXPECT_FLOAT_EQ(normalized_lcs_coverage("one two three four", "one two"), 0.5f);
  EXPECT_EQ(normalized_lcs_coverage("one two", "one two three four"), 1.0f);
  // The longest common subsequence is "y x y" or "x y x", 3 of the 4 reference words.
  EXPECT_FLOAT_EQ(normalized_lcs_coverage("x y x y", "y x y x"), 0.75f);
}

TEST(LastContentToken, LookedForAnywhereInTheCandidate) {
  // A reference with no content word has nothing to lose, so the answer is true whatever the
  // candidate says.
  EXPECT_TRUE(preserves_last_content_token("and the", "nothing alike"));
  EXPECT_TRUE(preserves_last_content_token("", "x"));
  EXPECT_TRUE(preserves_last_content_token("buy the milk and", "Milk, we buy later"));
  // Only the last content word decides: "brad" is missing and the similar "bread" does not stand
  // in for it, although the rest matches.
  EXPECT_FALSE(preserves_last_content_token("buy fresh milk and brad", "buy fresh milk and bread"));
}

TEST(Detectors, EachOnItsCases) {
  struct Case {
    bool (*detector)(std::string_view);
    const char* text;
    bool expected;
  };
  // Hits sit beside near misses. "go go go go" is the phrase "go go" twice, while "yes yes yes" is
  // one word short of that. "a b c d e f" said twice is no hit because the repeated unit has six
  // words, one over the limit.
  const Case cases[] = {
      {has_adjacent_repeated_phrase, "the cat the cat sat", true},
      {has_adjacent_repeated_phrase, "yes yes yes", false},
      {has_adjacent_repeated_phrase, "go go go go", true},
      {has_adjacent_repeated_phrase, "so so we went home", false},
      {has_adjacent_repeated_phrase, "we went to the shop then back to the car", false},
      // Ten tokens or more: phrases up to five tokens.
      {has_adjacent_repeated_phrase, "one two three four five one two three four five", true},
      {has_adjacent_repeated_phrase, "a b c d e f a b c d e f", false},
      {has_stranded_english_modal_determiner, "we should the plan", true},
      {has_stranded_english_modal_determiner, "should the plan", false},
      {has_stranded_english_modal_determiner, "we should plan", false},
      {has_orphan_english_word_fragment, "i saw b and left", true},
      {has_orphan_english_word_fragment, "press b and hold", false},
      {has_orphan_english_word_fragment, "i saw a and", false},
      {has_orphan_english_word_fragment, "i saw I and", false},
      {has_orphan_english_word_fragment, "b and", false},
      {has_english_stutter_fragment_before_gerund, "we st starting now", true},
      {has_english_stutter_fragment_before_gerund, "we go going", false},
      {has_english_stutter_fragment_before_gerund, "look at nothing", true},
      {has_english_stutter_fragment_before_gerund, "we st during", false},
      {has_english_stutter_fragment_before_gerund, "we st sing", false},
      {has_english_stutter_fragment_before_gerund, "version st starting", false},
      {has_stranded_english_sentence_tail, "Meet me at. Then go", true},
      {has_stranded_english_sentence_tail, "At. then", false},
      {has_stranded_english_sentence_tail, "WHO IS IT FOR. ok", true},
      {has_stranded_english_sentence_tail, "go to the shop", false},
      {has_terminal_english_linking_plural_artifact, "it is looking things uh", true},
      {has_terminal_english_linking_plural_artifact, "it is going sales", false},
      {has_terminal_english_linking_plural_artifact, "it is looking bus", false},
      {has_terminal_english_linking_plural_artifact, "looking um", false},
      {has_terminal_english_linking_confusion_artifact, "it keeps getting straight", true},
      {has_terminal_english_linking_confusion_artifact, "getting hmm straight mm", true},
      {has_terminal_english_linking_confusion_artifact, "go straight", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.detector(c.text), c.expected) << c.text;
}

TEST(WordClasses, ExactLowerCaseMatches) {
  EXPECT_TRUE(is_english_light_function_word("with"));
  // No case folding happens here, so callers have to pass words already lower-cased.
  EXPECT_FALSE(is_english_light_function_word("With"));
  EXPECT_TRUE(is_trailing_filler_word("mhm"));
  EXPECT_TRUE(is_english_linking_gerund("sounding"));
  EXPECT_TRUE(is_spelled_letter_context("candidate"));
  EXPECT_FALSE(is_spelled_letter_context("letters"));
}

TEST(OverlapCutoff, DropsPreRollSegments) {
  const TranscriptionOutput output{"hello world.", std::vector<TranscriptSegment>{{"hello", 0.2f}, {"world", 0.6f}, {".", 0.9f}}};
  // Segments at 0.6 and 0.9 lie past the cutoff of 0.5; the full stop joins "world" without a
  // space.
  EXPECT_EQ(text_after_overlap_cutoff(output, "en", 0.5f), "world.");
  // French keeps the whole text when the cut would start mid-sentence...
  EXPECT_EQ(text_after_overlap_cutoff(output, "fr", 0.5f), "hello world.");
  // ...but not when the kept part starts with a capital.
  const TranscriptionOutput capital{"alors Nous partons", std::vector<TranscriptSegment>{{"alors", 0.1f}, {"Nous", 0.7f}, {"partons", 1.0f}}};
  EXPECT_EQ(text_after_overlap_cutoff(capital, "fr-FR", 0.5f), "Nous partons");
  // No cutoff, no segments, or nothing after the cutoff: the text unchanged.
  EXPECT_EQ(text_after_overlap_cutoff(output, "en", 0.0f), "hello world.");
  EXPECT_EQ(text_after_overlap_cutoff(TranscriptionOutput{"whole", std::nullopt}, "en", 1.0f), "whole");
  EXPECT_EQ(text_after_overlap_cutoff(output, "en", 5.0f), "hello world.");
  // Segment texts go in as they are; only the seven marks are glued.
  const TranscriptionOutput marks{"x", std::vector<TranscriptSegment>{{"a", 1.0f}, {"-", 1.1f}, {"?", 1.2f}, {" b", 1.3f}}};
  // The result comes from the segments, not from the stored text "x". Pieces are joined by one
  // space: "-" gets one, "?" is glued to it, and " b" brings its own space as well, hence the two
  // before "b".
  EXPECT_EQ(text_after_overlap_cutoff(marks, "en", 0.5f), "a -?  b");
}

}  // namespace
}  // namespace brindlow::text::parakeet_text::recovery
