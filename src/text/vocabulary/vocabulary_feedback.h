#pragma once
// The word work behind learning from a voice-feedback correction: the
// candidate terms of a text, the function words that never count as terms,
// and whether a misheard form may be kept as a variant of a term. The
// learning step itself is `VocabularyStore::learn_feedback_correction`.
//
// Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::text::vocabulary {

inline constexpr std::size_t MAX_SESSION_TERMS = 16;
// Similarity a misheard form needs to be kept as a variant.
inline constexpr double MIN_VARIANT_SIMILARITY = 0.66;
inline constexpr std::size_t MAX_OBSERVED_VARIANTS = 8;

// The ranked candidate terms of `text`, at most 16: each seed term (trimmed,
// score 5 each time), then each white-space piece stripped of everything
// but letters, digits, "_" and "-" at its ends, at least 4 bytes and not a
// stop term, scoring 3 when identifier-like and 1 otherwise. Ranked by
// score, then longer first, then bytes; a key (ASCII lower-cased) keeps the
// first form met.
std::vector<std::string> extract_session_terms(std::string_view text, const std::vector<std::string>& seed_terms);

// One of the 42 English and French function words, byte for byte.
bool is_stop_term(std::string_view word);

// Contains "_", "-", an ASCII digit or an upper-case character.
bool is_identifier_like(std::string_view term);

// 1 - edit distance / longer length, over the ASCII lower-cased forms in
// Unicode scalars; 1.0 for two empty terms.
double term_similarity(std::string_view a, std::string_view b);

// Whether `variant` may be recorded as a form of `canonical`: both at least
// 4 bytes, different ignoring ASCII case, no stop term, the same first
// character unless the canonical term is identifier-like, and a similarity
// of at least 0.66.
bool safe_feedback_variant(std::string_view canonical, std::string_view variant);

}  // namespace brindlow::text::vocabulary
