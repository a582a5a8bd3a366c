#pragma once
// The speech model's load status, as the model commands answer it.
//
// Thread-safety: each field is read under its own lock; any thread.

#include <optional>
#include <string>

#include "common/json/record.h"

namespace brindlow::speech {
class TranscriptionManager;
}

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands::models {

struct ModelLoadStatus {
  bool is_loaded = false;
  std::optional<std::string> current_model;
  static const json::Record<ModelLoadStatus>& json_record();
};

// The engine slot and the current model, each read under its own lock.
ModelLoadStatus get_model_load_status(const speech::TranscriptionManager& manager);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& model_load_status_type();

}  // namespace brindlow::commands::models
