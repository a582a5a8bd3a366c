/*
 * Checks how a settings record is written as JSON and read back, and a few lookups on the finished
 * record. Many cases run twice through read(), once parsing text straight into the record and once
 * from an already parsed value, because the two sources differ in error positions, member order
 * and repeated keys. The field table from json_record() serves as the yardstick for key order and
 * field count. The record can also be read from an array, where fields are known by position, and
 * that form has its own rules for what may be left out.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "settings/app_settings.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"
#include "support/aggregate_members.h"

namespace brindlow::settings {
namespace {

// With as_text false the text is parsed to a value first, so it must be valid JSON there: a syntax
// error would throw instead of coming back as a Result.
Result<AppSettings> read(const std::string& text, bool as_text) {
  if (as_text) return json::from_text<AppSettings>(text);
  return json::from_value<AppSettings>(nlohmann::json::parse(text));
}

// A successful read gives "<ok>", so acceptance and refusal can both be compared as strings.
std::string error_of(const std::string& text, bool as_text) {
  auto r = read(text, as_text);
  return r.is_err() ? r.error() : "<ok>";
}

// The text reader appends the position; the value reader gives none.
void expect_error(const std::string& text, bool as_text, const std::string& message) {
  const std::string got = error_of(text, as_text);
  if (as_text) {
    EXPECT_EQ(got.rfind(message + " at line ", 0), 0u) << text << " -> " << got;
  } else {
    EXPECT_EQ(got, message) << text;
  }
}

// Holds the three keys an object cannot do without, and leaves the closing brace off so that
// members can be appended.
const std::string MINIMAL = R"({"bindings":{},"push_to_talk":false,"audio_feedback":false)";

// members is text such as "debug_mode":true and must not be empty, since the comma before the
// closing brace would make the JSON invalid.
std::string minimal_with(const std::string& members) { return MINIMAL + "," + members + "}"; }

// The field values of a record in declaration order.
std::vector<nlohmann::json> values_in_order(const AppSettings& s) {
  std::vector<nlohmann::json> out;
  // ordered_json keeps the keys as written, where plain json would sort them by name and lose the
  // declaration order.
  const auto object = nlohmann::ordered_json::parse(json::to_compact(s));
  for (const auto& [key, value] : object.items()) {
    out.push_back(nlohmann::json::parse(value.dump()));
  }
  return out;
}

std::string array_of(const std::vector<nlohmann::json>& values, std::size_t n) {
  nlohmann::json array = nlohmann::json::array();
  // Positions past the known values are filled with false, so n may exceed the field count; the
  // check for too many elements relies on it.
  for (std::size_t i = 0; i < n; ++i) array.push_back(i < values.size() ? values[i] : nlohmann::json(false));
  return array.dump();
}

TEST(AppSettingsRecord, DefaultRecordRoundTripsThroughEveryWriter) {
  const AppSettings defaults = get_default_settings();
  const std::string pretty = json::to_pretty(defaults);
  auto from_text = json::from_text<AppSettings>(pretty);
  ASSERT_TRUE(from_text.is_ok()) << from_text.error();
  EXPECT_EQ(*from_text, defaults);
  auto from_value = json::from_value<AppSettings>(json::to_value(defaults));
  ASSERT_TRUE(from_value.is_ok()) << from_value.error();
  EXPECT_EQ(*from_value, defaults);
  EXPECT_EQ(json::to_compact(*from_text), json::to_compact(defaults));
}

TEST(AppSettingsRecord, FilledRecordRoundTripsAndWritesKeysInDeclarationOrder) {
  AppSettings s = get_default_settings();
  s.audio_feedback_volume = 0.35f;
  s.word_correction_threshold = -3.0;
  s.speaking_rate_pauses = {120, 340};
  s.selected_microphone = "USB \"Mic\"";
  s.selected_microphone_index = "2";
  s.external_script_path = "/tmp/x.sh";
  s.post_process_selected_prompt_id = "prompt_1";
  s.custom_words = {"Brindlow", "\xC3\x89t\xC3\xA9"};
  s.log_level = LogLevel::Warn;
  s.saved_processing_models = {{"brindlow-cloud:qwen/qwen3-32b", "brindlow-cloud", "qwen/qwen3-32b", "Qwen"}};
  s.voice_snippets = {{"1", "sig", "Best regards"}};
  AdaptiveMachineProfile profile;
  profile.profile_schema_version = 4;
  profile.machine_tier = MachineTier::High;
  profile.cpu_brand = "CPU";
  profile.logical_cores = 16;
  profile.total_memory_gb = 32;
  profile.machine_score_details.final_score = 7.5f;
  profile.on_battery = false;
  profile.runtime_power_snapshot_at = 1'700'000'000'000;
  profile.recommended_model_id = "parakeet-tdt-0.6b-v3-multilingual";
  s.adaptive_machine_profile = profile;

  for (bool as_text : {true, false}) {
    auto back = read(as_text ? json::to_pretty(s) : json::to_value(s).dump(), as_text);
    ASSERT_TRUE(back.is_ok()) << back.error();
    EXPECT_EQ(*back, s);
  }

  std::vector<std::string> keys;
  const auto written = nlohmann::ordered_json::parse(json::to_pretty(s));
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  const auto& fields = AppSettings::json_record().fields();
  ASSERT_EQ(keys.size(), fields.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], fields[i].name);
  EXPECT_EQ(keys.front(), "settings_version");
  EXPECT_EQ(keys.back(), "close_quits_note_seen");

  const std::string compact = json::to_compact(s);
  EXPECT_NE(compact.find(R"("speaking_rate_pauses":[120,340])"), std::string::npos);
  // The float is written with the few digits that identify it as a float; widened to double it
  // would read 0.3499999940395355.
  EXPECT_NE(compact.find(R"("audio_feedback_volume":0.35,)"), std::string::npos);
  // A value that is not set is written as null and not left out.
  EXPECT_NE(compact.find(R"("selected_output_device":null,)"), std::string::npos);
  EXPECT_NE(compact.find(R"("log_level":"warn",)"), std::string::npos);
}

TEST(AppSettingsRecord, AbsentKeysTakeTheirAbsentValues) {
  for (bool as_text : {true, false}) {
    auto r = read(MINIMAL + "}", as_text);
    ASSERT_TRUE(r.is_ok()) << r.error();
    const AppSettings& s = *r;
    EXPECT_EQ(s.settings_version, 0u);
    EXPECT_EQ(s.model_unload_timeout, ModelUnloadTimeout::Min30);
    EXPECT_TRUE(s.show_tray_icon);
    EXPECT_TRUE(s.app_context_enabled);
    EXPECT_EQ(s.keyboard_implementation, KeyboardImplementation::NativeKeyboard);
    // The mode depends on the cloud host the build has, so it is compared with the default record
    // and not with a fixed value.
    EXPECT_EQ(s.transcription_engine_mode, get_default_settings().transcription_engine_mode);
    EXPECT_EQ(s.overlay_position, OverlayPosition::Bottom);
    EXPECT_EQ(s.log_level, LogLevel::Info);
    EXPECT_EQ(s.recording_retention_period, RecordingRetentionPeriod::Weeks2);
    EXPECT_EQ(s.paste_delay_ms, 60u);
    EXPECT_EQ(s.word_correction_threshold, 0.18);
    EXPECT_EQ(s.audio_feedback_volume, 1.0f);
    EXPECT_EQ(s.post_process_provider_id, "brindlow-cloud");
    EXPECT_EQ(s.app_language, "en");
    EXPECT_EQ(s.selected_language, "en");
    EXPECT_EQ(s.cloud_transcription_provider_id, "groq");
    EXPECT_EQ(s.groq_transcription_model, "whisper-large-v3");
    EXPECT_EQ(s.cloud_transcription_api_keys, (TextMap{{"groq", ""}}));
    EXPECT_EQ(s.post_process_providers, default_post_process_providers());
    EXPECT_EQ(s.post_process_api_keys, default_post_process_api_keys());
    EXPECT_EQ(s.post_process_models, default_post_process_models());
    EXPECT_EQ(s.post_process_prompts, default_post_process_prompts());
    EXPECT_EQ(s.post_process_actions, default_post_process_actions());
    EXPECT_FALSE(s.external_script_path);
    EXPECT_FALSE(s.adaptive_machine_profile);

    // Every other field agrees with the default record.
    AppSettings expected = get_default_settings();
    // These three are set by hand: an absent version reads as 0, an absent timeout as Min30, and
    // MINIMAL gives empty bindings. MINIMAL also writes push_to_talk and audio_feedback as false,
    // so the comparison holds only while the defaults are false too.
    expected.settings_version = 0;
    expected.model_unload_timeout = ModelUnloadTimeout::Min30;
    expected.bindings.clear();
    EXPECT_EQ(s, expected);
  }
}

TEST(AppSettingsRecord, RequiredKeysAndUnrecognisedKeys) {
  struct Case {
    std::string text;
    std::string message;
  };
  // With several keys missing, the first in declaration order is named, whichever ones are
  // present: the fourth row lacks bindings and push_to_talk and reports bindings.
  const std::vector<Case> cases = {
      {"{}", "missing field `bindings`"},
      {R"({"bindings":{}})", "missing field `push_to_talk`"},
      {R"({"push_to_talk":true,"bindings":{}})", "missing field `audio_feedback`"},
      {R"({"audio_feedback":true})", "missing field `bindings`"},
      // A key differing only in case is another key.
      {R"({"bindings":{},"Push_To_Talk":true,"audio_feedback":true})", "missing field `push_to_talk`"},
      {"5", "invalid type: integer `5`, expected struct AppSettings"},
      {"null", "invalid type: null, expected struct AppSettings"},
      {R"("x")", "invalid type: string \"x\", expected struct AppSettings"},
  };
  for (bool as_text : {true, false}) {
    for (const auto& c : cases) expect_error(c.text, as_text, c.message);
  }

  // Unknown keys are passed over with whatever they hold. AUDIO_FEEDBACK is one of them, so its
  // string neither fails as a boolean nor changes audio_feedback, which stays false from MINIMAL.
  const std::string unknown =
      minimal_with(R"("zzz":{"a":[null,-1.5,"q"]},"AUDIO_FEEDBACK":"no","debug_mode":true,"aaa":null)");
  for (bool as_text : {true, false}) {
    auto r = read(unknown, as_text);
    ASSERT_TRUE(r.is_ok()) << r.error();
    EXPECT_TRUE(r->debug_mode);
    EXPECT_FALSE(r->audio_feedback);
  }

  // Only the text reader can see a repeat: a parsed nlohmann value holds one entry per key.
  expect_error(R"({"bindings":{},"push_to_talk":true,"bindings":{}})", true, "duplicate field `bindings`");
}

TEST(AppSettingsRecord, FieldValueRules) {
  struct Case {
    std::string members;
    std::string message;  // empty: accepted
  };
  // Integers are held to the width of their field, with the bound included: 4294967295 fits u32
  // and 4294967296 does not, and 256 is too much for u8. Null is taken by the optional fields and
  // refused by a boolean or a list. The volume is not held to a range up to 1, so 7.5 is read.
  const std::vector<Case> cases = {
      {R"("show_tray_icon":null)", "invalid type: null, expected a boolean"},
      {R"("selected_microphone":null)", ""},
      {R"("selected_microphone":7)", "invalid type: integer `7`, expected a string"},
      {R"("paste_delay_ms":60)", ""},
      {R"("paste_delay_ms":-1)", "invalid value: integer `-1`, expected u64"},
      {R"("paste_delay_ms":60.5)", "invalid type: floating point `60.5`, expected u64"},
      {R"("settings_version":4294967296)", "invalid value: integer `4294967296`, expected u32"},
      {R"("settings_version":4294967295)", ""},
      {R"("audio_feedback_volume":1)", ""},
      {R"("audio_feedback_volume":7.5)", ""},
      {R"("audio_feedback_volume":"1")", "invalid type: string \"1\", expected f32"},
      {R"("speaking_rate_pauses":[1,-2])", "invalid value: integer `-2`, expected u64"},
      {R"("custom_words":null)", "invalid type: null, expected a sequence"},
      {R"("cloud_transcription_api_keys":{"groq":1})", "invalid type: integer `1`, expected a string"},
      {R"("log_level":2)", ""},
      {R"("log_level":"WARN")", ""},
      {R"("log_level":9)", "invalid value: integer `9`, expected 1-5"},
      {R"("model_unload_timeout":"min1")",
       "unknown variant `min1`, expected one of `never`, `immediately`, `min2`, `min5`, `min10`, `min15`, "
       "`min30`, `hour1`, `sec5`"},
      {R"("adaptive_machine_profile":null)", ""},
      {R"("adaptive_machine_profile":{})", "missing field `machine_tier`"},
      {R"("post_process_actions":[{"key":256,"name":"n","prompt":"p"}])",
       "invalid value: integer `256`, expected u8"},
  };
  for (bool as_text : {true, false}) {
    for (const auto& c : cases) {
      const std::string text = minimal_with(c.members);
      if (c.message.empty()) {
        EXPECT_EQ(error_of(text, as_text), "<ok>") << c.members;
      } else {
        expect_error(text, as_text, c.message);
      }
    }
  }

  auto r = read(minimal_with(R"("audio_feedback_volume":1,"log_level":2,"word_correction_threshold":-3)"), false);
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r->audio_feedback_volume, 1.0f);
  EXPECT_EQ(r->log_level, LogLevel::Debug);
  EXPECT_EQ(r->word_correction_threshold, -3.0);  // never clamped
}

TEST(AppSettingsRecord, FirstBadMemberEndsTheReadInTheSourcesOrder) {
  // A parsed value delivers its members sorted by name, text in document
  // order, so the two report different members.
  const std::string text = minimal_with(R"("show_tray_icon":null,"debug_mode":"x")");
  // debug_mode sorts before show_tray_icon, so the value reader meets the string first; the text
  // has show_tray_icon first, so the text reader stops at the null.
  expect_error(text, false, "invalid type: string \"x\", expected a boolean");
  expect_error(text, true, "invalid type: null, expected a boolean");
}

// Every member of the struct has its row in the field table: the compiler
// counts the members, the table its rows.
TEST(AppSettingsRecord, TheFieldTableHasARowPerMember) {
  EXPECT_EQ(AppSettings::json_record().fields().size(), testing::aggregate_member_count<AppSettings>());
}

TEST(AppSettingsRecord, ArrayForms) {
  // `external_script_path` is the last field an array must hold; the fields
  // after it hold values other than their absent ones, so a short array
  // visibly resets them.
  const auto& fields = AppSettings::json_record().fields();
  const std::size_t n_fields = fields.size();
  std::size_t n_required = 0;
  while (n_required < n_fields && fields[n_required].name != "external_script_path") ++n_required;
  // Turns the index of external_script_path into a count that includes it. If the name were not in
  // the table, the loop would end at n_fields and this step would make the check below fail.
  ++n_required;
  ASSERT_LE(n_required, n_fields);
  AppSettings source = get_default_settings();
  source.external_script_path = "/scripts/paste.sh";
  source.post_process_actions.clear();
  source.adaptive_profile_applied = true;
  source.whisper_mode = true;
  source.voice_to_code_model = "devstral";
  source.voice_to_code_onboarding_done = true;
  const auto values = values_in_order(source);
  ASSERT_EQ(values.size(), n_fields);

  for (bool as_text : {true, false}) {
    const std::string expected_length =
        ", expected struct AppSettings with " + std::to_string(n_fields) + " elements";
    // The number in the message is the zero-based position of the first element that is missing
    // and has no absent value in the array form. Here that is external_script_path, at n_required
    // - 1.
    const std::string last_required = "invalid length " + std::to_string(n_required - 1) + expected_length;
    // An empty array reports 1 and not 0: settings_version at position 0 falls back to its absent
    // value, and bindings at position 1 is the first that cannot. Ten elements cover the early
    // required fields, so the search runs on to external_script_path, which an object may omit but
    // an array may not.
    expect_error("[]", as_text, "invalid length 1" + expected_length);
    expect_error(array_of(values, 1), as_text, "invalid length 1" + expected_length);
    expect_error(array_of(values, 3), as_text, "invalid length 3" + expected_length);
    expect_error(array_of(values, 10), as_text, last_required);
    expect_error(array_of(values, n_required - 1), as_text, last_required);

    auto full = read(array_of(values, n_fields), as_text);
    ASSERT_TRUE(full.is_ok()) << full.error();
    EXPECT_EQ(*full, source);

    auto shortest = read(array_of(values, n_required), as_text);
    ASSERT_TRUE(shortest.is_ok()) << shortest.error();
    // The fields after external_script_path fall back to their absent values, not to those of
    // source; for post_process_actions that is the default list and not the empty one source
    // holds.
    AppSettings expected = source;
    expected.post_process_actions = default_post_process_actions();
    expected.adaptive_profile_applied = false;
    expected.whisper_mode = false;
    expected.voice_to_code_model.clear();
    expected.voice_to_code_onboarding_done = false;
    EXPECT_EQ(*shortest, expected);
    EXPECT_EQ(shortest->external_script_path, "/scripts/paste.sh");
  }
  const std::string too_long = std::to_string(n_fields + 1);
  // The value reader knows the array's length and names it. The text reader takes n_fields
  // elements and then finds another where the closing bracket should be.
  expect_error(array_of(values, n_fields + 1), false, "invalid length " + too_long + ", expected fewer elements in array");
  expect_error(array_of(values, n_fields + 1), true, "trailing characters");
  // An element of the wrong kind fails by the field's rule.
  auto bad = values;
  bad[0] = "2";
  expect_error(array_of(bad, n_fields), false, "invalid type: string \"2\", expected u32");
}

TEST(AppSettingsRecord, EffectiveCustomWords) {
  struct Case {
    std::vector<std::string> custom;
    std::vector<std::string> workspace;
    std::vector<std::string> expected;
  };
  // In the first row " Foo " is trimmed to Foo, foo and FOO repeat it and are dropped, the blank
  // entries vanish, and bar loses its tab. The first spelling met is the one kept. White space
  // inside an entry counts, so "two words" and "Two  words" stay apart.
  const std::vector<Case> cases = {
      {{" Foo ", "foo", "", "  "}, {"FOO", "bar\t"}, {"Foo", "bar"}},
      // Only ASCII letters fold: É and é stay apart.
      {{"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"}, {}, {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"}},
      // Unicode white space (no-break space, ideographic space) is trimmed.
      {{"\xC2\xA0word\xE3\x80\x80", "\xE3\x80\x80"}, {"WORD"}, {"word"}},
      // The workspace list comes second, so its spelling loses.
      {{}, {"Api", "API"}, {"Api"}},
      {{"two words", "Two  words"}, {}, {"two words", "Two  words"}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    AppSettings s;
    s.custom_words = c.custom;
    s.workspace_custom_words = c.workspace;
    EXPECT_EQ(s.effective_custom_words(), c.expected);
    EXPECT_EQ(s.custom_words, c.custom);  // the record is left as it was
  }
}

TEST(AppSettingsRecord, ActivePostProcessProvider) {
  AppSettings s;
  // Null is the answer when no provider matches, so callers have to test for it.
  EXPECT_EQ(s.active_post_process_provider(), nullptr);
  auto provider = [](const char* id, const char* label) {
    PostProcessProvider p;
    p.id = id;
    p.label = label;
    p.base_url = "https://example.invalid";
    return p;
  };
  s.post_process_providers = {provider("a", "First"), provider("custom", "Second"), provider("custom", "Third")};
  // The id must match exactly: neither another case nor a trailing space is forgiven.
  s.post_process_provider_id = "Custom";
  EXPECT_EQ(s.active_post_process_provider(), nullptr);
  s.post_process_provider_id = "custom ";
  EXPECT_EQ(s.active_post_process_provider(), nullptr);
  s.post_process_provider_id = "custom";
  // The first of two equal ids wins. The result points into the record's own list, so it is valid
  // only as long as that list is neither reallocated nor destroyed.
  EXPECT_EQ(s.active_post_process_provider(), &s.post_process_providers[1]);
}

TEST(AppSettingsRecord, UnloadTimeoutDisplayNames) {
  std::vector<std::string> names;
  // The texts come from the table itself, so each is expected to convert back before it is
  // dereferenced; min30, for instance, becomes Min30. The order checked is the order of the table.
  for (const auto text : json_enum_table(ModelUnloadTimeout{}).texts()) {
    names.push_back(json::display_name(*json::enum_from_text<ModelUnloadTimeout>(text)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Never", "Immediately", "Min2", "Min5", "Min10", "Min15", "Min30",
                                             "Hour1", "Sec5"}));
}

}  // namespace
}  // namespace brindlow::settings
