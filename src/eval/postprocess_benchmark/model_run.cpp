/*
 * Turns settings into something to send to, and sends to it. load_benchmark_target yields
 * settings, provider, model and key; run_benchmark_for_model then walks profiles, cases and modes,
 * passes each prompt through send_with_retry, and sorts the replies into scored runs and failures
 * for the final report. Pacing lives in send_with_retry, so callers simply issue requests in
 * sequence. The missing actions have to be added before a run, because a mode without its action
 * ends it with an error.
 */
#include "eval/postprocess_benchmark/model_run.h"

#include <algorithm>
#include <array>

#include "common/unicode.h"
#include "eval/postprocess_benchmark/credentials.h"
#include "llm/llm_client.h"
#include "text/post_processing_prompts.h"
#include "settings/builtin_post_process.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

namespace pp = text::post_processing;

// Adapts the string_view argument to the builder's std::string, so that it can be handed to
// build_profile_system_prompt as a callback.
std::string hardened_action_prompt(std::string_view instruction) {
  return pp::build_action_system_prompt(std::string(instruction));
}

std::string empty_result_message(std::string_view provider_id, std::string_view case_id, BenchmarkMode mode) {
  return "Provider '" + std::string(provider_id) + "' returned an empty result for case '" + std::string(case_id) +
         "' in mode '" + std::string(console_name(mode)) + "'";
}

}  // namespace

// The digits are looked for in the raw text, and the lower-case copy is made only when they are
// absent. "Rate Limit exceeded" matches through that copy.
bool is_rate_limit_error(std::string_view error) {
  if (error.find("429") != std::string_view::npos) return true;
  const std::string lower = unicode::ascii_lower(error);
  return lower.find("rate limit") != std::string::npos || lower.find("rate_limit") != std::string::npos;
}

Result<std::optional<std::string>> send_with_retry(const EvalContext& context, const std::string& system_prompt,
                                                   const settings::PostProcessProvider& provider,
                                                   const std::string& api_key, const std::string& model,
                                                   const std::string& user_text) {
  // The counter holds retries, not requests: a limit of N allows N + 1 requests, with N pauses
  // between them.
  for (int retries = 0;; ++retries) {
    if (retries > 0) context.clock->sleep_for(RATE_LIMIT_PAUSE);
    // The order differs from this function's own parameters: key, model and system prompt are all
    // strings, so a mix-up would compile.
    auto reply = llm::send_chat_completion_with_schema(provider, api_key, model, system_prompt, user_text,
                                                       std::nullopt);
    if (reply.is_ok()) {
      // The pause comes before the return, so the next request is spaced even if the caller does
      // nothing about it. It also follows a success without text.
      context.clock->sleep_for(SUCCESS_PAUSE);
      return reply;
    }
    // An error that is not a rate limit returns at once, and so does the last allowed attempt,
    // without a further pause.
    if (retries >= MAX_RATE_LIMIT_RETRIES || !is_rate_limit_error(reply.error())) return reply;
  }
}

std::string clean_reply(std::string_view reply) {
  return pp::strip_invisible_chars(unicode::trim_white_space(reply));
}

