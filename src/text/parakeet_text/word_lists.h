#pragma once
// The one look-up the fixed word lists of the text rules are read with
// (the vocabulary's lists, the number rules' units and clues, the recovery
// checks' word sets). Pure and thread-safe.

#include <algorithm>
#include <span>
#include <string_view>

namespace brindlow::text::parakeet_text {

// Whether `word` is one of `words`, compared exactly, case included.
inline bool is_listed(std::span<const std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace brindlow::text::parakeet_text
