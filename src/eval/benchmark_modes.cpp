/*
 * Supplies the printed names of modes and profiles, finds the action a mode draws on, and wraps
 * that action's instruction into a system prompt. The names come from the constant tables in the
 * header, so the lookups here hold no text of their own. The profile picks the wrapping: two are
 * assembled from constant text, the third is left to a builder the caller passes in.
 */
#include "eval/benchmark_modes.h"

#include "common/unicode.h"
#include "settings/post_processing.h"

namespace brindlow::eval {
std::string_view console_name(BenchmarkMode mode) { return row_of(BENCHMARK_MODE_ROWS, mode).console_name; }
std::string_view report_name(BenchmarkMode mode) { return row_of(BENCHMARK_MODE_ROWS, mode).report_name; }
std::string_view console_name(PromptProfile profile) { return row_of(PROMPT_PROFILE_ROWS, profile).console_name; }
std::string_view report_name(PromptProfile profile) { return row_of(PROMPT_PROFILE_ROWS, profile).report_name; }

std::string build_legacy_action_system_prompt(std::string_view instruction) {
  const std::string_view task = unicode::trim_white_space(instruction);
  std::string prompt(LEGACY_ACTION_PREAMBLE);
  prompt.push_back('\n');
  if (task.empty()) {
    // Nothing to constrain: the model is only told to hand the text back.
    prompt.append(FALLBACK_INSTRUCTION);
    return prompt;
  }
  prompt.append(task);
  // The constraints begin with their own newline, so none is added after the task.
  prompt.append(LEGACY_ACTION_CONSTRAINTS);
  return prompt;
}

std::string build_hidden_reordered_system_prompt(std::string_view instruction) {
  std::string_view task = unicode::trim_white_space(instruction);
  // A blank instruction still gets the editor rules here, whereas the Baseline prompt then leaves
  // its constraints out.
  if (task.empty()) task = FALLBACK_INSTRUCTION;
  std::string prompt = "TASK:\n";
  prompt.append(task);
  prompt.append(HIDDEN_REORDERED_PREAMBLE);
  return prompt;
}

std::string build_profile_system_prompt(PromptProfile profile, std::string_view instruction,
                                        const ActionSystemPromptBuilder& hardened_builder) {
  switch (profile) {
    case PromptProfile::Baseline:
      return build_legacy_action_system_prompt(instruction);
    case PromptProfile::Hardened:
      return hardened_builder(instruction);
    case PromptProfile::HiddenReordered:
      break;
  }
  return build_hidden_reordered_system_prompt(instruction);
}

Result<const settings::PostProcessAction*> find_mode_action(
    const std::vector<settings::PostProcessAction>& actions, BenchmarkMode mode) {
  const std::string_view name = mode_action_name(mode);
  for (const auto& action : actions) {
    // Points at the vector's own element, so the vector must not be changed or destroyed while the
    // result is in use.
    if (action.name == name) return &action;
  }
  return err("Post-process action '" + std::string(name) + "' not found");
}

}  // namespace brindlow::eval
