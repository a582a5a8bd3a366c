/*
 * Checks how a speech model is chosen for a language and a translation request. The tests climb in
 * layers: language matching and id recognition first, then the choice of a fallback among
 * installed models, then the decision to override the loaded model, and last the whole plan. All
 * but the last work on values built in memory. The plan test needs a real manager, so it writes a
 * catalogue and model files into the fixture's temp folder before creating one.
 */
#include "speech/model_selection.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech/model_catalog.h"
#include "speech/model_fixture.h"

namespace brindlow::speech {
namespace {

using model_fixtures::complete_parakeet_folder;
using model_fixtures::file_entry;
using model_fixtures::ModelFixture;
using model_fixtures::PARAKEET;
using model_fixtures::parakeet_entry;

// Takes the entry from the built-in catalogue, so the expectations below follow its real language
// list. Returned by value, so a test can alter its own copy.
ModelInfo builtin_parakeet() {
  auto models = parse_catalog(BUILTIN_MODEL_CATALOG_JSON, "https://h/models");
  return models->at(PARAKEET);
}

// Downloaded defaults to true because the fallback skips models that are not installed; a test
// opts out to prove that.
ModelInfo model(std::string id, float accuracy, std::vector<std::string> languages, bool downloaded = true,
                bool translation = false) {
  ModelInfo m;
  m.id = std::move(id);
  // Reads m.id, since id has already been moved from.
  m.name = "Name " + m.id;
  m.accuracy_score = accuracy;
  m.supported_languages = std::move(languages);
  m.is_downloaded = downloaded;
  m.supports_translation = translation;
  return m;
}

TEST(ModelSelection, LanguageMatchTable) {
  const auto parakeet = builtin_parakeet().supported_languages;
  const std::vector<std::string> empty;
  const std::vector<std::string> with_zh = {"en", "zh"};
  const std::vector<std::string> with_hant = {"zh-Hant"};
  struct Case {
    // Points at the lists declared above, which must outlive the table.
    const std::vector<std::string>* languages;
    std::string lang;
    bool supported;
  };
  // The match is exact: case, a leading space and a region suffix all defeat it, so "fr" passes
  // where "FR", " fr" and "fr-CA" fail. "auto" passes even against an empty list. A plain "zh"
  // entry covers zh-Hans and zh-Hant but not zh-TW, and the rule does not run backwards: a list
  // holding only zh-Hant rejects "zh".
  const std::vector<Case> cases = {
      {&empty, "fr", false},      {&empty, "auto", true},      {&parakeet, "auto", true},
      {&parakeet, "fr", true},    {&parakeet, "uk", true},     {&parakeet, "ja", false},
      {&parakeet, "zh", false},   {&parakeet, "FR", false},    {&parakeet, " fr", false},
      {&parakeet, "Auto", false}, {&parakeet, "", false},      {&parakeet, "fr-CA", false},
      {&with_zh, "zh-Hant", true}, {&with_zh, "zh-Hans", true}, {&with_zh, "zh-TW", false},
      {&with_hant, "zh-Hant", true}, {&with_hant, "zh-Hans", false}, {&with_hant, "zh", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model_supports_selected_language(*c.languages, c.lang), c.supported)
        << "'" << c.lang << "' in a list of " << c.languages->size();
  }
}

TEST(ModelSelection, ParakeetV3IdsIncludeLegacyOnes) {
  // The last id shows that surrounding spaces are ignored.
  for (const char* id : {"parakeet-tdt-0.6b-v3-multilingual", "parakeet-tdt-0.6b-v3-english",
                         "parakeet-tdt-0.6b-v3-int8", " parakeet-tdt-0.6b-v3 "}) {
    EXPECT_TRUE(is_parakeet_v3_model_id(id)) << id;
  }
  // The ".bin" id shows that the whole id is compared, not a prefix, and the upper-case one that
  // case counts.
  for (const char* id : {"parakeet-tdt-0.6b-v2", "PARAKEET-TDT-0.6B-V3", "parakeet-tdt-0.6b-v3-int8.bin", ""}) {
    EXPECT_FALSE(is_parakeet_v3_model_id(id)) << id;
  }
}

TEST(ModelSelection, FallbackTakesTheMostAccurateSuitableCandidate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<ModelInfo> models = {
      model("loaded", 0.99f, {"ja"}),
      model("not-installed", 0.95f, {"ja"}, false),
      model("first", 0.7f, {"ja"}),
      model("wrong-language", 0.9f, {"en"}),
      model("second", 0.7f, {"ja"}),
      model("low", 0.2f, {"ja"}),
      model("translator", 0.5f, {"ja"}, true, true),
  };
  // The exclusion drops 0.99, the missing download 0.95 and the language 0.9. That leaves two
  // models tied at 0.7, and the later one wins.
  EXPECT_EQ(find_best_model_fallback(models, "ja", false, "loaded")->id, "second");
  // Translation is a filter, not a preference: 0.5 beats both 0.7 models because they cannot
  // translate.
  EXPECT_EQ(find_best_model_fallback(models, "ja", true, "loaded")->id, "translator");
  // "auto" fits every list and no model has the id "none", so the top installed score, 0.99, wins.
  EXPECT_EQ(find_best_model_fallback(models, "auto", false, "none")->id, "loaded");
  EXPECT_FALSE(find_best_model_fallback(models, "ko", false, "loaded"));

  // The excluded id is never returned, even as the only candidate.
  const std::vector<ModelInfo> only = {model("loaded", 0.9f, {"ja"})};
  EXPECT_FALSE(find_best_model_fallback(only, "ja", false, "loaded"));

  // A score that does not compare lets the later candidate in, either way round.
  const std::vector<ModelInfo> with_nan = {model("a", 0.9f, {"ja"}), model("b", nan, {"ja"}), model("c", 0.1f, {"ja"})};
  // b replaces a because NaN does not compare, then c replaces b for the same reason, so 0.1 wins
  // over 0.9.
  EXPECT_EQ(find_best_model_fallback(with_nan, "ja", false, "")->id, "c");
}

TEST(ModelSelection, OverrideChecksTranslationBeforeLanguage) {
  const ModelInfo parakeet = builtin_parakeet();
  auto loaded = std::optional<ModelInfo>(parakeet);
  auto installed_parakeet = parakeet;
  // Marked as installed so that it is ruled out for being the loaded model, not for lacking a
  // download.
  installed_parakeet.is_downloaded = true;
  const std::vector<ModelInfo> alone = {installed_parakeet};
  const std::vector<ModelInfo> with_others = {installed_parakeet, model("ja-model", 0.6f, {"ja"}),
                                              model("translator", 0.4f, {"fr", "ja"}, true, true)};

  EXPECT_FALSE(resolve_runtime_model_override(std::nullopt, with_others, {"ja", false}));
  // Here and on the next line a switch is wanted, but the loaded model is the only one installed.
  EXPECT_FALSE(resolve_runtime_model_override(loaded, alone, {"fr", true}));
  EXPECT_FALSE(resolve_runtime_model_override(loaded, alone, {"ja", false}));
  // French and "auto" both suit the loaded model, so the other installed models do not matter.
  EXPECT_FALSE(resolve_runtime_model_override(loaded, with_others, {"fr", false}));
  EXPECT_FALSE(resolve_runtime_model_override(loaded, with_others, {"auto", false}));

  auto translation = resolve_runtime_model_override(loaded, with_others, {"fr", true});
  ASSERT_TRUE(translation);
  EXPECT_EQ(translation->model.id, "translator");
  EXPECT_EQ(translation->reason, "Parakeet V3 does not support translation-to-English in this runtime");

  // Both other models list Japanese; ja-model wins with 0.6 against 0.4.
  auto language = resolve_runtime_model_override(loaded, with_others, {"ja", false});
  ASSERT_TRUE(language);
  EXPECT_EQ(language->model.id, "ja-model");
  EXPECT_EQ(language->reason, "Parakeet V3 does not support the selected language 'ja'");
  EXPECT_EQ(switch_log_line(*language),
            "Parakeet V3 does not support the selected language 'ja'. Temporarily switching from Parakeet V3 to "
            "'Name ja-model' (ja-model)");

  // With translation asked and no translator installed, the language is not
  // looked at, even though a Japanese model is there.
  const std::vector<ModelInfo> no_translator = {installed_parakeet, model("ja-model", 0.6f, {"ja"})};
  EXPECT_FALSE(resolve_runtime_model_override(loaded, no_translator, {"ja", true}));
}

using RuntimePlan = ModelFixture;

TEST_F(RuntimePlan, SwitchesWarnsOrLeavesTheLoadedModel) {
  // ko-model is listed but gets no file on disk, so it cannot serve as a fallback.
  write_catalog({parakeet_entry(), file_entry("ja-model", 0.6, {"ja"}), file_entry("ko-model", 0.6, {"ko"})});
  complete_parakeet_folder(models_dir() / "parakeet-tdt-0.6b-v3-int8");
  brindlow::testing::write_file(models_dir() / "ja-model.bin", "weights");
  auto manager = create_ok({PARAKEET, std::nullopt});
  ASSERT_TRUE(manager);

  // Translation stays off in every plan, so only the language can cause a switch.
  auto plan = [&](bool cloud, std::string selected, std::optional<std::string> loaded, std::string lang) {
    return plan_runtime_model({cloud, std::move(selected), std::move(loaded), {std::move(lang), false}}, *manager);
  };

  // The loaded id is a legacy one and must still be recognised as Parakeet V3.
  auto japanese = plan(false, PARAKEET, "parakeet-tdt-0.6b-v3-int8", "ja");
  ASSERT_TRUE(japanese.switch_to);
  EXPECT_EQ(japanese.switch_to->model.id, "ja-model");
  EXPECT_FALSE(japanese.warning);

  // ja-model is installed but lacks Korean, so the plan keeps the loaded model and warns.
  auto korean = plan(false, PARAKEET, PARAKEET, "ko");
  EXPECT_FALSE(korean.switch_to);
  EXPECT_EQ(korean.warning,
            "Parakeet V3 is being used with unsupported language 'ko', and no downloaded fallback model was available.");

  // In order: a supported language, "auto", the cloud flag, a blank selection, nothing loaded, an
  // unknown loaded id, and a loaded model other than Parakeet V3. The last gives no warning even
  // though ja-model does not list Korean.
  for (const auto& quiet : {plan(false, PARAKEET, PARAKEET, "fr"), plan(false, PARAKEET, PARAKEET, "auto"),
                            plan(true, PARAKEET, PARAKEET, "ja"), plan(false, "  ", PARAKEET, "ja"),
                            plan(false, PARAKEET, std::nullopt, "ja"), plan(false, PARAKEET, "unknown", "ja"),
                            plan(false, "ja-model", "ja-model", "ko")}) {
    EXPECT_FALSE(quiet.switch_to);
    EXPECT_FALSE(quiet.warning);
  }
}

}  // namespace
}  // namespace brindlow::speech
