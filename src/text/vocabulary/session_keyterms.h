#pragma once
// Session key terms: up to 24 words and phrases likely to occur in one
// dictation, which join the custom words the transcription request corrects
// the recogniser's words towards. Candidates come from the user's custom
// words, the voice profile, the adaptive vocabulary, the session glossary
// and the application in focus; each source scores its terms with its own
// weight and a term named by several sources adds up.
//
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "context/app_context.h"

namespace brindlow::text::vocabulary {

inline constexpr std::size_t MAX_SESSION_KEY_TERMS = 24;

inline constexpr std::int32_t CUSTOM_WORD_WEIGHT = 14;
inline constexpr std::int32_t PROFILE_TERM_WEIGHT = 10;
inline constexpr std::int32_t LEARNED_TERM_WEIGHT = 8;
inline constexpr std::int32_t PROCESS_STEM_WEIGHT = 6;
inline constexpr std::int32_t PROCESS_PART_WEIGHT = 5;
inline constexpr std::int32_t TITLE_SEGMENT_WEIGHT = 6;
inline constexpr std::int32_t TITLE_PART_WEIGHT = 4;

struct KeyTerm {
  std::string display;
  std::int32_t score = 0;
};
// ASCII lower-cased display form -> the term.
using KeyTermTable = std::unordered_map<std::string, KeyTerm>;

// Adds `weight` to the term's entry: the term is trimmed, stripped of
// surrounding ' and " characters, its inner white space collapsed to single
// blanks; an empty result changes nothing. The form scored last is shown.
void score_term(KeyTermTable& table, std::string_view term, std::int32_t weight);

// The parts of an identifier-like text in written case: camel humps,
// pieces between separators (camelCase -> camel, Case; snake_case_name ->
// snake, case, name; myJSONParser -> my, JSONParser; v2Alpha stays whole).
std::vector<std::string> split_identifier_like(std::string_view text);

// Whether a part taken from the application context is worth scoring: not
// a stop word (French ones for a language starting "fr", a few English
// ones otherwise), and either marked as an identifier ("_", "-", a digit, a
// capital) or long enough: 4 bytes or more in code, 5 elsewhere.
bool looks_valuable(std::string_view term, context::AppContextCategory category, std::string_view language);

// The display forms of the 24 best entries: score, then longer, then bytes.
std::vector<std::string> ranked_key_terms(const KeyTermTable& table);

// What one request draws its key terms from. The learned terms and the
// glossary are given only when adaptive vocabulary is on; the profile terms
// only when a model is known too.
struct KeyTermSources {
  std::vector<std::string> custom_words;  // the effective list
  std::vector<std::string> profile_terms;
  std::vector<std::string> learned_terms;  // context terms, then session terms
  std::vector<std::string> glossary_terms;
  std::optional<context::AppTranscriptionContext> context;
  std::string language;  // as the request carries it ("fr", "auto", ...)
};

// Scores every source with its weight, then the process name (without its
// last extension) and the window title's segments and their parts, and
// answers the ranked key terms.
std::vector<std::string> session_key_terms(const KeyTermSources& sources);

// The voice profile's preferred terms for a model and language. The voice
// profile registers an implementation as shared state; without one the
// profile contributes nothing.
class PreferredTermsSource {
 public:
  virtual ~PreferredTermsSource() = default;
  virtual std::vector<std::string> preferred_terms(std::string_view model_id, std::string_view language) const = 0;
};

}  // namespace brindlow::text::vocabulary
