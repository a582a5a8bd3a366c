/*
 * Drives a benchmark run from its command-line options to a JSON report on disk. The target is
 * loaded first, then cases and models are resolved, the report file is opened, the models run one
 * after another, and the text is committed last. Each step returns its error at once, so an
 * unknown case id stops the run before any model is benchmarked. One model gives a plain report;
 * several give a comparison that nests one report per model.
 */
#include "eval/postprocess_benchmark/benchmark_cli.h"

#include <algorithm>

#include "common/json/writer.h"
#include "common/unicode.h"
#include "eval/postprocess_benchmark/credentials.h"
#include "eval/postprocess_benchmark/model_run.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

// Resolves ids in the order given and keeps repeats, so a case named twice is selected twice. One
// unknown id refuses the whole selection, but the loop still goes through the rest so that the
// error can list every unknown id.
Result<std::vector<BenchmarkCase>> select_cases(const std::optional<std::string>& option) {
  const std::vector<std::string> requested = parse_csv_list(option);
  // An absent option, an empty one and one holding only commas and spaces all select the full
  // built-in set.
  if (requested.empty()) return std::vector<BenchmarkCase>(BUILTIN_BENCHMARK_CASES.begin(), BUILTIN_BENCHMARK_CASES.end());
  std::vector<BenchmarkCase> selected;
  std::vector<std::string> unknown;
  for (const auto& id : requested) {
    if (auto found = find_builtin_case(id)) selected.push_back(*found);
    else unknown.push_back(id);
  }
  if (unknown.empty()) return selected;
  std::vector<std::string> available;
  for (const BenchmarkCase& c : BUILTIN_BENCHMARK_CASES) available.emplace_back(c.id);
  return err("Unknown benchmark case id(s): " + joined(unknown) + ". Available cases: " + joined(available));
}

}  // namespace

// Trims each piece and drops blank ones, keeping order and duplicates: "a, ,b" gives {"a", "b"}.
std::vector<std::string> parse_csv_list(const std::optional<std::string>& value) {
  std::vector<std::string> items;
  if (!value) return items;
  std::string_view rest = *value;
  while (true) {
    const std::size_t comma = rest.find(',');
    // After the last comma `comma` is npos, and substr then takes the whole remainder.
    const std::string_view piece = unicode::trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) items.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

std::string comparison_report_pretty_json(const BenchmarkComparisonReport& report) {
  json::TextWriter writer(json::Style::Pretty);
  writer.begin_object();
  writer.key("provider_id");
  writer.string(report.provider_id);
  writer.key("case_ids");
  writer.begin_array();
  for (const auto& id : report.case_ids) writer.string(id);
  writer.end_array();
  writer.key("models");
  writer.begin_array();
  for (const auto& model : report.models) write_benchmark_report(writer, model);
  writer.end_array();
  writer.end_object();
  return writer.take();
}

Result<std::string> run_cli(const EvalContext& context, const BenchmarkCliArgs& args) {
  auto loaded_target = load_benchmark_target(context);
  if (loaded_target.is_err()) return std::move(loaded_target).take_error();
  // Owns what the references below point into, so it has to outlive the runs.
  const BenchmarkTarget target = std::move(loaded_target).value();
  const settings::AppSettings& settings = target.settings;
  const settings::PostProcessProvider& provider = target.provider;
  const std::string& configured_model = target.model;

  auto cases = select_cases(args.postprocess_benchmark_cases);
  if (cases.is_err()) return std::move(cases).take_error();

  std::vector<std::string> models = parse_csv_list(args.postprocess_benchmark_models);
  // Guarantees at least one model, which front() relies on further down.
  if (models.empty()) models.push_back(configured_model);

  // The report's file is made before the first request: a path that cannot
  // be written must not cost a paid run.
  const bool single = models.size() == 1;
  // A default name tells when the report was written: made again at the end.
  const auto default_path = [&] {
    return std::string(REPORT_FOLDER) + (single ? "/postprocess-benchmark-" : "/postprocess-benchmark-comparison-") +
           report_timestamp(*context.clock) + ".json";
  };
  const std::string path = args.postprocess_benchmark_output ? *args.postprocess_benchmark_output : default_path();
  auto file = ReportFile::open(context, path,
                               {"Failed to create benchmark output directory '",
                                single ? "Failed to write benchmark report '" : "Failed to write benchmark comparison report '"});
  if (file.is_err()) return std::move(file).take_error();

  // One run per model; a comparison heads each model's run in the output.
  BenchmarkComparisonReport comparison;
  comparison.provider_id = provider.id;
  for (const BenchmarkCase& c : cases.value()) comparison.case_ids.emplace_back(c.id);
  for (const std::string& model : models) {
    if (!single) context.print("=== Benchmark model: " + model + " ===\n");
    auto report = run_benchmark_for_model(context, target.api_key, model, cases.value(), settings, provider);
    // A failing model ends the run before the commit, so reports already gathered from earlier
    // models are not written.
    if (report.is_err()) return std::move(report).take_error();
    comparison.models.push_back(std::move(report).value());
  }
  const std::string text = single ? benchmark_report_pretty_json(comparison.models.front())
                                  : comparison_report_pretty_json(comparison);
  // A default name can differ from `path` by now, so both the commit and the caller are given this
  // one.
  const std::string final_path = args.postprocess_benchmark_output ? path : default_path();
  BRINDLOW_TRY(file->commit(text, context, final_path));
  return final_path;
}

}  // namespace brindlow::eval::postprocess_benchmark
