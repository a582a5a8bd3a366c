#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "settings/adaptive.h"
#include "settings/post_processing.h"

namespace brindlow::settings {
namespace {

template <class T>
Result<T> read(const std::string& text, bool as_text) {
  if (as_text) return json::from_text<T>(text);
  return json::from_value<T>(nlohmann::json::parse(text));
}

// "<ok>" when accepted; text errors lose their position suffix.
template <class T>
std::string outcome(const std::string& text, bool as_text) {
  auto r = read<T>(text, as_text);
  if (r.is_ok()) return "<ok>";
  std::string message = r.error();
  if (as_text) {
    auto at = message.rfind(" at line ");
    EXPECT_NE(at, std::string::npos) << message;
    if (at != std::string::npos) message.resize(at);
  }
  return message;
}

struct PromptCase {
  std::string text;
  std::string expected;  // "<ok>" or the message
  bool value_only = false;
  bool text_only = false;
};

template <class T>
void check_cases(const std::vector<PromptCase>& cases) {
  for (bool as_text : {true, false}) {
    for (const auto& c : cases) {
      if ((c.value_only && as_text) || (c.text_only && !as_text)) continue;
      EXPECT_EQ(outcome<T>(c.text, as_text), c.expected) << c.text << (as_text ? " (text)" : " (value)");
    }
  }
}

TEST(PostProcessRecords, ActionForms) {
  check_cases<PostProcessAction>({
      {R"({"key":0,"name":"n","prompt":"p"})", "<ok>"},
      {R"({"key":12,"name":"n","prompt":"p"})", "<ok>"},
      {R"({"key":255,"name":"n","prompt":"p","other":{"x":[1]}})", "<ok>"},
      {R"({"key":256,"name":"n","prompt":"p"})", "invalid value: integer `256`, expected u8"},
      {R"({"key":-1,"name":"n","prompt":"p"})", "invalid value: integer `-1`, expected u8"},
      {R"({"key":3.0,"name":"n","prompt":"p"})", "invalid type: floating point `3.0`, expected u8"},
      {R"({"key":1e2,"name":"n","prompt":"p"})", "invalid type: floating point `100.0`, expected u8"},
      {R"({"key":"3","name":"n","prompt":"p"})", "invalid type: string \"3\", expected u8"},
      {R"({"key":1,"name":null,"prompt":"p"})", "invalid type: null, expected a string"},
      {R"({"key":1,"name":"n","description":null,"prompt":"p"})", "<ok>"},
      {R"({"key":1,"name":"n"})", "missing field `prompt`"},
      {R"([1,"n",null,"p"])", "<ok>"},
      {R"([1,"n"])", "invalid length 3, expected struct PostProcessAction with 6 elements"},
      {R"([1,"n","d","p",null,"x"])", "<ok>"},
      {R"([1,"n","d","p",null,"x",1])", "invalid length 7, expected fewer elements in array", true},
      {R"([1,"n","d","p",null,"x",1])", "trailing characters", false, true},
      {R"("x")", "invalid type: string \"x\", expected struct PostProcessAction"},
      {R"({"key":1,"name":"n","prompt":"a","prompt":"b"})", "duplicate field `prompt`", false, true},
  });

  // Absent optional members read as nothing and are written back as null.
  auto action = read<PostProcessAction>(R"({"key":2,"name":"Recap","prompt":"p"})", true);
  ASSERT_TRUE(action.is_ok());
  EXPECT_EQ(*action, (PostProcessAction{2, "Recap", std::nullopt, "p", std::nullopt, std::nullopt}));
  EXPECT_EQ(json::to_compact(*action),
            R"({"key":2,"name":"Recap","description":null,"prompt":"p","model":null,"provider_id":null})");

  // A parsed value has already kept the later of two repeated members.
  auto twice = read<PostProcessAction>(R"({"key":1,"name":"n","prompt":"a","prompt":"b"})", false);
  ASSERT_TRUE(twice.is_ok());
  EXPECT_EQ(twice->prompt, "b");
}

TEST(PostProcessRecords, ProviderPromptAndSavedModelForms) {
  check_cases<PostProcessProvider>({
      {R"({"id":"a","label":"A","base_url":"u"})", "<ok>"},
      {R"({"id":"a","label":"A","base_url":"u","allow_base_url_edit":null})",
       "invalid type: null, expected a boolean"},
      {R"({"id":"a","label":"A"})", "missing field `base_url`"},
      {R"(["a","A","u"])", "<ok>"},
      {R"(["a","A"])", "invalid length 2, expected struct PostProcessProvider with 6 elements"},
      {R"(["a","A","u",false,null,false,1])", "invalid length 7, expected fewer elements in array", true},
      {R"(["a","A","u",false,null,false,1])", "trailing characters", false, true},
      {"7", "invalid type: integer `7`, expected struct PostProcessProvider"},
  });
  check_cases<LLMPrompt>({
      {R"(["i","n","p"])", "<ok>"},
      {R"(["i","n"])", "invalid length 2, expected struct LLMPrompt with 3 elements"},
      {"true", "invalid type: boolean `true`, expected struct LLMPrompt"},
  });
  check_cases<SavedProcessingModel>({
      {R"(["p:m","p","m","L"])", "<ok>"},
      {R"(["p:m","p","m"])", "invalid length 3, expected struct SavedProcessingModel with 4 elements"},
      {R"({"id":"p:m","provider_id":"p","model_id":"m"})", "missing field `label`"},
      {"null", "invalid type: null, expected struct SavedProcessingModel"},
  });
  check_cases<std::vector<LLMPrompt>>({
      {"[]", "<ok>"},
      {"null", "invalid type: null, expected a sequence"},
      {R"([["i","n","p"],{"id":"i"}])", "missing field `name`"},
  });

  auto provider = read<PostProcessProvider>(R"(["a","A","u"])", false);
  ASSERT_TRUE(provider.is_ok());
  EXPECT_EQ(*provider, (PostProcessProvider{"a", "A", "u", false, std::nullopt, false}));
  auto prompt = read<LLMPrompt>(R"(["i","n","p"])", true);
  ASSERT_TRUE(prompt.is_ok());
  EXPECT_EQ(*prompt, (LLMPrompt{"i", "n", "p"}));
}

TEST(PostProcessRecords, ListsRoundTripInOrderWithDuplicates) {
  const std::vector<PostProcessAction> actions = {
      {2, "First", "d", "p1", " m ", std::nullopt},
      {2, "Second", std::nullopt, "p2", std::nullopt, "nowhere"},
      {0, "", std::nullopt, "", std::nullopt, std::nullopt},
  };
  for (bool as_text : {true, false}) {
    auto back = read<std::vector<PostProcessAction>>(
        as_text ? json::to_pretty(actions) : json::to_value(actions).dump(), as_text);
    ASSERT_TRUE(back.is_ok()) << back.error();
    EXPECT_EQ(*back, actions);
  }
  const PostProcessProvider provider{"custom", "Custom", "http://localhost:1/v1/", true, "/models", true};
  auto back = read<PostProcessProvider>(json::to_compact(provider), true);
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(*back, provider);
}

AdaptiveMachineProfile measured_profile() {
  AdaptiveMachineProfile p;
  p.profile_schema_version = 4;
  p.app_version = "1.2.3";
  p.backend_version = "parakeet-v3";
  p.machine_score_details = {3, 2, 1, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 5.0f, "ram=3 ..."};
  p.machine_tier = MachineTier::Medium;
  p.cpu_brand = "Some CPU";
  p.logical_cores = 8;
  p.total_memory_gb = 16;
  p.low_power_cpu = true;
  p.gpu_detected = true;
  p.gpu_kind = GpuKind::Unknown;
  p.npu_kind = NpuKind::None;
  p.power_mode = PowerMode::Unknown;
  p.runtime_power_snapshot_at = 0;
  p.recommended_model_id = "parakeet-tdt-0.6b-v3-multilingual";
  p.secondary_model_id = "second";
  p.active_runtime_model_id = "active";
  return p;
}

TEST(AdaptiveMachineProfileRecord, ObjectAndArrayForms) {
  const AdaptiveMachineProfile profile = measured_profile();
  for (bool as_text : {true, false}) {
    auto back = read<AdaptiveMachineProfile>(as_text ? json::to_pretty(profile) : json::to_value(profile).dump(),
                                             as_text);
    ASSERT_TRUE(back.is_ok()) << back.error();
    EXPECT_EQ(*back, profile);
  }

  const std::string required_only =
      R"({"machine_tier":"high","cpu_brand":"C","logical_cores":4,"total_memory_gb":8,"low_power_cpu":false,)"
      R"("recommended_model_id":"m"})";
  auto minimal = read<AdaptiveMachineProfile>(required_only, false);
  ASSERT_TRUE(minimal.is_ok()) << minimal.error();
  EXPECT_EQ(minimal->profile_schema_version, 0u);
  EXPECT_EQ(minimal->npu_kind, NpuKind::Unknown);
  EXPECT_EQ(minimal->gpu_kind, GpuKind::Unknown);
  EXPECT_EQ(minimal->power_mode, PowerMode::Unknown);
  EXPECT_EQ(minimal->machine_score_details, MachineScoreDetails{});
  EXPECT_FALSE(minimal->runtime_power_snapshot_at);

  // Values in declaration order, as arrays of 21 to 24 elements.
  const auto written = nlohmann::ordered_json::parse(json::to_compact(profile));
  nlohmann::json values = nlohmann::json::array();
  for (const auto& [key, value] : written.items()) values.push_back(nlohmann::json::parse(value.dump()));
  ASSERT_EQ(values.size(), 23u);
  auto array_of = [&](std::size_t n) {
    nlohmann::json a = nlohmann::json::array();
    for (std::size_t i = 0; i < n; ++i) a.push_back(i < values.size() ? values[i] : nlohmann::json(nullptr));
    return a.dump();
  };
  const std::string length = ", expected struct AdaptiveMachineProfile with 23 elements";
  AdaptiveMachineProfile without_active = profile;
  without_active.active_runtime_model_id.reset();
  for (bool as_text : {true, false}) {
    auto full = read<AdaptiveMachineProfile>(array_of(23), as_text);
    ASSERT_TRUE(full.is_ok()) << full.error();
    EXPECT_EQ(*full, profile);
    auto shorter = read<AdaptiveMachineProfile>(array_of(22), as_text);
    ASSERT_TRUE(shorter.is_ok()) << shorter.error();
    EXPECT_EQ(*shorter, without_active);
    EXPECT_EQ(outcome<AdaptiveMachineProfile>(array_of(21), as_text), "invalid length 21" + length);
    EXPECT_EQ(outcome<AdaptiveMachineProfile>(array_of(4), as_text), "invalid length 4" + length);
  }
  EXPECT_EQ(outcome<AdaptiveMachineProfile>(array_of(24), false),
            "invalid length 24, expected fewer elements in array");
  EXPECT_EQ(outcome<AdaptiveMachineProfile>(array_of(24), true), "trailing characters");

  check_cases<AdaptiveMachineProfile>({
      {R"({"machine_tier":"high","logical_cores":4,"total_memory_gb":8,"low_power_cpu":false,)"
       R"("recommended_model_id":"m"})",
       "missing field `cpu_brand`"},
      {R"({"machine_tier":"huge"})", "unknown variant `huge`, expected one of `low`, `medium`, `high`"},
      {R"({"machine_tier":{"low":null},"cpu_brand":"C","logical_cores":256})",
       "invalid value: integer `256`, expected u8"},
      {R"({"npu_kind":"tpu"})", "unknown variant `tpu`, expected one of `none`, `qualcomm`, `intel`, `amd`, `unknown`"},
      {R"({"on_battery":1})", "invalid type: integer `1`, expected a boolean"},
  });
  check_cases<MachineScoreDetails>({
      {"[]", "<ok>"},
      {R"([1,2,3,0,0,-1,0,0,5,"r"])", "<ok>"},
      {R"([1,2,3,0,0,-1,0,0,5,"r",0])", "invalid length 11, expected fewer elements in array", true},
      {R"({"ram_score":1.5})", "invalid type: floating point `1.5`, expected u8"},
  });
  auto partial = read<MachineScoreDetails>("[3,2]", true);
  ASSERT_TRUE(partial.is_ok());
  EXPECT_EQ(*partial, (MachineScoreDetails{3, 2, 0, 0, 0, 0, 0, 0, 0, ""}));
}

}  // namespace
}  // namespace brindlow::settings
