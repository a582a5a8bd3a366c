#pragma once
// The command line: thirteen long options, six of them shown in the help.
// Parse errors never stop the process: parsing stops at the offending
// argument and what was recognised before it stands.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindlow::app::cli {

struct CliArgs {
  bool start_hidden = false;
  bool no_tray = false;
  bool toggle_transcription = false;
  bool toggle_post_process = false;
  bool cancel = false;
  bool debug = false;
  bool postprocess_benchmark = false;
  std::optional<std::string> postprocess_benchmark_output;
  std::optional<std::string> postprocess_benchmark_models;
  std::optional<std::string> postprocess_benchmark_cases;
  bool postprocess_cloud_sanity = false;
  std::optional<std::int64_t> postprocess_probe_history_id;
  std::optional<std::string> postprocess_probe_output;

  bool operator==(const CliArgs&) const = default;
};

struct CliParse {
  CliArgs args;
  bool help_requested = false;
};

// argv[0] is the program path; it names the program in the help's usage line.
CliParse parse_cli_args(const std::vector<std::string>& argv);

// The help text for a program path (only its file name is shown).
std::string help_text(const std::string& program_path);

}  // namespace brindlow::app::cli
