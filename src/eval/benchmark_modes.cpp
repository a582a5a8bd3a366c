#include "eval/benchmark_modes.h"

#include "common/unicode.h"
#include "settings/post_processing.h"

namespace brindlow::eval {
namespace {

constexpr auto MODE_CONSOLE_NAMES = std::to_array<std::string_view>({
    "Correction", "AtsNote", "ProfessionalEmail", "RecruiterSummary"});
static_assert(MODE_CONSOLE_NAMES.size() == static_cast<std::size_t>(BenchmarkMode::RecruiterSummary) + 1,
              "one name per mode");
constexpr auto MODE_REPORT_NAMES = std::to_array<std::string_view>({
    "correction", "ats_note", "professional_email", "recruiter_summary"});
static_assert(MODE_REPORT_NAMES.size() == static_cast<std::size_t>(BenchmarkMode::RecruiterSummary) + 1,
              "one name per mode");
constexpr auto PROFILE_CONSOLE_NAMES = std::to_array<std::string_view>({"Baseline", "Hardened",
                                                                        "HiddenReordered"});
static_assert(PROFILE_CONSOLE_NAMES.size() == static_cast<std::size_t>(PromptProfile::HiddenReordered) + 1,
              "one name per profile");
constexpr auto PROFILE_REPORT_NAMES = std::to_array<std::string_view>({"baseline", "hardened",
                                                                       "hidden_reordered"});
static_assert(PROFILE_REPORT_NAMES.size() == static_cast<std::size_t>(PromptProfile::HiddenReordered) + 1,
              "one name per profile");

}  // namespace

std::string_view console_name(BenchmarkMode mode) {
  return MODE_CONSOLE_NAMES[static_cast<std::size_t>(mode)];
}
std::string_view report_name(BenchmarkMode mode) {
  return MODE_REPORT_NAMES[static_cast<std::size_t>(mode)];
}
std::string_view console_name(PromptProfile profile) {
  return PROFILE_CONSOLE_NAMES[static_cast<std::size_t>(profile)];
}
std::string_view report_name(PromptProfile profile) {
  return PROFILE_REPORT_NAMES[static_cast<std::size_t>(profile)];
}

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
  prompt.append(LEGACY_ACTION_CONSTRAINTS);
  return prompt;
}

std::string build_hidden_reordered_system_prompt(std::string_view instruction) {
  std::string_view task = unicode::trim_white_space(instruction);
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
    if (action.name == name) return &action;
  }
  return err("Post-process action '" + std::string(name) + "' not found");
}

}  // namespace brindlow::eval