Result<BenchmarkReport> run_benchmark_for_model(const EvalContext& context, const std::string& api_key,
                                                const std::string& model, std::span<const BenchmarkCase> cases,
                                                const settings::AppSettings& settings,
                                                const settings::PostProcessProvider& provider) {
  std::vector<ModeRun> runs;
  std::vector<RunFailure> failures;
  std::uint64_t attempted = 0;
  // With 2 cases, 3 profiles and 4 modes this gives 24, the figure after the slash in the progress
  // lines.
  const std::uint64_t total = cases.size() * PROMPT_PROFILES.size() * BENCHMARK_MODES.size();
  for (PromptProfile profile : PROMPT_PROFILES) {
    for (const BenchmarkCase& benchmark_case : cases) {
      for (BenchmarkMode mode : BENCHMARK_MODES) {
        // Counted before the request, so progress starts at 1 and failed requests are included.
        // Retries inside send_with_retry do not add to it.
        ++attempted;
        auto action = find_mode_action(settings.post_process_actions, mode);
        // Returning here drops the runs gathered so far. As modes are the innermost loop, a
        // missing action shows up during the first case of the first profile.
        if (action.is_err()) return std::move(action).take_error();
        context.print("[" + std::to_string(attempted) + "/" + std::to_string(total) + "] model=" + model +
                      " profile=" + std::string(console_name(profile)) + " case=" + std::string(benchmark_case.id) +
                      " mode=" + std::string(console_name(mode)) + "\n");
        const std::string instruction = pp::build_system_prompt(action.value()->prompt);
        const std::string system_prompt = build_profile_system_prompt(profile, instruction, hardened_action_prompt);
        auto reply = send_with_retry(context, system_prompt, provider, api_key, model,
                                     std::string(benchmark_case.text));
        const std::string case_id(benchmark_case.id);
        if (reply.is_err()) {
          failures.push_back({case_id, profile, mode, reply.error()});
          continue;
        }
        if (!reply.value()) {
          failures.push_back({case_id, profile, mode, empty_result_message(provider.id, case_id, mode)});
          continue;
        }
        std::string output = clean_reply(*reply.value());
        RunScore score = score_run(benchmark_case, mode, output);
        // The output is scored above, before it is moved into the run here.
        runs.push_back({case_id, profile, mode, score.score, std::move(score.issues), std::move(score.metrics),
                        std::move(output)});
      }
    }
  }
  // An iteration that gets this far adds either one run or one failure, so the two lists together
  // hold as many entries as were attempted.
  return assemble_benchmark_report(provider.id, model, attempted, std::move(runs), std::move(failures));
}

// Presence is judged by name, not by key. An action from the settings with a matching name keeps
// its own prompt, and one that holds key 1 under another name stays beside the appended action
// with key 1.
void add_missing_benchmark_actions(settings::AppSettings& settings) {
  // Each mode's action, and the built-in action whose earlier French prompt
  // it takes.
  static constexpr auto SOURCE_KEYS = std::to_array<std::uint8_t>({1, 2, 3, 5});
  for (std::size_t i = 0; i < BENCHMARK_MODES.size(); ++i) {
    // Modes and source keys are paired by index, so the two arrays must keep the same order and
    // length; the fourth mode takes key 5.
    const std::string_view name = mode_action_name(BENCHMARK_MODES[i]);
    const bool present = std::any_of(settings.post_process_actions.begin(), settings.post_process_actions.end(),
                                     [&](const settings::PostProcessAction& a) { return a.name == name; });
    if (present) continue;
    const auto earlier = settings::earlier_action_prompts(SOURCE_KEYS[i]);
    settings::PostProcessAction action;
    action.key = SOURCE_KEYS[i];
    action.name = std::string(name);
    // The French text is the last of the earlier prompts of each key.
    action.prompt = std::string(earlier.back());
    settings.post_process_actions.push_back(std::move(action));
  }
}

// The order matters: the provider's id is needed to find both the model and the key.
Result<BenchmarkTarget> load_benchmark_target(const EvalContext& context) {
  auto loaded = load_benchmark_settings(context);
  if (loaded.is_err()) return std::move(loaded).take_error();
  BenchmarkTarget target{std::move(loaded).value(), {}, {}, {}};
  // Refers to the settings inside the target, so the actions added next are part of what is
  // returned.
  settings::AppSettings& settings = target.settings;
  add_missing_benchmark_actions(settings);

  auto provider = active_benchmark_provider(settings);
  if (provider.is_err()) return std::move(provider).take_error();
  target.provider = std::move(provider).value();

  auto model_entry = settings.post_process_models.find(target.provider.id);
  if (model_entry == settings.post_process_models.end() || unicode::trim_white_space(model_entry->second).empty())
    return err("No model configured for provider '" + target.provider.id + "'");
  // The blank check above trims only for the test; the model name is stored exactly as configured.
  target.model = model_entry->second;

  auto api_key = resolve_api_key(context, settings, target.provider.id);
  if (api_key.is_err()) return std::move(api_key).take_error();
  target.api_key = std::move(api_key).value();
  return target;
}

}  // namespace brindlow::eval::postprocess_benchmark
