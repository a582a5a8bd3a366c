#pragma once
// The benchmark command: resolves the provider, model and key the way the
// application would, selects built-in cases, runs them for one or several
// models and writes one pretty-printed JSON report, a single model's
// `BenchmarkReport` or a `BenchmarkComparisonReport`.
//
// Blocking: the whole run happens on the calling thread (many minutes for a
// full run against a real provider: the pauses alone take 4 s per request).

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "eval/postprocess_benchmark/eval_context.h"
#include "eval/report.h"

namespace brindlow::eval::postprocess_benchmark {

// The benchmark's options of the command line.
struct BenchmarkCliArgs {
  std::optional<std::string> postprocess_benchmark_output;
  std::optional<std::string> postprocess_benchmark_models;
  std::optional<std::string> postprocess_benchmark_cases;
};

struct BenchmarkComparisonReport {
  std::string provider_id;
  std::vector<std::string> case_ids;
  std::vector<BenchmarkReport> models;
};

// Pretty form, two-space indentation, no final line feed; keys
// "provider_id", "case_ids", "models".
std::string comparison_report_pretty_json(const BenchmarkComparisonReport& report);

// Split at ",", pieces trimmed, empty pieces dropped, order and repeats kept.
std::vector<std::string> parse_csv_list(const std::optional<std::string>& value);

// The path of the written report, or the first failing step's text.
Result<std::string> run_cli(const EvalContext& context, const BenchmarkCliArgs& args);

}  // namespace brindlow::eval::postprocess_benchmark
