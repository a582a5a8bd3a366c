#pragma once
// Whole-term patterns and the built-in developer vocabulary: technical and
// sales-tool terms that the recogniser spells the way they sound ("a p i",
// "git hub") respelled the way a developer writes them. The user's
// replacement dictionary compiles its terms with the same build_pattern, so
// both match text in exactly the same way.
//
// Thread-safety: everything here may be used from any thread; the vocabulary
// is built once by its first user (others arriving meanwhile wait) and only
// read afterwards.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/regex.h"

namespace brindlow::processing::dictionary {

// A case-insensitive pattern for `term` as a whole term. Group 1 is the start
// of the text or the one character before the term, group 2 the term, group
// 3 the one character after it or the end of the text; a boundary character
// is anything but a letter, a number or "_". Nothing for a blank term, or
// when the pattern does not compile (logged as a warning).
std::optional<text::Regex> build_pattern(std::string_view term);

struct TermPair {
  text::Regex pattern;      // from build_pattern
  std::string_view written; // static text
};

// Every match of the pair's pattern becomes group 1, the written form and
// group 3: the characters around the term stay, only the term is respelled.
// The search resumes at the boundary character after a replaced term, so
// that character may open the next match: "api api" gives "API API" and,
// with foo -> bar, "foo foo foo" gives "bar bar bar". Resuming after the
// boundary instead would leave every second repeat of a term unreplaced,
// which no user asking for "every foo" means.
std::string apply_term_pair(std::string_view text, const TermPair& pair);
// The same for any build_pattern pattern; `written` is inserted literally.
std::string replace_whole_term(std::string_view text, const text::Regex& pattern, std::string_view written);

// One entry of the user's replacement dictionary, compiled for the
// dictionary stage of post-processing. The pattern is compiled once, when
// the entry comes in, and shared by every snapshot that holds the entry.
struct CompiledDictionaryEntry {
  std::shared_ptr<const text::Regex> pattern;  // build_pattern of the entry's `from` text
  std::string to;
  // The term under simple case folding: text that does not contain it
  // cannot match, so the stage skips the pattern. Empty: always try.
  std::string folded_term;
};

// The entry for `from` and `to`; nothing when build_pattern gives none.
std::optional<CompiledDictionaryEntry> compile_dictionary_entry(std::string_view from, std::string to);

// The user's entries in order over `text`, each on the result of the one
// before, as replace_whole_term does.
std::string apply_compiled_dictionary(std::string_view text, const std::vector<CompiledDictionaryEntry>& entries);

// What the dictionary stage reads of the user's replacement dictionary: the
// compiled entries in dictionary order. The dictionary store registers itself
// under this interface; the snapshot stays valid while the store changes.
class CompiledDictionarySource {
 public:
  virtual ~CompiledDictionarySource() = default;
  virtual std::shared_ptr<const std::vector<CompiledDictionaryEntry>> compiled_entries() const = 0;
};

// The built-in rows in their fixed order; a row whose pattern could not be
// built is missing.
class DeveloperVocabulary {
 public:
  const std::vector<TermPair>& get() const;
  const std::vector<TermPair>* operator->() const { return &get(); }
  const std::vector<TermPair>& operator*() const { return get(); }
  // The spoken forms, in row order, for the cheap pre-check below.
  const std::vector<std::string_view>& spoken_forms() const;
};

inline const DeveloperVocabulary DEVELOPER_VOCABULARY;

// The vocabulary step: when the lower-cased text contains at least one spoken
// form as a plain substring, every row is applied in order over the whole
// text; otherwise the text comes back unchanged.
std::string apply_developer_vocabulary(std::string_view text);

}  // namespace brindlow::processing::dictionary
