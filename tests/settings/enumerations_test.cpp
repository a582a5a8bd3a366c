/*
 * Pins how the settings enumerations, log levels and voice snippets are read from and written to
 * JSON, down to the wording of errors. Most readers are run in two modes: straight from text,
 * where an error ends with a line and column, and from an already parsed value, where there is no
 * position. Loops over as_text cover both, and read_error turns a read into its message, or "<ok>"
 * on success. Because whole messages are compared, a new enumerator or a reworded error has to be
 * matched here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "settings/read_error.h"
#include "settings/audio.h"
#include "settings/logging.h"
#include "settings/mod.h"
#include "settings/recording.h"
#include "settings/ui.h"

namespace brindlow::settings {
namespace {

using json_reads::read_error;

// Checks one enumeration completely: its table of texts, a round trip of every value in both
// modes, and the error for an unknown text. The list in that error is passed separately because a
// reader may accept an alias that is missing from the table.
template <class E>
void expect_texts(const std::vector<std::string_view>& texts, const std::string& unknown_list) {
  // The E{} argument selects the table by its type.
  const auto& table = json_enum_table(E{});
  // A fatal failure leaves only this helper; the test goes on with its next enumeration.
  ASSERT_EQ(table.texts(), texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Relies on the enumerators being numbered from 0 in the order of the texts. Reordering them
    // without the table would pair values with the wrong text.
    E value = static_cast<E>(i);
    const std::string written = json::to_compact(value);
    EXPECT_EQ(written, "\"" + std::string(texts[i]) + "\"");
    for (bool as_text : {true, false}) {
      auto back = as_text ? json::from_text<E>(written) : json::from_value<E>(nlohmann::json::parse(written));
      ASSERT_TRUE(back.is_ok()) << back.error();
      EXPECT_EQ(*back, value) << texts[i];
    }
  }
  // Read in value mode, so the message ends without a position.
  EXPECT_EQ(read_error<E>("\"bogus\"", false), "unknown variant `bogus`, expected " + unknown_list);
}

TEST(SettingsEnumerations, EveryValueHasOneTextInDeclarationOrder) {
  expect_texts<SoundTheme>({"marimba", "pop", "custom"}, "one of `marimba`, `pop`, `custom`");
  expect_texts<TranscriptionEngineMode>({"local", "groq_cloud"}, "`local` or `groq_cloud`");
  expect_texts<RecordingMode>({"toggle", "push_to_talk", "always_on"},
                              "one of `toggle`, `push_to_talk`, `always_on`");
  expect_texts<OverlayPosition>({"none", "top", "bottom"}, "one of `none`, `top`, `bottom`");
  // "sec5" comes last, after "hour1", so the order is that of declaration and not of duration. Its
  // number is 8.
  expect_texts<ModelUnloadTimeout>(
      {"never", "immediately", "min2", "min5", "min10", "min15", "min30", "hour1", "sec5"},
      "one of `never`, `immediately`, `min2`, `min5`, `min10`, `min15`, `min30`, `hour1`, `sec5`");
  // The error lists five texts for four values: "never" is accepted as an alias when reading, but
  // is no text of its own in the table.
  expect_texts<RecordingRetentionPeriod>({"preserve_limit", "days3", "weeks2", "months3"},
                                         "one of `never`, `preserve_limit`, `days3`, `weeks2`, `months3`");
  expect_texts<PasteMethod>(
      {"ctrl_v", "direct", "none", "shift_insert", "ctrl_shift_v", "external_script"},
      "one of `ctrl_v`, `direct`, `none`, `shift_insert`, `ctrl_shift_v`, `external_script`");
  expect_texts<ClipboardHandling>({"dont_modify", "copy_to_clipboard"}, "`dont_modify` or `copy_to_clipboard`");
  expect_texts<AutoSubmitKey>({"enter", "ctrl_enter", "cmd_enter"}, "one of `enter`, `ctrl_enter`, `cmd_enter`");
  expect_texts<KeyboardImplementation>({"shell", "native_keyboard"}, "`shell` or `native_keyboard`");
  expect_texts<TypingTool>({"auto", "wtype", "kwtype", "dotool", "ydotool", "xdotool"},
                           "one of `auto`, `wtype`, `kwtype`, `dotool`, `ydotool`, `xdotool`");
}

TEST(SettingsEnumerations, MatchingIsExact) {
  const std::string timeouts =
      "one of `never`, `immediately`, `min2`, `min5`, `min10`, `min15`, `min30`, `hour1`, `sec5`";
  const std::string modes = "one of `toggle`, `push_to_talk`, `always_on`";
  const std::string periods = "one of `never`, `preserve_limit`, `days3`, `weeks2`, `months3`";
  for (bool as_text : {true, false}) {
    // The column is that of the closing quote: two quotes and five letters give 7 for "Never" and
    // "min_2". The longer texts below give 8 and 9.
    const std::string at = as_text ? " at line 1 column 7" : "";
    EXPECT_EQ(read_error<ModelUnloadTimeout>("\"Never\"", as_text), "unknown variant `Never`, expected " + timeouts + at);
    EXPECT_EQ(read_error<ModelUnloadTimeout>("\"min_2\"", as_text), "unknown variant `min_2`, expected " + timeouts + at);
    EXPECT_EQ(read_error<ModelUnloadTimeout>("\"hour_1\"", as_text),
              "unknown variant `hour_1`, expected " + timeouts + (as_text ? " at line 1 column 8" : ""));
    EXPECT_EQ(read_error<RecordingRetentionPeriod>("\"days_3\"", as_text),
              "unknown variant `days_3`, expected " + periods + (as_text ? " at line 1 column 8" : ""));
    // The leading blank is part of the text and is not trimmed, so a known name behind it is still
    // unknown.
    EXPECT_EQ(read_error<RecordingMode>("\" toggle\"", as_text),
              "unknown variant ` toggle`, expected " + modes + (as_text ? " at line 1 column 9" : ""));
  }
}

TEST(SettingsEnumerations, RetentionAliasReadsAsPreserveLimitAndIsWrittenCanonically) {
  for (bool as_text : {true, false}) {
    auto r = as_text ? json::from_text<RecordingRetentionPeriod>("\"never\"")
                     : json::from_value<RecordingRetentionPeriod>(nlohmann::json("never"));
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(*r, RecordingRetentionPeriod::PreserveLimit);
    // The alias is lost on writing: a file that says "never" comes back as "preserve_limit".
    EXPECT_EQ(json::to_compact(*r), "\"preserve_limit\"");
  }
  // PreserveLimit has no period of its own and counts as Months3, which is 90 days: 90 * 86,400 =
  // 7,776,000 seconds. The other two are 3 and 14 days by the same sum.
  EXPECT_EQ(effective_retention(RecordingRetentionPeriod::PreserveLimit), RecordingRetentionPeriod::Months3);
  EXPECT_EQ(retention_seconds(RecordingRetentionPeriod::PreserveLimit), 7'776'000u);
  EXPECT_EQ(retention_seconds(RecordingRetentionPeriod::Days3), 259'200u);
  EXPECT_EQ(retention_seconds(RecordingRetentionPeriod::Weeks2), 1'209'600u);
}

TEST(SettingsEnumerations, ObjectFormInBothModes) {
  struct Case {
    std::string text;
    std::string text_message;
    std::string value_message;
  };
  // A value may also be an object with its text as the single key and null inside. The two modes
  // word a bad shape differently: the text reader stops at the first unexpected character, such as
  // the comma in column 15 where a second key begins, while the value reader sees the whole map
  // and says that it needs a single key.
  const std::vector<Case> cases = {
      {R"({"push_to_talk":null})", "<ok>", "<ok>"},
      {R"({"push_to_talk":true})", "invalid type: boolean `true`, expected unit at line 1 column 20",
       "invalid type: boolean `true`, expected unit"},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {R"({"toggle":null,"always_on":null})", "expected value at line 1 column 15",
       "invalid value: map, expected map with a single key"},
      {"1", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map"},
      {"null", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<RecordingMode>(c.text, true), c.text_message) << c.text;
    EXPECT_EQ(read_error<RecordingMode>(c.text, false), c.value_message) << c.text;
  }
  // The table above only shows that this form is accepted; here the resulting value is checked
  // too.
  EXPECT_EQ(*json::from_text<RecordingMode>(R"({"push_to_talk":null})"), RecordingMode::PushToTalk);
}

TEST(SettingsEnumerations, DisplayNamesForLogLines) {
  // Display names are the enumerator names, not the JSON texts: "CtrlV" here against "ctrl_v" in a
  // file.
  EXPECT_EQ(json::display_name(PasteMethod::CtrlV), "CtrlV");
  EXPECT_EQ(json::display_name(PasteMethod::CtrlShiftV), "CtrlShiftV");
  EXPECT_EQ(json::display_name(ClipboardHandling::DontModify), "DontModify");
  EXPECT_EQ(json::display_name(AutoSubmitKey::CmdEnter), "CmdEnter");
  EXPECT_EQ(json::display_name(KeyboardImplementation::NativeKeyboard), "NativeKeyboard");
  EXPECT_EQ(json::display_name(RecordingMode::PushToTalk), "PushToTalk");
  std::vector<std::string> timeouts;
  // Walks the numbers 0 to 8, so a tenth enumerator would go unchecked until the bound and the
  // list are extended.
  for (int i = 0; i < 9; ++i) timeouts.push_back(json::display_name(static_cast<ModelUnloadTimeout>(i)));
  EXPECT_EQ(timeouts, (std::vector<std::string>{"Never", "Immediately", "Min2", "Min5", "Min10", "Min15",
                                                "Min30", "Hour1", "Sec5"}));
  // Never gives no limit at all, which must stay distinct from the limit of 0 ms that Immediately
  // gives. The others are plain milliseconds: an hour is 60 * 60 * 1,000 = 3,600,000.
  EXPECT_EQ(idle_limit_ms(ModelUnloadTimeout::Never), std::nullopt);
  EXPECT_EQ(idle_limit_ms(ModelUnloadTimeout::Immediately), 0u);
  EXPECT_EQ(idle_limit_ms(ModelUnloadTimeout::Sec5), 5'000u);
  EXPECT_EQ(idle_limit_ms(ModelUnloadTimeout::Hour1), 3'600'000u);
}

TEST(LogLevelReader, TextsIgnoreCaseAndNumbersCountFromOne) {
  struct Case {
    std::string text;
    LogLevel level;
  };
  // Numbers run from 1 for Trace to 5 for Error, in order of rising severity.
  for (const auto& c : std::vector<Case>{{"\"info\"", LogLevel::Info},
                                         {"\"INFO\"", LogLevel::Info},
                                         {"\"iNfO\"", LogLevel::Info},
                                         {"\"Trace\"", LogLevel::Trace},
                                         {"\"WARN\"", LogLevel::Warn},
                                         {"1", LogLevel::Trace},
                                         {"2", LogLevel::Debug},
                                         {"3", LogLevel::Info},
                                         {"4", LogLevel::Warn},
                                         {"5", LogLevel::Error}}) {
    for (bool as_text : {true, false}) {
      auto r = as_text ? json::from_text<LogLevel>(c.text)
                       : json::from_value<LogLevel>(nlohmann::json::parse(c.text));
      ASSERT_TRUE(r.is_ok()) << c.text << ": " << r.error();
      EXPECT_EQ(*r, c.level) << c.text;
    }
  }
  // Whatever case was read, the lower-case text is written.
  EXPECT_EQ(json::to_compact(*json::from_text<LogLevel>("\"InFo\"")), "\"info\"");
}

TEST(LogLevelReader, Rejections) {
  const std::string expected = "expected a string or integer representing log level";
  struct Case {
    std::string text;
    std::string message;
    std::string text_position;
  };
  // 0 and 6 are integers out of range, while -1 is refused as a wrong type. A quoted "3" is taken
  // as a name, not a number. Case folding covers ASCII only, so "İ" does not match "i"; it takes
  // two bytes in UTF-8, and columns count bytes, which puts the closing quote at 7 (1 + 2 + 3 +
  // 1). Maps and sequences are refused at their opening bracket, hence column 1.
  const std::vector<Case> cases = {
      {"0", "invalid value: integer `0`, expected 1-5", " at line 1 column 1"},
      {"6", "invalid value: integer `6`, expected 1-5", " at line 1 column 1"},
      {"-1", "invalid type: integer `-1`, " + expected, " at line 1 column 2"},
      {"3.5", "invalid type: floating point `3.5`, " + expected, " at line 1 column 3"},
      {"\"3\"", "unknown variant `3`, expected one of `trace`, `debug`, `info`, `warn`, `error`",
       " at line 1 column 3"},
      {"\"İNFO\"", "unknown variant `İNFO`, expected one of `trace`, `debug`, `info`, `warn`, `error`",
       " at line 1 column 7"},
      {R"({"info":null})", "invalid type: map, " + expected, " at line 1 column 1"},
      {"null", "invalid type: null, " + expected, " at line 1 column 4"},
      {"true", "invalid type: boolean `true`, " + expected, " at line 1 column 4"},
      {"[3]", "invalid type: sequence, " + expected, " at line 1 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<LogLevel>(c.text, false), c.message) << c.text;
    EXPECT_EQ(read_error<LogLevel>(c.text, true), c.message + c.text_position) << c.text;
  }
}

TEST(VoiceSnippetReader, ObjectAndArrayForms) {
  const VoiceSnippet expected{"snip_1", "sig", "Best regards"};
  // The object form takes its keys in any order and skips unknown ones, nested values included.
  // The array form goes by position: id, trigger, expansion.
  for (const std::string text : {R"({"expansion":"Best regards","extra":[1,{"a":null}],"trigger":"sig","id":"snip_1"})",
                                 R"(["snip_1","sig","Best regards"])"}) {
    for (bool as_text : {true, false}) {
      auto r = as_text ? json::from_text<VoiceSnippet>(text)
                       : json::from_value<VoiceSnippet>(nlohmann::json::parse(text));
      ASSERT_TRUE(r.is_ok()) << text << ": " << r.error();
      EXPECT_EQ(*r, expected);
    }
  }
  // Writing uses the object form with the fields in declaration order, whichever form was read.
  EXPECT_EQ(json::to_compact(expected), R"({"id":"snip_1","trigger":"sig","expansion":"Best regards"})");
}

TEST(VoiceSnippetReader, Errors) {
  struct Case {
    std::string text;
    std::string text_message;
    std::string value_message;
  };
  // A missing field is noticed at the closing brace, column 24 in the first case. In an array, too
  // few elements are reported at the closing bracket, and a fourth one where it starts, at column
  // 14. The value reader knows the full length and reports 4 instead.
  const std::vector<Case> cases = {
      {R"({"id":"a","trigger":"b"})", "missing field `expansion` at line 1 column 24", "missing field `expansion`"},
      {R"({"id":"a","trigger":"b","expansion":3})",
       "invalid type: integer `3`, expected a string at line 1 column 37",
       "invalid type: integer `3`, expected a string"},
      {R"({"id":"a","id":"b","trigger":"b","expansion":"c"})", "duplicate field `id` at line 1 column 15", "<ok>"},
      {R"(["a","b"])", "invalid length 2, expected struct VoiceSnippet with 3 elements at line 1 column 9",
       "invalid length 2, expected struct VoiceSnippet with 3 elements"},
      {R"(["a","b","c","d"])", "trailing characters at line 1 column 14",
       "invalid length 4, expected fewer elements in array"},
      {"\"a\"", "invalid type: string \"a\", expected struct VoiceSnippet at line 1 column 3",
       "invalid type: string \"a\", expected struct VoiceSnippet"},
      {"7", "invalid type: integer `7`, expected struct VoiceSnippet at line 1 column 1",
       "invalid type: integer `7`, expected struct VoiceSnippet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<VoiceSnippet>(c.text, true), c.text_message) << c.text;
    // Here "<ok>" means that value mode is skipped. A parsed nlohmann object holds one entry per
    // key, so a duplicate can no longer be seen there.
    if (c.value_message != "<ok>") {
      EXPECT_EQ(read_error<VoiceSnippet>(c.text, false), c.value_message) << c.text;
    }
  }
}

TEST(VoiceSnippetReader, ListReadsInOrderAndFailsWhole) {
  for (bool as_text : {true, false}) {
    EXPECT_EQ(read_error<VoiceSnippets>("{}", as_text),
              std::string("invalid type: map, expected a sequence") + (as_text ? " at line 1 column 1" : ""));
    // One bad element fails the whole list, although the first is complete. The second lacks two
    // fields and the error names trigger, the earlier one in declaration order. Column 25 is the
    // brace that closes that element.
    EXPECT_EQ(read_error<VoiceSnippets>(R"([["a","b","c"],{"id":"x"}])", as_text),
              std::string("missing field `trigger`") + (as_text ? " at line 1 column 25" : ""));
  }
  auto empty = json::from_text<VoiceSnippets>("[]");
  ASSERT_TRUE(empty.is_ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(json::to_compact(*empty), "[]");
  // An empty list stays on one line in the pretty form too.
  EXPECT_EQ(json::to_pretty(*empty), "[]");

  // The line break and quotes in the second expansion have to be escaped on writing and restored
  // on reading. The list makes the trip through pretty text and then through a value tree, so both
  // writers are checked against their readers.
  const VoiceSnippets list = {{"snip_1", "a", "A"}, {"workspace:2", "b", "B\n\"quoted\""}};
  auto back = json::from_text<VoiceSnippets>(json::to_pretty(list));
  ASSERT_TRUE(back.is_ok()) << back.error();
  EXPECT_EQ(*back, list);
  auto from_value = json::from_value<VoiceSnippets>(json::to_value(list));
  ASSERT_TRUE(from_value.is_ok());
  EXPECT_EQ(*from_value, list);
}

}  // namespace
}  // namespace brindlow::settings
