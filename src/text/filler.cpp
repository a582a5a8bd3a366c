#include "text/filler.h"

namespace brindlow::text::filler {

std::string normalize_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (const char ch : text) {
    if (ch == ' ' || ch == '\t') {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += ch;
  }
  // A trailing run collapses to a space that is then dropped: never emitted.
  return out;
}

std::string remove_pure_fillers(std::string_view text, TextLanguage language) {
  return normalize_whitespace(text::parakeet_text::remove_hesitations(normalize_whitespace(text), language));
}

}  // namespace brindlow::text::filler
