#include "settings/post_processing.h"

namespace brindlow::settings {

const json::Record<PostProcessProvider>& PostProcessProvider::json_record() {
  static const json::Record<PostProcessProvider> RECORD("PostProcessProvider", {
      json::required("id", &PostProcessProvider::id),
      json::required("label", &PostProcessProvider::label),
      json::required("base_url", &PostProcessProvider::base_url),
      json::defaulted("allow_base_url_edit", &PostProcessProvider::allow_base_url_edit),
      json::defaulted("models_endpoint", &PostProcessProvider::models_endpoint),
      json::defaulted("supports_structured_output", &PostProcessProvider::supports_structured_output),
  });
  return RECORD;
}

const json::Record<LLMPrompt>& LLMPrompt::json_record() {
  static const json::Record<LLMPrompt> RECORD("LLMPrompt", {
      json::required("id", &LLMPrompt::id),
      json::required("name", &LLMPrompt::name),
      json::required("prompt", &LLMPrompt::prompt),
  });
  return RECORD;
}

const json::Record<PostProcessAction>& PostProcessAction::json_record() {
  static const json::Record<PostProcessAction> RECORD("PostProcessAction", {
      json::required("key", &PostProcessAction::key),
      json::required("name", &PostProcessAction::name),
      json::defaulted("description", &PostProcessAction::description),
      json::required("prompt", &PostProcessAction::prompt),
      json::defaulted("model", &PostProcessAction::model),
      json::defaulted("provider_id", &PostProcessAction::provider_id),
  });
  return RECORD;
}

const json::Record<SavedProcessingModel>& SavedProcessingModel::json_record() {
  static const json::Record<SavedProcessingModel> RECORD("SavedProcessingModel", {
      json::required("id", &SavedProcessingModel::id),
      json::required("provider_id", &SavedProcessingModel::provider_id),
      json::required("model_id", &SavedProcessingModel::model_id),
      json::required("label", &SavedProcessingModel::label),
  });
  return RECORD;
}

}  // namespace brindlow::settings
