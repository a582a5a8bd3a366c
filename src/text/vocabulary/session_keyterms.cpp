/*
 * Collects candidate terms from every source into one table, adds up their weights and returns the
 * best of them. session_key_terms drives it: listed terms go straight to score_term, while window
 * title segments and identifier parts must first pass looks_valuable. The table's key is the ASCII
 * lower-cased term, which is what lets sources meet on one entry. The order of the sources matters
 * as well, because the spelling scored last is the one shown.
 */
#include "text/vocabulary/session_keyterms.h"

#include <algorithm>
#include <array>

#include "common/unicode.h"

namespace brindlow::text::vocabulary {
namespace {

// Looked up with an ASCII lower-cased word, so entries must be written in lower case.
constexpr auto COMMON_STOP_WORDS = std::to_array<std::string_view>({
    "the",  "and",   "for",   "ils",   "that",  "this",  "with",  "have",  "from",  "into",
    "then", "than",  "just",  "what",  "when",  "avec",  "dans",  "pour",  "mais",  "plus",
    "cela", "vous",  "nous",  "elle",  "etre",  "sont",  "tous",  "tout",  "where", "while",
    "about", "comme", "cette", "elles", "être", "avoir", "toutes", "because"});
constexpr auto FRENCH_STOP_WORDS = std::to_array<std::string_view>({"est", "une", "des", "les", "que",
                                                                    "qui", "sur", "pas", "par", "dans"});
constexpr auto OTHER_STOP_WORDS = std::to_array<std::string_view>({"are", "was", "were", "they", "them", "your"});

// Where a window title is cut into segments.
constexpr auto TITLE_SEPARATORS = std::to_array<std::string_view>({"|", "-", ":", "\u2022", "\u2014", "\u2013"});

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_quote(char c) { return c == '\'' || c == '"'; }

bool has_upper_case(std::string_view term) {
  std::size_t pos = 0;
  while (pos < term.size()) {
    if (unicode::is_uppercase(unicode::next_scalar(term, pos))) return true;
  }
  return false;
}

// The segments are views into title, which must outlive them. Every separator cuts, also inside a
// word: "e-mail - Inbox" gives "e", "mail" and "Inbox".
std::vector<std::string_view> title_segments(std::string_view title) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  std::size_t pos = 0;
  auto close = [&](std::size_t end) {
    const std::string_view segment = unicode::trim_white_space(title.substr(start, end - start));
    if (!segment.empty()) segments.push_back(segment);
  };
  while (pos < title.size()) {
    // Stepping by bytes works here, as a multi-byte separator cannot match in the middle of
    // another UTF-8 character.
    const auto separator = std::find_if(TITLE_SEPARATORS.begin(), TITLE_SEPARATORS.end(),
                                        [&](std::string_view s) { return title.substr(pos, s.size()) == s; });
    if (separator == TITLE_SEPARATORS.end()) {
      ++pos;
      continue;
    }
    close(pos);
    pos += separator->size();
    start = pos;
  }
  // The last segment has no separator after it to close it.
  close(title.size());
  return segments;
}

}  // namespace

void score_term(KeyTermTable& table, std::string_view term, std::int32_t weight) {
  // Blanks between the quotes at an end go too, so a term of quotes and
  // blanks alone is no term.
  std::string_view core = unicode::trim_white_space(term);
  // Repeats until a round changes nothing, as trimming can bare another quote: a term written " '
  // foo ' " loses the double quotes in the first round and the single ones in the second.
  for (std::string_view before; before != core;) {
    before = core;
    while (!core.empty() && is_quote(core.front())) core.remove_prefix(1);
    while (!core.empty() && is_quote(core.back())) core.remove_suffix(1);
    core = unicode::trim_white_space(core);
  }
  if (core.empty()) return;
  const std::string display = unicode::join_words(unicode::split_white_space(core));
  if (display.empty()) return;
  // A new entry starts at score 0. A custom word "Parser" (14) met again as the title segment
  // "parser" (6) and its part (4) reaches 24 and is shown as "parser".
  KeyTerm& entry = table[unicode::ascii_lower(display)];
  entry.display = display;
  // The score wraps like the 32-bit sum it is.
  entry.score = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.score) + static_cast<std::uint32_t>(weight));
}

