/*
 * Exercises the command-line parser and its help text in-process, without starting the
 * application. Argument lists pass through one helper that puts a program path in front, and the
 * outcome is judged as a whole CliArgs plus a separate help flag. An argument that cannot be
 * accepted is expected to end parsing while the settings made before it stay, so many rows pin
 * down where parsing stops. The help text is checked for its opening, the order of its options and
 * what it must leave out.
 */
#include <gtest/gtest.h>

#include "app/cli.h"

namespace brindlow::app::cli {
namespace {

// Takes the list by value, so the inserted program path stays out of the caller's row and out of
// the failure message built from it.
CliParse parse(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/brindlow");
  return parse_cli_args(args);
}

// A row pairs an argument list with the settings left when parsing ends. With --cancel --cancel
// --debug the first sets cancel, the repeat stops parsing and --debug is not reached, so only
// cancel is expected.
TEST(CliParser, EdgeCases) {
  struct Case {
    std::vector<std::string> args;
    CliArgs expected;
  };
  // Starts from a default CliArgs and changes only what the row names, so an expected value of {}
  // means that nothing was set.
  auto with = [](auto&& set) { CliArgs a; set(a); return a; };
  const Case cases[] = {
      {{}, {}},
      {{"--start-hidden", "--no-tray", "--debug"}, with([](CliArgs& a) { a.start_hidden = a.no_tray = a.debug = true; })},
      // An unknown option stops parsing where it stands.
      {{"--no-such-option", "--start-hidden"}, {}},
      {{"--start-hidden", "--no-such-option"}, with([](CliArgs& a) { a.start_hidden = true; })},
      // A bare word begins an ignored tail.
      {{"foo", "--debug"}, {}},
      {{"--cancel", "foo", "--debug"}, with([](CliArgs& a) { a.cancel = true; })},
      {{"--", "--debug"}, {}},
      // Value options, both spellings, and the signed id.
      {{"--postprocess-probe-history-id=-7"}, with([](CliArgs& a) { a.postprocess_probe_history_id = -7; })},
      {{"--postprocess-probe-history-id", "+42"}, with([](CliArgs& a) { a.postprocess_probe_history_id = 42; })},
      {{"--postprocess-probe-history-id=9223372036854775807"},
       with([](CliArgs& a) { a.postprocess_probe_history_id = INT64_MAX; })},
      {{"--postprocess-probe-history-id=-9223372036854775808"},
       with([](CliArgs& a) { a.postprocess_probe_history_id = INT64_MIN; })},
      {{"--postprocess-probe-history-id", "abc"}, {}},
      {{"--postprocess-probe-history-id=9223372036854775808"}, {}},
      {{"--postprocess-probe-history-id=4x"}, {}},
      {{"--debug", "--postprocess-probe-history-id"}, with([](CliArgs& a) { a.debug = true; })},
      {{"--postprocess-benchmark", "--postprocess-benchmark-output", "/tmp/r.json",
        "--postprocess-benchmark-models=a,b", "--postprocess-benchmark-cases", "c1,c2"},
       with([](CliArgs& a) {
         // The benchmark lists stay raw strings, commas included; the parser is not expected to
         // split them.
         a.postprocess_benchmark = true;
         a.postprocess_benchmark_output = "/tmp/r.json";
         a.postprocess_benchmark_models = "a,b";
         a.postprocess_benchmark_cases = "c1,c2";
       })},
      {{"--postprocess-probe-output="}, with([](CliArgs& a) { a.postprocess_probe_output = ""; })},
      // A value that looks like an option is not taken as one; a negative
      // number is a value.
      {{"--postprocess-probe-output", "--debug"}, {}},
      {{"--postprocess-probe-history-id", "-7", "--debug"},
       with([](CliArgs& a) { a.postprocess_probe_history_id = -7; a.debug = true; })},
      {{"--postprocess-probe-history-id", "-9223372036854775808"},
       with([](CliArgs& a) { a.postprocess_probe_history_id = INT64_MIN; })},
      {{"--postprocess-probe-history-id", "-7x", "--debug"}, {}},
      {{"--postprocess-probe-history-id", "-1.5", "--debug"}, {}},
      {{"--postprocess-benchmark-cases", "-2", "--cancel"},
       with([](CliArgs& a) { a.postprocess_benchmark_cases = "-2"; a.cancel = true; })},
      {{"--postprocess-probe-output", "-"}, with([](CliArgs& a) { a.postprocess_probe_output = "-"; })},
      {{"--postprocess-probe-output", "-x", "--debug"}, {}},
      // A flag given a value, a repeated option, a short option: all stop parsing.
      {{"--debug=true", "--cancel"}, {}},
      {{"--cancel", "--cancel", "--debug"}, with([](CliArgs& a) { a.cancel = true; })},
      {{"--cancel", "-x", "--debug"}, with([](CliArgs& a) { a.cancel = true; })},
      {{"--postprocess-cloud-sanity", "--toggle-transcription", "--toggle-post-process"},
       with([](CliArgs& a) { a.postprocess_cloud_sanity = a.toggle_transcription = a.toggle_post_process = true; })},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    CliParse p = parse(c.args);
    // Stopping early at a bad argument must not be mistaken for a request for help.
    EXPECT_FALSE(p.help_requested) << joined;
    EXPECT_EQ(p.args, c.expected) << joined;
  }
}

// Help follows the same stopping rule as the other options: it counts after a valid flag, but not
// behind an unknown option or a bare word.
TEST(CliParser, HelpIsRequestedOnlyWhenReached) {
  EXPECT_TRUE(parse({"--help"}).help_requested);
  EXPECT_TRUE(parse({"--debug", "-h"}).help_requested);
  EXPECT_FALSE(parse({"--nope", "--help"}).help_requested);
  EXPECT_FALSE(parse({"word", "--help"}).help_requested);
}

TEST(CliHelp, ListsTheSixShownOptionsUnderTheAboutText) {
  const std::string help = help_text("/opt/App/brindlow-bin");
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(help.rfind("brindlow - Speech to Text\n", 0), 0u);
  // The usage line shows the last component of the path, not the directories before it.
  EXPECT_NE(help.find("Usage: brindlow-bin "), std::string::npos);
  const char* shown[][2] = {
      {"--start-hidden", "Start with the main window hidden"},
      {"--no-tray", "Disable the system tray icon"},
      {"--toggle-transcription", "Toggle transcription on/off (sent to running instance)"},
      {"--toggle-post-process", "Toggle transcription with post-processing on/off (sent to running instance)"},
      {"--cancel", "Cancel the current operation (sent to running instance)"},
      {"--debug", "Enable debug mode with verbose logging"},
      {"-h, --help", "Print help"},
  };
  // The first option must lie beyond offset 0, which holds because the about text comes before it.
  std::size_t last = 0;
  for (const auto& [option, text] : shown) {
    std::size_t at = help.find(option);
    // This has to be an ASSERT: npos is the largest size_t, so a missing option would pass the
    // order check below and then become the new lower bound.
    ASSERT_NE(at, std::string::npos) << option;
    EXPECT_GT(at, last) << option << " out of order";
    // Searching from the option's own position rejects a description that stands only before it.
    EXPECT_NE(help.find(text, at), std::string::npos) << text;
    last = at;
  }
  // The shown --toggle-post-process does not trip this check, because its hyphen splits the word
  // searched for.
  EXPECT_EQ(help.find("postprocess"), std::string::npos);
  EXPECT_EQ(help.find("version"), std::string::npos);
}

}  // namespace
}  // namespace brindlow::app::cli
