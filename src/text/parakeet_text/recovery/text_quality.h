#pragma once
// Detectors that read recogniser text and answer one question each: which
// normalised words it holds, how much of one text survives in another, does
// it repeat itself, does it end the way a recogniser artefact does. They
// never change a transcript; the recovery decisions and the transcription
// manager's retry checks combine them.
//
// Tokens: each white-space piece keeps only its letters and digits, each
// lower-cased by its full mapping; pieces left empty are dropped, so "it's"
// gives "its" and "e-mail" gives "email". Word count: white-space pieces,
// punctuation-only pieces included.
//
// Pure and thread-safe; UTF-8 in (bad sequences read as U+FFFD).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/parakeet_text/recovery/transcriber.h"

namespace brindlow::text::parakeet_text::recovery {

std::vector<std::string> normalized_word_tokens(std::string_view text);

// Number of white-space separated pieces.
std::size_t word_count(std::string_view text);

// A raw white-space piece with its token form; pieces whose token form is
// empty are left out. `word_index` is the piece's place among all pieces.
struct WordPair {
  std::string raw;
  std::string normalized;
  std::size_t word_index = 0;
};
std::vector<WordPair> normalized_word_pairs(std::string_view text);

// Share of the reference's tokens that appear, in order, in the candidate
// (longest common subsequence over reference length), in [0, 1]; 0 when
// either has no token. Memory grows with the candidate only.
float normalized_lcs_coverage(std::string_view reference, std::string_view candidate);

// Whether the reference's last token that is not a light function word
// appears anywhere in the candidate; true when there is no such token.
bool preserves_last_content_token(std::string_view reference, std::string_view candidate);

// A phrase of 2 to 5 tokens (at most half the tokens below 10) immediately
// repeated; single repeated words do not count, nor texts of 3 tokens or
// fewer.
bool has_adjacent_repeated_phrase(std::string_view text);

// "we should the plan": a modal right before a determiner, not at the start.
bool has_stranded_english_modal_determiner(std::string_view text);
// "i saw b and left": a lone letter (not a, not i, not after a word such as
// "press") before a linking word.
bool has_orphan_english_word_fragment(std::string_view text);
// "we st starting": a one- or two-letter fragment before an -ing word.
bool has_english_stutter_fragment_before_gerund(std::string_view text);
// " with." and the like anywhere: a sentence closed on a preposition.
bool has_stranded_english_sentence_tail(std::string_view text);
// "looking things" at the end (fillers ignored): a plural after a linking
// gerund.
bool has_terminal_english_linking_plural_artifact(std::string_view text);
// "getting straight" at the end (fillers ignored).
bool has_terminal_english_linking_confusion_artifact(std::string_view text);

// The word classes, exact matches against a token.
bool is_english_light_function_word(std::string_view token);
bool is_trailing_filler_word(std::string_view token);
bool is_english_linking_gerund(std::string_view token);
bool is_spelled_letter_context(std::string_view token);

// The text of a chunk decoded with pre-roll, without the segments that start
// before `cutoff_secs`. The whole text comes back when there is no cutoff,
// no segment list, nothing after the cutoff, or, for French, when the cut
// would begin in mid-sentence (a lower-case start with words lost).
std::string text_after_overlap_cutoff(TranscriptionOutput output, std::string_view language, float cutoff_secs);

}  // namespace brindlow::text::parakeet_text::recovery
