/*
 * Compares two system prompts on one stored dictation. Data flows one way: the row is read, the
 * target (settings, provider, model and key) is loaded, an instruction is picked from the two, and
 * a baseline and a hardened prompt are built around that same instruction. Steps that send nothing
 * come first and return at their first error, so a request goes out only once row, settings,
 * prompts and output file are in order. A failed request ends the probe before the report is
 * committed.
 */
#include "eval/postprocess_benchmark/history_probe.h"

#include <algorithm>

#include "common/json/record.h"
#include "common/sqlite/connection.h"
#include "common/unicode.h"
#include "eval/benchmark_modes.h"
#include "eval/postprocess_benchmark/credentials.h"
#include "eval/postprocess_benchmark/model_run.h"
#include "text/post_processing_prompts.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

namespace pp = text::post_processing;

// read_row fetches these columns by position, 0 to 5, so a new order here needs the same change
// there.
constexpr const char* HISTORY_QUERY =
    "SELECT id, title, transcription_text, post_processed_text, post_process_prompt, post_process_action_key "
    "FROM transcription_history WHERE id = ?1";
constexpr const char* FALLBACK_ACTION_NAME = "Corriger";

// The optional members mirror columns that may be NULL; choose_prompts takes a different path when
// the prompt or the key is absent.
struct HistoryRow {
  std::int64_t id = 0;
  std::string title;
  std::string transcription_text;
  std::optional<std::string> post_processed_text;
  std::optional<std::string> post_process_prompt;
  std::optional<std::int64_t> post_process_action_key;
};

// Steps the statement once, so a parameter must be bound beforehand. No matching row is an error
// here, not an empty result. Column indexes start at 0, while the SQL parameter bound by the
// caller starts at 1.
Result<HistoryRow> read_row(sqlite::Statement& statement) {
  auto has_row = statement.step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  if (!has_row.value()) return err(sqlite::NO_ROWS_MESSAGE);
  HistoryRow row;
  auto id = statement.get_int64(0);
  if (id.is_err()) return std::move(id).take_error();
  row.id = id.value();
  auto title = statement.get_text(1);
  if (title.is_err()) return std::move(title).take_error();
  row.title = std::move(title).value();
  auto text = statement.get_text(2);
  if (text.is_err()) return std::move(text).take_error();
  row.transcription_text = std::move(text).value();
  auto processed = statement.get_optional_text(3);
  if (processed.is_err()) return std::move(processed).take_error();
  row.post_processed_text = std::move(processed).value();
  auto prompt = statement.get_optional_text(4);
  if (prompt.is_err()) return std::move(prompt).take_error();
  row.post_process_prompt = std::move(prompt).value();
  auto key = statement.get_optional_int64(5);
  if (key.is_err()) return std::move(key).take_error();
  row.post_process_action_key = key.value();
  return row;
}

Result<HistoryRow> load_history_row(const EvalContext& context, std::int64_t history_id) {
  const std::filesystem::path db_path = context.data_dir / "history.db";
  sqlite::OpenOptions options;
  options.read_only = true;
  auto connection = sqlite::Connection::open(db_path, options);
  if (connection.is_err())
    return err("Failed to open history db '" + db_path.string() + "': " + connection.error());
  // Declared after the connection, so it is destroyed before it. The returned row owns its strings
  // and outlives both.
  auto statement = connection.value().prepare(HISTORY_QUERY);
  if (statement.is_err()) return err("Failed to prepare history query: " + statement.error());
  // The lambda funnels bind and read failures into one result, so both get the same prefix with
  // the history id.
  auto row = [&]() -> Result<HistoryRow> {
    auto bound = statement.value().bind(1, history_id);
    if (bound.is_err()) return std::move(bound).take_error();
    return read_row(statement.value());
  }();
  if (row.is_err()) return err("Failed to load history entry " + std::to_string(history_id) + ": " + row.error());
  return row;
}

// Selects which two builders run_probe_cli uses: the action builders or the standard ones. It is
// kept apart from the instruction text because a stored prompt can belong to either.
enum class PromptPair { Action, Standard };

struct ProbePrompts {
  std::string instruction;
  PromptPair pair = PromptPair::Standard;
};

// Picks the instruction in three steps: the prompt stored with the row, then the configured action
// with the row's key, then the fallback action by name. A row with key 7 and no prompt, where no
// action has key 7, ends at the fallback and so gets the Standard pair despite its key.
Result<ProbePrompts> choose_prompts(const HistoryRow& row, const settings::AppSettings& settings) {
  // A prompt of white space alone counts as absent. A usable one is taken trimmed but is not
  // passed through build_system_prompt, unlike the prompts from settings below. The key decides
  // the pair here even if no configured action has it any more.
  if (row.post_process_prompt && !unicode::trim_white_space(*row.post_process_prompt).empty()) {
    return ProbePrompts{std::string(unicode::trim_white_space(*row.post_process_prompt)),
                        row.post_process_action_key ? PromptPair::Action : PromptPair::Standard};
  }
  const auto& actions = settings.post_process_actions;
  if (row.post_process_action_key) {
    // The first match wins. The benchmark actions are appended at the end of the list, so an
    // action from the settings that shares a key with one of them is found before it.
    auto action = std::find_if(actions.begin(), actions.end(), [&](const settings::PostProcessAction& a) {
      return static_cast<std::int64_t>(a.key) == *row.post_process_action_key;
    });
    if (action != actions.end()) return ProbePrompts{pp::build_system_prompt(action->prompt), PromptPair::Action};
  }
  auto fallback = std::find_if(actions.begin(), actions.end(),
                               [](const settings::PostProcessAction& a) { return a.name == FALLBACK_ACTION_NAME; });
  if (fallback == actions.end()) return err(std::string("Post-process action '") + FALLBACK_ACTION_NAME + "' not found");
  return ProbePrompts{pp::build_system_prompt(fallback->prompt), PromptPair::Standard};
}

