/*
 * Ties two settings choices to their JSON words, their catalogue descriptions and, for the unload
 * choice, an idle time. Tables and descriptions are built on first use and last until the program
 * exits, so callers may keep the references. The JSON words stand both in a table and in a
 * catalogue definition, and the two lists must be changed together.
 */
#include "settings/mod.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

// The argument only selects the overload by its type; its value is ignored.
const json::EnumTable<TranscriptionEngineMode>& json_enum_table(TranscriptionEngineMode) {
  static const json::EnumTable<TranscriptionEngineMode> TABLE({
      {"local", TranscriptionEngineMode::Local},
      {"groq_cloud", TranscriptionEngineMode::GroqCloud},
  });
  return TABLE;
}

const json::EnumTable<ModelUnloadTimeout>& json_enum_table(ModelUnloadTimeout) {
  static const json::EnumTable<ModelUnloadTimeout> TABLE({
      {"never", ModelUnloadTimeout::Never},
      {"immediately", ModelUnloadTimeout::Immediately},
      {"min2", ModelUnloadTimeout::Min2},
      {"min5", ModelUnloadTimeout::Min5},
      {"min10", ModelUnloadTimeout::Min10},
      {"min15", ModelUnloadTimeout::Min15},
      {"min30", ModelUnloadTimeout::Min30},
      {"hour1", ModelUnloadTimeout::Hour1},
      {"sec5", ModelUnloadTimeout::Sec5},
  });
  return TABLE;
}

std::optional<std::uint64_t> idle_limit_ms(ModelUnloadTimeout timeout) {
  // Without a default branch, the compiler can warn when a new enumerator has no case here.
  switch (timeout) {
    case ModelUnloadTimeout::Never: return std::nullopt;
    case ModelUnloadTimeout::Immediately: return 0;
    case ModelUnloadTimeout::Min2: return 120'000;
    case ModelUnloadTimeout::Min5: return 300'000;
    case ModelUnloadTimeout::Min10: return 600'000;
    case ModelUnloadTimeout::Min15: return 900'000;
    case ModelUnloadTimeout::Min30: return 1'800'000;
    case ModelUnloadTimeout::Hour1: return 3'600'000;
    case ModelUnloadTimeout::Sec5: return 5'000;
  }
  // Reached only by a value outside the enumerators, which is then treated like Never.
  return std::nullopt;
}

const catalogue::NamedType& transcription_engine_mode_type() {
  static const catalogue::NamedType TYPE{
      "TranscriptionEngineMode", "", {"src/settings/mod.h"}, [](catalogue::TypeRegistry& registry) {
        // An enumeration refers to no other type, so the registry goes unused.
        return catalogue::enum_definition("TranscriptionEngineMode", {{"local"}, {"groq_cloud"}});
      }};
  return TYPE;
}

const catalogue::NamedType& model_unload_timeout_type() {
  static const catalogue::NamedType TYPE{
      "ModelUnloadTimeout", "", {"src/settings/mod.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("ModelUnloadTimeout", {{"never"}, {"immediately"}, {"min2"}, {"min5"}, {"min10"}, {"min15"}, {"min30"}, {"hour1"}, {"sec5"}});
      }};
  return TYPE;
}

}  // namespace brindlow::settings
