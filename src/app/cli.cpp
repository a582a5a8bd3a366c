/*
 * Turns argv into a CliArgs in one left-to-right pass, and prints the shown rows of the same
 * option table as help. Each argument is looked up in OPTIONS, its kind decides whether a value is
 * read, and store writes the result to the matching field. A problem ends the pass with a plain
 * return, so the caller gets the options applied before it and no error signal. A new option needs
 * a row in OPTIONS, a branch in store and a field in CliArgs.
 */
#include "app/cli.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>

namespace brindlow::app::cli {
namespace {

// Flag refuses a value, Text keeps its value as given, even empty, and Integer must pass
// parse_i64.
enum class Kind { Flag, Text, Integer };

struct OptionSpec {
  const char* name;
  Kind kind;
  // False only leaves the option out of help_text; parsing accepts it like the others.
  bool shown;
  const char* help;
};

constexpr OptionSpec OPTIONS[] = {
    {"start-hidden", Kind::Flag, true, "Start with the main window hidden"},
    {"no-tray", Kind::Flag, true, "Disable the system tray icon"},
    {"toggle-transcription", Kind::Flag, true, "Toggle transcription on/off (sent to running instance)"},
    {"toggle-post-process", Kind::Flag, true,
     "Toggle transcription with post-processing on/off (sent to running instance)"},
    {"cancel", Kind::Flag, true, "Cancel the current operation (sent to running instance)"},
    {"debug", Kind::Flag, true, "Enable debug mode with verbose logging"},
    {"postprocess-benchmark", Kind::Flag, false, "Run the local post-processing fidelity benchmark and exit"},
    {"postprocess-benchmark-output", Kind::Text, false, "Optional output path for the post-processing benchmark report"},
    {"postprocess-benchmark-models", Kind::Text, false, "Optional comma-separated model ids for benchmark comparison"},
    {"postprocess-benchmark-cases", Kind::Text, false, "Optional comma-separated benchmark case ids"},
    {"postprocess-cloud-sanity", Kind::Flag, false, "Run a direct cloud model sanity check and exit"},
    {"postprocess-probe-history-id", Kind::Integer, false,
     "Run a one-off post-processing probe for a history entry id and exit"},
    {"postprocess-probe-output", Kind::Text, false, "Optional output path for the post-processing probe report"},
};

// The match is exact and case-sensitive. The result points into the static table, so it and its
// name outlive the parse.
const OptionSpec* find_option(std::string_view name) {
  for (const auto& option : OPTIONS) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Signed decimal, optional leading sign, the whole 64-bit range.
std::optional<std::int64_t> parse_i64(std::string_view text) {
  // std::from_chars accepts a minus but not a plus, so "+7" must become "7" first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both checks are needed: 9223372036854775808 sets ec as out of range, while "12a" converts to
  // 12 without an error and is caught only because end stops at the "a".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "-7", "-0.5": taken as a value, where any other argument that begins
// with a dash is an option and leaves the value missing.
bool is_negative_number(std::string_view arg) {
  if (arg.size() < 2 || arg.front() != '-') return false;
  std::string_view digits = arg.substr(1);
  const std::size_t point = digits.find('.');
  // Without a point, find gives npos and this takes all the digits: "-7" yields "7".
  std::string_view whole = digits.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  auto all_digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Digits are required on both sides of a point: "-0.5" passes, "-.5" fails here and "-5." fails
  // on the next line.
  if (whole.empty() || !all_digits(whole)) return false;
  return point == std::string_view::npos || (!fraction.empty() && all_digits(fraction));
}

// Only the argument that fits the option's kind carries a value; the caller passes nullopt for the
// rest. A name without a branch is silently ignored.
void store(CliArgs& args, std::string_view name, const std::optional<std::string>& text,
           std::optional<std::int64_t> number) {
  if (name == "start-hidden") args.start_hidden = true;
  else if (name == "no-tray") args.no_tray = true;
  else if (name == "toggle-transcription") args.toggle_transcription = true;
  else if (name == "toggle-post-process") args.toggle_post_process = true;
  else if (name == "cancel") args.cancel = true;
  else if (name == "debug") args.debug = true;
  else if (name == "postprocess-benchmark") args.postprocess_benchmark = true;
  else if (name == "postprocess-benchmark-output") args.postprocess_benchmark_output = text;
  else if (name == "postprocess-benchmark-models") args.postprocess_benchmark_models = text;
  else if (name == "postprocess-benchmark-cases") args.postprocess_benchmark_cases = text;
  else if (name == "postprocess-cloud-sanity") args.postprocess_cloud_sanity = true;
  else if (name == "postprocess-probe-history-id") args.postprocess_probe_history_id = number;
  else if (name == "postprocess-probe-output") args.postprocess_probe_output = text;
}

}  // namespace

CliParse parse_cli_args(const std::vector<std::string>& argv) {
  CliParse parse;
  // What is applied so far; an error anywhere keeps only this.
  CliArgs& args = parse.args;
  // Holds views of the table's own names, which are literals, so nothing is copied and no view can
  // dangle.
  std::set<std::string_view> seen;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    std::string_view arg = argv[i];
    // Help counts only if the pass gets this far: "--debug --help" sets both, while an unknown
    // option before "--help" ends the pass without it.
    if (arg == "-h" || arg == "--help") {
      parse.help_requested = true;
      return parse;
    }
    // A bare word, or "--", begins the free-form tail: nothing after it counts.
    if (arg.empty() || arg.front() != '-' || arg == "--") return parse;
    if (arg.substr(0, 2) != "--") return parse;  // no option has a short form

    std::string_view body = arg.substr(2);
    std::optional<std::string_view> inline_value;
    // Splits at the first "=", so a value may contain more of them: "a=b=c" gives the name "a" and
    // the value "b=c". An empty value after "=" still counts as given.
    if (auto eq = body.find('='); eq != std::string_view::npos) {
      inline_value = body.substr(eq + 1);
      body = body.substr(0, eq);
    }
    const OptionSpec* option = find_option(body);
    // A repeat ends the pass just as an unknown name does: "--debug --debug --cancel" leaves debug
    // set and cancel unset.
    if (!option || seen.count(option->name)) return parse;
    seen.insert(option->name);

    if (option->kind == Kind::Flag) {
      // "--debug=true" stops here, before store, so debug stays false.
      if (inline_value) return parse;
      store(args, option->name, std::nullopt, std::nullopt);
      continue;
    }
    std::string value;
    if (inline_value) {
      value = std::string(*inline_value);
    } else {
      // A following argument that looks like an option is not taken as the
      // value; a negative number is a value, not an option.
      if (i + 1 >= argv.size()) return parse;
      const std::string_view next = argv[i + 1];
      // A lone "-" is one character long and passes as a value, as does "-7"; "--debug" or "-x"
      // ends the pass with the option unset.
      if (next.size() > 1 && next.front() == '-' && !is_negative_number(next)) return parse;
      // Moves the index onto the value, so the loop's own step continues after it.
      value = argv[++i];
    }
    if (option->kind == Kind::Integer) {
      auto number = parse_i64(value);
      // "-0.5" is let through as a value above but is no integer, so it ends the pass here.
      if (!number) return parse;
      store(args, option->name, std::nullopt, number);
    } else {
      store(args, option->name, value, std::nullopt);
    }
  }
  return parse;
}

std::string help_text(const std::string& program_path) {
  std::string program = std::filesystem::path(program_path).filename().string();
  // A path that is empty or ends in a slash has no file name, so the usage line falls back to this
  // one.
  if (program.empty()) program = "brindlow";
  std::string text = "brindlow - Speech to Text\n\nUsage: " + program + " [OPTIONS] [ARGS]...\n\nOptions:\n";
  constexpr std::size_t COLUMN = 32;
  auto line = [&](const std::string& left, const char* help) {
    std::string l = left;
    // Help texts start at column 32: "      --start-hidden" is 20 characters and gets 12 spaces. A
    // longer left side gets two spaces, so the texts never touch.
    if (l.size() < COLUMN) l.append(COLUMN - l.size(), ' '); else l += "  ";
    text += l + help + "\n";
  };
  for (const auto& option : OPTIONS) {
    if (option.shown) line(std::string("      --") + option.name, option.help);
  }
  line("  -h, --help", "Print help");
  return text;
}

}  // namespace brindlow::app::cli
