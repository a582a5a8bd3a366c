#pragma once
// Language heuristics for the chunks of a live dictation: a tokeniser into
// lower-case word fragments, a test whether a fragment is French, and three
// tests that ask the chunk worker to transcribe a French chunk again with
// more surrounding audio. "French" means a language code of at least two
// bytes whose first two are "fr".
//
// All functions are pure and may be called from any thread; the tests for a
// language other than French return before tokenising.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::text::language {

// Whitespace-separated pieces, stripped at both ends of every character that
// is neither alphanumeric nor an apostrophe, fully lower-cased; empty results
// dropped.
std::vector<std::string> tokenize_language_fragments(std::string_view text);
// Exact membership of the built-in list of unaccented French words.
bool is_known_french_word_no_accent(std::string_view word);
bool is_likely_french_fragment_token(std::string_view fragment);

bool is_suspicious_hybrid_language_chunk(std::string_view text, std::string_view language,
                                         std::uint64_t chunk_samples);
bool should_force_short_chunk_context_retry(std::string_view text, std::string_view language,
                                            std::uint64_t chunk_samples, bool is_final);
bool should_force_mixed_chunk_context_retry(std::string_view text, std::string_view language,
                                            std::uint64_t chunk_samples, bool is_final);

}  // namespace brindlow::text::language
