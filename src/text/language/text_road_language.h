#pragma once
// Which language's clean-up rules the text road runs on a dictation. The
// recogniser writes what was spoken, whatever the setting says: a Portuguese
// sentence dictated with the setting "en" must not meet the English fillers
// ("um" is Portuguese for "a"), and a Spanish one must reach the Spanish
// rules although no user can choose Spanish.
//
// Pure and thread-safe (the classifier is read-only); never fails.

#include <optional>
#include <string>
#include <string_view>

namespace brindlow::text::language {

// The language `text` plainly reads as, when it is one the text rules know
// ("en", "fr", "es" or "pt"): the statistical classifier is sure of it and
// gives it most of the text. None for a text too short or too mixed to
// tell, or in another language.
std::optional<std::string> plainly_reads_as(std::string_view text);

// The code the text road runs for `text` under the language setting
// `setting` ("auto", "en", "fr", "pt-BR", ...): the language the text plainly
// reads as, unless only one function word says so and the setting names a
// language the rules know (a clear setting is a strong hint, not overruled by
// a weak vote); otherwise the setting's own language when the rules know it;
// otherwise, for "auto" and the others, the classifier's best guess among
// the four, and the empty code (the rules of no language) when it has none.
std::string text_road_language(std::string_view text, std::string_view setting);

}  // namespace brindlow::text::language
