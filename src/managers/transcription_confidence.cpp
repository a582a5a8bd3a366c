/*
 * Converts a confidence payload to JSON text and back. Writing goes from the struct through an
 * ordered JSON tree to a compact string; reading parses the text, checks its shape and fills a new
 * struct, giving up at the first mismatch. A non-finite float is written as null, which the reader
 * does not accept, so a record holding one can be written but does not read back.
 */
#include "managers/transcription_confidence.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace brindlow::managers {

namespace {

// The JSON library writes doubles; going through the float's own shortest
// decimal keeps "0.9" from becoming "0.8999999761581421".
nlohmann::ordered_json float_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  char buffer[32];
  // `to_chars` adds no terminator, so the string is cut at `end` before `strtod` sees it.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return nullptr;
  return std::strtod(std::string(buffer, end).c_str(), nullptr);
}

// Integers count as numbers too, so 1 reads as 1.0f; on failure `out` keeps its value.
bool read_float(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return true;
}

}  // namespace

nlohmann::ordered_json to_json(const TranscriptionConfidencePayload& payload) {
  nlohmann::ordered_json words = nlohmann::ordered_json::array();
  for (const auto& w : payload.words) {
    nlohmann::ordered_json word;
    word["text"] = w.text;
    word["confidence"] = float_json(w.confidence);
    words.push_back(std::move(word));
  }
  nlohmann::ordered_json j;
  j["engine"] = payload.engine;
  j["overall_confidence"] = float_json(payload.overall_confidence);
  j["mapping_stable"] = payload.mapping_stable;
  j["words"] = std::move(words);
  return j;
}

std::string to_compact_json(const TranscriptionConfidencePayload& payload) {
  // Invalid UTF-8 in a word is replaced rather than failing the history write.
  return to_json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<TranscriptionConfidencePayload> confidence_payload_from_json(std::string_view text) {
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // `j` is const, and indexing a const object with an absent key is undefined, so this check must
  // precede every lookup below.
  for (const char* key : {"engine", "overall_confidence", "mapping_stable", "words"})
    if (!j.contains(key)) return std::nullopt;
  TranscriptionConfidencePayload p;
  if (!j["engine"].is_string() || !j["mapping_stable"].is_boolean() || !j["words"].is_array()) return std::nullopt;
  p.engine = j["engine"].get<std::string>();
  p.mapping_stable = j["mapping_stable"].get<bool>();
  if (!read_float(j["overall_confidence"], p.overall_confidence)) return std::nullopt;
  // One malformed word rejects the whole payload; words are never skipped.
  for (const auto& w : j["words"]) {
    if (!w.is_object() || !w.contains("text") || !w.contains("confidence") || !w["text"].is_string())
      return std::nullopt;
    ConfidenceWord word;
    word.text = w["text"].get<std::string>();
    if (!read_float(w["confidence"], word.confidence)) return std::nullopt;
    p.words.push_back(std::move(word));
  }
  return p;
}

}  // namespace brindlow::managers
