#pragma once
// Regular expressions for the text clean-up rules.
//
// Semantics every pattern may rely on (the engine is compiled with UTF, UCP
// and DOLLAR_ENDONLY):
//   - "\b", "\w", "\s", "\d" and POSIX classes are Unicode-aware; "\p{L}" and
//     "\x{00EA}" work; "(?i)" folds case by Unicode simple case folding (so
//     "ß" never matches "ss").
//   - "^" and "$" match only at the very start and end of the subject ("$" not
//     before a final line break); there is no multi-line mode.
//   - Leftmost match wins; alternatives are tried first to last.
//   - Replacement takes non-overlapping matches left to right in one pass;
//     after an empty match the search moves on by one character.
//   - Templates: "$N" (greedy digits) or "${N}" inserts group N, or nothing
//     when the group took no part or does not exist; every other character,
//     a lone "$" included, is literal.
//
// Subjects that are not valid UTF-8 are read with each bad sequence replaced
// by U+FFFD (see common/unicode.h), so no input can make a match fail. A
// repetition too deep for the JIT's stack is matched again by the
// interpreter; an engine error beyond that (a match limit) is logged once per
// pattern at warning level and counts as no match, so the text stays as it is.
//
// Thread-safety: a compiled Regex is immutable and may be used from any number
// of threads at once; each call allocates its own match data.
//
// Named statics: declare a compiled-once pattern with one line at namespace
// scope,
//     inline const brindlow::unicode::LazyRegex OPEN_I_PATTERN{R"((?i)\bopen\s+i\b)"};
// and use it as OPEN_I_PATTERN->replace_all(text, "OpenAI"). The cell is
// constant-initialised (no start-up cost, no initialisation-order hazard),
// compiles on first use under std::call_once and is never freed.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::unicode {

// One match: byte offsets into the subject it was found in. Views returned by
// group() point into that subject and live as long as it does; when the
// subject was not valid UTF-8 the match holds (and points into) its repaired
// copy instead.
class Match {
 public:
  // Group 0 is the whole match. Nothing when the group took no part in the
  // match or the pattern has no such group.
  std::optional<std::string_view> group(std::size_t index) const;
  // The group's text, or the empty text when it took no part.
  std::string_view group_or_empty(std::size_t index) const;
  std::size_t start() const { return spans_.empty() ? 0 : spans_[0].first; }
  std::size_t end() const { return spans_.empty() ? 0 : spans_[0].second; }
  std::string_view text() const { return group_or_empty(0); }
  std::size_t group_count() const { return spans_.empty() ? 0 : spans_.size() - 1; }

 private:
  friend class Regex;
  static constexpr std::size_t UNSET = static_cast<std::size_t>(-1);
  std::string_view subject_;
  std::shared_ptr<const std::string> storage_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

class Regex {
 public:
  // Compiles `pattern`; the error text names the offset and PCRE2's reason.
  static Result<Regex> compile(std::string_view pattern);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  const std::string& pattern() const { return pattern_; }
  std::size_t group_count() const;

  bool is_match(std::string_view subject) const;
  // The leftmost match at or after byte `start` (which must be a character
  // boundary); earlier text still counts for "\b" and "^".
  std::optional<Match> find(std::string_view subject, std::size_t start = 0) const;
  // Every non-overlapping match, left to right.
  std::vector<Match> find_all(std::string_view subject) const;

  // Replace by a "$1"/"${1}" template.
  std::string replace_all(std::string_view subject, std::string_view templ) const;
  std::string replace_first(std::string_view subject, std::string_view templ) const;
  // replace_all on `text` itself: a text in which nothing matches (and which
  // is valid UTF-8) stays where it is, without the copy replace_all makes.
  void replace_all_in_place(std::string& text, std::string_view templ) const;
  // Replace by a text taken as is ("$" has no meaning).
  std::string replace_all_literal(std::string_view subject, std::string_view literal) const;
  // Replace each match by what `compute` makes of it.
  std::string replace_all_with(std::string_view subject,
                               const std::function<std::string(const Match&)>& compute) const;

 private:
  struct Code;
  Regex(std::string pattern, std::unique_ptr<Code> code);
  bool search(std::string_view subject, std::size_t start, void* match_data,
              std::vector<std::pair<std::size_t, std::size_t>>& spans) const;
  // Writes the replaced text to `out` and returns true; returns false, with
  // `out` untouched, when the result would equal `subject`.
  bool replace_impl(std::string_view subject, std::size_t limit,
                    const std::function<void(const Match&, std::string&)>& emit, std::string& out) const;
  std::string replace_copy(std::string_view subject, std::size_t limit,
                           const std::function<void(const Match&, std::string&)>& emit) const;

  std::string pattern_;
  std::unique_ptr<Code> code_;
};

// Expands a replacement template against one match (see the header comment).
void expand_template(std::string_view templ, const Match& match, std::string& out);

// A pattern text that matches `literal` exactly, whatever it contains.
std::string escape(std::string_view literal);

// A process-wide compiled-once pattern. Compilation happens on first use; a
// thread that arrives while another compiles waits and then shares its result.
// A pattern that does not compile is a programming error: the first use ends
// the process with the pattern and the declaring source location.
class LazyRegex {
 public:
  constexpr LazyRegex(const char* pattern,
                      std::source_location where = std::source_location::current())
      : pattern_(pattern), where_(where) {}
  LazyRegex(const LazyRegex&) = delete;
  LazyRegex& operator=(const LazyRegex&) = delete;

  const Regex& get() const;
  const Regex* operator->() const { return &get(); }
  const Regex& operator*() const { return get(); }

  std::string_view pattern() const { return pattern_; }
  bool is_compiled() const { return compiled_.load(std::memory_order_acquire) != nullptr; }
  // How many times this cell compiled its pattern: 0 or 1.
  int compile_count() const { return compile_count_.load(std::memory_order_acquire); }

 private:
  const char* pattern_;
  std::source_location where_;
  mutable std::once_flag once_;
  mutable std::atomic<const Regex*> compiled_{nullptr};
  mutable std::atomic<int> compile_count_{0};
};

}  // namespace brindlow::unicode
