#pragma once
// The system prompts of language-model post-processing, assembled from fixed
// blocks. The dictated text always travels as the user message and is never
// pasted into a system prompt.
//
// Pure and thread-safe; nothing here fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context_category.h"

namespace brindlow::text::post_processing {

extern const std::string_view STANDARD_POST_PROCESS_PROMPT;
extern const std::string_view FIDELITY_FIRST_RULES;
extern const std::string_view CONSERVATIVE_EDITOR_PROMPT;  // begins with two line feeds
extern const std::string_view CONSERVATIVE_ACTION_EDITOR_PROMPT;
extern const std::string_view ACTION_PROCESSOR_PROMPT;
extern const std::string_view ACTION_CONSTRAINTS;  // begins with a line feed
extern const std::string_view EMAIL_RULES;
extern const std::string_view CRM_NOTE_RULES;
extern const std::string_view SUMMARY_RULES;
extern const std::string_view EMAIL_AUTO_FALLBACK_PROMPT;
extern const std::string_view VOICE_TO_CODE_SYSTEM_PROMPT;
inline constexpr std::string_view DEFAULT_TASK = "Return the text as-is.";
// The model that gets the short conservative prompt form.
inline constexpr std::string_view CONSERVATIVE_MODEL = "llama-3.3-70b-versatile";

// The hint block of a context category; empty for Code, Browser and Unknown.
std::string_view app_context_hint(context::AppContextCategory category);

// The one mode chosen for a dictation, in precedence order.
enum class PostProcessMode { SnippetOnly, VoiceToCode, SkipForCodeContext, SelectedAction, StandardPrompt, None };
std::string_view post_process_mode_name(PostProcessMode mode);

// "French" for "fr" ...; any unlisted code: "the language used by the speaker".
std::string_view language_code_to_name(std::string_view code);

// Without U+200B, U+200C, U+200D and U+FEFF; nothing else changes.
std::string strip_invisible_chars(std::string_view text);

// The stored prompt without any "${output}", trimmed.
std::string build_system_prompt(std::string_view prompt_text);

// The base, each non-blank extra block, then "TASK INSTRUCTION:\n<task>" when
// the task is not blank; blocks trimmed and separated by a blank line.
std::string compose_system_prompt(std::string_view base, std::string_view task,
                                  const std::vector<std::string_view>& extra_blocks);

std::string compose_standard_system_prompt_for_model(std::string_view task,
                                                     const std::vector<std::string_view>& extra_blocks,
                                                     std::string_view model);

std::string build_standard_post_process_system_prompt(std::string_view prompt_text);

std::string build_action_system_prompt(const std::optional<std::string>& instruction);

// "TASK:\n<instruction or default task>" + CONSERVATIVE_ACTION_EDITOR_PROMPT:
// what actions send to CONSERVATIVE_MODEL.
std::string build_conservative_action_system_prompt(const std::optional<std::string>& instruction);

std::string language_correction_hint(std::string_view language_name);

}  // namespace brindlow::text::post_processing
