#pragma once
// The confidence record that the transcription engine fills for every
// transcription and that the history stores with each row, unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::managers {

struct ConfidenceWord {
  std::string text;
  float confidence = 0.0f;
};

struct TranscriptionConfidencePayload {
  std::string engine;
  float overall_confidence = 0.0f;  // 0..1
  bool mapping_stable = false;
  std::vector<ConfidenceWord> words;  // text order
};

// Keys in declaration order; floats in the shortest form that reads back to
// the same 32-bit value; a non-finite float as null.
nlohmann::ordered_json to_json(const TranscriptionConfidencePayload& payload);
// Compact text (no spaces or line breaks), as stored in the history column.
std::string to_compact_json(const TranscriptionConfidencePayload& payload);
// All four keys are required (unknown keys are ignored); a null where a float
// belongs, a wrong type or text that is not JSON gives nothing.
std::optional<TranscriptionConfidencePayload> confidence_payload_from_json(std::string_view text);

}  // namespace brindlow::managers
