#pragma once
// The history probe: replays the language-model post-processing of one
// stored dictation. It reads one row of "history.db" (opened read-only, so
// the probe can never change the history), rebuilds the instruction the row
// was post-processed with, sends the raw transcription twice (a baseline
// and a hardened system prompt) to the provider the benchmark settings
// select, and writes both outputs beside what the application stored into
// one pretty-printed JSON report.
//
// Blocking: the database read, two paced requests and the file write, on
// the calling thread.

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "eval/postprocess_benchmark/eval_context.h"

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::eval::postprocess_benchmark {

struct HistoryProbeReport {
  std::int64_t history_id = 0;
  std::string title;
  std::optional<std::int64_t> post_process_action_key;
  std::string prompt;
  std::string provider_id;
  std::string model;
  std::string transcription_text;
  std::optional<std::string> existing_post_processed_text;
  std::string baseline_output;
  std::string hardened_output;

  static const json::Record<HistoryProbeReport>& json_record();
  bool operator==(const HistoryProbeReport&) const = default;
};

// "evals/postprocess/postprocess-probe-history-<id>-<UTC %Y%m%d-%H%M%S>.json".
std::string default_probe_report_path(const EvalContext& context, std::int64_t history_id);

// The path of the written report, or the failing step's text.
Result<std::string> run_probe_cli(const EvalContext& context, std::int64_t history_id,
                                  const std::optional<std::string>& output_path);

}  // namespace brindlow::eval::postprocess_benchmark
