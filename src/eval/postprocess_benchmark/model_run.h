#pragma once
// One model's benchmark: every selected case through every prompt profile
// and mode, one chat request at a time, each reply scored, the whole
// condensed into one report with a summary per profile. And the paced chat
// request with rate-limit retries that the benchmark and the history probe
// share.
//
// Blocking: the calls sleep on the context's clock (4 s after every
// successful request, 8 s before every retry) and wait for each request.
// Progress lines go to the context's `print`. Log target:
// "brindlow_app_lib::eval::postprocess_benchmark::model_run".

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "eval/benchmark_cases.h"
#include "eval/postprocess_benchmark/eval_context.h"
#include "eval/report.h"
#include "settings/app_settings.h"

namespace brindlow::eval::postprocess_benchmark {

// True for an error that a retry after a pause may cure: it names the 429
// status, or says "rate limit" / "rate_limit" in any letter case.
bool is_rate_limit_error(std::string_view error);

// The application's chat request, without a schema. Success (with or
// without text) is followed by the success pause; a rate-limited request is
// tried again after the retry pause, at most MAX_RATE_LIMIT_RETRIES times,
// and then its last error is returned unchanged.
Result<std::optional<std::string>> send_with_retry(const EvalContext& context, const std::string& system_prompt,
                                                   const settings::PostProcessProvider& provider,
                                                   const std::string& api_key, const std::string& model,
                                                   const std::string& user_text);

// The reply as it is scored and reported: trimmed, then without invisible
// characters (in that order, so a blank between two of them stays).
std::string clean_reply(std::string_view reply);

// Only `settings.post_process_actions` is read. A failed or text-less
// request becomes a RunFailure and the run goes on; the one error is a mode
// whose action is missing ("Post-process action '<name>' not found").
Result<BenchmarkReport> run_benchmark_for_model(const EvalContext& context, const std::string& api_key,
                                                const std::string& model, std::span<const BenchmarkCase> cases,
                                                const settings::AppSettings& settings,
                                                const settings::PostProcessProvider& provider);

// Appends each of the four actions the benchmark modes use ("Corriger",
// "Note candidat", "Email candidat", "Résumé client") that `settings` lacks,
// with the French prompt earlier versions shipped for action 1, 2, 3 or 5
// and that key. The built-in defaults hold none of them.
void add_missing_benchmark_actions(settings::AppSettings& settings);

// What a benchmark run or a probe sends to: the benchmark settings with the
// missing actions added, the active provider, its model and its key.
struct BenchmarkTarget {
  settings::AppSettings settings;
  settings::PostProcessProvider provider;
  std::string model;
  std::string api_key;
};
// "No active post-process provider configured", "No model configured for
// provider '{id}'", or the settings' and the key's own errors.
Result<BenchmarkTarget> load_benchmark_target(const EvalContext& context);

}  // namespace brindlow::eval::postprocess_benchmark
