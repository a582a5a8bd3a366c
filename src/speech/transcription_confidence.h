#pragma once
// The confidence record that the transcription engine fills for every
// transcription and that the history stores with each row, unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::speech {

struct ConfidenceWord {
  std::string text;
  float confidence = 0.0f;

  static const json::Record<ConfidenceWord>& json_record();
};

struct TranscriptionConfidencePayload {
  std::string engine;
  float overall_confidence = 0.0f;  // 0..1
  bool mapping_stable = false;
  std::vector<ConfidenceWord> words;  // text order

  // Written in declaration order, a non-finite float as null. The history
  // column is read by confidence_payload_from_json below, not by this table.
  static const json::Record<TranscriptionConfidencePayload>& json_record();
};

// One recognised word of a segment with its confidence.
struct DecodedWord {
  std::string text;
  float confidence = 0.0f;
};

// One timed piece of a decode. The local recogniser fills neither `words`
// nor `confidence`; other engines may.
struct DecodedSegment {
  std::string text;
  std::optional<std::vector<DecodedWord>> words;
  std::optional<float> confidence;
  float start_seconds = 0.0f;
  float end_seconds = 0.0f;
};

// The comparison form of a text: full lower case, every character that is
// neither alphanumeric nor white space as a space, white space collapsed to
// single spaces and trimmed.
std::string normalize_for_mapping(std::string_view text);

// The confidence summary of a decode for its final text; none without
// segments or without any confidence value. Word confidences are kept only
// when the final text still says the decoder's words (`mapping_stable`).
std::optional<TranscriptionConfidencePayload> build_confidence_payload(const std::vector<DecodedSegment>& segments,
                                                                      std::string_view final_text);

// Keys in declaration order; floats in the shortest form that reads back to
// the same 32-bit value; a non-finite float as null.
nlohmann::ordered_json to_json(const TranscriptionConfidencePayload& payload);
// Compact text (no spaces or line breaks), as stored in the history column.
std::string to_compact_json(const TranscriptionConfidencePayload& payload);
// All four keys are required (unknown keys are ignored); a null where a float
// belongs, a wrong type, a repeated key or text that is not JSON gives
// nothing. A word is an object with "text" and "confidence" in any order or
// a two-element array [text, confidence].
std::optional<TranscriptionConfidencePayload> confidence_payload_from_json(std::string_view text);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& transcription_confidence_payload_type();
const catalogue::NamedType& confidence_word_type();

}  // namespace brindlow::speech
