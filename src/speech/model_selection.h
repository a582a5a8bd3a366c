#pragma once
// Whether the loaded speech model can serve the user's language and
// translation settings for one dictation, and which downloaded model serves
// it instead when it cannot. Pure functions: they change nothing, hold no
// lock of their own and return copies; callable from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speech/model.h"

namespace brindlow::speech {

// True for the Parakeet V3 catalogue id and its legacy ids, white space
// around them allowed; case-sensitive.
bool is_parakeet_v3_model_id(std::string_view id);

// "auto" matches every list; "zh-Hans" and "zh-Hant" also match "zh". Exact
// byte comparisons otherwise: no trimming, no case folding.
bool model_supports_selected_language(std::span<const std::string> languages, std::string_view lang);

// The downloaded candidate of `models` (in list order) with the highest
// accuracy that supports `lang` (and translation when required), other than
// `exclude_id`. Among equal scores, and against a score that does not
// compare, the later one wins.
std::optional<ModelInfo> find_best_model_fallback(std::span<const ModelInfo> models, std::string_view lang,
                                                  bool translation_required, std::string_view exclude_id);
// The same over the manager's front-end list.
std::optional<ModelInfo> find_best_model_fallback(const ModelManager& manager, std::string_view lang,
                                                  bool translation_required, std::string_view exclude_id);

// The settings fields the decision reads.
struct ModelOverrideSettings {
  std::string selected_language;  // a code, "zh-Hans"-style form, or "auto"
  bool translate_to_english = false;
};

struct ModelOverride {
  ModelInfo model;
  std::string reason;  // for the logs and the pipeline profile
};

// The replacement for the loaded model (`current`, none when nothing is
// loaded) for one dictation, or none when it can stay. Translation is
// checked before the language.
std::optional<ModelOverride> resolve_runtime_model_override(const std::optional<ModelInfo>& current,
                                                            const ModelManager& manager,
                                                            const ModelOverrideSettings& settings);
std::optional<ModelOverride> resolve_runtime_model_override(const std::optional<ModelInfo>& current,
                                                            std::span<const ModelInfo> available,
                                                            const ModelOverrideSettings& settings);

// What the stop of a dictation does about its model before transcribing.
struct RuntimeModelPlan {
  // Load this model for the dictation, then reload the previous one.
  std::optional<ModelOverride> switch_to;
  // Logged as a warning when the dictation goes on with an unsuitable model.
  std::optional<std::string> warning;
};

struct RuntimeModelInputs {
  bool cloud_engine = false;   // the settings select the cloud transcription engine
  std::string selected_model;  // the settings' selection
  std::optional<std::string> loaded_model_id;  // what the engine holds
  ModelOverrideSettings settings;
};

// The decision of the stop pipeline: nothing for the cloud engine or an
// empty selection; a switch when the override names another model than the
// loaded one; otherwise a warning when a Parakeet V3 model meets a language
// it does not handle.
RuntimeModelPlan plan_runtime_model(const RuntimeModelInputs& inputs, const ModelManager& manager);

// The log lines around a switch.
std::string switch_log_line(const ModelOverride& chosen);
std::string fallback_load_failed_line(std::string_view model_id, std::string_view error);
std::string restore_failed_line(std::string_view error);

}  // namespace brindlow::speech
