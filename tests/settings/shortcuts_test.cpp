/*
 * Checks the default shortcut bindings and the JSON reading and writing of one binding and of the
 * whole map. Readings go through read_ok or read_error, which take the same JSON either straight
 * from text or from an already parsed value; accepted input must give the same result both ways,
 * but only errors from text carry a line and column. The defaults are then written out, read back
 * and compared, and Python confirms the pretty form from outside.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "settings/read_error.h"
#include "settings/shortcuts.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::settings {
namespace {

using json_reads::read_error;

// When reading fails the caller gets a default-constructed T, so the failure is reported with the
// text that caused it and the test goes on instead of dereferencing an error.
template <class T>
T read_ok(const std::string& text, bool as_text) {
  auto r = as_text ? json::from_text<T>(text) : json::from_value<T>(nlohmann::json::parse(text));
  EXPECT_TRUE(r.is_ok()) << text << ": " << (r.is_err() ? r.error() : "");
  return r.is_ok() ? *r : T{};
}

// The array form gives the fields by position: id, name, description, default binding, current
// binding.
const std::string TRANSCRIBE_ARRAY =
    R"(["transcribe","Transcribe","Converts your speech into text.","option+space","option+space"])";

TEST(DefaultBindings, TheTwelveBindings) {
  const BindingsMap map = default_bindings();
  ASSERT_EQ(map.size(), 12u);
  std::vector<std::string> unassigned;
  for (const auto& [id, binding] : map) {
    EXPECT_EQ(binding.id, id);
    EXPECT_EQ(binding.current_binding, binding.default_binding) << id;
    if (binding.default_binding.empty()) unassigned.push_back(id);
  }
  // The ids were collected in iteration order, so this also requires the map to yield them
  // alphabetically. Six of the twelve have no default key.
  EXPECT_EQ(unassigned, (std::vector<std::string>{"agent_key", "copy_latest_history", "meeting_key", "note_key",
                                                  "show_history", "toggle_language"}));
  EXPECT_EQ(map.at("transcribe"),
            (ShortcutBinding{"transcribe", "Transcribe", "Converts your speech into text.", "option+space",
                             "option+space"}));
  EXPECT_EQ(map.at("transcribe_with_post_process").default_binding, "option+shift+space");
  EXPECT_EQ(map.at("transcribe_with_post_process").name, "Transcribe with Post-Processing");
  EXPECT_EQ(map.at("cancel").default_binding, "escape");
  EXPECT_EQ(map.at("pause").name, "Pause / Resume");
  EXPECT_EQ(map.at("pause").default_binding, "f6");
  EXPECT_EQ(map.at("command_mode").default_binding, "ctrl+alt+c");
  EXPECT_EQ(map.at("whisper_mode").default_binding, "ctrl+alt+w");
  EXPECT_EQ(map.at("command_mode").description,
            "Selects text, records a voice command, and replaces the selection with the AI-processed result.");
  const std::string& arrows = map.at("toggle_language").description;
  EXPECT_EQ(arrows, "Cycles through transcription languages (English \xE2\x86\x94 French).");
  // The size counts bytes: 48 before the arrow, 3 for the arrow in UTF-8 and 9 after it make 60,
  // though the text has 58 characters.
  EXPECT_EQ(arrows.size(), 60u);
}

TEST(ShortcutBindingReader, RecordForms) {
  const ShortcutBinding transcribe = default_bindings().at("transcribe");
  for (bool as_text : {true, false}) {
    EXPECT_EQ(read_ok<ShortcutBinding>(TRANSCRIBE_ARRAY, as_text), transcribe);
    // Object members are matched by name, so their reversed order doesn't matter, and the unknown
    // member is skipped together with its nested value. Empty bindings are accepted.
    EXPECT_EQ(read_ok<ShortcutBinding>(
                  R"({"current_binding":"","default_binding":"","description":"d","name":"n","id":"x","sixth":{"any":[1]}})",
                  as_text),
              (ShortcutBinding{"x", "n", "d", "", ""}));
  }
  EXPECT_EQ(json::to_compact(transcribe),
            R"({"id":"transcribe","name":"Transcribe","description":"Converts your speech into text.",)"
            R"("default_binding":"option+space","current_binding":"option+space"})");
}

TEST(ShortcutBindingReader, RecordErrors) {
  struct Case {
    std::string text;
    std::string text_message;
    std::string value_message;
  };
  // Columns count from 1 and show where the text reader stopped. The missing description is known
  // only at the closing brace, column 63; the repeated name is refused at column 28, just past its
  // second key; the sixth array element is refused at column 22, where it begins, while the parsed
  // value can report its full length of 6.
  const std::vector<Case> cases = {
      {R"({"id":"a","name":"b","default_binding":"","current_binding":""})",
       "missing field `description` at line 1 column 63", "missing field `description`"},
      {R"({"id":"a","name":"b","description":"c","default_binding":"","current_binding":null})",
       "invalid type: null, expected a string at line 1 column 82", "invalid type: null, expected a string"},
      {R"({"id":"a","name":"b","name":"c"})", "duplicate field `name` at line 1 column 28", ""},
      {R"(["transcribe","Transcribe","Converts your speech into text.","option+space"])",
       "invalid length 4, expected struct ShortcutBinding with 5 elements at line 1 column 76",
       "invalid length 4, expected struct ShortcutBinding with 5 elements"},
      {R"(["a","b","c","d","e","f"])", "trailing characters at line 1 column 22",
       "invalid length 6, expected fewer elements in array"},
      {"\"cancel\"", "invalid type: string \"cancel\", expected struct ShortcutBinding at line 1 column 8",
       "invalid type: string \"cancel\", expected struct ShortcutBinding"},
      {"null", "invalid type: null, expected struct ShortcutBinding at line 1 column 4",
       "invalid type: null, expected struct ShortcutBinding"},
      {"12", "invalid type: integer `12`, expected struct ShortcutBinding at line 1 column 2",
       "invalid type: integer `12`, expected struct ShortcutBinding"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<ShortcutBinding>(c.text, true), c.text_message) << c.text;
    // An empty value message skips the second route: nlohmann's parser keeps one member per name,
    // so a repeated field is gone before the reader sees the value.
    if (!c.value_message.empty()) {
      EXPECT_EQ(read_error<ShortcutBinding>(c.text, false), c.value_message) << c.text;
    }
  }
}

TEST(BindingsMapReader, KeepsWhatItIsGiven) {
  const std::string record = R"({"id":"pause","name":"n","description":"d","default_binding":"f6","current_binding":"f7"})";
  for (bool as_text : {true, false}) {
    EXPECT_TRUE(read_ok<BindingsMap>("{}", as_text).empty());
    // Stored under the member name, whatever its id says; ids outside the
    // defaults stay; absent defaults are not added.
    auto map = read_ok<BindingsMap>(R"({"cancel":)" + record + R"(,"my_own":)" + TRANSCRIBE_ARRAY + "}", as_text);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("cancel").id, "pause");
    EXPECT_EQ(map.at("cancel").current_binding, "f7");
    EXPECT_EQ(map.at("my_own").id, "transcribe");

    EXPECT_EQ(read_error<BindingsMap>("[]", as_text),
              std::string("invalid type: sequence, expected a map") + (as_text ? " at line 1 column 1" : ""));
    // The error comes from the inner record, whose closing brace is column 20; it is passed on
    // without naming the map key.
    EXPECT_EQ(read_error<BindingsMap>(R"({"cancel":{"id":"a"}})", as_text),
              std::string("missing field `name`") + (as_text ? " at line 1 column 20" : ""));
  }
  // Repeated map keys, unlike repeated record fields, are accepted, and the later one replaces the
  // earlier. Only the text route can show this, since parsing to a value first would already drop
  // one.
  auto later_wins = read_ok<BindingsMap>(R"({"cancel":)" + TRANSCRIBE_ARRAY + R"(,"cancel":)" + record + "}", true);
  EXPECT_EQ(later_wins.at("cancel").id, "pause");
}

TEST(BindingsMapReader, DefaultMapRoundTripsThroughEveryWriter) {
  const BindingsMap defaults = default_bindings();
  EXPECT_EQ(read_ok<BindingsMap>(json::to_compact(defaults), true), defaults);
  EXPECT_EQ(read_ok<BindingsMap>(json::to_pretty(defaults), true), defaults);
  auto value = json::to_value(defaults);
  auto back = json::from_value<BindingsMap>(value);
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(*back, defaults);
  EXPECT_EQ(read_ok<BindingsMap>(json::canonical_text(value), true), defaults);
}

TEST(BindingsMapReader, PythonPrettyPrintsTheDefaultsIdentically) {
  testing::TempDir dir;
  const std::string path = dir.path() / "bindings.json";
  testing::write_file(path, json::to_pretty(default_bindings()));
  // Equality with json.dumps pins the two-space indent, the member order, which Python's dict
  // preserves, the arrow written as itself rather than escaped, and the absence of a final
  // newline.
  const std::string script =
      "import json, sys\n"
      "p = open(sys.argv[1], encoding='utf-8').read()\n"
      "v = json.loads(p)\n"
      "assert len(v) == 12\n"
      "assert json.dumps(v, indent=2, ensure_ascii=False) == p\n"
      "print('same')\n";
  auto result = testing::run_process({"/usr/bin/python3", "-c", script, path});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "same\n");
}

}  // namespace
}  // namespace brindlow::settings