std::vector<std::string> split_identifier_like(std::string_view input) {
  std::vector<std::string> parts;
  std::string current;
  bool after_lower = false;
  auto close = [&] {
    // A moved-from string has no guaranteed content, so the clear below is needed before the next
    // part.
    if (!current.empty()) parts.push_back(std::move(current));
    current.clear();
  };
  std::size_t pos = 0;
  while (pos < input.size()) {
    const std::size_t start = pos;
    const char32_t c = unicode::next_scalar(input, pos);
    const std::string_view written = input.substr(start, pos - start);
    if (c >= U'A' && c <= U'Z') {
      // Only a lower-case letter before a capital cuts, which keeps a run of capitals together
      // with the word after it.
      if (after_lower) close();
      current += written;
      after_lower = false;
    } else if (c >= U'a' && c <= U'z') {
      current += written;
      after_lower = true;
    } else if (c >= U'0' && c <= U'9') {
      current += written;
      after_lower = false;
    } else if (c < 0x80) {
      close();
      after_lower = false;
    } else if (unicode::is_alphanumeric(c)) {
      // Letters beyond ASCII follow the same rule: "caféNoir" gives "café" and "Noir".
      if (after_lower && unicode::is_uppercase(c)) close();
      current += written;
      after_lower = unicode::is_lowercase(c);
    } else {
      close();
      after_lower = false;
    }
  }
  close();
  return parts;
}

bool looks_valuable(std::string_view term, context::AppContextCategory category, std::string_view language) {
  // Lengths are in bytes: "été" has 5 and passes.
  if (term.size() < 3) return false;
  const std::string lower = unicode::ascii_lower(term);
  // Stop words go before the identifier marks are looked at, so "The" is refused despite its
  // capital.
  if (listed(COMMON_STOP_WORDS, lower)) return false;
  const bool french = language.size() >= 2 && language.substr(0, 2) == "fr";
  if (french ? listed(FRENCH_STOP_WORDS, lower) : listed(OTHER_STOP_WORDS, lower)) return false;
  if (term.find_first_of("_-") != std::string_view::npos) return true;
  if (term.find_first_of("0123456789") != std::string_view::npos) return true;
  if (has_upper_case(term)) return true;
  // Shorter terms have already left, so this means 4 bytes or more: "init" passes in code but not
  // elsewhere.
  if (category == context::AppContextCategory::Code) return term.size() != 3;
  return term.size() >= 5;
}

std::vector<std::string> ranked_key_terms(const KeyTermTable& table) {
  std::vector<const KeyTerm*> ranked;
  ranked.reserve(table.size());
  for (const auto& [key, term] : table) ranked.push_back(&term);
  // The table's order is arbitrary; comparing display forms last makes the result repeatable.
  std::stable_sort(ranked.begin(), ranked.end(), [](const KeyTerm* a, const KeyTerm* b) {
    if (a->score != b->score) return a->score > b->score;
    if (a->display.size() != b->display.size()) return a->display.size() > b->display.size();
    return a->display < b->display;
  });
  std::vector<std::string> terms;
  for (std::size_t i = 0; i < ranked.size() && i < MAX_SESSION_KEY_TERMS; ++i) terms.push_back(ranked[i]->display);
  return terms;
}

std::vector<std::string> session_key_terms(const KeyTermSources& sources) {
  KeyTermTable table;
  for (const std::string& word : sources.custom_words) score_term(table, word, CUSTOM_WORD_WEIGHT);
  for (const std::string& term : sources.profile_terms) score_term(table, term, PROFILE_TERM_WEIGHT);
  for (const std::string& term : sources.learned_terms) score_term(table, term, LEARNED_TERM_WEIGHT);
  for (const std::string& term : sources.glossary_terms) score_term(table, term, LEARNED_TERM_WEIGHT);

  if (const auto& context = sources.context) {
    const context::AppContextCategory category = context->category;
    const std::string_view language = sources.language;
    if (context->process_name && !context->process_name->empty()) {
      const std::string_view name = *context->process_name;
      const std::size_t dot = name.rfind('.');
      const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
      // The stem is scored without the looks_valuable test, so a short name such as "abc" still
      // counts. For "Editor.exe" the stem (6) and its only part (5) land on one entry with 11.
      score_term(table, stem, PROCESS_STEM_WEIGHT);
      for (const std::string& part : split_identifier_like(stem)) {
        if (looks_valuable(part, category, language)) score_term(table, part, PROCESS_PART_WEIGHT);
      }
    }
    if (context->window_title && !context->window_title->empty()) {
      const std::vector<std::string_view> segments = title_segments(*context->window_title);
      for (const std::string_view segment : segments) {
        if (looks_valuable(segment, category, language)) score_term(table, segment, TITLE_SEGMENT_WEIGHT);
      }
      for (const std::string_view segment : segments) {
        for (const std::string& part : split_identifier_like(segment)) {
          if (looks_valuable(part, category, language)) score_term(table, part, TITLE_PART_WEIGHT);
        }
      }
    }
  }
  return ranked_key_terms(table);
}

}  // namespace brindlow::text::vocabulary
