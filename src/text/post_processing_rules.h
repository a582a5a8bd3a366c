#pragma once
// The rule stages every dictation passes before any language model: Chinese
// script conversion, filler and self-correction removal, punctuation repair,
// dictionary replacement and voice-snippet matching. None fails: a stage
// that cannot run hands the text back unchanged.
//
// Thread-safety: every function may run on any thread; the static patterns
// are compiled once and shared. Log target
// "brindlow_app_lib::processing::post_processing".

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/dictionary.h"
#include "context/app_context.h"
#include "settings/app_settings.h"

namespace brindlow::text::post_processing {

// Converted with the "tw2sp.json" configuration for "zh-Hans" and
// "s2twp.json" for "zh-Hant" (exact, case-sensitive); any other language
// leaves the text as it is.
std::string convert_chinese_variant(std::string_view text, const settings::AppSettings& settings);

// A stuttered opening word, a self-correction ("at three, I mean four" gives
// "at four"), the fillers of the dictation's language and a leading discourse
// word removed, in at most five passes; a capital first letter is restored.
// `language` is the dictation's language setting ("en", "pt-BR", "auto"):
// its filler list, and the words it never repeats, decide. With an empty
// language, or one without a list, only the sounds that are a word in no
// language are fillers, and a doubled word is kept.
std::string remove_fillers(std::string_view text, std::string_view language);
// The same for a new user's language, English ("um" is a filler). A caller
// that knows the dictation's language passes it: "um" is a Portuguese word.
std::string remove_fillers(std::string_view text);

// Punctuation for the application the text goes into; the recording is
// consulted only for long prose dictations.
// `language` is the text road's language for the text (text_road_language).
std::string repair_punctuation(std::string_view text, const std::optional<context::AppTranscriptionContext>& context,
                               std::span<const float> samples, std::string_view language = {});

// The built-in developer vocabulary (only when a spoken form occurs, and
// only the rows of `scope`), then the user's entries in dictionary order.
// `user_dictionary` null: no user entries.
std::string apply_dictionary(std::string_view text, const dictionary::CompiledDictionarySource* user_dictionary,
                             dictionary::VocabularyScope scope = dictionary::VocabularyScope::Prose);
// Code for a dictation into a code editor or a terminal, Prose for any other
// and for one whose application is not known.
dictionary::VocabularyScope vocabulary_scope(const std::optional<context::AppTranscriptionContext>& context);

// The expansion of the first snippet whose trigger matches the whole text,
// tolerating small misrecognitions of longer words.
std::optional<std::string> match_voice_snippet(std::string_view text, const settings::AppSettings& settings);

}  // namespace brindlow::text::post_processing
