/*
 * Describes each post-processing record twice: once as a JSON table tying field names to struct
 * members, and once as a catalogue entry giving the same names with their types for the front end.
 * The two are written out by hand and nothing here compares them, so a field that is added,
 * renamed or made optional has to change in both as well as in the struct. Each function keeps its
 * result in a local static, built on the first call and returned by reference afterwards; C++
 * guarantees a single initialisation even when several threads make that first call.
 */
#include "settings/post_processing.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

const json::Record<PostProcessProvider>& PostProcessProvider::json_record() {
  // Entry order doubles as the element order of the array form. A new field therefore belongs at
  // the end and as defaulted; placed earlier, it would shift the meaning of the elements after it
  // in arrays already written.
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
  // `description` is defaulted yet stands before the required `prompt`, so an array still has to
  // hold its place: [1, "Tidy", null, "Fix the text"] is the shortest form, while an object may
  // leave the name out.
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
  // `id` is a field read on its own, not built here from `provider_id` and `model_id`, so code
  // that changes either of those has to set a matching id itself.
  static const json::Record<SavedProcessingModel> RECORD("SavedProcessingModel", {
      json::required("id", &SavedProcessingModel::id),
      json::required("provider_id", &SavedProcessingModel::provider_id),
      json::required("model_id", &SavedProcessingModel::model_id),
      json::required("label", &SavedProcessingModel::label),
  });
  return RECORD;
}

const catalogue::NamedType& post_process_provider_type() {
  static const catalogue::NamedType TYPE{
      "PostProcessProvider", "", {"src/settings/post_processing.h"}, [](catalogue::TypeRegistry& registry) {
        // The closing `true` stands on exactly the fields that the JSON table declares as
        // defaulted. `models_endpoint` is nullable too because its member is a std::optional; the
        // two booleans have no null state.
        return catalogue::record_definition("PostProcessProvider", {
            {"id", catalogue::string_type()},
            {"label", catalogue::string_type()},
            {"base_url", catalogue::string_type()},
            {"allow_base_url_edit", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"models_endpoint", catalogue::nullable(catalogue::string_type()), "", true},
            {"supports_structured_output", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& llm_prompt_type() {
  static const catalogue::NamedType TYPE{
      "LLMPrompt", "", {"src/settings/post_processing.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("LLMPrompt", {
            {"id", catalogue::string_type()},
            {"name", catalogue::string_type()},
            {"prompt", catalogue::string_type()},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& post_process_action_type() {
  static const catalogue::NamedType TYPE{
      "PostProcessAction", "", {"src/settings/post_processing.h"}, [](catalogue::TypeRegistry& registry) {
        // `key` is U8 to match its std::uint8_t member, so the type admits 0 to 255, wider than
        // the keys that get a shortcut.
        return catalogue::record_definition("PostProcessAction", {
            {"key", catalogue::primitive(catalogue::PrimitiveKind::U8)},
            {"name", catalogue::string_type()},
            {"description", catalogue::nullable(catalogue::string_type()), "", true},
            {"prompt", catalogue::string_type()},
            {"model", catalogue::nullable(catalogue::string_type()), "", true},
            {"provider_id", catalogue::nullable(catalogue::string_type()), "", true},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& saved_processing_model_type() {
  static const catalogue::NamedType TYPE{
      "SavedProcessingModel", "", {"src/settings/post_processing.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("SavedProcessingModel", {
            {"id", catalogue::string_type()},
            {"provider_id", catalogue::string_type()},
            {"model_id", catalogue::string_type()},
            {"label", catalogue::string_type()},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::settings
