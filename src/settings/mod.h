#pragma once
// Settings enumerations of the settings module's root: which engine
// transcribes, and how long an idle speech model stays loaded. Each is held
// as its position in declaration order and exchanged as its JSON text
// (common/json/enumeration.h gives the reading rules and messages).

#include <cstdint>
#include <optional>

#include "common/json/enumeration.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

enum class TranscriptionEngineMode : std::uint8_t {
  Local,      // "local": the on-device speech model
  GroqCloud,  // "groq_cloud": the cloud speech-to-text service
};
const json::EnumTable<TranscriptionEngineMode>& json_enum_table(TranscriptionEngineMode);

// "sec5" was added last and so comes after "hour1".
enum class ModelUnloadTimeout : std::uint8_t {
  Never,
  Immediately,
  Min2,
  Min5,
  Min10,
  Min15,
  Min30,
  Hour1,
  Sec5,
};
const json::EnumTable<ModelUnloadTimeout>& json_enum_table(ModelUnloadTimeout);

// Idle time in milliseconds after which the model is unloaded; nothing for
// Never (no unloading for inactivity), 0 for Immediately.
std::optional<std::uint64_t> idle_limit_ms(ModelUnloadTimeout timeout);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& transcription_engine_mode_type();
const catalogue::NamedType& model_unload_timeout_type();

}  // namespace brindlow::settings