// Sends one request and turns a reply without text into an error, since the report needs both
// outputs. The message comes from the caller so that it can say which of the two probes failed.
Result<std::string> probe_once(const EvalContext& context, const std::string& system_prompt,
                               const settings::PostProcessProvider& provider, const std::string& api_key,
                               const std::string& model, const std::string& text, const char* empty_message) {
  auto reply = send_with_retry(context, system_prompt, provider, api_key, model, text);
  if (reply.is_err()) return std::move(reply).take_error();
  // This tests whether the optional holds a value, not whether its text is empty.
  if (!reply.value()) return err(empty_message);
  return clean_reply(*reply.value());
}

}  // namespace

const json::Record<HistoryProbeReport>& HistoryProbeReport::json_record() {
  static const json::Record<HistoryProbeReport> RECORD("HistoryProbeReport", {
      json::required("history_id", &HistoryProbeReport::history_id),
      json::required("title", &HistoryProbeReport::title),
      json::optional("post_process_action_key", &HistoryProbeReport::post_process_action_key),
      json::required("prompt", &HistoryProbeReport::prompt),
      json::required("provider_id", &HistoryProbeReport::provider_id),
      json::required("model", &HistoryProbeReport::model),
      json::required("transcription_text", &HistoryProbeReport::transcription_text),
      json::optional("existing_post_processed_text", &HistoryProbeReport::existing_post_processed_text),
      json::required("baseline_output", &HistoryProbeReport::baseline_output),
      json::required("hardened_output", &HistoryProbeReport::hardened_output),
  });
  return RECORD;
}

// Reads the clock on each call, so two calls for the same entry can give different names.
std::string default_probe_report_path(const EvalContext& context, std::int64_t history_id) {
  return std::string(REPORT_FOLDER) + "/postprocess-probe-history-" + std::to_string(history_id) + "-" +
         report_timestamp(*context.clock) + ".json";
}

Result<std::string> run_probe_cli(const EvalContext& context, std::int64_t history_id,
                                  const std::optional<std::string>& output_path) {
  auto row = load_history_row(context, history_id);
  if (row.is_err()) return std::move(row).take_error();

  auto loaded_target = load_benchmark_target(context);
  if (loaded_target.is_err()) return std::move(loaded_target).take_error();
  // Holds the target by value for the rest of the function; the references below point into it.
  const BenchmarkTarget target = std::move(loaded_target).value();
  const settings::AppSettings& settings = target.settings;
  const settings::PostProcessProvider& provider = target.provider;
  const std::string& model = target.model;

  auto prompts = choose_prompts(row.value(), settings);
  if (prompts.is_err()) return std::move(prompts).take_error();
  const std::string& instruction = prompts.value().instruction;
  const bool action_pair = prompts.value().pair == PromptPair::Action;
  // Both prompts wrap the same instruction, so a difference between the outputs does not come from
  // a different instruction.
  const std::string baseline_prompt =
      action_pair ? build_legacy_action_system_prompt(instruction) : pp::build_system_prompt(instruction);
  const std::string hardened_prompt = action_pair ? pp::build_action_system_prompt(instruction)
                                                  : pp::build_standard_post_process_system_prompt(instruction);

  // The report's file is made before the first request: a path that cannot
  // be written must not cost a paid request.
  const std::string path = output_path ? *output_path : default_probe_report_path(context, history_id);
  auto file = ReportFile::open(context, path,
                               {"Failed to create probe output directory '", "Failed to write probe report '"});
  if (file.is_err()) return std::move(file).take_error();

  const HistoryRow& entry = row.value();
  // The requests run one after the other. The pause send_with_retry makes after a success also
  // spaces the second from the first, and a failed baseline means the hardened request is not
  // sent.
  auto baseline = probe_once(context, baseline_prompt, provider, target.api_key, model, entry.transcription_text,
                             "Baseline probe returned an empty result");
  if (baseline.is_err()) return std::move(baseline).take_error();
  auto hardened = probe_once(context, hardened_prompt, provider, target.api_key, model, entry.transcription_text,
                             "Hardened probe returned an empty result");
  if (hardened.is_err()) return std::move(hardened).take_error();

  // The values are matched by position to the members in the header. Several neighbours are
  // strings, so swapping two of them, such as instruction and provider id, would still compile and
  // mislabel the report.
  HistoryProbeReport report{entry.id,
                            entry.title,
                            entry.post_process_action_key,
                            instruction,
                            provider.id,
                            model,
                            entry.transcription_text,
                            entry.post_processed_text,
                            std::move(baseline).value(),
                            std::move(hardened).value()};

  // A default name tells when the report was written.
  const std::string final_path = output_path ? *output_path : default_probe_report_path(context, history_id);
  // The caller gets final_path, not the name the file was opened under; without an explicit output
  // path the two can differ in their timestamp.
  BRINDLOW_TRY(file->commit(json::to_pretty(report), context, final_path));
  return final_path;
}

}  // namespace brindlow::eval::postprocess_benchmark
