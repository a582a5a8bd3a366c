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

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/regex.h"

namespace brindlow::text::dictionary {

// A case-insensitive pattern for `term` as a whole term. Group 1 is the start
// of the text or the one character before the term, group 2 the term, group
// 3 the one character after it or the end of the text; a boundary character
// is anything but a letter, a number or "_". Nothing for a blank term, or
// when the pattern does not compile (logged as a warning).
std::optional<unicode::Regex> build_pattern(std::string_view term);

struct TermPair {
  unicode::Regex pattern;      // from build_pattern
  std::string_view written; // static text
  bool code_only = false;   // a developer row whose spoken form is also ordinary speech
};

// Every match of the pair's pattern becomes group 1, the written form and
// group 3: the characters around the term stay, only the term is respelled.
// The search resumes at the boundary character after a replaced term, so
// that character may open the next match: "api api" gives "API API" and,
// with foo -> bar, "foo foo foo" gives "bar bar bar". Resuming after the
// boundary instead would leave every second repeat of a term unreplaced,
// which no user asking for "every foo" means.
// A term that opens a sentence with a capital (at the start of the text or
// of a line, or after ".", "!", "?" or "…" and a space, opening quotes and
// brackets aside) keeps that capital: with sleepy -> drowsy, "Sleepy
// travelers." gives "Drowsy travelers.". A written form styled with a
// capital of its own in its first word ("iPhone", "userId") stays as it is,
// and so does one elsewhere in a sentence.
std::string apply_term_pair(std::string_view text, const TermPair& pair);
// The same for any build_pattern pattern; `written` is inserted literally.
std::string replace_whole_term(std::string_view text, const unicode::Regex& pattern, std::string_view written);

// The compiled pattern of one dictionary term, made when a text first holds
// the term: a dictionary of tens of thousands of terms, most of which no
// dictation ever holds, would otherwise spend seconds and a few kilobytes per
// term compiling at every start. Shared by every snapshot that holds the
// entry; compiled at most once, by whichever thread needs it first.
class TermPattern {
 public:
  // Compiled when first needed.
  explicit TermPattern(std::string term) : term_(std::move(term)) {}
  // Compiled already.
  explicit TermPattern(unicode::Regex compiled);
  TermPattern(const TermPattern&) = delete;
  TermPattern& operator=(const TermPattern&) = delete;

  // build_pattern of the term; null when it gives none (logged once).
  const unicode::Regex* get() const;

 private:
  std::string term_;
  mutable std::once_flag once_;
  mutable std::optional<unicode::Regex> compiled_;
};

// One entry of the user's replacement dictionary, compiled for the
// dictionary stage of post-processing.
struct CompiledDictionaryEntry {
  std::shared_ptr<const TermPattern> pattern;  // of the entry's `from` text
  std::string to;
  // The term under simple case folding: text that does not contain it
  // cannot match, so the stage never tries the pattern. Empty: always try.
  std::string folded_term;
};

// The entry for `from` and `to`; nothing when build_pattern gives none. A
// term that could fail to compile (not UTF-8, or long enough to reach the
// engine's size limit) is compiled now, so that failure is known here; any
// other is compiled on first use.
std::optional<CompiledDictionaryEntry> compile_dictionary_entry(std::string_view from, std::string to);

// The user's entries with one search structure over all their terms, so a
// text finds the few entries it can match without looking at the others.
// Immutable; any number of threads may apply it at once.
class CompiledDictionary {
 public:
  CompiledDictionary();
  explicit CompiledDictionary(std::vector<CompiledDictionaryEntry> entries);
  CompiledDictionary(CompiledDictionary&&) noexcept;
  CompiledDictionary& operator=(CompiledDictionary&&) noexcept;
  ~CompiledDictionary();

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const CompiledDictionaryEntry& operator[](std::size_t i) const { return entries_[i]; }
  const CompiledDictionaryEntry& at(std::size_t i) const { return entries_.at(i); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // Every entry in order over `text`, each on the result of the one before,
  // as replace_whole_term does; an entry whose folded term the text (as it
  // is by then) does not hold is passed over.
  std::string apply(std::string_view text) const;

 private:
  struct TermIndex;
  // The indices of the entries that may match `folded`, ascending.
  void candidates(std::string_view folded, std::vector<std::uint32_t>& out) const;

  std::vector<CompiledDictionaryEntry> entries_;
  std::unique_ptr<const TermIndex> index_;
};

std::string apply_compiled_dictionary(std::string_view text, const CompiledDictionary& dictionary);

// What the dictionary stage reads of the user's replacement dictionary: the
// compiled entries in dictionary order. The dictionary store registers itself
// under this interface; the snapshot stays valid while the store changes.
class CompiledDictionarySource {
 public:
  virtual ~CompiledDictionarySource() = default;
  virtual std::shared_ptr<const CompiledDictionary> compiled_entries() const = 0;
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

// What the dictation goes into, for the developer vocabulary: a code editor
// or a terminal takes every row; any other text only the rows whose spoken
// form is never an ordinary word ("javascript", "git hub"), so "react",
// "a sequel" or "follow up" in a letter stay as spoken.
enum class VocabularyScope : unsigned char { Prose, Code };

// The vocabulary step: when the lower-cased text contains at least one spoken
// form of the scope's rows as a plain substring, those rows are applied in
// order over the whole text; otherwise the text comes back unchanged.
std::string apply_developer_vocabulary(std::string_view text, VocabularyScope scope = VocabularyScope::Prose);

}  // namespace brindlow::text::dictionary
