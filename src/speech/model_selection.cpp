/*
 * Decides whether the loaded model can serve a dictation and picks a downloaded replacement when
 * it cannot. plan_runtime_model looks up the loaded model and hands it to
 * resolve_runtime_model_override, which tests translation first, then language, and searches
 * through find_best_model_fallback; the plan ends up with a switch, a warning or neither. The
 * overloads taking a ModelManager fetch its list and pass it to the span versions, which hold the
 * rules. The last functions only format log lines.
 */
#include "speech/model_selection.h"

#include "common/unicode.h"

namespace brindlow::speech {

bool is_parakeet_v3_model_id(std::string_view id) { return canonical_model_id(id) == PARAKEET_V3_MODEL_ID; }

bool model_supports_selected_language(std::span<const std::string> languages, std::string_view lang) {
  if (lang == "auto") return true;
  std::string_view alternative = lang;
  // Only these two script forms fall back to the plain code: "zh-Hans" is served by a list holding
  // "zh", while "en-US" is not served by one holding "en".
  if (lang == "zh-Hans" || lang == "zh-Hant") alternative = "zh";
  for (const auto& code : languages) {
    if (code == lang || code == alternative) return true;
  }
  return false;
}

std::optional<ModelInfo> find_best_model_fallback(std::span<const ModelInfo> models, std::string_view lang,
                                                  bool translation_required, std::string_view exclude_id) {
  // Points into the list while it is scanned. A later model replaces it on an equal score: with
  // 0.8, 0.9 and 0.9 all eligible, the third is returned.
  const ModelInfo* best = nullptr;
  for (const auto& model : models) {
    if (model.id == exclude_id || !model.is_downloaded) continue;
    if (translation_required && !model.supports_translation) continue;
    if (!model_supports_selected_language(model.supported_languages, lang)) continue;
    // Written as "not strictly better" so that a NaN score lets the later one in.
    if (best && best->accuracy_score > model.accuracy_score) continue;
    best = &model;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::optional<ModelInfo> find_best_model_fallback(const ModelManager& manager, std::string_view lang,
                                                  bool translation_required, std::string_view exclude_id) {
  auto models = manager.get_available_models();
  return find_best_model_fallback(models, lang, translation_required, exclude_id);
}

std::optional<ModelOverride> resolve_runtime_model_override(const std::optional<ModelInfo>& current,
                                                            std::span<const ModelInfo> available,
                                                            const ModelOverrideSettings& settings) {
  if (!current) return std::nullopt;
  const std::string& lang = settings.selected_language;
  // When translation is wanted and no downloaded model offers it for this language, the current
  // model stays and the language check below is not reached.
  if (settings.translate_to_english && !current->supports_translation) {
    auto fallback = find_best_model_fallback(available, lang, true, current->id);
    if (!fallback) return std::nullopt;
    return ModelOverride{std::move(*fallback), "Parakeet V3 does not support translation-to-English in this runtime"};
  }
  if (!model_supports_selected_language(current->supported_languages, lang)) {
    auto fallback = find_best_model_fallback(available, lang, false, current->id);
    if (!fallback) return std::nullopt;
    return ModelOverride{std::move(*fallback), "Parakeet V3 does not support the selected language '" + lang + "'"};
  }
  return std::nullopt;
}

std::optional<ModelOverride> resolve_runtime_model_override(const std::optional<ModelInfo>& current,
                                                            const ModelManager& manager,
                                                            const ModelOverrideSettings& settings) {
  if (!current) return std::nullopt;
  auto available = manager.get_available_models();
  return resolve_runtime_model_override(current, available, settings);
}

RuntimeModelPlan plan_runtime_model(const RuntimeModelInputs& inputs, const ModelManager& manager) {
  RuntimeModelPlan plan;
  if (inputs.cloud_engine || unicode::trim_white_space(inputs.selected_model).empty()) return plan;
  std::optional<ModelInfo> current;
  // An id the manager does not know leaves current empty, just as no loaded id does, and then
  // neither a switch nor a warning follows.
  if (inputs.loaded_model_id) current = manager.get_model_info(*inputs.loaded_model_id);
  auto chosen = resolve_runtime_model_override(current, manager, inputs.settings);
  if (chosen) {
    // Compared with the id the engine reports, so a replacement it already holds is not loaded
    // again; the plan is then empty, without a warning.
    if (!inputs.loaded_model_id || chosen->model.id != *inputs.loaded_model_id) plan.switch_to = std::move(chosen);
    return plan;
  }
  const std::string& lang = inputs.settings.selected_language;
  // Reaching this point means that no override was found, so an unsupported language here is one
  // the dictation will go on with.
  if (current && is_parakeet_v3_model_id(current->id) && lang != "auto" &&
      !model_supports_selected_language(current->supported_languages, lang)) {
    plan.warning = "Parakeet V3 is being used with unsupported language '" + lang +
                   "', and no downloaded fallback model was available.";
  }
  return plan;
}

std::string switch_log_line(const ModelOverride& chosen) {
  return chosen.reason + ". Temporarily switching from Parakeet V3 to '" + chosen.model.name + "' (" +
         chosen.model.id + ")";
}

std::string fallback_load_failed_line(std::string_view model_id, std::string_view error) {
  return "Failed to load fallback model '" + std::string(model_id) +
         "' after Parakeet V3 compatibility check: " + std::string(error);
}

std::string restore_failed_line(std::string_view error) {
  return "Failed to restore original model: " + std::string(error);
}

}  // namespace brindlow::speech
