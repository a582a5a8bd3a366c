/*
 * Reports whether a speech engine is loaded and which model is current, and describes that answer
 * twice: as a JSON record and as a catalogue type for the front end.
 */
#include "commands/models/status.h"

#include "common/catalogue/catalogue.h"

#include "speech/transcription.h"

namespace brindlow::commands::models {

const json::Record<ModelLoadStatus>& ModelLoadStatus::json_record() {
  // Built on first use and then shared; the language makes this initialisation thread-safe.
  static const json::Record<ModelLoadStatus> RECORD("ModelLoadStatus", {
      json::required("is_loaded", &ModelLoadStatus::is_loaded),
      json::optional("current_model", &ModelLoadStatus::current_model),
  });
  return RECORD;
}

ModelLoadStatus get_model_load_status(const speech::TranscriptionManager& manager) {
  ModelLoadStatus status;
  status.is_loaded = manager.is_engine_loaded();
  status.current_model = manager.get_current_model();
  return status;
}

const catalogue::NamedType& model_load_status_type() {
  static const catalogue::NamedType TYPE{
      "ModelLoadStatus", "", {"src/commands/models/status.h"}, [](catalogue::TypeRegistry& registry) {
        // Field names and optionality must match json_record(), since nothing here derives one
        // from the other.
        return catalogue::record_definition("ModelLoadStatus", {
            {"is_loaded", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"current_model", catalogue::nullable(catalogue::string_type())},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::models
